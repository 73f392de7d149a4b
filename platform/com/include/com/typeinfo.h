/*
 * Lays down the binary form of a type description: plain records that a caller reads, and the
 * abstract interface that hands them out. TYPEATTR comes first in use, because its counts bound
 * the indexes given to GetFuncDesc, GetVarDesc and GetRefTypeOfImplType. A record obtained from a
 * Get call goes back to the matching Release call of the same object. An HREFTYPE is only a
 * handle, which GetRefTypeInfo of the same object turns into another ITypeInfo.
 */
#pragma once
// ITypeInfo, the description of a type, with its records; and the runtime's minimal type
// information made from a type's GUID.
#include "com/dispatch.h"

class ITypeComp;
class ITypeLib;
struct FUNCDESC;
struct VARDESC;
struct ARRAYDESC;

using HREFTYPE = DWORD;

enum TYPEKIND : int32_t {
  TKIND_ENUM = 0,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION,
  TKIND_MAX
};

// Each kind is one bit with the same value as its DISPATCH_ flag in variant.h, so
// INVOKE_PROPERTYPUT and DISPATCH_PROPERTYPUT are both 4.
enum INVOKEKIND : int32_t {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8
};

// Stands for the type itself, not one of its members, where a member id is expected.
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// The tag vt selects the union member: lptdesc for VT_PTR and VT_SAFEARRAY, lpadesc for VT_CARRAY,
// hreftype for VT_USERDEFINED. For a simple type such as VT_I4 the union carries nothing.
struct TYPEDESC {
  union {
    TYPEDESC* lptdesc;
    ARRAYDESC* lpadesc;
    HREFTYPE hreftype;
  };
  VARTYPE vt;
};

struct IDLDESC {
  ULONG_PTR dwReserved;
  USHORT wIDLFlags;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  // Meaningful only when typekind is TKIND_ALIAS.
  TYPEDESC tdescAlias;
  IDLDESC idldescType;
};
using LPTYPEATTR = TYPEATTR*;

// Declaration order is the vtable order: after the three IUnknown slots, GetTypeAttr is slot 3 and
// ReleaseVarDesc slot 21. Moving or inserting an operation breaks callers built against this
// layout.
class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attributes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                                     BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name,
                                                WORD* ordinal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID id, INVOKEKIND kind, PVOID* address) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, PVOID* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMops(MEMBERID id, BSTR* mops) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
  virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attributes) = 0;
  virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) = 0;
  virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) = 0;

 protected:
  // Protected, so nobody deletes through the interface; a virtual destructor would add vtable
  // slots.
  ~ITypeInfo() = default;
};

KORV_DEFINE_IID(ITypeInfo, "00020401-0000-0000-C000-000000000046");

// Minimal type information of a dispatch type: GetTypeAttr gives a TYPEATTR with `guid`, kind
// TKIND_DISPATCH and no members (ReleaseTypeAttr frees it); GetDocumentation(MEMBERID_NIL) gives
// `name` (may be null); every other operation answers E_NOTIMPL (GetFuncDesc/GetVarDesc:
// TYPE_E_ELEMENTNOTFOUND). Result: S_OK; E_POINTER for a null out; E_OUTOFMEMORY.
KORVOLE_API HRESULT korvCreateTypeInfo(REFGUID guid, LPCOLESTR name, ITypeInfo** info);
