#pragma once
// Script-callable proxies of the CAD services: attributes, commands, constants, dialogs, distance
// analysis, documents, events, exports, CAD instance management, the scripting root and object
// factory, and options. Each class answers its own class id and passes every other id to its base;
// the members come with the CAD proxy services.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

class cadAttributeC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadAttributeC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadAttributeUtilsC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadAttributeUtilsC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadCommandC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadCommandC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadCommandManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadCommandManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadConstantFactoryC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadConstantFactoryC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadDialogC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadDialogC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadDialogCallbackC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadDialogCallbackC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadDialogManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadDialogManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadDistanceAnalysisC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadDistanceAnalysisC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadDocumentC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadDocumentC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadEventC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadEventC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadEventManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadEventManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadExportHistoryEntryC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadExportHistoryEntryC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadExportManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadExportManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadNativeCheckinC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadNativeCheckinC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadObjectBuilderC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadObjectBuilderC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadObjectFactoryC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadObjectFactoryC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadOptionCallbackC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadOptionCallbackC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadOptionManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadOptionManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadOptionsProviderC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadOptionsProviderC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadProxyInfoC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadProxyInfoC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadScriptingRootC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadScriptingRootC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadStartInfoC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadStartInfoC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)

  // Callable from any thread, under the object's lock.
  cadStartInfoC() { clearThreadAffinity(); }
};

}  // namespace KorvCadProxies
