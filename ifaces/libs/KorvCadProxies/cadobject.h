#pragma once
// cadObjectC, the base of the model objects (documents, attributes, geometry, feature and model
// definitions, representations), its forwarder level cadObjectVBST<T>, and the general typed wrap
// of a foreign model object, which asks it "GetObjectType" and hands it to the wrap of the
// interface it names ("Unknown Dispatch Type" for any other answer).
//
// Also here: the wraps of the interfaces whose tables come later (cadWrapT's primary template):
// a model object interface asks "GetObjectType", which must name the interface exactly, and gets a
// cadObjectVBST<X>; any other interface gets a forwarder over the handle without a question.
#include <type_traits>

#include "ifaces/libs/KorvCadProxies/cadproxybase.h"

namespace KorvCadProxies {

class cadScriptingRootC;

class cadObjectC : public proxyObjectC {
  CAD_INTERFACE(cadObject, proxyObjectC)

  virtual mzIDispatchC getDispatch() = 0;
#include "ifaces/libs/KorvCadProxies/expand/declare.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobject.def"
};

template <class T>
class cadObjectVBST : public cadForwarderT<T> {
 public:
  using cadForwarderT<T>::cadForwarderT;
#include "ifaces/libs/KorvCadProxies/expand/forward.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobject.def"
  // Answered at this level without a call; levels below forward it where their interface says so.
  mzComStringC GetObjectType() override { return mzComStringC("cadObjectC"); }
};

template <>
struct cadWrapT<cadObjectC> {
  static ProxyPtrT<cadObjectC> foreign(const mzIDispatchC& handle);
};

template <class X>
struct cadWrapT {
  static ProxyPtrT<X> foreign(const mzIDispatchC& handle) {
    if constexpr (std::is_base_of_v<cadObjectC, X>) {
      if (!(cadAskText(handle, "GetObjectType") == mzComStringC(X::classInfo().className)))
        throw cadExceptionC(mzComStringC(kCadUnknownDispatchType));
      return ProxyPtrT<X>(new cadObjectVBST<X>(handle));
    } else {
      return ProxyPtrT<X>(new cadForwarderT<X>(handle));
    }
  }
};

inline ProxyPtrT<cadObjectC> toCadObject(mzIUnknown* object) { return cadNativeCast<cadObjectC>(object); }
inline ProxyPtrT<cadObjectC> wrapDispatchAsCadObject(const mzIDispatchC& h) { return wrapDispatchAs<cadObjectC>(h); }
inline ProxyPtrT<cadObjectC> variantToCadObject(const mzComVariantC& v) { return variantToCad<cadObjectC>(v); }

}  // namespace KorvCadProxies
