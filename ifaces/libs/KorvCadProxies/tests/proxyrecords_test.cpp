// Every proxy class of the add-in reaches the proxy factory through its static registration object
// when the server starts, with its name, base and own member count; queries climb the chain of
// class ids. This program links the record libraries whole, as the add-in does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <string>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvCadXchg/remotecadconnection.h"
#include "KorvCore/loader/tests/engine_fixture.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"
#include "libs/proxies/invproxies.h"
#include "placement/cadplacementproxies.h"

namespace {

// One expected registration. The test looks the class up by name and compares its direct base and
// its own member count, so a change to a class's method table or base needs the matching row
// changed too.
struct RecordS {
  const char* name;
  const char* base;
  // Counts the class's own table without inherited members: cadCsysFeatureDefinitionC expects 1
  // although its base cadFeatureDefinitionC has 8, and InvCommandProxyC expects 0 over the 16 of
  // cadCommandC.
  int members;
};

// The table must match the factory in both directions: a row without a registered class fails its
// lookup, and a registered class without a row fails the set comparison at the end. Row order does
// not matter, since lookups go by name and the names are gathered in a set.
const RecordS kRecords[] = {
    {"cadApplicationProxyC", "proxyObjectC", 9},
    {"vbsProxyModuleC", "proxyObjectC", 0},
    {"cppProxyModuleC", "proxyObjectC", 0},
    {"ownerTargetC", "proxyObjectC", 3},
    {"cadMeasureProxyC", "proxyObjectC", 5},
    {"cadPlacementManager2C", "proxyObjectC", 1},
    {"cadPlacementStrategyC", "proxyObjectC", 19},
    {"cadAttributeC", "cadObjectC", 5},
    {"cadAttributeUtilsC", "proxyObjectC", 13},
    {"cadCommandC", "proxyObjectC", 16},
    {"cadCommandManagerC", "proxyObjectC", 5},
    {"cadConstantFactoryC", "proxyObjectC", 10},
    {"cadDialogC", "proxyObjectC", 12},
    {"cadDialogCallbackC", "proxyObjectC", 1},
    {"cadDialogManagerC", "proxyObjectC", 5},
    {"cadDistanceAnalysisC", "proxyObjectC", 2},
    {"cadDocumentC", "cadObjectC", 8},
    {"cadEdgeC", "cadGeometryItemC", 3},
    {"cadUnknownEdgeC", "cadEdgeC", 0},
    {"cadLineEdgeC", "cadEdgeC", 2},
    {"cadArcEdgeC", "cadEdgeC", 6},
    {"cadEventC", "proxyObjectC", 6},
    {"cadEventManagerC", "proxyObjectC", 10},
    {"cadExportHistoryEntryC", "proxyObjectC", 6},
    {"cadExportManagerC", "proxyObjectC", 14},
    {"cadFaceC", "cadGeometryItemC", 3},
    {"cadUnknownFaceC", "cadFaceC", 0},
    {"cadPlaneFaceC", "cadFaceC", 4},
    {"cadCylinderFaceC", "cadFaceC", 7},
    {"cadConeFaceC", "cadFaceC", 8},
    {"cadFeatureDefinitionC", "cadObjectC", 8},
    {"cadCsysFeatureDefinitionC", "cadFeatureDefinitionC", 1},
    {"cadPlaneFeatureDefinitionC", "cadFeatureDefinitionC", 4},
    {"cadAxisFeatureDefinitionC", "cadFeatureDefinitionC", 2},
    {"cadComponentFeatureDefinitionC", "cadFeatureDefinitionC", 3},
    {"cadImportFeatureDefinitionC", "cadFeatureDefinitionC", 3},
    {"cadFeatureDefinitionGeometryC", "cadGeometryC", 0},
    {"cadGeometryC", "cadObjectC", 6},
    {"cadGeometryItemC", "cadObjectC", 1},
    {"cadManagerC", "proxyObjectC", 27},
    {"cadModelDefinitionC", "cadObjectC", 10},
    {"cadModelRepresentationC", "cadObjectC", 23},
    {"cadModelRepresentationGeometryC", "cadGeometryC", 0},
    {"cadNativeCheckinC", "proxyObjectC", 15},
    {"cadObjectC", "proxyObjectC", 10},
    {"cadObjectBuilderC", "proxyObjectC", 1},
    {"cadObjectFactoryC", "proxyObjectC", 9},
    {"cadOptionCallbackC", "proxyObjectC", 9},
    {"cadOptionManagerC", "proxyObjectC", 21},
    {"cadOptionsProviderC", "proxyObjectC", 14},
    {"cadProxyInfoC", "proxyObjectC", 23},
    {"cadScriptingRootC", "proxyObjectC", 36},
    {"cadSelectionC", "proxyObjectC", 15},
    {"cadSelectionContextC", "cadSelectionQueryFinishedC", 22},
    {"cadSelectionContextFinishedC", "proxyObjectC", 1},
    {"cadSelectionFilterC", "proxyObjectC", 5},
    {"cadSelectionFilterCallbackC", "proxyObjectC", 1},
    {"cadSelectionManagerC", "proxyObjectC", 25},
    {"cadSelectionQueryC", "proxyObjectC", 26},
    {"cadSelectionQueryCallbackC", "proxyObjectC", 1},
    {"cadSelectionQueryFinishedC", "proxyObjectC", 1},
    {"cadSelectionWorkflowC", "proxyObjectC", 1},
    {"cadStartInfoC", "proxyObjectC", 16},
    {"cadVertexC", "cadGeometryItemC", 3},
    {"cadWindowC", "proxyObjectC", 9},
    {"cadApplicationWindowC", "cadWindowC", 0},
    {"cadDocumentWindowC", "cadWindowC", 4},
    {"teamcenterProxyC", "proxyObjectC", 15},
    {"InvCommandManagerProxyC", "cadCommandManagerC", 0},
    {"InvCommandProxyC", "cadCommandC", 0},
    {"InvModelChangedEventProxyC", "cadEventC", 0},
    {"InvModelSavedEventProxyC", "cadEventC", 0},
    {"InvOfflineCommandManagerProxyC", "cadCommandManagerC", 0},
    {"InvOfflineScriptingRootProxyC", "cadScriptingRootC", 0},
    {"InvScriptingRootProxyC", "cadScriptingRootC", 0},
    {"myAppProxy", "cadApplicationProxyC", 12},
};

}  // namespace

