#pragma once
// The host's implementations of the CAD proxy interfaces, the add-in's application proxy, and the
// process-wide instances of the host-side proxies. The derived classes declare no members of their
// own: calls by name find their base's members.
#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies::Inv {

class InvCommandManagerProxyC : public cadCommandManagerC {
  PROXY_DECLARE_CLASS(InvCommandManagerProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandManagerC)
};

class InvCommandProxyC : public cadCommandC {
  PROXY_DECLARE_CLASS(InvCommandProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandC)
};

class InvModelChangedEventProxyC : public cadEventC {
  PROXY_DECLARE_CLASS(InvModelChangedEventProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadEventC)
};

class InvModelSavedEventProxyC : public cadEventC {
  PROXY_DECLARE_CLASS(InvModelSavedEventProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadEventC)
};

class InvOfflineCommandManagerProxyC : public cadCommandManagerC {
  PROXY_DECLARE_CLASS(InvOfflineCommandManagerProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandManagerC)
};

class InvOfflineScriptingRootProxyC : public cadScriptingRootC {
  PROXY_DECLARE_CLASS(InvOfflineScriptingRootProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadScriptingRootC)
};

class InvScriptingRootProxyC : public cadScriptingRootC {
  PROXY_DECLARE_CLASS(InvScriptingRootProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadScriptingRootC)
};

// The process-wide instances, empty until the host-side proxies fill them on first use; released
// when the library is unloaded. The event manager has no class record of its own, so its holder
// keeps it as the event manager interface it implements.
ProxyPtrT<InvCommandManagerProxyC>& invCommandManagerInstance();
ProxyPtrT<cadEventManagerC>& invEventManagerInstance();
ProxyPtrT<InvOfflineCommandManagerProxyC>& invOfflineCommandManagerInstance();
ProxyPtrT<InvOfflineScriptingRootProxyC>& invOfflineScriptingRootInstance();
ProxyPtrT<InvScriptingRootProxyC>& invScriptingRootInstance();

}  // namespace KorvCadProxies::Inv

// The add-in's application proxy; it keeps the interfaces of the catalogue connection's one.
class myAppProxy : public KorvCadComm::cadApplicationProxyC {
  PROXY_DECLARE_CLASS(myAppProxy)
};
