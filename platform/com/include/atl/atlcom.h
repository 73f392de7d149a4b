#pragma once
// Objects of the ATL subset: the object root and its interface map, CComObject creation, class
// factories and the module's object map with its exported entry points, dual interfaces answered
// from a dispatch description of the interface, and dispatch event sinks with sink maps.
#include <new>
#include <type_traits>
#include <vector>

#include "atl/atlbase.h"
#include "com/connpoint.h"
#include "com/errorinfo.h"
#include "com/typeinfo.h"

// ---- the interface map ------------------------------------------------------------------------
// One row per interface the object answers: its IID and how to reach it from the object. The
// first row also answers IUnknown (the object's identity).
struct _ATL_INTMAP_ENTRY {
  const IID* piid;
  IUnknown* (*cast)(void* object);
};

#define BEGIN_COM_MAP(x)                                                                        \
 public:                                                                                        \
  using _ComMapClass = x;                                                                       \
  HRESULT _InternalQueryInterface(REFIID iid, void** object) noexcept {                         \
    return this->InternalQueryInterface(this, _GetEntries(), iid, object);                      \
  }                                                                                             \
  IUnknown* GetUnknown() noexcept { return _GetEntries()[0].cast(this); }                        \
  static const _ATL_INTMAP_ENTRY* _GetEntries() noexcept {                                      \
    static const _ATL_INTMAP_ENTRY _entries[] = {
#define COM_INTERFACE_ENTRY(x) \
  {&__uuidof(x), [](void* o) -> IUnknown* { return static_cast<x*>(static_cast<_ComMapClass*>(o)); }},
#define COM_INTERFACE_ENTRY_IID(iid, x) \
  {&(iid), [](void* o) -> IUnknown* { return static_cast<x*>(static_cast<_ComMapClass*>(o)); }},
// An interface reached through one of its derived interfaces (IDispatch of a dual interface).
#define COM_INTERFACE_ENTRY2(x, x2)                                                               \
  {&__uuidof(x), [](void* o) -> IUnknown* {                                                      \
     return static_cast<x*>(static_cast<x2*>(static_cast<_ComMapClass*>(o)));                   \
   }},
#define END_COM_MAP()                                                     \
  {nullptr, nullptr}                                                      \
  }                                                                       \
  ;                                                                       \
  return _entries;                                                        \
  }                                                                       \
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;                           \
  virtual ULONG STDMETHODCALLTYPE Release() = 0;                          \
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) = 0;

// Declarations a class or module makes for registration and creation rules that do not apply
// here (there is no registry of servers, no aggregation): accepted and without effect.
#define DECLARE_REGISTRY_RESOURCEID(id)
#define DECLARE_REGISTRY_APPID_RESOURCEID(id, appid)
#define DECLARE_NO_REGISTRY()
#define DECLARE_NOT_AGGREGATABLE(x)
#define DECLARE_PROTECT_FINAL_CONSTRUCT()
#define DECLARE_CLASSFACTORY()
// The module's type library id.
#define DECLARE_LIBID(libid) \
  static const GUID& GetLibraryId() { return libid; }

// ---- the object root --------------------------------------------------------------------------
template <class ThreadModel>
class CComObjectRootEx {
 public:
  using _ThreadModel = ThreadModel;

  ULONG InternalAddRef() noexcept { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() noexcept { return ThreadModel::Decrement(&m_dwRef); }
  // Called once the object is made (a failure destroys it) and before it is destroyed.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  static HRESULT InternalQueryInterface(void* object, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                        void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!entries || !entries[0].piid) return E_NOINTERFACE;
    if (IsEqualIID(iid, IID_IUnknown)) {
      IUnknown* unknown = entries[0].cast(object);
      unknown->AddRef();
      *out = unknown;
      return S_OK;
    }
    for (const _ATL_INTMAP_ENTRY* e = entries; e->piid; ++e) {
      if (IsEqualIID(iid, *e->piid)) {
        IUnknown* unknown = e->cast(object);
        unknown->AddRef();
        *out = unknown;
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }

  LONG m_dwRef = 0;
};
using CComObjectRoot = CComObjectRootEx<CComSingleThreadModel>;

// ---- objects ----------------------------------------------------------------------------------
// The creatable form of a class: IUnknown answered from its interface map, reference counted by
// its threading model, deleted by its last Release. A live object holds a lock on the module.
template <class Base>
class CComObject : public Base {
 public:
  CComObject(void* = nullptr) {
    if (_pAtlModule) _pAtlModule->Lock();
  }
  virtual ~CComObject() {
    this->FinalRelease();
    if (_pAtlModule) _pAtlModule->Unlock();
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = this->InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return this->_InternalQueryInterface(iid, object);
  }
  // A new object with no reference (the caller adds the first): S_OK; E_POINTER; E_OUTOFMEMORY;
  // the failure of FinalConstruct (nothing made).
  static HRESULT CreateInstance(CComObject<Base>** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* made = new (std::nothrow) CComObject<Base>();
    if (!made) return E_OUTOFMEMORY;
    made->InternalAddRef();  // a reference FinalConstruct may lend out and take back
    const HRESULT hr = made->FinalConstruct();
    made->InternalRelease();
    if (FAILED(hr)) {
      delete made;
      return hr;
    }
    *out = made;
    return S_OK;
  }
};

// As CComObject, without the module lock (class factories: they do not keep a module loaded).
template <class Base>
class CComObjectNoLock : public Base {
 public:
  CComObjectNoLock(void* = nullptr) {}
  virtual ~CComObjectNoLock() { this->FinalRelease(); }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = this->InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return this->_InternalQueryInterface(iid, object);
  }
};

// Makes an object of T (a CComObject form) and queries it: what class factories call.
template <class T>
class CComCreator {
 public:
  static HRESULT CreateInstance(void* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* made = nullptr;
    HRESULT hr = T::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->AddRef();
    hr = made->QueryInterface(iid, out);
    made->Release();
    return hr;
  }
};

using _ATL_CREATORFUNC = HRESULT (*)(void* outer, REFIID iid, void** out);

// ---- class factories --------------------------------------------------------------------------
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(CComClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  void SetVoid(void* creator) noexcept { m_creator = reinterpret_cast<_ATL_CREATORFUNC>(creator); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!m_creator) return E_UNEXPECTED;
    return m_creator(nullptr, iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (_pAtlModule) lock ? _pAtlModule->Lock() : _pAtlModule->Unlock();
    return S_OK;
  }

 private:
  _ATL_CREATORFUNC m_creator = nullptr;
};

// The class side of a creatable class: its class id and its creator.
template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
 public:
  using _CreatorClass = CComCreator<CComObject<T>>;
  static const CLSID& GetObjectCLSID() { return *pclsid; }
  template <class Q>
  static HRESULT CreateInstance(Q** out) {
    return _CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(out));
  }
};

