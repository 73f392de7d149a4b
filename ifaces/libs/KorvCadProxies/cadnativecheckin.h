#pragma once
// The native check-in (cadNativeCheckinC): drives the check-in of a CAD document through the
// catalogue's check-in object. It does none of the work itself: its construction has a new object
// factory ("iface.cadobjectfactory") build the object registered under the builder name
// "iface.cadnativecheckin", and every operation is one call by name on that object. When the
// factory builds no object the handle stays empty and every call fails with "Call on NULL object";
// a failure of the factory itself (its component missing, Build failing) leaves the constructor.
//
// The class is concrete and published to scripts under "cadNativeCheckinC"; it has no getDispatch
// and its operations are plain member functions (the rows of its table, forwarded as they come,
// in no required order).
#include "ifaces/libs/KorvCadProxies/caddocument.h"
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"

namespace KorvCadProxies {

class cadNativeCheckinC final : public proxyObjectC {
  CAD_INTERFACE_HEAD(cadNativeCheckin, proxyObjectC)
  cadNativeCheckinC();

  // One member per row, sending the row's name to the built object.
#define CAD_FORWARD_AS(S, Script, Sent, M, R, P)                                                        \
  ::KorvCadProxies::cadRet<R> M(CAD_DECL P) {                                                           \
    return ::KorvCadProxies::cadForwardT<R CAD_TOKENS P>::call(m_checkin, Sent CAD_COMMA_NAMES P);      \
  }
#include "ifaces/libs/KorvCadProxies/tables/cadnativecheckin.def"

  // Further forms for native callers: the errors as texts (one per element, in order; an element
  // that holds no text gives an empty text), and the root and document given as variants (typed by
  // variantToCadScriptingRoot and variantToCadDocument).
  void GetErrors(pageMemC<mzComStringC>& errors);
  int BindToScriptingRoot(const mzComVariantC& root);
  int SetCadDocument(const mzComVariantC& document);

  // The built check-in object (empty when the factory built none).
  mzIDispatchC checkinObject() const { return m_checkin; }

 private:
  mzIDispatchC m_checkin;
};

}  // namespace KorvCadProxies
