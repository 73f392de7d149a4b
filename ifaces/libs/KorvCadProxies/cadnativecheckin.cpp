// The native check-in: its class-info record and its construction through the object factory.
#include "ifaces/libs/KorvCadProxies/cadnativecheckin.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadnativecheckin.def"
CAD_DEFINE_INTERFACE(cadNativeCheckin, proxyObjectC)

namespace {

// The check-in object built by a new factory, which is released again; failures of the factory
// pass unchanged.
mzIDispatchC buildCheckin() {
  const ProxyPtrT<cadObjectFactoryC> factory(new cadObjectFactoryVBSC());
  return factory->Build(mzComStringC("iface.cadnativecheckin"));
}

}  // namespace

// Built before the object enters the live set, so that a failing factory leaves nothing behind.
cadNativeCheckinC::cadNativeCheckinC() : m_checkin(buildCheckin()) { cadLiveProxyEnter(this); }

void cadNativeCheckinC::GetErrors(pageMemC<mzComStringC>& errors) {
  const mzComVariantArrayC list = GetErrors();
  for (uint32_t i = 0; i < list.size(); ++i) errors.add(variantStringValue(list[i]));
}

int cadNativeCheckinC::BindToScriptingRoot(const mzComVariantC& root) {
  return BindToScriptingRoot(variantToCadScriptingRoot(root));
}

int cadNativeCheckinC::SetCadDocument(const mzComVariantC& document) {
  return SetCadDocument(variantToCadDocument(document));
}

}  // namespace KorvCadProxies
