#pragma once
// Dispatch for the ATL subset: dual interfaces answered from a dispatch description of the
// interface (its members' names and dispatch ids, in place of a type library), and dispatch event
// sinks whose sink map routes a source's Invoke to member functions by dispatch id.
//
// Arguments arrive last-to-first in rgvarg (rgvarg[cArgs - 1] is the first parameter). Each is
// converted to its parameter's type with VariantChangeType: int16_t (VARIANT_BOOL, SHORT) from
// VT_I2, LONG and enums from VT_I4, ULONG from VT_UI4, double, float, BSTR (a converted copy lives
// for the call), IDispatch and interfaces derived from it from VT_DISPATCH, other interfaces from
// VT_UNKNOWN (passed as they are, as the source gave them); VARIANT by value as given, VARIANT* as
// the argument itself. A pointer to a scalar or BSTR takes a VT_BYREF argument of its type (or a
// VT_BYREF|VT_VARIANT holding it). A failed conversion: DISP_E_TYPEMISMATCH with *argError = the
// argument's rgvarg index; a count other than the parameters': DISP_E_BADPARAMCOUNT.
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/variant.h"

namespace korv_atl_detail {

template <class P>
struct argT;  // one parameter's conversion; specialised below

template <class P>
constexpr VARTYPE scalarVt() {
  if constexpr (std::is_enum_v<P>) return VT_I4;
  else if constexpr (std::is_same_v<P, int16_t>) return VT_I2;
  else if constexpr (std::is_same_v<P, int32_t>) return VT_I4;
  else if constexpr (std::is_same_v<P, uint32_t>) return VT_UI4;
  else if constexpr (std::is_same_v<P, double>) return VT_R8;
  else if constexpr (std::is_same_v<P, float>) return VT_R4;
  else if constexpr (std::is_same_v<P, BSTR>) return VT_BSTR;
  else return VT_EMPTY;
}

// Scalars and BSTR: a converted copy.
template <class P>
struct argT {
  static_assert(scalarVt<P>() != VT_EMPTY || std::is_pointer_v<P>, "parameter type without a dispatch conversion");
  VARIANT v{};
  ~argT() { VariantClear(&v); }
  HRESULT from(VARIANT* source) { return VariantChangeType(&v, source, 0, scalarVt<P>()); }
  P get() {
    if constexpr (std::is_enum_v<P>) return static_cast<P>(v.lVal);
    else if constexpr (std::is_same_v<P, int16_t>) return v.iVal;
    else if constexpr (std::is_same_v<P, int32_t>) return v.lVal;
    else if constexpr (std::is_same_v<P, uint32_t>) return v.ulVal;
    else if constexpr (std::is_same_v<P, double>) return v.dblVal;
    else if constexpr (std::is_same_v<P, float>) return v.fltVal;
    else return v.bstrVal;
  }
};

template <>
struct argT<BSTR> {
  VARIANT v{};
  ~argT() { VariantClear(&v); }
  HRESULT from(VARIANT* source) { return VariantChangeType(&v, source, 0, VT_BSTR); }
  BSTR get() { return v.bstrVal; }
};

template <>
struct argT<VARIANT> {
  VARIANT* v = nullptr;
  HRESULT from(VARIANT* source) {
    v = source;
    return S_OK;
  }
  VARIANT get() { return *v; }
};

template <class X>
struct argT<X*> {
  X* value = nullptr;
  VARIANT v{};
  ~argT() { VariantClear(&v); }
  HRESULT from(VARIANT* source) {
    if constexpr (std::is_same_v<X, VARIANT>) {
      value = source;
      return S_OK;
    } else if constexpr (std::is_base_of_v<IUnknown, X>) {
      constexpr VARTYPE vt = std::is_base_of_v<IDispatch, X> ? VT_DISPATCH : VT_UNKNOWN;
      if (source->vt == VT_EMPTY || source->vt == VT_NULL) return S_OK;  // no object
      const HRESULT hr = VariantChangeType(&v, source, 0, vt);
      if (FAILED(hr)) return hr;
      if constexpr (vt == VT_DISPATCH) value = static_cast<X*>(v.pdispVal);
      else value = static_cast<X*>(v.punkVal);
      return S_OK;
    } else {
      // A reference to a scalar, a BSTR or a VARIANT.
      constexpr VARTYPE vt = scalarVt<std::remove_cv_t<X>>();
      static_assert(vt != VT_EMPTY, "pointer parameter without a dispatch conversion");
      if (source->vt == (VT_BYREF | vt)) {
        value = static_cast<X*>(source->byref);
        return S_OK;
      }
      if (source->vt == (VT_BYREF | VT_VARIANT) && source->pvarVal && source->pvarVal->vt == vt) {
        value = reinterpret_cast<X*>(&source->pvarVal->lVal);  // the value field of the held variant
        return S_OK;
      }
      return DISP_E_TYPEMISMATCH;
    }
  }
  X* get() { return value; }
};

// A [out, retval] parameter: storage the member writes, moved into the result afterwards.
template <class P>
struct retT;
template <class X>
struct retT<X*> {
  X value{};
  X* get() { return &value; }
  void put(VARIANT* result) {
    if (!result) {
      drop();
      return;
    }
    VariantInit(result);
    if constexpr (std::is_same_v<X, VARIANT>) {
      *result = value;
    } else if constexpr (std::is_pointer_v<X>) {
      using O = std::remove_pointer_t<X>;
      if constexpr (std::is_same_v<O, OLECHAR>) {
        result->vt = VT_BSTR;
        result->bstrVal = value;
      } else if constexpr (std::is_base_of_v<IDispatch, O>) {
        result->vt = VT_DISPATCH;
        result->pdispVal = value;
      } else {
        static_assert(std::is_base_of_v<IUnknown, O>, "result type without a dispatch conversion");
        result->vt = VT_UNKNOWN;
        result->punkVal = value;
      }
    } else {
      constexpr VARTYPE vt = scalarVt<X>();
      static_assert(vt != VT_EMPTY, "result type without a dispatch conversion");
      result->vt = vt;
      if constexpr (std::is_enum_v<X>) result->lVal = static_cast<LONG>(value);
      else std::memcpy(&result->lVal, &value, sizeof value);
    }
  }
  void drop() {
    if constexpr (std::is_same_v<X, VARIANT>) VariantClear(&value);
    else if constexpr (std::is_pointer_v<X>) {
      using O = std::remove_pointer_t<X>;
      if constexpr (std::is_same_v<O, OLECHAR>) SysFreeString(value);
      else if (value) value->Release();
    }
  }
};

template <class... A>
struct packT {};

template <class... A>
struct lastT;
template <class L>
struct lastT<L> {
  using type = L;
};
template <class F, class... R>
struct lastT<F, R...> : lastT<R...> {};

// Calls `call(converted arguments...)` with the arguments of `params` for parameter types A...
template <class... A, size_t... I, class Call>
HRESULT callWith(packT<A...>, std::index_sequence<I...>, DISPPARAMS* params, UINT* argError, Call&& call) {
  constexpr UINT n = sizeof...(A);
  const UINT given = params ? params->cArgs : 0;
  if (given != n) return DISP_E_BADPARAMCOUNT;
  std::tuple<argT<A>...> args;
  HRESULT hr = S_OK;
  // rgvarg is last-to-first.
  ((SUCCEEDED(hr) ? (hr = std::get<I>(args).from(&params->rgvarg[n - 1 - I]),
                     FAILED(hr) && argError ? (*argError = n - 1 - I, 0) : 0)
                  : 0),
   ...);
  if (FAILED(hr)) return hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW ? DISP_E_TYPEMISMATCH : hr;
  return call(std::get<I>(args).get()...);
}

// Fills EXCEPINFO from a failing member's result and the thread's error information.
inline HRESULT exceptionOf(HRESULT hr, EXCEPINFO* exception) {
  if (exception) {
    std::memset(exception, 0, sizeof *exception);
    exception->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
      info->GetSource(&exception->bstrSource);
      info->GetDescription(&exception->bstrDescription);
      info->Release();
    }
  }
  return DISP_E_EXCEPTION;
}

}  // namespace korv_atl_detail

