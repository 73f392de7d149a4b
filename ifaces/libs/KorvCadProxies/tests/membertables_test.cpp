// The member tables of the interfaces built from tables: every row's class, script name, argument
// count and the name its forwarder sends (none for operations the library answers itself), compared
// with the rows the interfaces are specified with; and the class-info records carry those rows.
#include <string>
#include <vector>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

constexpr cadMemberRecordS kBuilt[] = {
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobject.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadscriptingroot.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectfactory.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadobjectbuilder.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattribute.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadattributeutils.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommand.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcommandmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconstantfactory.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocument.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadevent.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadeventmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialog.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogcallback.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddialogmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddistanceanalysis.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodeldefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadaxisfeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcomponentfeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcsysfeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadimportfeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplanefeaturedefinition.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentation.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselection.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometryitem.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadvertex.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadedge.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadlineedge.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadarcedge.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadunknownedge.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadface.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadplaneface.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadcylinderface.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadconeface.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadunknownface.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadgeometry.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmodelrepresentationgeometry.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadfeaturedefinitiongeometry.def"
};

struct RowS {
  const char* className;
  const char* script;
  int32_t arguments;
  const char* sent;  // "" for an operation that is not forwarded
};

const RowS kExpected[] = {
    {"cadObjectC", "GetScriptingRoot", 0, "GetScriptingRoot"},
    {"cadObjectC", "ToString", 0, ""},
    {"cadObjectC", "IsValid", 0, "IsValid"},
    {"cadObjectC", "GetObjectType", 0, ""},
    {"cadObjectC", "GetName", 0, "GetName"},
    {"cadObjectC", "GetAttributes", 0, "GetAttributes"},
    {"cadObjectC", "GetAttributesFilteredByFlags", 3, "GetAttributesFilteredByFlags"},
    {"cadObjectC", "GetAttributesFilteredByName", 1, "GetAttributesFilteredByName"},
    {"cadObjectC", "AddAttribute", 4, "AddAttribute"},
    {"cadObjectC", "AddAttribute", 5, "AddAttribute"},
    {"cadScriptingRootC", "GetConstantFactory", 0, ""},
    {"cadScriptingRootC", "GetObjectFactory", 0, ""},
    {"cadScriptingRootC", "GetAttributeUtils", 0, ""},
    {"cadScriptingRootC", "GetSelectionManager", 0, "GetSelectionManager"},
    {"cadScriptingRootC", "GetOptionManager", 0, "GetOptionManager"},
    {"cadScriptingRootC", "GetCommandManager", 0, "GetCommandManager"},
    {"cadScriptingRootC", "GetEventManager", 0, "GetEventManager"},
    {"cadScriptingRootC", "GetDialogManager", 0, ""},
    {"cadScriptingRootC", "GetExportManager", 0, ""},
    {"cadScriptingRootC", "GetCadUniqueIdentifier", 0, ""},
    {"cadScriptingRootC", "GetCadProcessId", 0, "GetCadProcessId"},
    {"cadScriptingRootC", "GetCadName", 0, "GetCadName"},
    {"cadScriptingRootC", "GetCadState", 0, "GetCadState"},
    {"cadScriptingRootC", "Configure", 1, "Configure"},
    {"cadScriptingRootC", "HasFileExtension", 1, "HasFileExtension"},
    {"cadScriptingRootC", "GetFileExtension", 1, "GetFileExtension"},
    {"cadScriptingRootC", "GetFileExtensions", 1, "GetFileExtensions"},
    {"cadScriptingRootC", "HasActiveDocument", 0, "HasActiveDocument"},
    {"cadScriptingRootC", "GetActiveDocumentName", 0, "GetActiveDocumentName"},
    {"cadScriptingRootC", "GetActiveDocument", 0, "GetActiveDocument"},
    {"cadScriptingRootC", "IsDocumentExisting", 1, "IsDocumentExisting"},
    {"cadScriptingRootC", "IsDocumentOpened", 1, "IsDocumentOpened"},
    {"cadScriptingRootC", "OpenDocument", 1, "OpenDocument"},
    {"cadScriptingRootC", "OpenDocument", 2, "OpenDocument"},
    {"cadScriptingRootC", "CloseDocument", 1, "CloseDocument"},
    {"cadScriptingRootC", "CloseAllDocuments", 0, "CloseAllDocuments"},
    {"cadScriptingRootC", "GetDocuments", 0, "GetDocuments"},
    {"cadScriptingRootC", "GetDocumentByName", 1, "GetDocumentByName"},
    {"cadScriptingRootC", "GetActiveWindow", 0, "GetActiveWindow"},
    {"cadScriptingRootC", "GetWindows", 0, "GetWindows"},
    {"cadScriptingRootC", "GetWindowByDocument", 1, "GetWindowByDocument"},
    {"cadScriptingRootC", "GetDocumentByWindow", 1, "GetDocumentByWindow"},
    {"cadScriptingRootC", "CreateDocumentWindow", 4, "CreateDocumentWindow"},
    {"cadScriptingRootC", "CreateRepresentationName", 3, "CreateRepresentationName"},
    {"cadScriptingRootC", "GetRunningProcesses", 0, "GetRunningProcesses"},
    {"cadScriptingRootC", "Terminate", 0, "Terminate"},
    {"cadObjectFactoryC", "RegisterBuilder", 2, "RegisterBuilder"},
    {"cadObjectFactoryC", "UnregisterBuilder", 1, "UnregisterBuilder"},
    {"cadObjectFactoryC", "GetBuilderNames", 0, "GetBuilderNames"},
    {"cadObjectFactoryC", "RegisterBuilder", 3, "RegisterBuilder"},
    {"cadObjectFactoryC", "UnregisterBuilder", 2, "UnregisterBuilder"},
    {"cadObjectFactoryC", "GetBuilderNames", 1, "GetBuilderNames"},
    {"cadObjectFactoryC", "Build", 1, "Build"},
    {"cadObjectFactoryC", "GetInProcessObject", 1, "getInProcessObject"},
    {"cadObjectFactoryC", "CreateInProcessObject", 1, "createInProcesObject"},
    {"cadObjectBuilderC", "Build", 0, "Build"},
    {"cadAttributeC", "GetAttributeClass", 0, "GetAttributeClass"},
    {"cadAttributeC", "GetAttributeType", 0, "GetAttributeType"},
    {"cadAttributeC", "IsReadOnly", 0, "IsReadOnly"},
    {"cadAttributeC", "GetValue", 0, "GetValue"},
    {"cadAttributeC", "SetValue", 1, "SetValue"},
    {"cadAttributeUtilsC", "GetAttributes", 1, "GetAttributes"},
    {"cadAttributeUtilsC", "GetAttributesRecursive", 1, "GetAttributesRecursive"},
    {"cadAttributeUtilsC", "GetAttributesFiltered", 3, "GetAttributesFiltered"},
    {"cadAttributeUtilsC", "GetAttributesFiltered", 4, "GetAttributesFiltered"},
    {"cadAttributeUtilsC", "GetModelRepresentationAttributesCombined", 3, "GetModelRepresentationAttributesCombined"},
    {"cadAttributeUtilsC", "GetAttributesFilteredRecursive", 3, "GetAttributesFilteredRecursive"},
    {"cadAttributeUtilsC", "GetAttributesFilteredRecursive", 4, "GetAttributesFilteredRecursive"},
    {"cadAttributeUtilsC", "GetAttributesByName", 2, "GetAttributesByName"},
    {"cadAttributeUtilsC", "GetAttributesByNameRecursive", 2, "GetAttributesByNameRecursive"},
    {"cadAttributeUtilsC", "GetAttributesByNameFiltered", 4, "GetAttributesByNameFiltered"},
    {"cadAttributeUtilsC", "GetAttributesByNameFiltered", 5, "GetAttributesByNameFiltered"},
    {"cadAttributeUtilsC", "GetAttributessByNameFilteredRecursive", 4, "GetAttributesByNameFilteredRecursive"},
    {"cadAttributeUtilsC", "GetAttributessByNameFilteredRecursive", 5, "GetAttributesByNameFilteredRecursive"},
    {"cadCommandC", "Clone", 0, "Clone"},
    {"cadCommandC", "Reset", 0, "Reset"},
    {"cadCommandC", "GetName", 0, "GetName"},
    {"cadCommandC", "SetName", 1, "SetName"},
    {"cadCommandC", "AddParameterName", 1, "AddParameterName"},
    {"cadCommandC", "GetParameterNames", 0, "GetParameterNames"},
    {"cadCommandC", "HasParameter", 1, "HasParameter"},
    {"cadCommandC", "GetParameter", 1, "GetParameter"},
    {"cadCommandC", "SetParameter", 2, "SetParameter"},
    {"cadCommandC", "AddResultName", 1, "AddResultName"},
    {"cadCommandC", "GetResultNames", 0, "GetResultNames"},
    {"cadCommandC", "HasResult", 1, "HasResult"},
    {"cadCommandC", "GetResult", 1, "GetResult"},
    {"cadCommandC", "SetResult", 2, "SetResult"},
    {"cadCommandC", "Execute", 0, ""},
    {"cadCommandC", "MergeOptions", 1, "MergeOptions"},
    {"cadCommandManagerC", "RegisterCommand", 2, "RegisterCommand"},
    {"cadCommandManagerC", "UnregisterCommand", 2, "UnregisterCommand"},
    {"cadCommandManagerC", "HasCommand", 2, "HasCommand"},
    {"cadCommandManagerC", "GetCommand", 2, "GetCommand"},
    {"cadCommandManagerC", "GetRegisteredCommandNames", 1, "GetRegisteredCommandNames"},
    {"cadConstantFactoryC", "GetAttributeClasses", 0, "GetAttributeClasses"},
    {"cadConstantFactoryC", "GetAttributeTypes", 0, "GetAttributeTypes"},
    {"cadConstantFactoryC", "GetFeatureStates", 0, "GetFeatureStates"},
    {"cadConstantFactoryC", "GetModelTypes", 0, "GetModelTypes"},
    {"cadConstantFactoryC", "GetRepresentationTypes", 0, "GetRepresentationTypes"},
    {"cadConstantFactoryC", "GetAttributeClassConstant", 1, "GetAttributeClassConstant"},
    {"cadConstantFactoryC", "GetAttributeTypeConstant", 1, "GetAttributeTypeConstant"},
    {"cadConstantFactoryC", "GetFeatureStatusConstant", 1, "GetFeatureStatusConstant"},
    {"cadConstantFactoryC", "GetModelTypeConstant", 1, "GetModelTypeConstant"},
    {"cadConstantFactoryC", "GetRepresentationTypeConstant", 1, "GetRepresentationTypeConstant"},
    {"cadDocumentC", "GetFileName", 0, "GetFileName"},
    {"cadDocumentC", "GetAuxiliaryFileNames", 0, "GetAuxiliaryFileNames"},
    {"cadDocumentC", "GetRootModelDefinition", 0, "GetRootModelDefinition"},
    {"cadDocumentC", "GetModelDefinitionByName", 1, "GetModelDefinitionByName"},
    {"cadDocumentC", "GetModelDefinitions", 0, "GetModelDefinitions"},
    {"cadDocumentC", "IsModified", 0, "IsModified"},
    {"cadDocumentC", "Save", 0, "Save"},
    {"cadDocumentC", "SaveAs", 1, "SaveAs"},
    {"cadEventC", "IsEnabled", 0, "IsEnabled"},
    {"cadEventC", "Enable", 0, "Enable"},
    {"cadEventC", "Disable", 0, "Disable"},
    {"cadEventC", "GetCountSubscriptions", 0, "GetCountSubscriptions"},
    {"cadEventC", "AddSubscription", 2, "AddSubscription"},
    {"cadEventC", "RemoveSubscription", 1, "RemoveSubscription"},
    {"cadEventManagerC", "GetCountEvents", 0, "GetCountEvents"},
    {"cadEventManagerC", "GetEvent", 1, "GetEvent"},
    {"cadEventManagerC", "RegisterEvent", 2, "RegisterEvent"},
    {"cadEventManagerC", "UnregisterEvent", 1, "UnregisterEvent"},
    {"cadEventManagerC", "DisableEvent", 1, "DisableEvent"},
    {"cadEventManagerC", "EnableEvent", 1, "EnableEvent"},
    {"cadEventManagerC", "DisableAllEvents", 0, "DisableAllEvents"},
    {"cadEventManagerC", "EnableAllEvents", 0, "EnableAllEvents"},
    {"cadEventManagerC", "RegisterCadOptions", 1, "RegisterCadOptions"},
    {"cadEventManagerC", "UnregisterCadOptions", 0, "UnregisterCadOptions"},
    {"cadDialogC", "CanLockUI", 0, "CanLockUI"},
    {"cadDialogC", "LockUI", 0, "LockUI"},
    {"cadDialogC", "UnlockUI", 0, "UnlockUI"},
    {"cadDialogC", "CanShowModal", 0, "CanShowModal"},
    {"cadDialogC", "CanShowModeless", 0, "CanShowModeless"},
    {"cadDialogC", "IsConfiguring", 0, "IsConfiguring"},
    {"cadDialogC", "BeginConfigure", 0, "BeginConfigure"},
    {"cadDialogC", "EndConfigure", 0, "EndConfigure"},
    {"cadDialogC", "GetProperty", 1, "GetProperty"},
    {"cadDialogC", "SetProperty", 2, "SetProperty"},
    {"cadDialogC", "Show", 0, "Show"},
    {"cadDialogC", "ShowModal", 0, "ShowModal"},
    {"cadDialogCallbackC", "OnNotify", 2, "OnNotify"},
    {"cadDialogManagerC", "GetCountDialogs", 0, "GetCountDialogs"},
    {"cadDialogManagerC", "HasDialog", 1, "HasDialog"},
    {"cadDialogManagerC", "CreateDialog", 1, "CreateDialog"},
    {"cadDialogManagerC", "CreateToolDialog", 1, "CreateToolDialog"},
    {"cadDialogManagerC", "GetDialogNames", 0, "GetDialogNames"},
    {"cadDistanceAnalysisC", "GetDistanceBetween", 2, "GetDistanceBetween"},
    {"cadDistanceAnalysisC", "GetOrthogonalDistanceBetween", 2, "GetOrthogonalDistanceBetween"},
    {"cadModelDefinitionC", "IsRootModel", 0, "IsRootModel"},
    {"cadModelDefinitionC", "IsEmbedded", 0, "IsEmbedded"},
    {"cadModelDefinitionC", "GetDocument", 0, "GetDocument"},
    {"cadModelDefinitionC", "GetModelType", 0, "GetModelType"},
    {"cadModelDefinitionC", "GetDefaultRepresentationName", 0, "GetDefaultRepresentationName"},
    {"cadModelDefinitionC", "GetDefaultRepresentation", 0, "GetDefaultRepresentation"},
    {"cadModelDefinitionC", "GetRepresentationByName", 1, "GetRepresentationByName"},
    {"cadModelDefinitionC", "GetRepresentations", 0, "GetRepresentations"},
    {"cadModelDefinitionC", "GetRepresentationsFiltered", 5, "GetRepresentationsFiltered"},
    {"cadModelDefinitionC", "AddFamilyTableRepresentation", 3, "AddFamilyTableRepresentation"},
    {"cadFeatureDefinitionC", "GetFeatureType", 0, "GetFeatureType"},
    {"cadFeatureDefinitionC", "GetFeatureStatus", 0, "GetFeatureStatus"},
    {"cadFeatureDefinitionC", "IsGrouped", 0, "IsGrouped"},
    {"cadFeatureDefinitionC", "GetGroupNames", 0, "GetGroupNames"},
    {"cadFeatureDefinitionC", "IsPatterned", 0, "IsPatterned"},
    {"cadFeatureDefinitionC", "GetPatternNames", 0, "GetPatternNames"},
    {"cadFeatureDefinitionC", "GetOwner", 0, "GetOwner"},
    {"cadFeatureDefinitionC", "GetGeometry", 0, "GetGeometry"},
    {"cadAxisFeatureDefinitionC", "GetPoint", 0, "GetPoint"},
    {"cadAxisFeatureDefinitionC", "GetDirection", 0, "GetDirection"},
    {"cadComponentFeatureDefinitionC", "GetReferencedModel", 0, "GetReferencedModel"},
    {"cadComponentFeatureDefinitionC", "GetRepresentationName", 0, "GetRepresentationName"},
    {"cadComponentFeatureDefinitionC", "GetPosition", 0, "GetPosition"},
    {"cadCsysFeatureDefinitionC", "GetPosition", 0, "GetPosition"},
    {"cadImportFeatureDefinitionC", "GetSourceFileName", 0, "GetSourceFileName"},
    {"cadImportFeatureDefinitionC", "GetSourceFormat", 0, "GetSourceFormat"},
    {"cadImportFeatureDefinitionC", "GetPosition", 0, "GetPosition"},
    {"cadPlaneFeatureDefinitionC", "GetNormal", 0, "GetNormal"},
    {"cadPlaneFeatureDefinitionC", "GetUDirection", 0, "GetUDirection"},
    {"cadPlaneFeatureDefinitionC", "GetVDirection", 0, "GetVDirection"},
    {"cadPlaneFeatureDefinitionC", "GetOffset", 0, "GetOffset"},
    {"cadModelRepresentationC", "GetFamilyTableMemberName", 0, "GetFamilyTableMemberName"},
    {"cadModelRepresentationC", "GetLevelOfDetailName", 0, "GetLevelOfDetailName"},
    {"cadModelRepresentationC", "GetViewName", 0, "GetViewName"},
    {"cadModelRepresentationC", "GetRepresentationType", 0, "GetRepresentationType"},
    {"cadModelRepresentationC", "IsGroupExisting", 1, "IsGroupExisting"},
    {"cadModelRepresentationC", "CreateGroup", 2, "CreateGroup"},
    {"cadModelRepresentationC", "DestroyGroup", 1, "DestroyGroup"},
    {"cadModelRepresentationC", "CanExportToFormat", 1, "CanExportToFormat"},
    {"cadModelRepresentationC", "ExportToFile", 3, "ExportToFile"},
    {"cadModelRepresentationC", "ExportToFiles", 3, "ExportToFiles"},
    {"cadModelRepresentationC", "Regenerate", 0, "Regenerate"},
    {"cadModelRepresentationC", "CreateAbsoluteCsys", 2, "CreateAbsoluteCsys"},
    {"cadModelRepresentationC", "CreateAbsolutePlane", 2, "CreateAbsolutePlane"},
    {"cadModelRepresentationC", "CreateAbsoluteAxis", 3, "CreateAbsoluteAxis"},
    {"cadModelRepresentationC", "CreateCsysOffsetPlane", 4, "CreateCsysOffsetPlane"},
    {"cadModelRepresentationC", "CreateCsysOffsetMetaFeatures", 2, "CreateCsysOffsetMetaFeatures"},
    {"cadModelRepresentationC", "CreateImportFeature", 4, "CreateImportFeature"},
    {"cadModelRepresentationC", "GetOwner", 0, "GetOwner"},
    {"cadModelRepresentationC", "GetFeatures", 0, "GetFeatures"},
    {"cadModelRepresentationC", "GetFeatureByName", 1, "GetFeatureByName"},
    {"cadModelRepresentationC", "GetComponents", 0, "GetComponents"},
    {"cadModelRepresentationC", "SearchComponents", 4, "SearchComponents"},
    {"cadModelRepresentationC", "GetGeometry", 0, "GetGeometry"},
    {"cadSelectionC", "IsValid", 0, "IsValid"},
    {"cadSelectionC", "GetObjectType", 0, "GetObjectType"},
    {"cadSelectionC", "ToString", 0, "ToString"},
    {"cadSelectionC", "GetContext", 0, "GetContext"},
    {"cadSelectionC", "SetContext", 1, "SetContext"},
    {"cadSelectionC", "GetComponentPathList", 0, "GetComponentPathList"},
    {"cadSelectionC", "GetComponentPath", 0, "GetComponentPath"},
    {"cadSelectionC", "SetComponentPathList", 1, "SetComponentPathList"},
    {"cadSelectionC", "SetComponentPath", 1, "SetComponentPath"},
    {"cadSelectionC", "GetObject", 0, "GetObject"},
    {"cadSelectionC", "SetObject", 1, "SetObject"},
    {"cadSelectionC", "GetPoint", 0, "GetPoint"},
    {"cadSelectionC", "SetPoint", 1, "SetPoint"},
    {"cadSelectionC", "SetHighlight", 1, "SetHighlight"},
    {"cadSelectionC", "GetComponentPathMatrix", 0, "GetComponentPathMatrix"},
    {"cadGeometryItemC", "GetGeometryItemType", 0, ""},
    {"cadVertexC", "GetX", 0, "GetX"},
    {"cadVertexC", "GetY", 0, "GetY"},
    {"cadVertexC", "GetZ", 0, "GetZ"},
    {"cadEdgeC", "GetEdgeType", 0, "GetEdgeType"},
    {"cadEdgeC", "GetFaces", 0, "GetFaces"},
    {"cadEdgeC", "GetVertices", 0, "GetVertices"},
    {"cadLineEdgeC", "GetEndPoint1", 0, "GetEndPoint1"},
    {"cadLineEdgeC", "GetEndPoint2", 0, "GetEndPoint2"},
    {"cadArcEdgeC", "GetOrigin", 0, "GetOrigin"},
    {"cadArcEdgeC", "GetAxis1", 0, "GetAxis1"},
    {"cadArcEdgeC", "GetAxis2", 0, "GetAxis2"},
    {"cadArcEdgeC", "GetAngle1", 0, "GetAngle1"},
    {"cadArcEdgeC", "GetAngle2", 0, "GetAngle2"},
    {"cadArcEdgeC", "GetRadius", 0, "GetRadius"},
    {"cadFaceC", "GetFaceType", 0, "GetFaceType"},
    {"cadFaceC", "GetEdges", 0, "GetEdges"},
    {"cadFaceC", "GetMesh", 0, "GetMesh"},
    {"cadPlaneFaceC", "GetOrigin", 0, "GetOrigin"},
    {"cadPlaneFaceC", "GetNormal", 0, "GetNormal"},
    {"cadPlaneFaceC", "GetUDirection", 0, "GetUDirection"},
    {"cadPlaneFaceC", "GetVDirection", 0, "GetVDirection"},
    {"cadCylinderFaceC", "GetOrigin", 0, "GetOrigin"},
    {"cadCylinderFaceC", "GetXDirection", 0, "GetXDirection"},
    {"cadCylinderFaceC", "GetYDirection", 0, "GetYDirection"},
    {"cadCylinderFaceC", "GetZDirection", 0, "GetZDirection"},
    {"cadCylinderFaceC", "GetRadius", 0, "GetRadius"},
    {"cadCylinderFaceC", "GetLength", 0, "GetLength"},
    {"cadCylinderFaceC", "GetOrientation", 0, "GetOrientation"},
    {"cadConeFaceC", "GetOrigin", 0, "GetOrigin"},
    {"cadConeFaceC", "GetXDirection", 0, "GetXDirection"},
    {"cadConeFaceC", "GetYDirection", 0, "GetYDirection"},
    {"cadConeFaceC", "GetZDirection", 0, "GetZDirection"},
    {"cadConeFaceC", "GetRadius", 0, "GetRadius"},
    {"cadConeFaceC", "GetLength", 0, "GetLength"},
    {"cadConeFaceC", "GetAngle", 0, "GetAngle"},
    {"cadConeFaceC", "GetOrientation", 0, "GetOrientation"},
    {"cadGeometryC", "GetGeometryType", 0, "GetGeometryType"},
    {"cadGeometryC", "GetOwner", 0, "GetOwner"},
    {"cadGeometryC", "GetItems", 0, "GetItems"},
    {"cadGeometryC", "GetVertices", 0, "GetVertices"},
    {"cadGeometryC", "GetEdges", 0, "GetEdges"},
    {"cadGeometryC", "GetFaces", 0, "GetFaces"},
};