// Checks each row against the record found by name, then visits the registered classes to find
// those that have no row.
TEST(ProxyRecords, EveryClassIsRegisteredWithItsBaseAndMemberCount) {
  engine_fixture::runWithEngine([] {
    // The start must come before the first lookup, because it is what brings the static
    // registrations into the factory.
    CHILD_CHECK(mzComEngineStart(0) == 0);
    proxyFactoryC& factory = proxyFactoryC::instance();
    // The root class is put in by hand: it has no row in the table, but the visitor at the end
    // reports it as well.
    std::set<std::string> expected{"proxyObjectC"};
    for (const RecordS& r : kRecords) {
      expected.insert(r.name);
      const proxyClassInfoS* record = factory.findClass(r.name);
      // The check below has the same text for each row, so the name is printed first to tell which
      // row failed.
      if (!record) std::fprintf(stderr, "missing %s\n", r.name);
      CHILD_CHECK(record != nullptr);
      CHILD_CHECK(std::string(record->className) == r.name);
      // The bases form an array of pointers ended by null, and exactly one base is expected. This
      // check also has to pass before the next lines read bases[0].
      CHILD_CHECK(record->bases && record->bases[0] && !record->bases[1]);
      // Prints the actual base and count before the checks, so a wrong row can be corrected from
      // the output.
      if (std::string(record->bases[0]->className) != r.base || proxyMemberCount(record->methods) != r.members)
        std::fprintf(stderr, "%s: base %s, %d members\n", r.name, record->bases[0]->className,
                     proxyMemberCount(record->methods));
      // Only the direct base counts here: for cadArcEdgeC it is cadEdgeC, not cadObjectC further
      // up.
      CHILD_CHECK(std::string(record->bases[0]->className) == r.base);
      CHILD_CHECK(proxyMemberCount(record->methods) == r.members);
      // With no creation name and no create function a class can be found but not created, which
      // the creation attempt at the end relies on.
      CHILD_CHECK(record->creationName == nullptr && record->flags == 0 && record->create == nullptr);
      // Unlike the direct base above, this needs the whole chain: cadConeFaceC reaches the root
      // through cadFaceC, cadGeometryItemC and cadObjectC.
      CHILD_CHECK(factory.isDerivedFrom(r.name, "proxyObjectC"));
    }
    // Gathers names in a set, so the comparison finds extra or absent classes but not a name
    // reported twice.
    struct NamesC : proxyClassVisitorC {
      void visit(const proxyClassInfoS* record) override { names.insert(record->className); }
      std::set<std::string> names;
    } visitor;
    factory.forEachClass(visitor);
    CHILD_CHECK(visitor.names == expected);  // 77 names: the 76 classes and proxyObjectC

    // No class has a creation name: the engine finds nothing to create through the factory.
    mzComPtrT<mzIDispatch> none;
    // The name passed its lookup above, so the failure is not that of an unknown class. Both the
    // status and the still empty pointer are checked.
    CHILD_CHECK(mzComCreateInstance("cadObjectC", none) != 0 && !none);
    CHILD_CHECK(mzComEngineStop() == 0);
  });
}

