// The member tables of the interfaces built from tables: every row's class, script name, argument
// count and the name its forwarder sends (none for operations the library answers itself), compared
// with the rows the interfaces are specified with; and the class-info records carry those rows.
#include <string>
#include <vector>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Pins the proxy interfaces' method tables to one literal list, kExpected, from two directions.
// kBuilt gathers the rows of the .def tables at compile time, and the first test flattens both
// arrays to text and compares them in order. The second test walks the run-time class-info
// records, picks the rows of each class out of kExpected and checks the entries and the first
// base. The tests share these constant arrays and change nothing, so they can run in either order.
// Each .def is preceded by its own include of expand/records.h, and the sequence of the tables
// must match the sequence of classes in kExpected.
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
#include "ifaces/libs/KorvCadProxies/tables/cadoptionmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptionsprovider.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadoptioncallback.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadnativecheckin.def"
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
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexporthistoryentry.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexportmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadstartinfo.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadproxyinfo.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionmanager.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontext.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectioncontextfinished.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfilter.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionfiltercallback.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquery.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionquerycallback.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionqueryfinished.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadselectionworkflow.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadwindow.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/cadapplicationwindow.def"
#include "ifaces/libs/KorvCadProxies/expand/records.h"
#include "ifaces/libs/KorvCadProxies/tables/caddocumentwindow.def"
};

// One expected row, filled by position from the braces in kExpected. Three of the four fields are
// plain strings, so swapping, say, the class and the script name still compiles and shows up as a
// failing comparison at run time. It holds pointers to string literals and owns nothing, which is
// fine because literals live as long as the program. A new field would have to be added to the
// describe calls as well, or the first test would silently leave it out of the comparison.
struct RowS {
  // Joins a row to its class-info record: the second test collects the rows whose text here equals
  // the className of the record. It must not be null, because both tests build a std::string from
  // it. A misspelled class fails twice over: the first test sees a differing row, and the second
  // finds the row missing from the list of the class it was meant for.
  const char* className;
  // Not unique within a class, because overloads share it: cadObjectC has AddAttribute with 4 and
  // with 5 arguments. Lookups and comparisons therefore need the argument count beside it. Letter
  // case counts, and the name may differ from the one that is sent, as in the cadSelectionManagerC
  // row where ResultSucceeded goes out as resultSucceeded. It must not be null, since it is
  // appended to a std::string.
  const char* script;
  // Tells overloads apart in both tests, where it is written after a slash, as in
  // "AddAttribute/5". It also decides which of two rows is which when they behave differently:
  // TerminateCadInstance of cadManagerC has an empty sent name with 1 argument and sends its own
  // name with 2.
  int32_t arguments;
  // Read by the first test alone; the second compares script names and counts and never looks at
  // it. The built records may carry a null pointer where this list has an empty string, and
  // describe turns both into the same text. The same script name can be forwarded by one class and
  // not by another: GetObjectType is empty for cadObjectC but is sent by cadSelectionC.
  const char* sent;  // "" for an operation that is not forwarded
};

