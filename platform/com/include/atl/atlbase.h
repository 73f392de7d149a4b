#pragma once
// The base of the ATL subset: smart interface pointers, critical sections, threading models and
// the module that a COM server library keeps (its lock count and its object map, atlcom.h).
#include <atomic>
#include <mutex>

#include "atl/atlexcept.h"
#include "com/ole.h"

// Entry points a module exports (DllGetClassObject, DllCanUnloadNow).
#define STDAPI extern "C" __attribute__((visibility("default"))) HRESULT STDMETHODCALLTYPE
#define STDAPI_(type) extern "C" __attribute__((visibility("default"))) type STDMETHODCALLTYPE

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

// ---- smart pointers ---------------------------------------------------------------------------
// Holds one reference to an interface. Assigning or copying adds a reference; destruction and
// Release() give it back.
template <class T>
class CComPtr {
 public:
  CComPtr() noexcept = default;
  CComPtr(T* p) noexcept : p(p) {
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
  ~CComPtr() { Release(); }
  CComPtr& operator=(T* other) noexcept {
    if (other) other->AddRef();
    Release();
    p = other;
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != &other) {
      Release();
      p = other.p;
      other.p = nullptr;
    }
    return *this;
  }

  operator T*() const noexcept { return p; }
  T* operator->() const noexcept { return p; }
  T& operator*() const noexcept { return *p; }
  // The address of the held pointer, for out arguments: it must be empty.
  T** operator&() noexcept { return &p; }
  bool operator!() const noexcept { return p == nullptr; }

  void Release() noexcept {
    T* old = p;
    p = nullptr;
    if (old) old->Release();
  }
  void Attach(T* other) noexcept {
    Release();
    p = other;
  }
  T* Detach() noexcept {
    T* old = p;
    p = nullptr;
    return old;
  }
  HRESULT CopyTo(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p;
    if (p) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** out) const noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_POINTER;
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
  }
  bool IsEqualObject(IUnknown* other) const noexcept {
    if (!p && !other) return true;
    if (!p || !other) return false;
    CComPtr<IUnknown> a, b;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a.p));
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b.p));
    return a.p == b.p;
  }

  T* p = nullptr;
};

// A CComPtr filled by QueryInterface for `*piid` from any interface given to it (null when the
// object does not answer it).
template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() noexcept = default;
  CComQIPtr(T* p) noexcept : CComPtr<T>(p) {}
  CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
  CComQIPtr(IUnknown* unknown) noexcept { query(unknown); }
  CComQIPtr& operator=(T* p) noexcept {
    CComPtr<T>::operator=(p);
    return *this;
  }
  CComQIPtr& operator=(const CComQIPtr& other) noexcept {
    CComPtr<T>::operator=(other.p);
    return *this;
  }
  CComQIPtr& operator=(IUnknown* unknown) noexcept {
    CComPtr<T> keep(this->p);  // the old object stays alive until the query is done
    this->Release();
    query(unknown);
    return *this;
  }

 private:
  void query(IUnknown* unknown) noexcept {
    if (unknown) unknown->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
  }
};

// ---- critical sections and threading models ---------------------------------------------------
class CComCriticalSection {
 public:
  HRESULT Init() noexcept {
    m_ready = true;
    return S_OK;
  }
  HRESULT Term() noexcept {
    m_ready = false;
    return S_OK;
  }
  HRESULT Lock() {
    m_lock.lock();
    return S_OK;
  }
  HRESULT Unlock() {
    m_lock.unlock();
    return S_OK;
  }

 private:
  std::recursive_mutex m_lock;
  bool m_ready = false;
};

class CComAutoCriticalSection : public CComCriticalSection {
 public:
  CComAutoCriticalSection() {
    if (FAILED(Init())) AtlThrow(E_OUTOFMEMORY);
  }
  ~CComAutoCriticalSection() { Term(); }
};

class CComFakeCriticalSection {
 public:
  HRESULT Init() noexcept { return S_OK; }
  HRESULT Term() noexcept { return S_OK; }
  HRESULT Lock() noexcept { return S_OK; }
  HRESULT Unlock() noexcept { return S_OK; }
};

// Reference counts of objects used on one thread.
class CComSingleThreadModel {
 public:
  static ULONG Increment(LONG* p) noexcept { return static_cast<ULONG>(++*p); }
  static ULONG Decrement(LONG* p) noexcept { return static_cast<ULONG>(--*p); }
  using AutoCriticalSection = CComFakeCriticalSection;
  using CriticalSection = CComFakeCriticalSection;
};

// Interlocked reference counts.
class CComMultiThreadModel {
 public:
  static ULONG Increment(LONG* p) noexcept { return static_cast<ULONG>(__atomic_add_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  static ULONG Decrement(LONG* p) noexcept { return static_cast<ULONG>(__atomic_sub_fetch(p, 1, __ATOMIC_ACQ_REL)); }
  using AutoCriticalSection = CComAutoCriticalSection;
  using CriticalSection = CComCriticalSection;
};

// ---- the module -------------------------------------------------------------------------------
// One per module (library or program): counts the locks that keep the module loaded (every live
// object made through CComObject, and LockServer), and knows whether its static initialisation
// failed. Creating it makes it the module's _pAtlModule.
class CAtlModule {
 public:
  CAtlModule() noexcept;
  virtual ~CAtlModule();
  CAtlModule(const CAtlModule&) = delete;
  CAtlModule& operator=(const CAtlModule&) = delete;

  virtual LONG Lock() noexcept { return m_nLockCnt.fetch_add(1) + 1; }
  virtual LONG Unlock() noexcept { return m_nLockCnt.fetch_sub(1) - 1; }
  virtual LONG GetLockCount() noexcept { return m_nLockCnt.load(); }

  // Set when the module's critical section could not be made: the library must not load.
  bool m_bInitFailed = false;
  CComCriticalSection m_csStaticDataInitAndTypeInfo;

 protected:
  std::atomic<LONG> m_nLockCnt{0};
};

// The module of the module being built (each library and program has its own).
inline CAtlModule* _pAtlModule = nullptr;

inline CAtlModule::CAtlModule() noexcept {
  if (FAILED(m_csStaticDataInitAndTypeInfo.Init())) m_bInitFailed = true;
  _pAtlModule = this;
}
inline CAtlModule::~CAtlModule() {
  m_csStaticDataInitAndTypeInfo.Term();
  if (_pAtlModule == this) _pAtlModule = nullptr;
}
