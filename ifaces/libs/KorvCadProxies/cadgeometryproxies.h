#pragma once
// Script-callable proxies of the CAD object model: objects, geometry and geometry items, feature and
// model definitions, representations, windows and the selection workflow. Each class answers its own
// class id and passes every other id to its base; the members come with the CAD proxy model.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadProxies {

class cadObjectC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadObjectC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadGeometryItemC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadGeometryItemC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadEdgeC : public cadGeometryItemC {
  PROXY_DECLARE_CLASS(cadEdgeC)

 public:
  PROXY_QUERY_OWN_ID(cadGeometryItemC)
};

class cadUnknownEdgeC : public cadEdgeC {
  PROXY_DECLARE_CLASS(cadUnknownEdgeC)

 public:
  PROXY_QUERY_OWN_ID(cadEdgeC)
};

class cadLineEdgeC : public cadEdgeC {
  PROXY_DECLARE_CLASS(cadLineEdgeC)

 public:
  PROXY_QUERY_OWN_ID(cadEdgeC)
};

class cadArcEdgeC : public cadEdgeC {
  PROXY_DECLARE_CLASS(cadArcEdgeC)

 public:
  PROXY_QUERY_OWN_ID(cadEdgeC)
};

class cadFaceC : public cadGeometryItemC {
  PROXY_DECLARE_CLASS(cadFaceC)

 public:
  PROXY_QUERY_OWN_ID(cadGeometryItemC)
};

class cadUnknownFaceC : public cadFaceC {
  PROXY_DECLARE_CLASS(cadUnknownFaceC)

 public:
  PROXY_QUERY_OWN_ID(cadFaceC)
};

class cadPlaneFaceC : public cadFaceC {
  PROXY_DECLARE_CLASS(cadPlaneFaceC)

 public:
  PROXY_QUERY_OWN_ID(cadFaceC)
};

class cadCylinderFaceC : public cadFaceC {
  PROXY_DECLARE_CLASS(cadCylinderFaceC)

 public:
  PROXY_QUERY_OWN_ID(cadFaceC)
};

class cadConeFaceC : public cadFaceC {
  PROXY_DECLARE_CLASS(cadConeFaceC)

 public:
  PROXY_QUERY_OWN_ID(cadFaceC)
};

class cadVertexC : public cadGeometryItemC {
  PROXY_DECLARE_CLASS(cadVertexC)

 public:
  PROXY_QUERY_OWN_ID(cadGeometryItemC)
};

class cadFeatureDefinitionC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadCsysFeatureDefinitionC : public cadFeatureDefinitionC {
  PROXY_DECLARE_CLASS(cadCsysFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadFeatureDefinitionC)
};

class cadPlaneFeatureDefinitionC : public cadFeatureDefinitionC {
  PROXY_DECLARE_CLASS(cadPlaneFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadFeatureDefinitionC)
};

class cadAxisFeatureDefinitionC : public cadFeatureDefinitionC {
  PROXY_DECLARE_CLASS(cadAxisFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadFeatureDefinitionC)
};

class cadComponentFeatureDefinitionC : public cadFeatureDefinitionC {
  PROXY_DECLARE_CLASS(cadComponentFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadFeatureDefinitionC)
};

class cadImportFeatureDefinitionC : public cadFeatureDefinitionC {
  PROXY_DECLARE_CLASS(cadImportFeatureDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadFeatureDefinitionC)
};

class cadGeometryC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadGeometryC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadFeatureDefinitionGeometryC : public cadGeometryC {
  PROXY_DECLARE_CLASS(cadFeatureDefinitionGeometryC)

 public:
  PROXY_QUERY_OWN_ID(cadGeometryC)
};

class cadModelDefinitionC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadModelDefinitionC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadModelRepresentationC : public cadObjectC {
  PROXY_DECLARE_CLASS(cadModelRepresentationC)

 public:
  PROXY_QUERY_OWN_ID(cadObjectC)
};

class cadModelRepresentationGeometryC : public cadGeometryC {
  PROXY_DECLARE_CLASS(cadModelRepresentationGeometryC)

 public:
  PROXY_QUERY_OWN_ID(cadGeometryC)
};

class cadSelectionC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionQueryFinishedC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionQueryFinishedC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionContextC : public cadSelectionQueryFinishedC {
  PROXY_DECLARE_CLASS(cadSelectionContextC)

 public:
  PROXY_QUERY_OWN_ID(cadSelectionQueryFinishedC)
};

class cadSelectionContextFinishedC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionContextFinishedC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionFilterC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionFilterC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionFilterCallbackC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionFilterCallbackC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionManagerC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionManagerC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionQueryC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionQueryC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionQueryCallbackC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionQueryCallbackC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadSelectionWorkflowC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadSelectionWorkflowC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadWindowC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadWindowC)

 public:
  PROXY_QUERY_OWN_ID(proxyObjectC)
};

class cadApplicationWindowC : public cadWindowC {
  PROXY_DECLARE_CLASS(cadApplicationWindowC)

 public:
  PROXY_QUERY_OWN_ID(cadWindowC)
};

class cadDocumentWindowC : public cadWindowC {
  PROXY_DECLARE_CLASS(cadDocumentWindowC)

 public:
  PROXY_QUERY_OWN_ID(cadWindowC)
};

}  // namespace KorvCadProxies