std::string describe(const char* c, const char* s, int32_t n, const char* sent) {
  return std::string(c) + "." + s + "/" + std::to_string(n) + " -> " + (sent ? sent : "");
}

TEST(MemberTables, RowsAreTheSpecifiedOnes) {
  std::vector<std::string> built, expected;
  for (const cadMemberRecordS& r : kBuilt) built.push_back(describe(r.className, r.scriptName, r.argumentCount, r.sentName));
  for (const RowS& r : kExpected) expected.push_back(describe(r.className, r.script, r.arguments, r.sent));
  EXPECT_EQ(built, expected);
}

TEST(MemberTables, RecordsServeTheRowsAsMethods) {
  for (const proxyClassInfoS* record :
       {&cadObjectC::classInfo(), &cadScriptingRootC::classInfo(), &cadObjectFactoryC::classInfo(),
        &cadObjectBuilderC::classInfo(), &cadAttributeC::classInfo(), &cadAttributeUtilsC::classInfo(),
        &cadCommandC::classInfo(), &cadCommandManagerC::classInfo(), &cadConstantFactoryC::classInfo(),
        &cadDocumentC::classInfo(), &cadEventC::classInfo(), &cadEventManagerC::classInfo(),
        &cadDialogC::classInfo(), &cadDialogCallbackC::classInfo(), &cadDialogManagerC::classInfo(),
        &cadDistanceAnalysisC::classInfo(), &cadGeometryItemC::classInfo(), &cadVertexC::classInfo(),
        &cadEdgeC::classInfo(), &cadLineEdgeC::classInfo(), &cadArcEdgeC::classInfo(), &cadUnknownEdgeC::classInfo(),
        &cadFaceC::classInfo(), &cadPlaneFaceC::classInfo(), &cadCylinderFaceC::classInfo(),
        &cadConeFaceC::classInfo(), &cadUnknownFaceC::classInfo(), &cadGeometryC::classInfo(),
        &cadModelRepresentationGeometryC::classInfo(), &cadFeatureDefinitionGeometryC::classInfo()}) {
    SCOPED_TRACE(record->className);
    std::vector<std::string> fromRecord, fromRows;
    for (const proxyMethodS* m = record->methods; m->name; ++m) {
      EXPECT_EQ(m->kind, proxyKindCall);
      EXPECT_NE(m->stub, nullptr);
      fromRecord.push_back(std::string(m->name) + "/" + std::to_string(m->argumentCount));
    }
    for (const RowS& r : kExpected)
      if (std::string(r.className) == record->className)
        fromRows.push_back(std::string(r.script) + "/" + std::to_string(r.arguments));
    EXPECT_EQ(fromRecord, fromRows);
    ASSERT_TRUE(record->bases && record->bases[0]);
    const std::string name = record->className;
    const char* base = "proxyObjectC";
    if (name == "cadAttributeC" || name == "cadDocumentC" || name == "cadGeometryItemC" || name == "cadGeometryC")
      base = "cadObjectC";
    else if (name == "cadVertexC" || name == "cadEdgeC" || name == "cadFaceC")
      base = "cadGeometryItemC";
    else if (name.find("Edge") != std::string::npos)
      base = "cadEdgeC";
    else if (name.find("Face") != std::string::npos)
      base = "cadFaceC";
    else if (name.find("Geometry") != std::string::npos)
      base = "cadGeometryC";
    EXPECT_STREQ(record->bases[0]->className, base);
  }
}

