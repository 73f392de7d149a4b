#include "libs/teamcenter/teamcenterproxy.h"

// teamcenterProxyC: 15 members.
PROXY_DEFINE_CLASS(teamcenterProxyC, proxyObjectC, "teamcenterProxyC", proxyReservedMembers<15>())
static proxyAutoRegisterT<teamcenterProxyC> s_register_teamcenterProxyC;

