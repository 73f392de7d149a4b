// Registration of the script module classes with the proxy factory. Kept apart from the classes:
// the module links this library whole; programs that use single parts of it do not register them.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxymodule.h"

namespace {
proxyAutoRegisterT<vbsProxyModuleC> g_registerVbsModule;
proxyAutoRegisterT<cppProxyModuleC> g_registerCppModule;
}  // namespace