// ---- dispatch descriptions --------------------------------------------------------------------
using _KORV_DISP_INVOKER = HRESULT (*)(void* object, DISPPARAMS* params, VARIANT* result, UINT* argError);

struct _KORV_DISP_MEMBER {
  const OLECHAR* name;
  DISPID id;
  WORD kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  _KORV_DISP_INVOKER invoke;
};

// The invoker of an interface member: `retval` when its last parameter is the result.
template <auto M, bool retval>
struct _KorvDispInvokeT;
template <class C, class... A, HRESULT (STDMETHODCALLTYPE C::*M)(A...), bool retval>
struct _KorvDispInvokeT<M, retval> {
  static HRESULT invoke(void* object, DISPPARAMS* params, VARIANT* result, UINT* argError) {
    C* self = static_cast<C*>(object);
    if constexpr (retval && sizeof...(A) > 0) {
      return invokeRetval(self, params, result, argError, std::make_index_sequence<sizeof...(A) - 1>());
    } else {
      if (result) VariantInit(result);
      return korv_atl_detail::callWith(korv_atl_detail::packT<A...>(), std::index_sequence_for<A...>(), params,
                                       argError, [&](auto... a) { return (self->*M)(a...); });
    }
  }

 private:
  template <size_t... I>
  static HRESULT invokeRetval(C* self, DISPPARAMS* params, VARIANT* result, UINT* argError, std::index_sequence<I...>) {
    using R = typename korv_atl_detail::lastT<A...>::type;
    using Tuple = std::tuple<A...>;
    korv_atl_detail::retT<R> out;
    const HRESULT hr = korv_atl_detail::callWith(
        korv_atl_detail::packT<std::tuple_element_t<I, Tuple>...>(), std::index_sequence<I...>(), params, argError,
        [&](auto... a) { return (self->*M)(a..., out.get()); });
    if (SUCCEEDED(hr)) out.put(result);
    else out.drop();
    return hr;
  }
};

