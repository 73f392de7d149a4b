#pragma once
// The mechanism behind every CAD proxy interface (namespace KorvCadProxies).
//
// An interface cadXxxC is an abstract proxy class whose operations scripts call by name and the
// library calls directly. Each interface is one table, tables/cadxxx.def (rows: expand/rows.h),
// expanded into the interface's pure virtual operations (expand/declare.h), the forwarder level
// cadXxxVBST<T> that implements them by calling a foreign object by name (expand/forward.h), the
// member table of its class-info record with one generated stub per row (expand/members.h), and
// constexpr records that tests compare with their own rows (expand/records.h).
//
// Value tokens. A row names its result and parameters by tokens; cadResultT<R> and cadParamT<P>
// give for each token the C++ type of the operation, the stub conversion of a script argument
// (strict pass, then lenient pass; a failure throws the type-cast exception so that the framework
// tries the next overload), how a stub stores the result, how a forwarder packs an argument and
// how it reads the foreign answer (false: the conversion error is recorded and the call fails):
//   int, bool, double     numbers; strict pass: the value (a held object replaced by its default
//                         value) must be an integer; then the converting read. Sent as an integer
//                         variant (a flag as 1 or 0), a double variant.
//   mzComStringC, mzComVariantArrayC  strict: a text / a list; lenient: the converting read.
//   mzComVariantC         any value, copied unchanged both ways.
//   cadDerefVariant       a value whose script symbol reference is replaced by its value.
//   mzIDispatchC          a foreign object: the argument must hold an object (an object without
//                         "mzIDispatch" gives an empty handle); sent as an object variant. As a
//                         result: the answer must be an object answering "mzIDispatch"; stored as
//                         the object, an empty object for an empty handle.
//   cadObjectOrEmpty      as mzIDispatchC, but an argument without an object gives an empty handle.
//   cadDispatchHandle     parameter only: as mzIDispatchC, but an object without "mzIDispatch" is
//                         refused too (type-cast exception).
//   cadDispatchOfVariant  the argument made a handle with dispatchFromVariant (never refused).
//   cadOptionalDispatch   result only: an answer without an object gives an empty handle, no error;
//                         stored as the object, an empty variant for an empty handle.
//   cadConstantInt        result only: an integer read strictly; any other answer gives 0, no error
//                         (the constants of the constant factory).
//   cadListOrEmpty        result only: a list by the converting read; any other answer gives an
//                         empty list, no error (the attribute utilities).
//   cadObjectProxy<X>     an object typed as interface X by wrapDispatchAs<X>: as a parameter the
//                         argument must hold an object (else the type-cast exception); as a result
//                         the answer must be an object (else the conversion error). Sent and stored
//                         as ProxyPtrT<X>.
//   ProxyPtrT<X>          an object typed as interface X by variantToCad<X>: a native object of
//                         this library as itself, a foreign one wrapped in a new forwarder (the
//                         wrap may throw cadExceptionC); sent and stored as its getDispatch handle
//                         (a forwarder travels as its foreign object), an empty variant for none.
//   cadProxyOrNullObject<X>  result only: as ProxyPtrT<X>, but none is stored as a variant holding
//                         a null object instead of an empty variant.
//   cadTruncatedInt       parameter only: a double (as above) truncated toward zero to an int; a
//                         value with no int truncation is refused. Sent as an integer variant.
//   cadNative<X>          parameter only: a native object of this library implementing X, passed
//                         as X*; a foreign object is refused (type-cast exception).
//   cadNativeProxy<X>     as cadNative<X>, passed as ProxyPtrT<X>; sent as its getDispatch handle.
//   pageMemC<ProxyPtrT<X>>, pageMemC<mzComStringC>  lists, element by element as above; a list
//                         element that holds no text reads as an empty text. A list of proxies as
//                         a parameter is read as a list (strict, then lenient) and typed element by
//                         element.
//   cadMetaObject         parameter only: a script object of a meta tree node, passed as the node
//                         (metaTreePtrT): the argument's object must answer "prxMetaBaseI" and be
//                         bound to a node, else the type-cast exception. Sent as the node's own new
//                         script object (getDispatchFromMetaObject(node, 0)), an empty value for none.
//
// A forwarded call (cadForwardT): pack the arguments in order, call the foreign object by name
// with flags 1 (mzComInvokeByName empties the pending error first), read the answer; a failed call
// or an answer that does not convert ends in the failure path: the calling thread's pending error
// is thrown as mzComPtrT<mzIException> ("Invoke" / "Call on NULL object" for an empty handle, the
// callee's own exception, "Typeconversion" / "Error convert return value in method '<name>'"),
// else proxyExecuteExceptionC (1, "Scripting", "DSP Exception"). Forwarders never cache answers.
//
// Native casts trust only live interface objects of this library: every interface object enters
// the process-wide live set when constructed and leaves it when destroyed, and a pointer that the
// native-pointer tear-off hands out is used only when it is in that set (thread-safe).
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "ifaces/libs/KorvCadProxies/cadexception.h"

