#pragma once
// Client wrappers of every host class, expanded from the member tables (tables/all.def): the
// add-in's typed way to call the host, as a type-library import gives it.
//
// For class C there is `inventor::CPtr`, a reference to one host object (null when empty), derived
// from the wrapper of C's base. For each member M:
//   get / method:  R M(args...)             raises _com_error with the host's error object
//                  HRESULT raw_M(VARIANT* result, args...)   returns the HRESULT (result may be null)
//   property put:  void putM(value)  /  HRESULT raw_putM(value)
// Arguments are first parameter first, anything hostArg accepts (numbers, texts, wrappers, VARIANT*
// for out parameters, hostMissing() for a left-out optional one); the host checks and coerces them.
// A call on an empty wrapper raises E_POINTER (raw_ forms return it).
#include "inventor/dispids.h"
#include "inventor/invoke.h"

namespace inventor {

// One IDispatch reference.
class hostPtrC {
 public:
  hostPtrC() = default;
  hostPtrC(std::nullptr_t) {}
  // Adds a reference (or takes `object` over when addRef is false).
  hostPtrC(IDispatch* object, bool addRef = true) : m_p(object) {
    if (m_p && addRef) m_p->AddRef();
  }
  // The object a VT_DISPATCH value holds (empty for any other value).
  explicit hostPtrC(const _variant_t& value) : hostPtrC(value.vt == VT_DISPATCH ? value.pdispVal : nullptr) {}
  hostPtrC(const hostPtrC& other) : hostPtrC(other.m_p) {}
  hostPtrC(hostPtrC&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  hostPtrC& operator=(hostPtrC other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~hostPtrC() {
    if (m_p) m_p->Release();
  }
  IDispatch* GetInterfacePtr() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // Same object (same IDispatch pointer).
  friend bool operator==(const hostPtrC& a, const hostPtrC& b) noexcept { return a.m_p == b.m_p; }

 protected:
  IDispatch* m_p = nullptr;
};

template <class R, class... A>
struct hostDependT {
  using type = R;
};

template <class R>
struct hostResultT {
  static R from(_variant_t v) { return R(v); }
};
template <>
struct hostResultT<void> {
  static void from(const _variant_t&) {}
};
template <>
struct hostResultT<int32_t> {
  static int32_t from(const _variant_t& v) { return static_cast<LONG>(v); }
};
template <>
struct hostResultT<int16_t> {
  static int16_t from(const _variant_t& v) { return static_cast<SHORT>(v); }
};
template <>
struct hostResultT<double> {
  static double from(const _variant_t& v) { return static_cast<double>(v); }
};
template <>
struct hostResultT<bool> {
  static bool from(const _variant_t& v) { return static_cast<bool>(v); }
};
template <>
struct hostResultT<_bstr_t> {
  static _bstr_t from(const _variant_t& v) { return v.vt == VT_EMPTY ? _bstr_t(u"") : static_cast<_bstr_t>(v); }
};
template <>
struct hostResultT<_variant_t> {
  static _variant_t from(_variant_t v) { return v; }
};

#define HOST_RET_VOID void
#define HOST_RET_I2 int16_t
#define HOST_RET_I4 int32_t
#define HOST_RET_R8 double
#define HOST_RET_BOOL bool
#define HOST_RET_BSTR _bstr_t
#define HOST_RET_VARIANT _variant_t
#define HOST_RET_OBJ(T) T##Ptr
#define HOST_RET_ARR(E) _variant_t

#define HOST_CLASS(C, Base, Type, Iid) class C##Ptr;
#include "platform/inventor/tables/all.def"
using NonePtr = hostPtrC;

#define HOST_CALL_(Id, Kind, R)                                                                 \
  {                                                                                             \
    return hostResultT<typename hostDependT<R, A...>::type>::from(hostCall(m_p, Id, Kind, hostArgs(a...)));     \
  }
#define HOST_RAW_(Id, Kind)                                                                     \
  {                                                                                             \
    if (!m_p) return E_POINTER;                                                                 \
    return hostInvoke(m_p, Id, Kind, hostArgs(a...), result);                 \
  }
#define HOST_CLASS(C, Base, Type, Iid) \
  class C##Ptr : public Base##Ptr {    \
   public:                             \
    using Base##Ptr::Base##Ptr;        \
    C##Ptr() = default;                \
    /* the same object seen as C (no query: the host checks each call) */ \
    explicit C##Ptr(const hostPtrC& other) : Base##Ptr(other.GetInterfacePtr(), true) {}
#define HOST_GET(C, M, Id, R, P, Src, St)                                                     \
  template <class... A>                                                                       \
  typename hostDependT<HOST_RET_##R, A...>::type M(const A&... a) const HOST_CALL_(hostid::C##_##M, hostKindGet, HOST_RET_##R) \
  template <class... A>                                                                       \
  HRESULT raw_##M(VARIANT* result, const A&... a) const HOST_RAW_(hostid::C##_##M, hostKindGet)
#define HOST_METHOD(C, M, Id, R, P, Src, St)                                                     \
  template <class... A>                                                                          \
  typename hostDependT<HOST_RET_##R, A...>::type M(const A&... a) const HOST_CALL_(hostid::C##_##M, hostKindMethod, HOST_RET_##R) \
  template <class... A>                                                                          \
  HRESULT raw_##M(VARIANT* result, const A&... a) const HOST_RAW_(hostid::C##_##M, hostKindMethod)
#define HOST_PUT(C, M, Id, T, Src, St)                                                                     \
  template <class V>                                                                                       \
  void put##M(const V& value) const {                                                                      \
    hostCall(m_p, hostid::C##_##M, hostKindPut, hostArgs(value));                       \
  }                                                                                                        \
  template <class V>                                                                                       \
  HRESULT raw_put##M(const V& value) const {                                                               \
    if (!m_p) return E_POINTER;                                                                            \
    return hostInvoke(m_p, hostid::C##_##M, hostKindPut, hostArgs(value));               \
  }
#define HOST_PROP(C, M, Id, T, Src, St) HOST_GET(C, M, Id, T, (), Src, St) HOST_PUT(C, M, Id, T, Src, St)
#define HOST_END(C) \
  }                 \
  ;
#include "platform/inventor/tables/all.def"
#undef HOST_CALL_
#undef HOST_RAW_

}  // namespace inventor
