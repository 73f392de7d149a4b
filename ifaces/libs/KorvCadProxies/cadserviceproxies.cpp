#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies {

// cadAttributeC: 5 members.
PROXY_DEFINE_CLASS(cadAttributeC, cadObjectC, "cadAttributeC", proxyReservedMembers<5>())
static proxyAutoRegisterT<cadAttributeC> s_register_cadAttributeC;

// cadAttributeUtilsC: 13 members.
PROXY_DEFINE_CLASS(cadAttributeUtilsC, proxyObjectC, "cadAttributeUtilsC", proxyReservedMembers<13>())
static proxyAutoRegisterT<cadAttributeUtilsC> s_register_cadAttributeUtilsC;

// cadCommandC: 16 members.
PROXY_DEFINE_CLASS(cadCommandC, proxyObjectC, "cadCommandC", proxyReservedMembers<16>())
static proxyAutoRegisterT<cadCommandC> s_register_cadCommandC;

// cadCommandManagerC: 5 members.
PROXY_DEFINE_CLASS(cadCommandManagerC, proxyObjectC, "cadCommandManagerC", proxyReservedMembers<5>())
static proxyAutoRegisterT<cadCommandManagerC> s_register_cadCommandManagerC;

// cadConstantFactoryC: 10 members.
PROXY_DEFINE_CLASS(cadConstantFactoryC, proxyObjectC, "cadConstantFactoryC", proxyReservedMembers<10>())
static proxyAutoRegisterT<cadConstantFactoryC> s_register_cadConstantFactoryC;

// cadDialogC: 12 members.
PROXY_DEFINE_CLASS(cadDialogC, proxyObjectC, "cadDialogC", proxyReservedMembers<12>())
static proxyAutoRegisterT<cadDialogC> s_register_cadDialogC;

// cadDialogCallbackC: 1 member.
PROXY_DEFINE_CLASS(cadDialogCallbackC, proxyObjectC, "cadDialogCallbackC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadDialogCallbackC> s_register_cadDialogCallbackC;

// cadDialogManagerC: 5 members.
PROXY_DEFINE_CLASS(cadDialogManagerC, proxyObjectC, "cadDialogManagerC", proxyReservedMembers<5>())
static proxyAutoRegisterT<cadDialogManagerC> s_register_cadDialogManagerC;

// cadDistanceAnalysisC: 2 members.
PROXY_DEFINE_CLASS(cadDistanceAnalysisC, proxyObjectC, "cadDistanceAnalysisC", proxyReservedMembers<2>())
static proxyAutoRegisterT<cadDistanceAnalysisC> s_register_cadDistanceAnalysisC;

// cadDocumentC: 8 members.
PROXY_DEFINE_CLASS(cadDocumentC, cadObjectC, "cadDocumentC", proxyReservedMembers<8>())
static proxyAutoRegisterT<cadDocumentC> s_register_cadDocumentC;

// cadEventC: 6 members.
PROXY_DEFINE_CLASS(cadEventC, proxyObjectC, "cadEventC", proxyReservedMembers<6>())
static proxyAutoRegisterT<cadEventC> s_register_cadEventC;

// cadEventManagerC: 10 members.
PROXY_DEFINE_CLASS(cadEventManagerC, proxyObjectC, "cadEventManagerC", proxyReservedMembers<10>())
static proxyAutoRegisterT<cadEventManagerC> s_register_cadEventManagerC;

// cadExportHistoryEntryC: 6 members.
PROXY_DEFINE_CLASS(cadExportHistoryEntryC, proxyObjectC, "cadExportHistoryEntryC", proxyReservedMembers<6>())
static proxyAutoRegisterT<cadExportHistoryEntryC> s_register_cadExportHistoryEntryC;

// cadExportManagerC: 14 members.
PROXY_DEFINE_CLASS(cadExportManagerC, proxyObjectC, "cadExportManagerC", proxyReservedMembers<14>())
static proxyAutoRegisterT<cadExportManagerC> s_register_cadExportManagerC;

// cadManagerC: 27 members.
PROXY_DEFINE_CLASS(cadManagerC, proxyObjectC, "cadManagerC", proxyReservedMembers<27>())
static proxyAutoRegisterT<cadManagerC> s_register_cadManagerC;

// cadNativeCheckinC: 15 members.
PROXY_DEFINE_CLASS(cadNativeCheckinC, proxyObjectC, "cadNativeCheckinC", proxyReservedMembers<15>())
static proxyAutoRegisterT<cadNativeCheckinC> s_register_cadNativeCheckinC;

// cadObjectBuilderC: 1 member.
PROXY_DEFINE_CLASS(cadObjectBuilderC, proxyObjectC, "cadObjectBuilderC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadObjectBuilderC> s_register_cadObjectBuilderC;

// cadObjectFactoryC: 9 members.
PROXY_DEFINE_CLASS(cadObjectFactoryC, proxyObjectC, "cadObjectFactoryC", proxyReservedMembers<9>())
static proxyAutoRegisterT<cadObjectFactoryC> s_register_cadObjectFactoryC;

// cadOptionCallbackC: 9 members.
PROXY_DEFINE_CLASS(cadOptionCallbackC, proxyObjectC, "cadOptionCallbackC", proxyReservedMembers<9>())
static proxyAutoRegisterT<cadOptionCallbackC> s_register_cadOptionCallbackC;

// cadOptionManagerC: 21 members.
PROXY_DEFINE_CLASS(cadOptionManagerC, proxyObjectC, "cadOptionManagerC", proxyReservedMembers<21>())
static proxyAutoRegisterT<cadOptionManagerC> s_register_cadOptionManagerC;

// cadOptionsProviderC: 14 members.
PROXY_DEFINE_CLASS(cadOptionsProviderC, proxyObjectC, "cadOptionsProviderC", proxyReservedMembers<14>())
static proxyAutoRegisterT<cadOptionsProviderC> s_register_cadOptionsProviderC;

// cadProxyInfoC: 23 members.
PROXY_DEFINE_CLASS(cadProxyInfoC, proxyObjectC, "cadProxyInfoC", proxyReservedMembers<23>())
static proxyAutoRegisterT<cadProxyInfoC> s_register_cadProxyInfoC;

// cadScriptingRootC: 36 members.
PROXY_DEFINE_CLASS(cadScriptingRootC, proxyObjectC, "cadScriptingRootC", proxyReservedMembers<36>())
static proxyAutoRegisterT<cadScriptingRootC> s_register_cadScriptingRootC;

// cadStartInfoC: 16 members.
PROXY_DEFINE_CLASS(cadStartInfoC, proxyObjectC, "cadStartInfoC", proxyReservedMembers<16>())
static proxyAutoRegisterT<cadStartInfoC> s_register_cadStartInfoC;

}  // namespace KorvCadProxies
