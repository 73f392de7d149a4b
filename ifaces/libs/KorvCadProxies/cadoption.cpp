// Class-info records of the option manager, the options providers and the option callback, their
// wraps, and the option manager's variant forms.
#include "ifaces/libs/KorvCadProxies/cadoption.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptioncallback.def"
// Lets native callers pass option objects as variants, and puts forwarders around foreign ones. A
// variant form converts its argument to a typed pointer and hands that to the operation of the
// same name, whose result it returns unchanged.
CAD_DEFINE_INTERFACE(cadOptionCallback, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionsprovider.def"
CAD_DEFINE_INTERFACE(cadOptionsProvider, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionmanager.def"
CAD_DEFINE_INTERFACE(cadOptionManager, proxyObjectC)

int cadOptionManagerC::SetCadCallback(const mzComVariantC& callback) {
  // The converted argument is a ProxyPtrT, so this call selects the typed overload and does not
  // recurse into the variant form.
  return SetCadCallback(variantToCadOptionCallback(callback));
}
int cadOptionManagerC::RegisterOptionsProvider(const mzComVariantC& provider) {
  return RegisterOptionsProvider(variantToCadOptionsProvider(provider));
}
int cadOptionManagerC::UnregisterOptionsProvider(const mzComVariantC& provider) {
  // Uses the same conversion as registration, so both accept the same kinds of value.
  return UnregisterOptionsProvider(variantToCadOptionsProvider(provider));
}

ProxyPtrT<cadOptionCallbackC> cadWrapT<cadOptionCallbackC>::foreign(const mzIDispatchC& handle) {
  // The handle is not checked here, so an object lacking these operations is noticed only when one
  // is called.
  return ProxyPtrT<cadOptionCallbackC>(new cadOptionCallbackVBST<cadOptionCallbackC>(handle));
}
ProxyPtrT<cadOptionsProviderC> cadWrapT<cadOptionsProviderC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadOptionsProviderC>(new cadOptionsProviderVBST<cadOptionsProviderC>(handle));
}
ProxyPtrT<cadOptionManagerC> cadWrapT<cadOptionManagerC>::foreign(const mzIDispatchC& handle) {
  return ProxyPtrT<cadOptionManagerC>(new cadOptionManagerVBST<cadOptionManagerC>(handle));
}

}  // namespace KorvCadProxies