// The dispatch description of an interface, in place of its type library: a specialisation made
// with the KORV_*_DISPATCH_TYPE macros at global scope, next to the interface's declaration.
template <class I>
struct korvDispatchTypeT;

#define KORV_BEGIN_DISPATCH_TYPE(I)                                   \
  template <>                                                         \
  struct korvDispatchTypeT<I> {                                       \
    using _Iface = I;                                                 \
    static const OLECHAR* name() { return u"" #I; }                   \
    static const _KORV_DISP_MEMBER* members() {                       \
      static const _KORV_DISP_MEMBER _members[] = {
// A method; its last parameter is the result with the _RETVAL form.
#define KORV_DISPATCH_METHOD(name, id) \
  {u"" #name, id, DISPATCH_METHOD, &_KorvDispInvokeT<&_Iface::name, false>::invoke},
#define KORV_DISPATCH_METHOD_RETVAL(name, id) \
  {u"" #name, id, DISPATCH_METHOD, &_KorvDispInvokeT<&_Iface::name, true>::invoke},
// A property read by get_<name>(result*), written by put_<name>(value).
#define KORV_DISPATCH_PROPGET(name, id) \
  {u"" #name, id, DISPATCH_PROPERTYGET, &_KorvDispInvokeT<&_Iface::get_##name, true>::invoke},
#define KORV_DISPATCH_PROPPUT(name, id) \
  {u"" #name, id, DISPATCH_PROPERTYPUT, &_KorvDispInvokeT<&_Iface::put_##name, false>::invoke},
#define KORV_END_DISPATCH_TYPE()  \
  {nullptr, 0, 0, nullptr}        \
  }                               \
  ;                               \
  return _members;                \
  }                               \
  }                               \
  ;

namespace korv_atl_detail {

inline bool sameNameNoCase(const OLECHAR* a, const OLECHAR* b) {
  auto fold = [](OLECHAR c) { return c >= u'a' && c <= u'z' ? static_cast<OLECHAR>(c - u'a' + u'A') : c; };
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

inline bool kindAccepts(WORD memberKind, WORD flags) {
  if (memberKind == DISPATCH_PROPERTYPUT) return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  return (flags & memberKind) != 0;
}

// Invoke by the description: the member of that id whose kind fits the flags.
inline HRESULT invokeByDescription(const _KORV_DISP_MEMBER* members, void* object, DISPID id, REFIID riid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const _KORV_DISP_MEMBER* found = nullptr;
  bool idKnown = false;
  for (const _KORV_DISP_MEMBER* m = members; m->name; ++m) {
    if (m->id != id) continue;
    idKnown = true;
    if (kindAccepts(m->kind, flags)) {
      found = m;
      break;
    }
  }
  (void)idKnown;
  if (!found) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS empty{nullptr, nullptr, 0, 0};
  if (!params) params = &empty;
  if (found->kind == DISPATCH_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return params->cNamedArgs == 0 ? DISP_E_PARAMNOTFOUND : DISP_E_NONAMEDARGS;
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  VARIANT ignored;
  VariantInit(&ignored);
  const HRESULT hr = found->invoke(object, params, result ? result : &ignored, argError);
  VariantClear(&ignored);
  if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) return hr;
  if (FAILED(hr)) return exceptionOf(hr, exception);
  return S_OK;
}

inline HRESULT namesByDescription(const _KORV_DISP_MEMBER* members, REFIID riid, LPOLESTR* names, UINT count,
                                  DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (const _KORV_DISP_MEMBER* m = members; m->name; ++m) {
    if (sameNameNoCase(names[0], m->name)) {
      ids[0] = m->id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // parameter names are not described
    }
  }
  return DISP_E_UNKNOWNNAME;
}

}  // namespace korv_atl_detail

// A dual interface's IDispatch, answered from the interface's dispatch description:
// GetIDsOfNames by member name without regard to case (any locale; DISP_E_UNKNOWNNAME); Invoke by
// dispatch id with the argument rules above (DISP_E_MEMBERNOTFOUND for an id or kind the
// description lacks, DISP_E_NONAMEDARGS, a put needing its one named argument DISPID_PROPERTYPUT);
// a member's failure comes back as DISP_E_EXCEPTION with EXCEPINFO (scode = its result; source
// and description from the thread's error information). GetTypeInfo(0) gives type information
// holding the interface's IID.
template <class T, const IID* piid = &__uuidof(T), const GUID* plibid = &GUID_NULL, WORD wMajor = 1, WORD wMinor = 0>
class IDispatchImpl : public T {
 public:
  using _tihclass = korvDispatchTypeT<T>;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return korvCreateTypeInfo(*piid, _tihclass::name(), info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return korv_atl_detail::namesByDescription(_tihclass::members(), riid, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    return korv_atl_detail::invokeByDescription(_tihclass::members(), static_cast<T*>(this), id, riid, flags, params,
                                                result, exception, argError);
  }

 protected:
  ~IDispatchImpl() = default;
};

// ---- dispatch event sinks ---------------------------------------------------------------------
// A sink is an IDispatch object of its own inside the object that has it, so that the object's
// IUnknown (CComObject) and the sink's stay apart: the sink's QueryInterface answers IUnknown,
// IDispatch and its event interface with itself, and its AddRef and Release do not count (the
// object that embeds the sink owns it and unadvises it before it goes).
// One row of a sink map: the sink (control id and event interface), the event's dispatch id and
// the member function that handles it.
template <class T>
struct _ATL_EVENT_ENTRY {
  UINT nControlID;
  const IID* piid;
  DISPID dispid;
  HRESULT (*invoke)(T* object, DISPPARAMS* params, VARIANT* result);
};

struct _ATL_FUNC_INFO {
  int cc;
  VARTYPE vtReturn;
  SHORT nParams;
  VARTYPE pVarTypes[8];
};

template <class T, auto M>
struct _KorvSinkInvokeT;
template <class T, class C, class R, class... A, R (STDMETHODCALLTYPE C::*M)(A...)>
struct _KorvSinkInvokeT<T, M> {
  static HRESULT invoke(T* object, DISPPARAMS* params, VARIANT* result) {
    C* self = static_cast<C*>(object);
    UINT argError = 0;
    return korv_atl_detail::callWith(korv_atl_detail::packT<A...>(), std::index_sequence_for<A...>(), params,
                                     &argError, [&](auto... a) -> HRESULT {
                                       if constexpr (std::is_void_v<R>) {
                                         (self->*M)(a...);
                                         return S_OK;
                                       } else {
                                         if (result) VariantInit(result);
                                         return static_cast<HRESULT>((self->*M)(a...));
                                       }
                                     });
  }
};

#define BEGIN_SINK_MAP(x)                                                 \
  using _atl_event_classtype = x;                                         \
  static const _ATL_EVENT_ENTRY<x>* _GetSinkMap() {                       \
    static const _ATL_EVENT_ENTRY<x> _entries[] = {
// The event `dispid` of interface `iid` on the sink with control id `id` goes to `fn`; `info` (the
// parameter types) is accepted for the form's sake: the types are read from `fn` itself.
#define SINK_ENTRY_INFO(id, iid, dispid, fn, info) \
  {(static_cast<void>(info), id), &(iid), dispid, &_KorvSinkInvokeT<_atl_event_classtype, fn>::invoke},
#define SINK_ENTRY_EX(id, iid, dispid, fn) {id, &(iid), dispid, &_KorvSinkInvokeT<_atl_event_classtype, fn>::invoke},
// The event on the sink with control id `id`, whatever its event interface (IDispEventImpl sinks).
#define SINK_ENTRY(id, dispid, fn) {id, &IID_NULL, dispid, &_KorvSinkInvokeT<_atl_event_classtype, fn>::invoke},
#define END_SINK_MAP()        \
  {0, nullptr, 0, nullptr}    \
  }                           \
  ;                           \
  return _entries;            \
  }

// The cookie of a sink that is not connected.
inline constexpr DWORD KORV_ATL_NO_COOKIE = 0xFEFEFEFE;

// A dispatch event sink for interface `*pdiid` with control id `nID` in class T's sink map. An
// event the map does not route answers S_OK; a routed one answers its handler's result
// (DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH when the arguments do not fit it).
template <UINT nID, class T, const IID* pdiid = &IID_NULL>
class IDispEventSimpleImpl {
 public:
  IDispEventSimpleImpl() = default;
  IDispEventSimpleImpl(const IDispEventSimpleImpl&) = delete;
  IDispEventSimpleImpl& operator=(const IDispEventSimpleImpl&) = delete;

  DWORD m_dwEventCookie = KORV_ATL_NO_COOKIE;

  // Routes an event by the sink map of T.
  HRESULT _LocDEInvoke(DISPID id, DISPPARAMS* params, VARIANT* result) {
    T* object = static_cast<T*>(this);
    for (const _ATL_EVENT_ENTRY<T>* e = T::_GetSinkMap(); e->piid; ++e) {
      if (e->nControlID == nID && e->dispid == id && (IsEqualIID(*e->piid, *pdiid) || IsEqualIID(*e->piid, IID_NULL))) {
        DISPPARAMS empty{nullptr, nullptr, 0, 0};
        return e->invoke(object, params ? params : &empty, result);
      }
    }
    return S_OK;
  }

  // The sink as the IDispatch a source calls.
  IDispatch* GetSinkDispatch() noexcept { return &m_sink; }

  // Connects the sink to the source's connection point for `*piid`. E_FAIL when it is already
  // connected; E_INVALIDARG for a null source; the source's failures (no container, no such
  // point, a refused Advise) as they are, leaving the sink unconnected.
  HRESULT DispEventAdvise(IUnknown* source, const IID* piid = pdiid) {
    if (m_dwEventCookie != KORV_ATL_NO_COOKIE) return E_FAIL;
    if (!source) return E_INVALIDARG;
    CComPtr<IConnectionPoint> point;
    HRESULT hr = findPoint(source, *piid, &point.p);
    if (FAILED(hr)) return hr;
    DWORD cookie = 0;
    hr = point->Advise(&m_sink, &cookie);
    if (SUCCEEDED(hr)) m_dwEventCookie = cookie;
    return hr;
  }
  // Disconnects the sink; its cookie goes back to the unconnected value when the source agrees.
  // CONNECT_E_NOCONNECTION when it is not connected; E_INVALIDARG for a null source.
  HRESULT DispEventUnadvise(IUnknown* source, const IID* piid = pdiid) {
    if (m_dwEventCookie == KORV_ATL_NO_COOKIE) return CONNECT_E_NOCONNECTION;
    if (!source) return E_INVALIDARG;
    CComPtr<IConnectionPoint> point;
    HRESULT hr = findPoint(source, *piid, &point.p);
    if (FAILED(hr)) return hr;
    hr = point->Unadvise(m_dwEventCookie);
    if (SUCCEEDED(hr)) m_dwEventCookie = KORV_ATL_NO_COOKIE;
    return hr;
  }

 protected:
  ~IDispEventSimpleImpl() = default;

 private:
  class sinkC final : public IDispatch {
   public:
    explicit sinkC(IDispEventSimpleImpl* owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
      if (!object) return E_POINTER;
      if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, *pdiid)) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
      }
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
      if (!count) return E_POINTER;
      *count = 0;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
      if (info) *info = nullptr;
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
      return m_owner->_LocDEInvoke(id, params, result);
    }

   private:
    IDispEventSimpleImpl* m_owner;
  };
  sinkC m_sink{this};

  static HRESULT findPoint(IUnknown* source, REFIID iid, IConnectionPoint** point) {
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container.p));
    if (FAILED(hr)) return hr;
    return container->FindConnectionPoint(iid, point);
  }
};

// A sink bound to its event interface in a type library: the library's id and version are kept
// (there are no type libraries to read; the handlers' own types give the arguments' types).
template <UINT nID, class T, const IID* pdiid, const GUID* plibid = &GUID_NULL, WORD wMajor = 1, WORD wMinor = 0>
class IDispEventImpl : public IDispEventSimpleImpl<nID, T, pdiid> {
 public:
  const GUID& m_libid = *plibid;
  const IID& m_iid = *pdiid;
  WORD m_wMajorVerNum = wMajor;
  WORD m_wMinorVerNum = wMinor;

 protected:
  ~IDispEventImpl() = default;
};
