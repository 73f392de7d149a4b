// Minimal type information: the GUID and name of a dispatch type, no member descriptions.
#include <new>

#include "com/typeinfo.h"
#include "refcounted.h"

namespace {

// Holds just a GUID and a name, both fixed at construction. GetTypeAttr and GetDocumentation
// answer from them, while the other queries report that nothing is found or implemented and clear
// the result pointers they handle.
class typeInfoC final : public ITypeInfo, public korvole::refCountedT<typeInfoC> {
 public:
  typeInfoC(const GUID& guid, LPCOLESTR name) : m_guid(guid), m_name(name) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
      addRefImpl();
      *object = static_cast<ITypeInfo*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  KORVOLE_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attributes) override {
    if (!attributes) return E_INVALIDARG;
    // Value initialisation sets the function, variable and interface counts to 0, which agrees
    // with GetFuncDesc and GetVarDesc finding nothing.
    auto* a = new (std::nothrow) TYPEATTR{};
    if (!a) return E_OUTOFMEMORY;
    a->guid = m_guid;
    a->memidConstructor = MEMBERID_NIL;
    a->memidDestructor = MEMBERID_NIL;
    a->typekind = TKIND_DISPATCH;
    // Three IUnknown and four IDispatch methods make 7 pointers: 56 bytes with 8-byte pointers, 28
    // with 4-byte ones.
    a->cbSizeVft = static_cast<WORD>(7 * sizeof(void*));  // IUnknown + IDispatch operations
    a->cbAlignment = static_cast<WORD>(sizeof(void*));
    a->cbSizeInstance = sizeof(void*);
    *attributes = a;
    return S_OK;
  }
  // Pairs with the new in GetTypeAttr, so it must receive only structures obtained there.
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                             BSTR* helpFile) override {
    // MEMBERID_NIL asks about the type itself, the only thing documented here.
    if (id != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    // Each output is optional. The caller owns the returned string and must free it.
    if (name) *name = m_name.copy();
    if (doc) *doc = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override { return none(comp); }
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT, FUNCDESC** desc) override {
    // The pointer is cleared even on failure, so the caller is not left with an uninitialised one.
    if (desc) *desc = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC** desc) override {
    if (desc) *desc = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID, BSTR*, UINT, UINT* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE, ITypeInfo** info) override { return none(info); }
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID* address) override { return none(address); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID* object) override { return none(object); }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* mops) override { return none(mops); }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (index) *index = 0;
    return none(lib);
  }
  // GetFuncDesc and GetVarDesc hand out no descriptions, so these two have nothing to free.
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC*) override {}
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}

 private:
  // Common answer of the unsupported queries: it clears the optional result, whatever its pointer
  // type, and returns E_NOTIMPL.
  template <class T>
  static HRESULT none(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  const GUID m_guid;
  // Keeps its own copy of the text, so the string passed at construction need not outlive it.
  const _bstr_t m_name;
};

}  // namespace

// On allocation failure the caller gets a null pointer along with E_OUTOFMEMORY.
HRESULT korvCreateTypeInfo(REFGUID guid, LPCOLESTR name, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = new (std::nothrow) typeInfoC(guid, name);
  return *info ? S_OK : E_OUTOFMEMORY;
}