// The order matters as much as the content: rows stand class by class in the order in which kBuilt
// includes the tables, and within a class in the order of its table. A new operation needs its row
// here at the same position as in the .def, since a row put at the end of the wrong class fails
// the first test. Some included tables have no rows here, such as the ones for cadUnknownEdgeC,
// cadUnknownFaceC and cadApplicationWindowC; for these the tests demand that nothing is built, so
// the first row added to such a table needs an entry here too.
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
    {"cadOptionManagerC", "GetConfigKey", 0, "GetConfigKey"},
    {"cadOptionManagerC", "SetConfigKey", 1, "SetConfigKey"},
    {"cadOptionManagerC", "SetCadCallback", 1, "SetCadCallback"},
    {"cadOptionManagerC", "GetStringOption", 2, "GetStringOption"},
    {"cadOptionManagerC", "GetIntegerOption", 2, "GetIntegerOption"},
    {"cadOptionManagerC", "GetDoubleOption", 2, "GetDoubleOption"},
    {"cadOptionManagerC", "GetBooleanOption", 2, "GetBooleanOption"},
    {"cadOptionManagerC", "SetStringOption", 3, "SetStringOption"},
    {"cadOptionManagerC", "SetIntegerOption", 3, "SetIntegerOption"},
    {"cadOptionManagerC", "SetDoubleOption", 3, "SetDoubleOption"},
    {"cadOptionManagerC", "SetBooleanOption", 3, "SetBooleanOption"},
    {"cadOptionManagerC", "GetOptionCollection", 2, "GetOptionCollection"},
    {"cadOptionManagerC", "GetStringCreationOption", 2, "GetStringCreationOption"},
    {"cadOptionManagerC", "GetIntegerCreationOption", 2, "GetIntegerCreationOption"},
    {"cadOptionManagerC", "GetDoubleCreationOption", 2, "GetDoubleCreationOption"},
    {"cadOptionManagerC", "GetBooleanCreationOption", 2, "GetBooleanCreationOption"},
    {"cadOptionManagerC", "InitCreationOptions", 1, "InitCreationOptions"},
    {"cadOptionManagerC", "RegisterOptionsProvider", 1, "RegisterOptionsProvider"},
    {"cadOptionManagerC", "UnregisterOptionsProvider", 1, "UnregisterOptionsProvider"},
    {"cadOptionManagerC", "GetOptionsProviders", 0, "GetOptionsProviders"},
    {"cadOptionManagerC", "GetOptionsProvider", 1, "GetOptionsProvider"},
    {"cadOptionsProviderC", "AddBooleanOption", 5, "AddBooleanOption"},
    {"cadOptionsProviderC", "GetOptionNames", 0, "GetOptionNames"},
    {"cadOptionsProviderC", "GetOptionMetaData", 1, "GetOptionMetaData"},
    {"cadOptionsProviderC", "GetSectionKey", 0, "GetSectionKey"},
    {"cadOptionsProviderC", "SetSectionKey", 1, "SetSectionKey"},
    {"cadOptionsProviderC", "HasOption", 1, "HasOption"},
    {"cadOptionsProviderC", "GetStringOption", 1, "GetStringOption"},
    {"cadOptionsProviderC", "GetIntegerOption", 1, "GetIntegerOption"},
    {"cadOptionsProviderC", "GetDoubleOption", 1, "GetDoubleOption"},
    {"cadOptionsProviderC", "GetBooleanOption", 1, "GetBooleanOption"},
    {"cadOptionsProviderC", "SetStringOption", 2, "SetStringOption"},
    {"cadOptionsProviderC", "SetIntegerOption", 2, "SetIntegerOption"},
    {"cadOptionsProviderC", "SetDoubleOption", 2, "SetDoubleOption"},
    {"cadOptionsProviderC", "SetBooleanOption", 2, "SetBooleanOption"},
    {"cadOptionCallbackC", "HasOption", 1, "HasOption"},
    {"cadOptionCallbackC", "GetStringOption", 1, "GetStringOption"},
    {"cadOptionCallbackC", "GetIntegerOption", 1, "GetIntegerOption"},
    {"cadOptionCallbackC", "GetDoubleOption", 1, "GetDoubleOption"},
    {"cadOptionCallbackC", "GetBooleanOption", 1, "GetBooleanOption"},
    {"cadOptionCallbackC", "SetStringOption", 2, "SetStringOption"},
    {"cadOptionCallbackC", "SetIntegerOption", 2, "SetIntegerOption"},
    {"cadOptionCallbackC", "SetDoubleOption", 2, "SetDoubleOption"},
    {"cadOptionCallbackC", "SetBooleanOption", 2, "SetBooleanOption"},
    {"cadNativeCheckinC", "BindToCad", 1, "BindToCad"},
    {"cadNativeCheckinC", "BindToScriptingRoot", 1, "BindToScriptingRoot"},
    {"cadNativeCheckinC", "SetCadDocument", 1, "SetCadDocument"},
    {"cadNativeCheckinC", "GetCadDocumentName", 0, "GetCadDocumentName"},
    {"cadNativeCheckinC", "SetCadDocumentName", 1, "SetCadDocumentName"},
    {"cadNativeCheckinC", "GetModelDefinitionName", 0, "GetModelDefinitionName"},
    {"cadNativeCheckinC", "SetModelDefinitionName", 1, "SetModelDefinitionName"},
    {"cadNativeCheckinC", "GetOutputFileName", 0, "GetOutputFileName"},
    {"cadNativeCheckinC", "SetOutputFileName", 1, "SetOutputFileName"},
    {"cadNativeCheckinC", "GetTemporaryFilesDirectory", 0, "GetTemporaryFilesDirectory"},
    {"cadNativeCheckinC", "SetTemporaryFilesDirectory", 1, "SetTemporaryFilesDirectory"},
    {"cadNativeCheckinC", "GetCustomParameters", 0, "GetCustomParameters"},
    {"cadNativeCheckinC", "SetCustomParameters", 1, "SetCustomParameters"},
    {"cadNativeCheckinC", "GetErrors", 0, "GetErrors"},
    {"cadNativeCheckinC", "Execute", 1, "Execute"},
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
    {"cadExportHistoryEntryC", "GetName", 0, "GetName"},
    {"cadExportHistoryEntryC", "GetDisplayName", 0, "GetDisplayName"},
    {"cadExportHistoryEntryC", "GetMetaFileName", 0, "GetMetaFileName"},
    {"cadExportHistoryEntryC", "GetFormat", 0, "GetFormat"},
    {"cadExportHistoryEntryC", "GetSubFormat", 0, "GetSubFormat"},
    {"cadExportHistoryEntryC", "GetOptions", 0, "GetOptions"},
    {"cadExportManagerC", "GetCountHistoryEntries", 1, "GetCountHistoryEntries"},
    {"cadExportManagerC", "HasHistoryEntry", 2, "HasHistoryEntry"},
    {"cadExportManagerC", "GetHistoryEntries", 1, "GetHistoryEntries"},
    {"cadExportManagerC", "GetHistoryEntry", 2, "GetHistoryEntry"},
    {"cadExportManagerC", "AddHistoryEntry", 5, "AddHistoryEntry"},
    {"cadExportManagerC", "RemoveHistoryEntry", 2, "RemoveHistoryEntry"},
    {"cadExportManagerC", "GetExportMode", 1, "GetExportMode"},
    {"cadExportManagerC", "SetExportMode", 2, "SetExportMode"},
    {"cadExportManagerC", "AddCallbackHandler", 6, "AddCallbackHandler"},
    {"cadExportManagerC", "RemoveCallbackHandler", 3, "RemoveCallbackHandler"},
    {"cadExportManagerC", "AddCadExportHandler", 7, "AddCadExportHandler"},
    {"cadExportManagerC", "RemoveCadExportHandler", 5, "RemoveCadExportHandler"},
    {"cadExportManagerC", "RegisterCadInstance", 2, "RegisterCadInstance"},
    {"cadExportManagerC", "UnregisterCadInstance", 1, "UnregisterCadInstance"},
    {"cadManagerC", "GetCadInstances", 0, "GetCadInstances"},
    {"cadManagerC", "GetCadInstancesReqLevel", 1, "GetCadInstancesReqLevel"},
    {"cadManagerC", "GetCadInstancesByCadName", 1, "GetCadInstancesByCadName"},
    {"cadManagerC", "GetCadInstancesByCadNameReqLevel", 2, "GetCadInstancesByCadNameReqLevel"},
    {"cadManagerC", "GetCadInstanceByCadIdentifier", 1, "GetCadInstanceByCadIdentifier"},
    {"cadManagerC", "GetProxyInfos", 0, "GetProxyInfos"},
    {"cadManagerC", "GetProxyInfo", 1, "GetProxyInfo"},
    {"cadManagerC", "GetExportFormats", 0, "GetExportFormats"},
    {"cadManagerC", "GetImportFormats", 0, "GetImportFormats"},
    {"cadManagerC", "LoadProxyPackages", 0, "LoadProxyPackages"},
    {"cadManagerC", "LoadProxyPackages", 1, "LoadProxyPackages"},
    {"cadManagerC", "GetCadStartInfos", 0, "GetCadStartInfos"},
    {"cadManagerC", "GetCadStartInfosByCadName", 1, "GetCadStartInfosByCadName"},
    {"cadManagerC", "GetSpecificCadStartInfo", 2, "GetSpecificCadStartInfo"},
    {"cadManagerC", "GetDefaultCadStartInfo", 1, "GetDefaultCadStartInfo"},
    {"cadManagerC", "StartCadInstance", 1, "StartCadInstance"},
    {"cadManagerC", "TerminateCadInstance", 1, ""},
    {"cadManagerC", "TerminateCadInstance", 2, "TerminateCadInstance"},
    {"cadManagerC", "StartCadInstanceExclusive", 2, "StartCadInstanceExclusive"},
    {"cadManagerC", "TerminateCadInstanceExclusive", 2, ""},
    {"cadManagerC", "TerminatecadInstanceExclusive", 3, "TerminateCadInstanceExclusive"},
    {"cadManagerC", "AcquireCadInstance", 2, "AcquireCadInstance"},
    {"cadManagerC", "ReleaseCadInstance", 2, "ReleaseCadInstance"},
    {"cadManagerC", "AcquireCadInstanceByCadIdentifier", 2, "AcquireCadInstanceByCadIdentifier"},
    {"cadManagerC", "AcquireCadInstanceByCadName", 3, "AcquireCadInstanceByCadName"},
    {"cadManagerC", "CreateCadStartInfo", 0, "CreateCadStartInfo"},
    {"cadManagerC", "CreateCadStartInfoFromTemplate", 2, "CreateCadStartInfoFromTemplate"},
    {"cadStartInfoC", "GetProxyName", 0, "GetProxyName"},
    {"cadStartInfoC", "SetProxyName", 1, "SetProxyName"},
    {"cadStartInfoC", "GetConfigurationName", 0, "GetConfigurationName"},
    {"cadStartInfoC", "SetConfigurationName", 1, "SetConfigurationName"},
    {"cadStartInfoC", "GetRequestLevel", 0, "GetRequestLevel"},
    {"cadStartInfoC", "SetRequestLevel", 1, "SetRequestLevel"},
    {"cadStartInfoC", "GetCadStartupCommand", 0, "GetCadStartupCommand"},
    {"cadStartInfoC", "SetCadStartupCommand", 1, "SetCadStartupCommand"},
    {"cadStartInfoC", "GetCadStartupParameters", 0, "GetCadStartupParameters"},
    {"cadStartInfoC", "SetCadStartupParameters", 1, "SetCadStartupParameters"},
    {"cadStartInfoC", "GetCadWorkingDirectory", 0, "GetCadWorkingDirectory"},
    {"cadStartInfoC", "SetCadWorkingDirectory", 1, "SetCadWorkingDirectory"},
    {"cadStartInfoC", "GetCadTimeout", 0, "GetCadTimeout"},
    {"cadStartInfoC", "SetCadTimeout", 1, "SetCadTimeout"},
    {"cadStartInfoC", "GetEnhancedProperties", 0, "GetEnhancedProperties"},
    {"cadStartInfoC", "SetEnhancedProperties", 1, "SetEnhancedProperties"},
    {"cadProxyInfoC", "GetProxyName", 0, "GetProxyName"},
    {"cadProxyInfoC", "GetCountProxyPackages", 0, "GetCountProxyPackages"},
    {"cadProxyInfoC", "GetProxyPackages", 0, "GetProxyPackages"},
    {"cadProxyInfoC", "GetProxyPackage", 1, "GetProxyPackage"},
    {"cadProxyInfoC", "LoadProxyPackages", 0, "LoadProxyPackages"},
    {"cadProxyInfoC", "GetCadName", 0, "GetCadName"},
    {"cadProxyInfoC", "GetCountExtensions", 0, "GetCountExtensions"},
    {"cadProxyInfoC", "GetExtensions", 0, "GetExtensions"},
    {"cadProxyInfoC", "GetExtension", 1, "GetExtension"},
    {"cadProxyInfoC", "GetCountExportFormats", 0, "GetCountExportFormats"},
    {"cadProxyInfoC", "GetExportFormats", 0, "GetExportFormats"},
    {"cadProxyInfoC", "GetExportFormat", 1, "GetExportFormat"},
    {"cadProxyInfoC", "GetExportOptions", 1, "GetExportOptions"},
    {"cadProxyInfoC", "GetCountImportFormats", 0, "GetCountImportFormats"},
    {"cadProxyInfoC", "GetImportFormats", 0, "GetImportFormats"},
    {"cadProxyInfoC", "GetImportFormat", 1, "GetImportFormat"},
    {"cadProxyInfoC", "GetImportOptions", 1, "GetImportOptions"},
    {"cadProxyInfoC", "GetImportVisible", 1, "GetImportVisible"},
    {"cadProxyInfoC", "GetCountStartConfigurations", 0, "GetCountStartConfigurations"},
    {"cadProxyInfoC", "GetStartConfigurations", 0, "GetStartConfigurations"},
    {"cadProxyInfoC", "GetStartConfiguration", 1, "GetStartConfiguration"},
    {"cadProxyInfoC", "GetDefaultStartConfiguration", 0, "GetDefaultStartConfiguration"},
    {"cadProxyInfoC", "HasStartConfiguration", 1, "HasStartConfiguration"},
    {"cadSelectionManagerC", "Reset", 0, "Reset"},
    {"cadSelectionManagerC", "CreateSelection", 0, "CreateSelection"},
    {"cadSelectionManagerC", "CreateSelectionContext", 0, "CreateSelectionContext"},
    {"cadSelectionManagerC", "RegisterSelectionContext", 1, "RegisterSelectionContext"},
    {"cadSelectionManagerC", "UnregisterSelectionContext", 1, "UnregisterSelectionContext"},
    {"cadSelectionManagerC", "HasSelectionContext", 1, "HasSelectionContext"},
    {"cadSelectionManagerC", "GetSelectionContext", 1, "GetSelectionContext"},
    {"cadSelectionManagerC", "CreateSelectionQuery", 0, "CreateSelectionQuery"},
    {"cadSelectionManagerC", "RegisterSelectionQuery", 1, "RegisterSelectionQuery"},
    {"cadSelectionManagerC", "UnregisterSelectionQuery", 1, "UnregisterSelectionQuery"},
    {"cadSelectionManagerC", "HasSelectionQuery", 1, "HasSelectionQuery"},
    {"cadSelectionManagerC", "GetSelectionQuery", 1, "GetSelectionQuery"},
    {"cadSelectionManagerC", "CreateSelectionFilter", 0, "CreateSelectionFilter"},
    {"cadSelectionManagerC", "RegisterSelectionFilter", 1, "RegisterSelectionFilter"},
    {"cadSelectionManagerC", "UnregisterSelectionFilter", 1, "UnregisterSelectionFilter"},
    {"cadSelectionManagerC", "HasSelectionFilter", 1, "HasSelectionFilter"},
    {"cadSelectionManagerC", "GetSelectionFilter", 1, "GetSelectionFilter"},
    {"cadSelectionManagerC", "GetSelectionQueryCallback", 1, "GetSelectionQueryCallback"},
    {"cadSelectionManagerC", "GetPreselections", 0, "GetPreselections"},
    {"cadSelectionManagerC", "ClearPreselections", 0, "ClearPreselections"},
    {"cadSelectionManagerC", "AddPreselection", 1, "AddPreselection"},
    {"cadSelectionManagerC", "RemovePreselection", 1, "RemovePreselection"},
    {"cadSelectionManagerC", "ResultSucceeded", 0, "resultSucceeded"},
    {"cadSelectionManagerC", "ResultAborted", 0, "resultAborted"},
    {"cadSelectionManagerC", "ResultFailed", 0, "resultFailed"},
    {"cadSelectionContextC", "GetName", 0, "GetName"},
    {"cadSelectionContextC", "SetName", 1, "SetName"},
    {"cadSelectionContextC", "GetFirstQueryName", 0, "GetFirstQueryName"},
    {"cadSelectionContextC", "SetFirstQueryName", 1, "SetFirstQueryName"},
    {"cadSelectionContextC", "GetWorkflowCallback", 0, "GetWorkflowCallback"},
    {"cadSelectionContextC", "SetWorkflowCallback", 1, "SetWorkflowCallback"},
    {"cadSelectionContextC", "GetContextFinishedCallback", 0, "GetContextFinishedCallback"},
    {"cadSelectionContextC", "SetContextFinishedCallback", 1, "SetContextFinishedCallback"},
    {"cadSelectionContextC", "GetCountSelectionQueries", 0, "GetCountSelectionQueries"},
    {"cadSelectionContextC", "GetSelectionQueryByName", 1, "GetSelectionQueryByName"},
    {"cadSelectionContextC", "GetSelectionQueryByIndex", 1, "GetSelectionQueryByIndex"},
    {"cadSelectionContextC", "AddSelectionQuery", 1, "AddSelectionQuery"},
    {"cadSelectionContextC", "RemoveSelectionQuery", 1, "RemoveSelectionQuery"},
    {"cadSelectionContextC", "ClearSelectionQueries", 0, "ClearSelectionQueries"},
    {"cadSelectionContextC", "ClearSelections", 0, "ClearSelections"},
    {"cadSelectionContextC", "GetCountSelectionsByQuery", 1, "GetCountSelectionsByQuery"},
    {"cadSelectionContextC", "GetCountSelectionsByQueryName", 1, "GetCountSelectionsByQueryName"},
    {"cadSelectionContextC", "GetSelectionsByQuery", 1, "GetSelectionsByQuery"},
    {"cadSelectionContextC", "GetSelectionsByQueryName", 1, "GetSelectionsByQueryName"},
    {"cadSelectionContextC", "GetSelectionByQueryAndIndex", 2, "GetSelectionByQueryAndIndex"},
    {"cadSelectionContextC", "GetSelectionByQueryNameAndIndex", 2, "GetSelectionByQueryNameAndIndex"},
    {"cadSelectionContextC", "Execute", 1, "Execute"},
    {"cadSelectionContextFinishedC", "OnContextFinished", 3, "OnContextFinished"},
    {"cadSelectionFilterC", "GetName", 0, "GetName"},
    {"cadSelectionFilterC", "SetName", 1, "SetName"},
    {"cadSelectionFilterC", "GetFilterCallback", 0, "GetFilterCallback"},
    {"cadSelectionFilterC", "SetFilterCallback", 1, "SetFilterCallback"},
    {"cadSelectionFilterC", "Accepts", 3, "Accepts"},
    {"cadSelectionFilterCallbackC", "Accepts", 3, "Accepts"},
    {"cadSelectionQueryC", "GetName", 0, "GetName"},
    {"cadSelectionQueryC", "SetName", 1, "SetName"},
    {"cadSelectionQueryC", "GetPromptText", 0, "GetPromptText"},
    {"cadSelectionQueryC", "SetPromptText", 1, "SetPromptText"},
    {"cadSelectionQueryC", "GetHelpText", 0, "GetHelpText"},
    {"cadSelectionQueryC", "SetHelpText", 1, "SetHelpText"},
    {"cadSelectionQueryC", "GetBaseType", 0, "GetBaseType"},
    {"cadSelectionQueryC", "SetBaseType", 1, "SetBaseType"},
    {"cadSelectionQueryC", "GetMinimumSelectionsRequired", 0, "GetMinimumSelectionsRequired"},
    {"cadSelectionQueryC", "SetMinimumSelectionsRequired", 1, "SetMinimumSelectionsRequired"},
    {"cadSelectionQueryC", "GetMaximumSelectionsRequired", 0, "GetMaximumSelectionsRequired"},
    {"cadSelectionQueryC", "SetMaximumSelectionsRequired", 1, "SetMaximumSelectionsRequired"},
    {"cadSelectionQueryC", "GetSelectionFilter", 0, "GetSelectionFilter"},
    {"cadSelectionQueryC", "SetSelectionFilter", 1, "SetSelectionFilter"},
    {"cadSelectionQueryC", "GetSelectionContext", 0, "GetSelectionContext"},
    {"cadSelectionQueryC", "GetSelectionQueryCallback", 0, "GetSelectionQueryCallback"},
    {"cadSelectionQueryC", "SetSelectionQueryCallback", 1, "SetSelectionQueryCallback"},
    {"cadSelectionQueryC", "GetSelectionQueryFinishedCallback", 0, "GetSelectionQueryFinishedCallback"},
    {"cadSelectionQueryC", "SetSelectionQueryFinishedCallback", 1, "SetSelectionQueryFinishedCallback"},
    {"cadSelectionQueryC", "GetCountSelections", 0, "GetCountSelections"},
    {"cadSelectionQueryC", "GetSelectionByIndex", 1, "GetSelectionByIndex"},
    {"cadSelectionQueryC", "GetSelections", 0, "GetSelections"},
    {"cadSelectionQueryC", "ClearSelections", 0, "ClearSelections"},
    {"cadSelectionQueryC", "AddSelection", 1, "AddSelection"},
    {"cadSelectionQueryC", "Execute", 1, "Execute"},
    {"cadSelectionQueryC", "OnQueryCallbackFinished", 2, "OnQueryCallbackFinished"},
    {"cadSelectionQueryCallbackC", "Execute", 2, "Execute"},
    {"cadSelectionQueryFinishedC", "OnQueryFinished", 3, "OnQueryFinished"},
    {"cadSelectionWorkflowC", "EvaluateNextWorkflowItem", 3, "EvaluateNextWorkflowItem"},
    {"cadWindowC", "GetScriptingRoot", 0, "GetScriptingRoot"},
    {"cadWindowC", "IsValid", 0, "IsValid"},
    {"cadWindowC", "Close", 0, "Close"},
    {"cadWindowC", "Raise", 0, "Raise"},
    {"cadWindowC", "GetWindowType", 0, "GetWindowType"},
    {"cadWindowC", "GetX", 0, "GetX"},
    {"cadWindowC", "GetY", 0, "GetY"},
    {"cadWindowC", "GetWidth", 0, "GetWidth"},
    {"cadWindowC", "GetHeight", 0, "GetHeight"},
    {"cadDocumentWindowC", "GetDocument", 0, "GetDocument"},
    {"cadDocumentWindowC", "GetActiveRepresentation", 0, "GetActiveRepresentation"},
    {"cadDocumentWindowC", "SetActiveRepresentation", 1, "SetActiveRepresentation"},
    {"cadDocumentWindowC", "Activate", 0, "Activate"},
};