// The records of the model, feature and representation interfaces and of the selection, with
// their bases.
TEST(MemberTables, ModelRecordsServeTheirRowsUnderTheirBases) {
  const std::pair<const proxyClassInfoS*, const char*> records[] = {
      {&cadModelDefinitionC::classInfo(), "cadObjectC"},
      {&cadFeatureDefinitionC::classInfo(), "cadObjectC"},
      {&cadModelRepresentationC::classInfo(), "cadObjectC"},
      {&cadSelectionC::classInfo(), "proxyObjectC"},
      {&cadAxisFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadComponentFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadCsysFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadImportFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadPlaneFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
  };
  for (const auto& [record, base] : records) {
    SCOPED_TRACE(record->className);
    std::vector<std::string> fromRecord, fromRows;
    for (const proxyMethodS* m = record->methods; m->name; ++m) {
      EXPECT_EQ(m->kind, proxyKindCall);
      fromRecord.push_back(std::string(m->name) + "/" + std::to_string(m->argumentCount));
    }
    for (const RowS& r : kExpected)
      if (std::string(r.className) == record->className)
        fromRows.push_back(std::string(r.script) + "/" + std::to_string(r.arguments));
    EXPECT_EQ(fromRecord, fromRows);
    ASSERT_TRUE(record->bases && record->bases[0]);
    EXPECT_STREQ(record->bases[0]->className, base);
  }
}

}  // namespace
}  // namespace cadproxy_test