// ---- the object map ---------------------------------------------------------------------------
// One row per class of the module's object map. Creatable rows answer DllGetClassObject; the
// class factory is made at the first request and kept until the module ends.
struct _ATL_OBJMAP_ENTRY {
  const CLSID* pclsid;
  _ATL_CREATORFUNC pfnCreateInstance;  // null: not creatable from outside
  IUnknown* pCF;
};

// The module's object map (each library has its own). Never destroyed: the module, which releases
// the map's class factories at its end, may go after it.
inline std::vector<_ATL_OBJMAP_ENTRY>& _AtlObjectMap() {
  static auto* map = new std::vector<_ATL_OBJMAP_ENTRY>();
  return *map;
}

struct _AtlObjectMapRegistrar {
  _AtlObjectMapRegistrar(const CLSID* clsid, _ATL_CREATORFUNC creator) {
    _AtlObjectMap().push_back({clsid, creator, nullptr});
  }
};

#define KORV_ATL_CONCAT2(a, b) a##b
#define KORV_ATL_CONCAT(a, b) KORV_ATL_CONCAT2(a, b)
// Adds a class to the module's object map, creatable through its class factory.
#define OBJECT_ENTRY_AUTO(clsid, class)                                                            \
  static const _AtlObjectMapRegistrar KORV_ATL_CONCAT(_atlObjectEntry_, __LINE__){               \
      &(clsid), &class ::_CreatorClass::CreateInstance};
// Adds a class that is listed but not creatable from outside (made by its module only).
#define OBJECT_ENTRY_NON_CREATEABLE_EX_AUTO(clsid, class) \
  static const _AtlObjectMapRegistrar KORV_ATL_CONCAT(_atlObjectEntry_, __LINE__){&(clsid), nullptr};

// A library's module: DllMain, DllGetClassObject and DllCanUnloadNow for the library's exports.
template <class T>
class CAtlDllModuleT : public CAtlModule {
 public:
  ~CAtlDllModuleT() override { Term(); }

  // FALSE at process attach when the module's static initialisation failed; TRUE otherwise.
  BOOL DllMain(DWORD reason, LPVOID) noexcept {
    return reason == DLL_PROCESS_ATTACH && m_bInitFailed ? FALSE : TRUE;
  }
  // S_OK while no object and no server lock holds the module, else S_FALSE.
  HRESULT DllCanUnloadNow() noexcept { return GetLockCount() == 0 ? S_OK : S_FALSE; }
  // The class factory of a creatable class of the object map, as `iid`. E_POINTER for a null out;
  // CLASS_E_CLASSNOTAVAILABLE for a class id the map does not create; E_NOINTERFACE;
  // E_OUTOFMEMORY.
  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (_ATL_OBJMAP_ENTRY& e : _AtlObjectMap()) {
      if (!e.pfnCreateInstance || !IsEqualCLSID(*e.pclsid, clsid)) continue;
      if (!e.pCF) {
        auto* factory = new (std::nothrow) CComObjectNoLock<CComClassFactory>();
        if (!factory) return E_OUTOFMEMORY;
        factory->SetVoid(reinterpret_cast<void*>(e.pfnCreateInstance));
        factory->AddRef();
        e.pCF = factory->GetUnknown();
      }
      return e.pCF->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  // Releases the class factories made (at the module's end).
  void Term() noexcept {
    for (_ATL_OBJMAP_ENTRY& e : _AtlObjectMap()) {
      if (e.pCF) e.pCF->Release();
      e.pCF = nullptr;
    }
  }
};

#include "atl/atldispatch.h"