namespace KorvCadProxies {

// ---- live interface objects and the native cast ----------------------------------------------

void cadLiveProxyEnter(proxyObjectC* object);
void cadLiveProxyLeave(proxyObjectC* object);
// Number of live interface objects (for tests).
int32_t cadLiveProxyCount();

// The native proxy of this library behind the object (one more reference), or null: the object
// must answer "mzIComNativePointer", hand out its native pointer under the class name of
// proxyObjectC for this library's module marker, and that pointer must be a live interface object.
mzComObjPtrT<proxyObjectC> nativeProxyOf(mzIUnknown* object);

// The native cast toCadXxx: the object itself when it is a native interface object implementing
// X, else an empty pointer. Nothing is called by name.
template <class X>
ProxyPtrT<X> cadNativeCast(mzIUnknown* object) {
  mzComObjPtrT<proxyObjectC> native = nativeProxyOf(object);
  return ProxyPtrT<X>(dynamic_cast<X*>(native.get()));
}

// ---- shared conversions ------------------------------------------------------------------------

// An empty handle for an empty value; else the value (a symbol reference replaced by its value)
// read as an object and asked for "mzIDispatch", empty when that fails. Never throws.
mzIDispatchC dispatchFromVariant(const mzComVariantC& value);
// An object variant of the handle's object; an empty variant for an empty handle.
mzComVariantC variantFromDispatch(const mzIDispatchC& handle);
// The engine component of that name asked for "mzIDispatch" (creation context 0); empty when it
// cannot be created.
mzIDispatchC createDispatchObject(const mzComStringC& componentName);

// The failure path of every forwarder: throws the pending error, else "DSP Exception".
[[noreturn]] void cadThrowCallFailure();

// Asks the foreign object a type question (no arguments, flags 1) and reads the answer as a text;
// a failed call or an unreadable answer gives an empty text and throws nothing (an unreadable
// answer leaves the conversion error pending).
mzComStringC cadAskText(const mzIDispatchC& object, const char* question);
// The same with an integer answer (0 when it fails).
int32_t cadAskInt(const mzIDispatchC& object, const char* question);

// How a foreign object becomes a proxy of interface X (after the native cast failed); each
// interface's header gives it (cadobject.h gives the defaults of the pending interfaces).
template <class X>
struct cadWrapT;

// A wrap that declares `static constexpr bool kNativeCast = false` wraps every object, this
// library's own included.
template <class W, class = void>
struct cadWrapCastsT : std::true_type {};
template <class W>
struct cadWrapCastsT<W, std::void_t<decltype(W::kNativeCast)>> : std::bool_constant<W::kNativeCast> {};

// wrapDispatchAsCadXxx: empty for an empty handle; the native cast; else cadWrapT<X>::foreign.
template <class X>
ProxyPtrT<X> wrapDispatchAs(const mzIDispatchC& handle) {
  if (!handle) return {};
  if constexpr (cadWrapCastsT<cadWrapT<X>>::value) {
    if (ProxyPtrT<X> native = cadNativeCast<X>(handle.get())) return native;
  }
  return cadWrapT<X>::foreign(handle);
}
// variantToCadXxx: dispatchFromVariant, then the wrap.
template <class X>
ProxyPtrT<X> variantToCad(const mzComVariantC& value) {
  return wrapDispatchAs<X>(dispatchFromVariant(value));
}
// proxyToVariant: the proxy's getDispatch handle as a variant; an empty variant for none.
template <class X>
mzComVariantC proxyToVariant(const ProxyPtrT<X>& proxy) {
  return proxy ? variantFromDispatch(proxy->getDispatch()) : mzComVariantC();
}

// assignProxyPtr: stores the object (null: none) into the typed-pointer slot with a reference of
// the slot's own and releases what the slot held; the new reference is added first, so assigning a
// slot its own object leaves the count unchanged. Safe against a concurrent store into the slot.
template <class X>
ProxyPtrT<X>& assignProxyPtr(ProxyPtrT<X>& slot, X* object) {
  slot.assign(object);
  return slot;
}

// ---- value tokens --------------------------------------------------------------------------------

struct cadDerefVariant {};
struct cadObjectOrEmpty {};
struct cadDispatchOfVariant {};
struct cadOptionalDispatch {};
struct cadConstantInt {};
struct cadListOrEmpty {};
struct cadMetaObject {};
struct cadTruncatedInt {};
template <class X>
struct cadNative {};
template <class X>
struct cadObjectProxy {};
template <class X>
struct cadProxyOrNullObject {};

namespace detail {
// The node bound to the argument's meta object; throws the type-cast exception when the argument
// holds no object, the object does not answer "prxMetaBaseI" or is bound to no node.
metaTreePtrT stubMetaNode(const proxyAutoTypeCastC& entry);
// The node's script object as a variant; an empty variant for no node or no object.
mzComVariantC metaNodeVariant(metaTreePtrT node);
// The argument as a stub reads a number, text or list: a held object replaced by its default value.
mzComVariantC stubValue(const proxyAutoTypeCastC& entry);
// The argument's object after one symbol dereference; false when it holds none.
bool stubObject(const proxyAutoTypeCastC& entry, mzComPtrT<mzIUnknown>& out);
}  // namespace detail

template <class P>
struct cadParamT;

template <>
struct cadParamT<int> {
  using type = int;
  using Sig = int*;
  static int read(proxyAutoTypeCastC& e, bool lenient) {
    const mzComVariantC v = detail::stubValue(e);
    int out = 0;
    if ((!lenient && !v.isInt()) || v.toInt(out) != 0) throwProxyTypeCastException();
    return out;
  }
  static mzComVariantC pack(int v) { return mzComVariantC(v); }
};
template <>
struct cadParamT<bool> {
  using type = bool;
  using Sig = bool*;
  static bool read(proxyAutoTypeCastC& e, bool lenient) { return cadParamT<int>::read(e, lenient) != 0; }
  static mzComVariantC pack(bool v) { return mzComVariantC(v ? 1 : 0); }
};
// The double conversion of every stub: the value (a held object replaced by its default value)
// must pass the integer test in the strict pass, then the converting read; a failure throws the
// type-cast exception. Unlike the framework's global reader of that name, a real number is taken
// only in the lenient pass; call it qualified (the global one is also found by argument lookup).
inline double proxyParamToDouble(proxyAutoTypeCastC& e, bool lenient) {
  const mzComVariantC v = detail::stubValue(e);
  double out = 0;
  if ((!lenient && !v.isInt()) || v.toDouble(out) != 0) throwProxyTypeCastException();
  return out;
}
template <>
struct cadParamT<double> {
  using type = double;
  using Sig = double*;
  static double read(proxyAutoTypeCastC& e, bool lenient) { return ::KorvCadProxies::proxyParamToDouble(e, lenient); }
  static mzComVariantC pack(double v) { return mzComVariantC(v); }
};
// A number read as a double and truncated toward zero to an int; a value whose truncation is no
// int (NaN, infinities, out of range) is refused with the type-cast exception. Sent as an integer.
template <>
struct cadParamT<cadTruncatedInt> {
  using type = int;
  using Sig = double*;
  static int read(proxyAutoTypeCastC& e, bool lenient) {
    const double v = ::KorvCadProxies::proxyParamToDouble(e, lenient);
    if (!(v > -2147483649.0 && v < 2147483648.0)) throwProxyTypeCastException();
    return static_cast<int>(v);
  }
  static mzComVariantC pack(int v) { return mzComVariantC(v); }
};
template <>
struct cadParamT<mzComStringC> {
  using type = mzComStringC;
  using Sig = mzComStringC*;
  static mzComStringC read(proxyAutoTypeCastC& e, bool lenient) {
    mzComStringC out;
    return proxyParamToString(e, out, lenient);
  }
  static mzComVariantC pack(const mzComStringC& v) { return mzComVariantC(v); }
};
template <>
struct cadParamT<mzComVariantArrayC> {
  using type = mzComVariantArrayC;
  using Sig = mzComVariantArrayC*;
  static mzComVariantArrayC read(proxyAutoTypeCastC& e, bool lenient) {
    const mzComVariantC v = detail::stubValue(e);
    mzComVariantArrayC out;
    if ((lenient ? v.toArray(out) : v.getArray(out)) != 0) throwProxyTypeCastException();
    return out;
  }
  static mzComVariantC pack(const mzComVariantArrayC& v) { return mzComVariantC(v); }
};
template <>
struct cadParamT<mzComVariantC> {
  using type = mzComVariantC;
  using Sig = proxyAutoTypeCastC**;
  static mzComVariantC read(proxyAutoTypeCastC& e, bool) { return e.value; }
  static mzComVariantC pack(const mzComVariantC& v) { return v; }
};
template <>
struct cadParamT<cadDerefVariant> : cadParamT<mzComVariantC> {
  static mzComVariantC read(proxyAutoTypeCastC& e, bool) { return e.value.derefSymbol(); }
};
template <>
struct cadParamT<mzIDispatchC> {
  using type = mzIDispatchC;
  using Sig = mzIDispatchC*;
  static mzIDispatchC read(proxyAutoTypeCastC& e, bool) {
    mzComPtrT<mzIUnknown> object;
    if (!detail::stubObject(e, object)) throwProxyTypeCastException();
    return mzIDispatchC(object);
  }
  static mzComVariantC pack(const mzIDispatchC& v) { return mzComVariantC(v.get()); }
};
struct cadDispatchHandle {};
template <>
struct cadParamT<cadDispatchHandle> : cadParamT<mzIDispatchC> {
  static mzIDispatchC read(proxyAutoTypeCastC& e, bool lenient) {
    mzIDispatchC handle = cadParamT<mzIDispatchC>::read(e, lenient);
    if (!handle) throwProxyTypeCastException();
    return handle;
  }
};
template <>
struct cadParamT<cadObjectOrEmpty> : cadParamT<mzIDispatchC> {
  static mzIDispatchC read(proxyAutoTypeCastC& e, bool) {
    mzComPtrT<mzIUnknown> object;
    detail::stubObject(e, object);
    return mzIDispatchC(object);
  }
};
template <>
struct cadParamT<cadDispatchOfVariant> : cadParamT<mzIDispatchC> {
  static mzIDispatchC read(proxyAutoTypeCastC& e, bool) { return dispatchFromVariant(e.value); }
};
template <>
struct cadParamT<cadMetaObject> {
  using type = metaTreePtrT;
  using Sig = mzIDispatchC*;
  static metaTreePtrT read(proxyAutoTypeCastC& e, bool) { return detail::stubMetaNode(e); }
  static mzComVariantC pack(metaTreePtrT node) { return detail::metaNodeVariant(node); }
};
template <class X>
struct cadParamT<ProxyPtrT<X>> {
  using type = ProxyPtrT<X>;
  using Sig = proxyAutoTypeCastC**;
  static ProxyPtrT<X> read(proxyAutoTypeCastC& e, bool) { return variantToCad<X>(e.value); }
  static mzComVariantC pack(const ProxyPtrT<X>& v) { return proxyToVariant(v); }
};
// A list of objects, each element typed by variantToCad<X>; sent as one list of their dispatch
// handles (an empty variant for an empty element).
template <class X>
struct cadParamT<pageMemC<ProxyPtrT<X>>> {
  using type = pageMemC<ProxyPtrT<X>>;
  using Sig = mzComVariantArrayC*;
  static type read(proxyAutoTypeCastC& e, bool lenient) {
    const mzComVariantArrayC list = cadParamT<mzComVariantArrayC>::read(e, lenient);
    type out;
    for (uint32_t i = 0; i < list.size(); ++i) out.add(variantToCad<X>(list[i]));
    return out;
  }
  static mzComVariantC pack(const type& v) {
    mzComVariantArrayC list;
    for (int32_t i = 0; i < v.count(); ++i) list.append(proxyToVariant(v[i]));
    return mzComVariantC(list);
  }
};
template <class X>
struct cadParamT<cadNative<X>> {
  using type = X*;
  using Sig = X**;
  using holder = ProxyPtrT<X>;
  // The argument, symbol references followed to the end, must be a native object implementing X;
  // the argument is then replaced by that object.
  static ProxyPtrT<X> read(proxyAutoTypeCastC& e, bool) {
    const mzComVariantC v = e.value.derefSymbolChain();
    mzComPtrT<mzIUnknown> object;
    if (v.getObject(object) != 0 || !object) throwProxyTypeCastException();
    ProxyPtrT<X> native = cadNativeCast<X>(object.get());
    if (!native) throwProxyTypeCastException();
    e.value = mzComVariantC(static_cast<mzIDispatch*>(native.get()));
    return native;
  }
  static X* pass(const ProxyPtrT<X>& held) { return held.get(); }
  static mzComVariantC pack(X* v) { return v ? variantFromDispatch(v->getDispatch()) : mzComVariantC(); }
};
template <class X>
struct cadNativeProxy {};
template <class X>
struct cadParamT<cadNativeProxy<X>> {
  using type = ProxyPtrT<X>;
  using Sig = X**;
  static ProxyPtrT<X> read(proxyAutoTypeCastC& e, bool lenient) { return cadParamT<cadNative<X>>::read(e, lenient); }
  static mzComVariantC pack(const ProxyPtrT<X>& v) { return proxyToVariant(v); }
};

template <class X>
struct cadParamT<cadObjectProxy<X>> {
  using type = ProxyPtrT<X>;
  using Sig = mzIDispatchC*;
  // The argument must hold an object (as for mzIDispatchC), which is then typed by the wrap.
  static ProxyPtrT<X> read(proxyAutoTypeCastC& e, bool) {
    mzComPtrT<mzIUnknown> object;
    if (!detail::stubObject(e, object)) throwProxyTypeCastException();
    return wrapDispatchAs<X>(mzIDispatchC(object));
  }
  static mzComVariantC pack(const ProxyPtrT<X>& v) { return proxyToVariant(v); }
};

template <class R>
struct cadResultT;

template <>
struct cadResultT<int> {
  using type = int;
  using Sig = int*;
  static void store(mzComVariantC& out, int v) { out = v; }
  static bool read(const mzComVariantC& in, int& out) { return in.toInt(out) == 0; }
};
template <>
struct cadResultT<bool> {
  using type = bool;
  using Sig = bool*;
  static void store(mzComVariantC& out, bool v) { out = v; }
  static bool read(const mzComVariantC& in, bool& out) { return in.toBool(out) == 0; }
};
template <>
struct cadResultT<double> {
  using type = double;
  using Sig = double*;
  static void store(mzComVariantC& out, double v) { out = v; }
  static bool read(const mzComVariantC& in, double& out) { return in.toDouble(out) == 0; }
};
template <>
struct cadResultT<mzComStringC> {
  using type = mzComStringC;
  using Sig = mzComStringC*;
  static void store(mzComVariantC& out, const mzComStringC& v) { out = v; }
  static bool read(const mzComVariantC& in, mzComStringC& out) { return in.toString(out) == 0; }
};
template <>
struct cadResultT<mzComVariantArrayC> {
  using type = mzComVariantArrayC;
  using Sig = mzComVariantArrayC*;
  static void store(mzComVariantC& out, const mzComVariantArrayC& v) { out = v; }
  static bool read(const mzComVariantC& in, mzComVariantArrayC& out) { return in.toArray(out) == 0; }
};
template <>
struct cadResultT<mzComVariantC> {
  using type = mzComVariantC;
  using Sig = proxyAutoTypeCastC**;
  static void store(mzComVariantC& out, const mzComVariantC& v) { out = v; }
  static bool read(const mzComVariantC& in, mzComVariantC& out) {
    out = in;
    return true;
  }
};
template <>
struct cadResultT<mzIDispatchC> {
  using type = mzIDispatchC;
  using Sig = mzIDispatchC*;
  static void store(mzComVariantC& out, const mzIDispatchC& v) { out = mzComVariantC(v.get()); }
  static bool read(const mzComVariantC& in, mzIDispatchC& out) {
    mzComPtrT<mzIUnknown> object;
    if (in.toObject(object) != 0 || !object) return false;
    out = mzIDispatchC(object);
    return static_cast<bool>(out);
  }
};
template <>
struct cadResultT<cadOptionalDispatch> : cadResultT<mzIDispatchC> {
  static void store(mzComVariantC& out, const mzIDispatchC& v) { out = variantFromDispatch(v); }
  static bool read(const mzComVariantC& in, mzIDispatchC& out) {
    mzComPtrT<mzIUnknown> object;
    if (in.toObject(object) == 0) out = mzIDispatchC(object);
    return true;
  }
};
template <>
struct cadResultT<cadConstantInt> : cadResultT<int> {
  static bool read(const mzComVariantC& in, int& out) {
    if (in.getInt(out) != 0) out = 0;
    return true;
  }
};
template <>
struct cadResultT<cadListOrEmpty> : cadResultT<mzComVariantArrayC> {
  static bool read(const mzComVariantC& in, mzComVariantArrayC& out) {
    if (in.toArray(out) != 0) out = mzComVariantArrayC();
    return true;
  }
};
template <class X>
struct cadResultT<cadObjectProxy<X>> {
  using type = ProxyPtrT<X>;
  using Sig = proxyAutoTypeCastC**;
  static void store(mzComVariantC& out, const ProxyPtrT<X>& v) { out = proxyToVariant(v); }
  // The answer must hold an object (a conversion error otherwise), which is then typed by the wrap.
  static bool read(const mzComVariantC& in, ProxyPtrT<X>& out) {
    mzIDispatchC handle;
    if (!cadResultT<mzIDispatchC>::read(in, handle)) return false;
    out = wrapDispatchAs<X>(handle);
    return true;
  }
};
template <class X>
struct cadResultT<ProxyPtrT<X>> {
  using type = ProxyPtrT<X>;
  using Sig = proxyAutoTypeCastC**;
  static void store(mzComVariantC& out, const ProxyPtrT<X>& v) { out = proxyToVariant(v); }
  static bool read(const mzComVariantC& in, ProxyPtrT<X>& out) {
    out = variantToCad<X>(in);
    return true;
  }
};
template <class X>
struct cadResultT<cadProxyOrNullObject<X>> : cadResultT<ProxyPtrT<X>> {
  static void store(mzComVariantC& out, const ProxyPtrT<X>& v) {
    out = v ? proxyToVariant(v) : mzComVariantC(static_cast<mzIDispatch*>(nullptr));
  }
};
template <class X>
struct cadResultT<pageMemC<ProxyPtrT<X>>> {
  using type = pageMemC<ProxyPtrT<X>>;
  using Sig = mzComVariantArrayC*;
  static void store(mzComVariantC& out, const type& v) {
    mzComVariantArrayC list;
    for (int32_t i = 0; i < v.count(); ++i) list.append(proxyToVariant(v[i]));
    out = list;
  }
  static bool read(const mzComVariantC& in, type& out) {
    mzComVariantArrayC list;
    if (in.toArray(list) != 0) return false;
    for (uint32_t i = 0; i < list.size(); ++i) out.add(variantToCad<X>(list[i]));
    return true;
  }
};
template <>
struct cadResultT<pageMemC<mzComStringC>> {
  using type = pageMemC<mzComStringC>;
  using Sig = mzComVariantArrayC*;
  static void store(mzComVariantC& out, const type& v) {
    mzComVariantArrayC list;
    list.resize(static_cast<uint32_t>(v.count()));
    for (int32_t i = 0; i < v.count(); ++i) list[static_cast<uint32_t>(i)] = mzComVariantC(v[i]);
    out = list;
  }
  static bool read(const mzComVariantC& in, type& out) {
    mzComVariantArrayC list;
    if (in.toArray(list) != 0) return false;
    for (uint32_t i = 0; i < list.size(); ++i) out.add(variantStringValue(list[i]));
    return true;
  }
};

template <class R>
using cadRet = typename cadResultT<R>::type;
template <class P>
using cadArg = typename cadParamT<P>::type;

namespace detail {
template <class P, class = void>
struct holderOf {
  using type = cadArg<P>;
  static const cadArg<P>& pass(const type& v) { return v; }
};
template <class P>
struct holderOf<P, std::void_t<typename cadParamT<P>::holder>> {
  using type = typename cadParamT<P>::holder;
  static cadArg<P> pass(const type& v) { return cadParamT<P>::pass(v); }
};
}  // namespace detail

// ---- the forwarded call --------------------------------------------------------------------------

template <class R, class... P>
struct cadForwardT {
  static cadRet<R> call(const mzIDispatchC& target, const char* name, const cadArg<P>&... args) {
    const mzComStringC nameText(name);
    mzComVariantArrayC arguments;
    (arguments.append(cadParamT<P>::pack(args)), ...);
    mzComVariantC answer;
    uint32_t status = mzComInvokeByName(target, nameText, proxyKindCall, arguments, answer);
    cadRet<R> value{};
    if (status == 0 && !cadResultT<R>::read(answer, value)) {
      mzComReportConversionError(target, nameText, proxyKindCall, arguments, nullptr);
      status = 1;
    }
    if (status != 0) cadThrowCallFailure();
    return value;
  }
};

// ---- the stub of one member-table row ----------------------------------------------------------

template <class C, class R, class... P>
using cadMemberT = cadRet<R> (C::*)(cadArg<P>...);

template <class C, class R, class... P>
struct cadStubT {
  template <cadMemberT<C, R, P...> Member>
  static void stub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                   proxySignatureT* signatureSlot, bool lenient) {
    static const proxySignatureT signature =
        proxySignatureOf<typename cadResultT<R>::Sig, typename cadParamT<P>::Sig...>();
    if (signatureSlot) *signatureSlot = signature;
    if (!object) return;
    call<Member>(static_cast<C*>(object), parameters, result, lenient, std::index_sequence_for<P...>{});
  }
  // The same, with a cadExceptionC of the operation thrown on as the framework's execution
  // exception with its code, context and text (cadRethrowForScript).
  template <cadMemberT<C, R, P...> Member>
  static void guardedStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                          proxySignatureT* signatureSlot, bool lenient) {
    cadRethrowForScript([&] { stub<Member>(object, parameters, result, signatureSlot, lenient); });
  }

 private:
  template <cadMemberT<C, R, P...> Member, std::size_t... I>
  static void call(C* self, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                   [[maybe_unused]] bool lenient, std::index_sequence<I...>) {
    // Braced initialisation converts the arguments in order.
    std::tuple<typename detail::holderOf<P>::type...> converted{
        cadParamT<P>::read(parameters.at(static_cast<int32_t>(I)), lenient)...};
    cadResultT<R>::store(result.value, (self->*Member)(detail::holderOf<P>::pass(std::get<I>(converted))...));
  }
};

