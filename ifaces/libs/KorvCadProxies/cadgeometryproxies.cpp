#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"

namespace KorvCadProxies {

// cadObjectC: 10 members.
PROXY_DEFINE_CLASS(cadObjectC, proxyObjectC, "cadObjectC", proxyReservedMembers<10>())
static proxyAutoRegisterT<cadObjectC> s_register_cadObjectC;

// cadGeometryItemC: 1 member.
PROXY_DEFINE_CLASS(cadGeometryItemC, cadObjectC, "cadGeometryItemC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadGeometryItemC> s_register_cadGeometryItemC;

// cadEdgeC: 3 members.
PROXY_DEFINE_CLASS(cadEdgeC, cadGeometryItemC, "cadEdgeC", proxyReservedMembers<3>())
static proxyAutoRegisterT<cadEdgeC> s_register_cadEdgeC;

// cadUnknownEdgeC: an empty member table.
PROXY_DEFINE_CLASS(cadUnknownEdgeC, cadEdgeC, "cadUnknownEdgeC", proxyReservedMembers<0>())
static proxyAutoRegisterT<cadUnknownEdgeC> s_register_cadUnknownEdgeC;

// cadLineEdgeC: 2 members.
PROXY_DEFINE_CLASS(cadLineEdgeC, cadEdgeC, "cadLineEdgeC", proxyReservedMembers<2>())
static proxyAutoRegisterT<cadLineEdgeC> s_register_cadLineEdgeC;

// cadArcEdgeC: 6 members.
PROXY_DEFINE_CLASS(cadArcEdgeC, cadEdgeC, "cadArcEdgeC", proxyReservedMembers<6>())
static proxyAutoRegisterT<cadArcEdgeC> s_register_cadArcEdgeC;

// cadFaceC: 3 members.
PROXY_DEFINE_CLASS(cadFaceC, cadGeometryItemC, "cadFaceC", proxyReservedMembers<3>())
static proxyAutoRegisterT<cadFaceC> s_register_cadFaceC;

// cadUnknownFaceC: an empty member table.
PROXY_DEFINE_CLASS(cadUnknownFaceC, cadFaceC, "cadUnknownFaceC", proxyReservedMembers<0>())
static proxyAutoRegisterT<cadUnknownFaceC> s_register_cadUnknownFaceC;

// cadPlaneFaceC: 4 members.
PROXY_DEFINE_CLASS(cadPlaneFaceC, cadFaceC, "cadPlaneFaceC", proxyReservedMembers<4>())
static proxyAutoRegisterT<cadPlaneFaceC> s_register_cadPlaneFaceC;

// cadCylinderFaceC: 7 members.
PROXY_DEFINE_CLASS(cadCylinderFaceC, cadFaceC, "cadCylinderFaceC", proxyReservedMembers<7>())
static proxyAutoRegisterT<cadCylinderFaceC> s_register_cadCylinderFaceC;

// cadConeFaceC: 8 members.
PROXY_DEFINE_CLASS(cadConeFaceC, cadFaceC, "cadConeFaceC", proxyReservedMembers<8>())
static proxyAutoRegisterT<cadConeFaceC> s_register_cadConeFaceC;

// cadVertexC: 3 members.
PROXY_DEFINE_CLASS(cadVertexC, cadGeometryItemC, "cadVertexC", proxyReservedMembers<3>())
static proxyAutoRegisterT<cadVertexC> s_register_cadVertexC;

// cadFeatureDefinitionC: 8 members.
PROXY_DEFINE_CLASS(cadFeatureDefinitionC, cadObjectC, "cadFeatureDefinitionC", proxyReservedMembers<8>())
static proxyAutoRegisterT<cadFeatureDefinitionC> s_register_cadFeatureDefinitionC;

// cadCsysFeatureDefinitionC: 1 member.
PROXY_DEFINE_CLASS(cadCsysFeatureDefinitionC, cadFeatureDefinitionC, "cadCsysFeatureDefinitionC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadCsysFeatureDefinitionC> s_register_cadCsysFeatureDefinitionC;

// cadPlaneFeatureDefinitionC: 4 members.
PROXY_DEFINE_CLASS(cadPlaneFeatureDefinitionC, cadFeatureDefinitionC, "cadPlaneFeatureDefinitionC", proxyReservedMembers<4>())
static proxyAutoRegisterT<cadPlaneFeatureDefinitionC> s_register_cadPlaneFeatureDefinitionC;

// cadAxisFeatureDefinitionC: 2 members.
PROXY_DEFINE_CLASS(cadAxisFeatureDefinitionC, cadFeatureDefinitionC, "cadAxisFeatureDefinitionC", proxyReservedMembers<2>())
static proxyAutoRegisterT<cadAxisFeatureDefinitionC> s_register_cadAxisFeatureDefinitionC;

// cadComponentFeatureDefinitionC: 3 members.
PROXY_DEFINE_CLASS(cadComponentFeatureDefinitionC, cadFeatureDefinitionC, "cadComponentFeatureDefinitionC", proxyReservedMembers<3>())
static proxyAutoRegisterT<cadComponentFeatureDefinitionC> s_register_cadComponentFeatureDefinitionC;

// cadImportFeatureDefinitionC: 3 members.
PROXY_DEFINE_CLASS(cadImportFeatureDefinitionC, cadFeatureDefinitionC, "cadImportFeatureDefinitionC", proxyReservedMembers<3>())
static proxyAutoRegisterT<cadImportFeatureDefinitionC> s_register_cadImportFeatureDefinitionC;

// cadGeometryC: 6 members.
PROXY_DEFINE_CLASS(cadGeometryC, cadObjectC, "cadGeometryC", proxyReservedMembers<6>())
static proxyAutoRegisterT<cadGeometryC> s_register_cadGeometryC;

// cadFeatureDefinitionGeometryC: an empty member table.
PROXY_DEFINE_CLASS(cadFeatureDefinitionGeometryC, cadGeometryC, "cadFeatureDefinitionGeometryC", proxyReservedMembers<0>())
static proxyAutoRegisterT<cadFeatureDefinitionGeometryC> s_register_cadFeatureDefinitionGeometryC;

// cadModelDefinitionC: 10 members.
PROXY_DEFINE_CLASS(cadModelDefinitionC, cadObjectC, "cadModelDefinitionC", proxyReservedMembers<10>())
static proxyAutoRegisterT<cadModelDefinitionC> s_register_cadModelDefinitionC;

// cadModelRepresentationC: 23 members.
PROXY_DEFINE_CLASS(cadModelRepresentationC, cadObjectC, "cadModelRepresentationC", proxyReservedMembers<23>())
static proxyAutoRegisterT<cadModelRepresentationC> s_register_cadModelRepresentationC;

// cadModelRepresentationGeometryC: an empty member table.
PROXY_DEFINE_CLASS(cadModelRepresentationGeometryC, cadGeometryC, "cadModelRepresentationGeometryC", proxyReservedMembers<0>())
static proxyAutoRegisterT<cadModelRepresentationGeometryC> s_register_cadModelRepresentationGeometryC;

// cadSelectionC: 15 members.
PROXY_DEFINE_CLASS(cadSelectionC, proxyObjectC, "cadSelectionC", proxyReservedMembers<15>())
static proxyAutoRegisterT<cadSelectionC> s_register_cadSelectionC;

// cadSelectionQueryFinishedC: 1 member.
PROXY_DEFINE_CLASS(cadSelectionQueryFinishedC, proxyObjectC, "cadSelectionQueryFinishedC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadSelectionQueryFinishedC> s_register_cadSelectionQueryFinishedC;

// cadSelectionContextC: 22 members.
PROXY_DEFINE_CLASS(cadSelectionContextC, cadSelectionQueryFinishedC, "cadSelectionContextC", proxyReservedMembers<22>())
static proxyAutoRegisterT<cadSelectionContextC> s_register_cadSelectionContextC;

// cadSelectionContextFinishedC: 1 member.
PROXY_DEFINE_CLASS(cadSelectionContextFinishedC, proxyObjectC, "cadSelectionContextFinishedC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadSelectionContextFinishedC> s_register_cadSelectionContextFinishedC;

// cadSelectionFilterC: 5 members.
PROXY_DEFINE_CLASS(cadSelectionFilterC, proxyObjectC, "cadSelectionFilterC", proxyReservedMembers<5>())
static proxyAutoRegisterT<cadSelectionFilterC> s_register_cadSelectionFilterC;

// cadSelectionFilterCallbackC: 1 member.
PROXY_DEFINE_CLASS(cadSelectionFilterCallbackC, proxyObjectC, "cadSelectionFilterCallbackC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadSelectionFilterCallbackC> s_register_cadSelectionFilterCallbackC;

// cadSelectionManagerC: 25 members.
PROXY_DEFINE_CLASS(cadSelectionManagerC, proxyObjectC, "cadSelectionManagerC", proxyReservedMembers<25>())
static proxyAutoRegisterT<cadSelectionManagerC> s_register_cadSelectionManagerC;

// cadSelectionQueryC: 26 members.
PROXY_DEFINE_CLASS(cadSelectionQueryC, proxyObjectC, "cadSelectionQueryC", proxyReservedMembers<26>())
static proxyAutoRegisterT<cadSelectionQueryC> s_register_cadSelectionQueryC;

// cadSelectionQueryCallbackC: 1 member.
PROXY_DEFINE_CLASS(cadSelectionQueryCallbackC, proxyObjectC, "cadSelectionQueryCallbackC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadSelectionQueryCallbackC> s_register_cadSelectionQueryCallbackC;

// cadSelectionWorkflowC: 1 member.
PROXY_DEFINE_CLASS(cadSelectionWorkflowC, proxyObjectC, "cadSelectionWorkflowC", proxyReservedMembers<1>())
static proxyAutoRegisterT<cadSelectionWorkflowC> s_register_cadSelectionWorkflowC;

// cadWindowC: 9 members.
PROXY_DEFINE_CLASS(cadWindowC, proxyObjectC, "cadWindowC", proxyReservedMembers<9>())
static proxyAutoRegisterT<cadWindowC> s_register_cadWindowC;

// cadApplicationWindowC: an empty member table.
PROXY_DEFINE_CLASS(cadApplicationWindowC, cadWindowC, "cadApplicationWindowC", proxyReservedMembers<0>())
static proxyAutoRegisterT<cadApplicationWindowC> s_register_cadApplicationWindowC;

// cadDocumentWindowC: 4 members.
PROXY_DEFINE_CLASS(cadDocumentWindowC, cadWindowC, "cadDocumentWindowC", proxyReservedMembers<4>())
static proxyAutoRegisterT<cadDocumentWindowC> s_register_cadDocumentWindowC;

}  // namespace KorvCadProxies