// A strategy with nothing of its own: it keeps the record of the strategy base.
class RecordStrategyC : public KorvCadXchg::cadPlacementStrategyC {
 public:
  // The overrides in this class return 0 and leave their reference arguments as they were; the
  // query test only asks the object for class ids and calls none of them.
  uint32_t GetName(mzComStringC&) override { return 0; }
  uint32_t GetDescription(mzComStringC&) override { return 0; }
  uint32_t Supports(KorvCadXchg::cadPlacementC, bool&) override { return 0; }
  uint32_t PrepareExecute(bool&) override { return 0; }
  uint32_t Execute(KorvCadXchg::cadPlacementC, mzComStringC&) override { return 0; }
  uint32_t EndExecute() override { return 0; }
};

// A host command with nothing of its own but the run step: it keeps the record of the host command.
class RecordCommandC : public KorvCadProxies::Inv::InvCommandProxyC {
 protected:
  unsigned executeImpl() override { return 0; }
};

// Asks objects for class ids by name. Being registered and answering a query are separate things:
// myAppProxy and cadPlacementStrategyC have records, yet their objects refuse those ids.
TEST(ProxyRecords, QueriesAnswerTheClassIdsOfTheBaseChain) {
  engine_fixture::runWithEngine([] {
    // The object is a plain pointer that holds no reference, so the smart pointers above the table
    // must outlive it.
    struct CaseS {
      proxyObjectC* object;
      const char* id;
      bool answered;
    };
    // Built over an empty handle: the ids are answered from the class chain, with no foreign
    // object behind the arc.
    mzComObjPtrT<proxyObjectC> arc(new KorvCadProxies::cadArcEdgeVBST<KorvCadProxies::cadArcEdgeC>(mzIDispatchC()));
    mzComObjPtrT<proxyObjectC> command(new RecordCommandC());
    mzComObjPtrT<proxyObjectC> strategy(new RecordStrategyC());
    mzComObjPtrT<proxyObjectC> app(new myAppProxy());
    const CaseS cases[] = {
        {arc.get(), "cadArcEdgeC", true},      {arc.get(), "CADEDGEC", true},  // class ids ignore case
        {arc.get(), "cadGeometryItemC", true}, {arc.get(), "cadObjectC", true},
        {arc.get(), "cadFaceC", false},        {arc.get(), "cadLineEdgeC", false},
        {command.get(), "InvCommandProxyC", true}, {command.get(), "cadCommandC", true},
        {command.get(), "cadCommandManagerC", false},
        {strategy.get(), "cadPlacementStrategyC", false},  // keeps the base's queries
        {app.get(), "mzIComAppMessageIface", true},        {app.get(), "myAppProxy", false},
        {app.get(), "cadApplicationProxyC", false},
    };
    for (const CaseS& c : cases) {
      // A new pointer for each case, so an object from an earlier query cannot pass for an answer
      // to a refused one.
      mzComPtrT<mzIUnknown> out;
      mzIIDS id;
      mzComNameRecord(id, c.id);
      const bool answered = c.object->queryInterface(id, out.slot()) == 0;
      if (answered != c.answered) std::fprintf(stderr, "%s on %s\n", c.id, c.object->className().toStdString().c_str());
      CHILD_CHECK(answered == c.answered);
      // Status and pointer must agree: success comes with an object, and refusal leaves the
      // pointer empty.
      CHILD_CHECK(answered == static_cast<bool>(out));
    }
    // The message interface is the application proxy's own base, counted on the proxy.
    mzComPtrT<mzIUnknown> message;
    CHILD_CHECK(app->queryInterface(IID_mzIComAppMessageIface(), message.slot()) == 0);
    // Both sides are cast to mzIUnknown before they are compared, since one object can have
    // different addresses for its different bases.
    CHILD_CHECK(message.get() == static_cast<mzIUnknown*>(static_cast<KorvCadComm::cadApplicationProxyC*>(app.get())->messageInterface()));
    // One reference belongs to app and one to message, so a reference taken on the message
    // interface keeps the whole proxy alive.
    CHILD_CHECK(app->refCount() == 2);
    message.release();
    CHILD_CHECK(app->refCount() == 1);
    mzComObjPtrT<KorvCadXchg::ownerTargetC> owner(new KorvCadXchg::ownerTargetC());
    // A newly made owner starts with locking disabled and without thread affinity.
    CHILD_CHECK(owner->isLockingDisabled() && !owner->hasThreadAffinity());
  });
}
