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
  for (const proxyClassInfoS* record : {&cadObjectC::classInfo(), &cadScriptingRootC::classInfo(),
                                        &cadObjectFactoryC::classInfo(), &cadObjectBuilderC::classInfo()}) {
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
    EXPECT_STREQ(record->bases[0]->className, "proxyObjectC");
  }
}

}  // namespace
}  // namespace cadproxy_test
