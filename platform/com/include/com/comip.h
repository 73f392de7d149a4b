#pragma once
// _com_ptr_t, the compiler support smart pointer: holds one reference to an interface, queries
// for it when assigned another interface, and creates instances through the class registry.
// Failures raise _com_error.
#include <cstddef>
#include <memory>

#include "com/classreg.h"
#include "com/comerror.h"
#include "com/rot.h"

// Binds an interface type to its IID for _com_ptr_t.
template <class Interface, const IID* iid>
struct _com_IIID {
  using ThisIID = _com_IIID;
  using Interface_t = Interface;
  static const IID& GetIID() noexcept { return *iid; }
};

template <class IIID>
class _com_ptr_t {
 public:
  using Interface = typename IIID::Interface_t;
  using ThisIIID = IIID;

  static const IID& GetIID() noexcept { return IIID::GetIID(); }

  _com_ptr_t() noexcept = default;
  _com_ptr_t(std::nullptr_t) noexcept {}
  // Adds a reference to `p` (or takes it over when addRef is false).
  _com_ptr_t(Interface* p) noexcept : m_p(p) { addRef(); }
  _com_ptr_t(Interface* p, bool addRefNow) noexcept : m_p(p) {
    if (addRefNow) addRef();
  }
  _com_ptr_t(const _com_ptr_t& other) noexcept : m_p(other.m_p) { addRef(); }
  _com_ptr_t(_com_ptr_t&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  // Queries another smart pointer's interface for this one (null when it is missing).
  template <class Other>
  _com_ptr_t(const _com_ptr_t<Other>& other) {
    queryFrom(other.GetInterfacePtr());
  }
  // Queries any interface pointer (null when it is missing); E_NOINTERFACE is not raised.
  template <class Other>
  explicit _com_ptr_t(Other* other) {
    queryFrom(other);
  }
  // Creates an instance of the class (raising _com_error on failure).
  explicit _com_ptr_t(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    const HRESULT hr = CreateInstance(clsid, outer, context);
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  }
  explicit _com_ptr_t(LPCOLESTR progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    const HRESULT hr = CreateInstance(progId, outer, context);
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  }
  ~_com_ptr_t() { Release0(); }

  _com_ptr_t& operator=(const _com_ptr_t& other) noexcept { return *this = other.m_p; }
  _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
    if (this != std::addressof(other)) {
      Release0();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  _com_ptr_t& operator=(Interface* p) noexcept {
    if (p) p->AddRef();
    Release0();
    m_p = p;
    return *this;
  }
  _com_ptr_t& operator=(std::nullptr_t) noexcept {
    Release0();
    return *this;
  }
  template <class Other>
  _com_ptr_t& operator=(const _com_ptr_t<Other>& other) {
    Interface* old = m_p;
    m_p = nullptr;
    queryFrom(other.GetInterfacePtr());
    if (old) old->Release();
    return *this;
  }

  // Takes over a reference (addRef false) or adds one.
  void Attach(Interface* p, bool addRefNow = false) noexcept {
    Release0();
    m_p = p;
    if (addRefNow) addRef();
  }
  Interface* Detach() noexcept {
    Interface* p = m_p;
    m_p = nullptr;
    return p;
  }
  void AddRef() {
    if (!m_p) _com_issue_error(E_POINTER);
    m_p->AddRef();
  }
  // Gives the reference back (raising E_POINTER when empty, as the platform's class does).
  void Release() {
    if (!m_p) _com_issue_error(E_POINTER);
    m_p->Release();
    m_p = nullptr;
  }

  // Creates an instance and queries it for this interface. The HRESULT of the attempt.
  HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
    Release0();
    return CoCreateInstance(clsid, outer, context, GetIID(), reinterpret_cast<void**>(&m_p));
  }
  HRESULT CreateInstance(LPCOLESTR progIdOrClsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
    if (!progIdOrClsid) return E_INVALIDARG;
    CLSID clsid;
    const HRESULT hr = CLSIDFromProgID(progIdOrClsid, &clsid);
    if (FAILED(hr)) {
      Release0();
      return hr;
    }
    return CreateInstance(clsid, outer, context);
  }
  // Attaches to the class's active object in the running object table.
  HRESULT GetActiveObject(REFCLSID clsid) noexcept {
    Release0();
    IUnknown* unknown = nullptr;
    HRESULT hr = ::GetActiveObject(clsid, nullptr, &unknown);
    if (SUCCEEDED(hr)) {
      hr = unknown->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_p));
      unknown->Release();
    }
    return hr;
  }
  HRESULT GetActiveObject(LPCOLESTR progId) noexcept {
    CLSID clsid;
    const HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) {
      Release0();
      return hr;
    }
    return GetActiveObject(clsid);
  }
  // Queries the held interface for another one.
  template <class Other>
  HRESULT QueryInterface(REFIID riid, Other*& out) const noexcept {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(riid, reinterpret_cast<void**>(&out));
  }
  template <class Other>
  HRESULT QueryInterface(REFIID riid, Other** out) const noexcept {
    if (!m_p) return E_POINTER;
    return m_p->QueryInterface(riid, reinterpret_cast<void**>(out));
  }

  Interface* GetInterfacePtr() const noexcept { return m_p; }
  Interface*& GetInterfacePtr() noexcept { return m_p; }
  operator Interface*() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  bool operator!() const noexcept { return m_p == nullptr; }
  Interface& operator*() const {
    if (!m_p) _com_issue_error(E_POINTER);
    return *m_p;
  }
  Interface* operator->() const {
    if (!m_p) _com_issue_error(E_POINTER);
    return m_p;
  }
  // Releases the held reference and gives the slot for an out parameter.
  Interface** operator&() noexcept {
    Release0();
    return &m_p;
  }

  // Identity comparison: the IUnknown of both sides.
  template <class P>
  bool operator==(P* other) const {
    return sameObject(m_p, other);
  }
  template <class Other>
  bool operator==(const _com_ptr_t<Other>& other) const {
    return sameObject(m_p, other.GetInterfacePtr());
  }
  bool operator==(std::nullptr_t) const noexcept { return m_p == nullptr; }

 private:
  template <class Other>
  friend class _com_ptr_t;

  void addRef() noexcept {
    if (m_p) m_p->AddRef();
  }
  void Release0() noexcept {
    if (m_p) {
      Interface* p = m_p;
      m_p = nullptr;
      p->Release();
    }
  }
  template <class Other>
  void queryFrom(Other* other) noexcept {
    m_p = nullptr;
    if (other && other->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_p)) < 0) m_p = nullptr;
  }
  template <class A, class B>
  static bool sameObject(A* a, B* b) {
    if (static_cast<void*>(a) == static_cast<void*>(b)) return true;
    if (!a || !b) return false;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    const bool same = ua == ub;
    if (ua) ua->Release();
    if (ub) ub->Release();
    return same;
  }

  Interface* m_p = nullptr;
};

// Declares <Interface>Ptr, a _com_ptr_t bound to the IID given (usually __uuidof(Interface)).
#define _COM_SMARTPTR_TYPEDEF(Interface, iid) \
  using Interface##Ptr = _com_ptr_t<_com_IIID<Interface, &(iid)>>