// ---- forwarder levels --------------------------------------------------------------------------

// The top forwarder level over interface T (which derives from proxyObjectC): holds the foreign
// object and hands it out as the object's dispatch handle.
template <class T>
class cadForwarderT : public T {
 public:
  explicit cadForwarderT(const mzIDispatchC& foreign) : m_dispatch(foreign) {}
  mzIDispatchC getDispatch() override { return m_dispatch; }

 protected:
  mzIDispatchC m_dispatch;
};

// ---- the record of one member-table row, for tests ----------------------------------------------

struct cadMemberRecordS {
  const char* className;
  const char* scriptName;
  int32_t argumentCount;
  const char* sentName;  // the name a forwarder sends; null for an operation not forwarded
};

}  // namespace KorvCadProxies

// Class body of an interface: record accessors, its own id answered with itself (other ids go to
// the base), and entry into the live set for the object's life. CAD_INTERFACE_HEAD leaves the
// constructor to the class, which must call cadLiveProxyEnter(this).
#define CAD_INTERFACE_HEAD(S, Base)                     \
  PROXY_DECLARE_CLASS(S##C)                             \
                                                        \
 public:                                                \
  PROXY_QUERY_OWN_ID(Base)                              \
  ~S##C() override { ::KorvCadProxies::cadLiveProxyLeave(this); }

#define CAD_INTERFACE(S, Base)   \
  CAD_INTERFACE_HEAD(S, Base)    \
  S##C() { ::KorvCadProxies::cadLiveProxyEnter(this); }

// Record definition and registration with the proxy factory, next to the member table.
#define CAD_DEFINE_INTERFACE(S, Base)                                                   \
  PROXY_DEFINE_CLASS(S##C, Base, #S "C", k_##S##_Members)                               \
  static proxyAutoRegisterT<S##C> s_register_##S;

// ---- parameter lists of the rows: "(A, B)" -> declarations, names, types -------------------------
#define CAD_NARG(...) CAD_NARG_(__VA_OPT__(__VA_ARGS__, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define CAD_NARG_(a1, a2, a3, a4, a5, a6, a7, a8, N, ...) N
#define CAD_CAT(a, b) CAD_CAT_(a, b)
#define CAD_CAT_(a, b) a##b

#define CAD_DECL(...) CAD_CAT(CAD_DECL_, CAD_NARG(__VA_ARGS__))(__VA_ARGS__)
#define CAD_DECL_0()
#define CAD_DECL_1(a) ::KorvCadProxies::cadArg<a> p1
#define CAD_DECL_2(a, b) CAD_DECL_1(a), ::KorvCadProxies::cadArg<b> p2
#define CAD_DECL_3(a, b, c) CAD_DECL_2(a, b), ::KorvCadProxies::cadArg<c> p3
#define CAD_DECL_4(a, b, c, d) CAD_DECL_3(a, b, c), ::KorvCadProxies::cadArg<d> p4
#define CAD_DECL_5(a, b, c, d, e) CAD_DECL_4(a, b, c, d), ::KorvCadProxies::cadArg<e> p5
#define CAD_DECL_6(a, b, c, d, e, f) CAD_DECL_5(a, b, c, d, e), ::KorvCadProxies::cadArg<f> p6
#define CAD_DECL_7(a, b, c, d, e, f, g) CAD_DECL_6(a, b, c, d, e, f), ::KorvCadProxies::cadArg<g> p7
#define CAD_DECL_8(a, b, c, d, e, f, g, h) CAD_DECL_7(a, b, c, d, e, f, g), ::KorvCadProxies::cadArg<h> p8

#define CAD_COMMA_NAMES(...) CAD_CAT(CAD_NAMES_, CAD_NARG(__VA_ARGS__))
#define CAD_NAMES_0
#define CAD_NAMES_1 , p1
#define CAD_NAMES_2 CAD_NAMES_1, p2
#define CAD_NAMES_3 CAD_NAMES_2, p3
#define CAD_NAMES_4 CAD_NAMES_3, p4
#define CAD_NAMES_5 CAD_NAMES_4, p5
#define CAD_NAMES_6 CAD_NAMES_5, p6
#define CAD_NAMES_7 CAD_NAMES_6, p7
#define CAD_NAMES_8 CAD_NAMES_7, p8

// ", A, B" for template argument lists; nothing for "()".
#define CAD_TOKENS(...) __VA_OPT__(, ) __VA_ARGS__