// Turns one row into a single line of text, so that two different struct types can be compared
// with a plain vector equality and a failure prints readable rows. The 4-argument AddAttribute of
// cadObjectC becomes "cadObjectC.AddAttribute/4 -> AddAttribute", and its ToString, which is not
// forwarded, becomes "cadObjectC.ToString/0 -> " with nothing after the arrow. The class and
// script name must not be null; the sent name may be. Both arrays have to go through this one
// function, or a change of format would make equal rows differ.
std::string describe(const char* c, const char* s, int32_t n, const char* sent) {
  // Starting with a std::string is what makes the chain work, because two bare character pointers
  // cannot be added. The parentheses around the conditional are needed too: + binds tighter than
  // ?:, so without them the whole concatenated string would be taken as the condition and the line
  // would not compile. The null check has to come before the append, as appending a null pointer
  // to a std::string is undefined. Null and "" give the same text, so the test does not
  // distinguish these two ways of saying that nothing is sent.
  return std::string(c) + "." + s + "/" + std::to_string(n) + " -> " + (sent ? sent : "");
}

// Compares the tables as the preprocessor expands them, without touching a class-info record or
// calling a forwarder. This is the test that covers the sent names and the order of the classes,
// which the other one does not look at. Any edit to a .def that changes a class, script name,
// count or sent name, or that moves, adds or drops a row, fails here until kExpected is changed to
// match.
TEST(MemberTables, RowsAreTheSpecifiedOnes) {
  // Both lists start empty and are filled in array order without sorting or removing duplicates.
  // That keeps a swapped pair of rows and a row listed twice visible as differences.
  std::vector<std::string> built, expected;
  // Reads the four members of the built record that have a counterpart in RowS. The array has as
  // many elements as the included tables produce, so the range loop needs no count and follows
  // along when a table grows. A table that adds no rows simply leaves no trace in this list.
  for (const cadMemberRecordS& r : kBuilt) built.push_back(describe(r.className, r.scriptName, r.argumentCount, r.sentName));
  // Passes the fields in the same order as the line above, which the compiler checks only in part,
  // since three of the parameters have the same type. The sent name here is a literal in each row,
  // empty where nothing is forwarded, so the null branch of describe is there for the built side.
  for (const RowS& r : kExpected) expected.push_back(describe(r.className, r.script, r.arguments, r.sent));
  // Vector equality first needs equal lengths and then equal strings at each position, so one row
  // missing near the top makes the comparison fail as a whole, not just for that row. GoogleTest
  // prints only the beginning of a long container, so a mismatch far down may not appear in the
  // message; comparing the lists in a debugger or class by class then finds it faster. The other
  // test helps as well, because it reports per class.
  EXPECT_EQ(built, expected);
}

