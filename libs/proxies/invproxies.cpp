#include "libs/proxies/invproxies.h"

namespace KorvCadProxies::Inv {

// InvCommandManagerProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvCommandManagerProxyC, cadCommandManagerC, "InvCommandManagerProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvCommandManagerProxyC> s_register_InvCommandManagerProxyC;

// InvCommandProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvCommandProxyC, cadCommandC, "InvCommandProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvCommandProxyC> s_register_InvCommandProxyC;

// InvModelChangedEventProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvModelChangedEventProxyC, cadEventC, "InvModelChangedEventProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvModelChangedEventProxyC> s_register_InvModelChangedEventProxyC;

// InvModelSavedEventProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvModelSavedEventProxyC, cadEventC, "InvModelSavedEventProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvModelSavedEventProxyC> s_register_InvModelSavedEventProxyC;

// InvOfflineCommandManagerProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvOfflineCommandManagerProxyC, cadCommandManagerC, "InvOfflineCommandManagerProxyC",
                   proxyReservedMembers<0>())
static proxyAutoRegisterT<InvOfflineCommandManagerProxyC> s_register_InvOfflineCommandManagerProxyC;

// InvOfflineScriptingRootProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvOfflineScriptingRootProxyC, cadScriptingRootC, "InvOfflineScriptingRootProxyC",
                   proxyReservedMembers<0>())
static proxyAutoRegisterT<InvOfflineScriptingRootProxyC> s_register_InvOfflineScriptingRootProxyC;

// InvScriptingRootProxyC: an empty member table.
PROXY_DEFINE_CLASS(InvScriptingRootProxyC, cadScriptingRootC, "InvScriptingRootProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvScriptingRootProxyC> s_register_InvScriptingRootProxyC;

namespace {
ProxyPtrT<InvCommandManagerProxyC> g_commandManager;
ProxyPtrT<cadEventManagerC> g_eventManager;
ProxyPtrT<InvOfflineCommandManagerProxyC> g_offlineCommandManager;
ProxyPtrT<InvOfflineScriptingRootProxyC> g_offlineScriptingRoot;
ProxyPtrT<InvScriptingRootProxyC> g_scriptingRoot;
}  // namespace

ProxyPtrT<InvCommandManagerProxyC>& invCommandManagerInstance() { return g_commandManager; }
ProxyPtrT<cadEventManagerC>& invEventManagerInstance() { return g_eventManager; }
ProxyPtrT<InvOfflineCommandManagerProxyC>& invOfflineCommandManagerInstance() { return g_offlineCommandManager; }
ProxyPtrT<InvOfflineScriptingRootProxyC>& invOfflineScriptingRootInstance() { return g_offlineScriptingRoot; }
ProxyPtrT<InvScriptingRootProxyC>& invScriptingRootInstance() { return g_scriptingRoot; }

}  // namespace KorvCadProxies::Inv

// myAppProxy: 12 members.
PROXY_DEFINE_CLASS(myAppProxy, KorvCadComm::cadApplicationProxyC, "myAppProxy", proxyReservedMembers<12>())
static proxyAutoRegisterT<myAppProxy> s_register_myAppProxy;