// Checks what the library serves at run time: for each listed class the method array of its record
// must hold exactly that class's rows from kExpected, in order, and its first base must be the
// named one. Inherited operations must not be repeated in a derived record. For cadLineEdgeC the
// methods are GetEndPoint1/0 and GetEndPoint2/0 alone, while GetEdgeType is expected in the record
// of its base cadEdgeC. The list of records is written by hand, so a new table is not covered here
// until its class is added. Its order is free, since each class is looked up by name.
TEST(MemberTables, RecordsServeTheRowsAsMethodsUnderTheirBases) {
  // Every record built from a table, with the class its record names as base.
  const std::pair<const proxyClassInfoS*, const char*> records[] = {
      {&cadObjectC::classInfo(), "proxyObjectC"},
      {&cadScriptingRootC::classInfo(), "proxyObjectC"},
      {&cadObjectFactoryC::classInfo(), "proxyObjectC"},
      {&cadObjectBuilderC::classInfo(), "proxyObjectC"},
      {&cadOptionManagerC::classInfo(), "proxyObjectC"},
      {&cadOptionsProviderC::classInfo(), "proxyObjectC"},
      {&cadOptionCallbackC::classInfo(), "proxyObjectC"},
      {&cadNativeCheckinC::classInfo(), "proxyObjectC"},
      {&cadAttributeC::classInfo(), "cadObjectC"},
      {&cadAttributeUtilsC::classInfo(), "proxyObjectC"},
      {&cadCommandC::classInfo(), "proxyObjectC"},
      {&cadCommandManagerC::classInfo(), "proxyObjectC"},
      {&cadConstantFactoryC::classInfo(), "proxyObjectC"},
      {&cadDocumentC::classInfo(), "cadObjectC"},
      {&cadEventC::classInfo(), "proxyObjectC"},
      {&cadEventManagerC::classInfo(), "proxyObjectC"},
      {&cadDialogC::classInfo(), "proxyObjectC"},
      {&cadDialogCallbackC::classInfo(), "proxyObjectC"},
      {&cadDialogManagerC::classInfo(), "proxyObjectC"},
      {&cadDistanceAnalysisC::classInfo(), "proxyObjectC"},
      {&cadGeometryItemC::classInfo(), "cadObjectC"},
      {&cadVertexC::classInfo(), "cadGeometryItemC"},
      {&cadEdgeC::classInfo(), "cadGeometryItemC"},
      {&cadLineEdgeC::classInfo(), "cadEdgeC"},
      {&cadArcEdgeC::classInfo(), "cadEdgeC"},
      {&cadUnknownEdgeC::classInfo(), "cadEdgeC"},
      {&cadFaceC::classInfo(), "cadGeometryItemC"},
      {&cadPlaneFaceC::classInfo(), "cadFaceC"},
      {&cadCylinderFaceC::classInfo(), "cadFaceC"},
      {&cadConeFaceC::classInfo(), "cadFaceC"},
      {&cadUnknownFaceC::classInfo(), "cadFaceC"},
      {&cadGeometryC::classInfo(), "cadObjectC"},
      {&cadModelRepresentationGeometryC::classInfo(), "cadGeometryC"},
      {&cadFeatureDefinitionGeometryC::classInfo(), "cadGeometryC"},
      {&cadExportHistoryEntryC::classInfo(), "proxyObjectC"},
      {&cadExportManagerC::classInfo(), "proxyObjectC"},
      {&cadManagerC::classInfo(), "proxyObjectC"},
      {&cadStartInfoC::classInfo(), "proxyObjectC"},
      {&cadProxyInfoC::classInfo(), "proxyObjectC"},
      {&cadModelDefinitionC::classInfo(), "cadObjectC"},
      {&cadFeatureDefinitionC::classInfo(), "cadObjectC"},
      {&cadAxisFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadComponentFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadCsysFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadImportFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadPlaneFeatureDefinitionC::classInfo(), "cadFeatureDefinitionC"},
      {&cadModelRepresentationC::classInfo(), "cadObjectC"},
      {&cadSelectionC::classInfo(), "proxyObjectC"},
      {&cadSelectionManagerC::classInfo(), "proxyObjectC"},
      {&cadSelectionContextC::classInfo(), "cadSelectionQueryFinishedC"},
      {&cadSelectionContextFinishedC::classInfo(), "proxyObjectC"},
      {&cadSelectionFilterC::classInfo(), "proxyObjectC"},
      {&cadSelectionFilterCallbackC::classInfo(), "proxyObjectC"},
      {&cadSelectionQueryC::classInfo(), "proxyObjectC"},
      {&cadSelectionQueryCallbackC::classInfo(), "proxyObjectC"},
      {&cadSelectionQueryFinishedC::classInfo(), "proxyObjectC"},
      {&cadSelectionWorkflowC::classInfo(), "proxyObjectC"},
      {&cadWindowC::classInfo(), "proxyObjectC"},
      {&cadApplicationWindowC::classInfo(), "cadWindowC"},
      {&cadDocumentWindowC::classInfo(), "cadWindowC"},
  };
  // Handles one class per pass, independent of the others. The binding refers to the pair in the
  // array, so record is the pointer to the class-info record and base the expected name of its
  // first base. The order differs from that of kExpected, where the model and feature definitions
  // come before the geometry items, and this does no harm because the rows are filtered by class
  // name further down.
  for (const auto& [record, base] : records) {
    // Adds the class name to any failure reported until the end of this pass. Without it the
    // messages from the checks below would show the same source lines for each class and, for a
    // failed kind or stub check, give no hint of which record was at fault. The trace is dropped
    // when the loop body ends, so a name does not carry over into the next class.
    SCOPED_TRACE(record->className);
    // Declared inside the loop so that each class begins with two empty lists; declared outside,
    // they would gather the methods of the earlier classes as well. For a class without rows, such
    // as cadUnknownFaceC, both must still be empty at the comparison, which is how the test shows
    // that such a record adds no methods of its own.
    std::vector<std::string> fromRecord, fromRows;
    // The method array carries no length; an entry whose name is null ends it. The loop depends on
    // that terminator and would run past the array without it. It also reads the first entry
    // without checking the pointer, so a record has to supply an array even when its class has no
    // methods, in which case the terminator is the first entry and the body never runs.
    for (const proxyMethodS* m = record->methods; m->name; ++m) {
      // The kind is not part of the text collected below, so it needs its own check: an entry with
      // the right name and count but of another kind would otherwise pass. Being an EXPECT, it
      // lets the loop go on, and one run reports each wrong entry of the class, not just the
      // first.
      EXPECT_EQ(m->kind, proxyKindCall);
      // Asks only that a function is present; it does not call it or check that it is the one
      // belonging to this row. That holds for operations with an empty sent name too: cadObjectC's
      // ToString is not forwarded, yet its entry must still have a stub.
      EXPECT_NE(m->stub, nullptr);
      // Uses the short form "name/count", for example "AddAttribute/4", as the class is already
      // fixed by the record. The slash keeps overloads apart and must be written the same way in
      // the list built from kExpected below, since the two are compared as text. No sent name goes
      // in; that part of a row is checked by the first test.
      fromRecord.push_back(std::string(m->name) + "/" + std::to_string(m->argumentCount));
    }
    // Goes through the whole list for each record and keeps the rows of that class in their listed
    // order. For cadEdgeC this yields "GetEdgeType/0", "GetFaces/0" and "GetVertices/0". The class
    // names are compared as std::string because comparing the two pointers would test addresses,
    // and equal literals need not share one. A record whose className is misspelled finds no rows,
    // so its methods are then compared with an empty list and the check fails if it has any.
    for (const RowS& r : kExpected)
      if (std::string(r.className) == record->className)
        fromRows.push_back(std::string(r.script) + "/" + std::to_string(r.arguments));
    // Needs the same entries in the same order, so a record that sorts its methods or merges
    // overloads fails. In cadObjectFactoryC, for instance, RegisterBuilder/2 comes first and
    // RegisterBuilder/3 only after UnregisterBuilder/1 and GetBuilderNames/0. A failure here does
    // not stop the pass, so the base of the class is still checked.
    EXPECT_EQ(fromRecord, fromRows);
    // An ASSERT and not an EXPECT because the next line reads through bases[0]: with a null array
    // or a null first element it would crash the whole test program. The array pointer is tested
    // first, and the && keeps bases[0] from being read when it is null. The price is that a
    // failure leaves the test function at once, so the classes after this one in the list are not
    // checked in that run.
    ASSERT_TRUE(record->bases && record->bases[0]);
    // Compares the text of the two names, not their addresses. Only the first base is looked at;
    // further entries in the bases array, if a record has them, go unchecked. Most classes name
    // proxyObjectC, but the chains matter: cadArcEdgeC must lead to cadEdgeC and that to
    // cadGeometryItemC, which in turn names cadObjectC. One case is easy to get wrong, as
    // cadSelectionContextC sits under cadSelectionQueryFinishedC, so OnQueryFinished belongs in
    // the record of that base and not in its own.
    EXPECT_STREQ(record->bases[0]->className, base);
  }
}

}  // namespace
}  // namespace cadproxy_test
