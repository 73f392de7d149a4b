// The build runs against the host: a meta document built whole (units converted, callbacks around
// the walk, user interaction off while it runs, the renamed result checked), the items of a
// negative part cut into an existing host part, and the handler table of each run.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3dassembly.h"
#include "ifaces/inventor/libs/geomcore/build3dmates.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

// ---- the handler tables ----

std::vector<std::pair<std::string, std::type_index>> table(const metaReaderC& reader) {
  // Walks the reader by index, so the result keeps registration order, and comparing two such
  // lists checks keys, classes and order together.
  std::vector<std::pair<std::string, std::type_index>> out;
  for (int32_t i = 0; i < reader.getHandlerCount(); ++i) {
    metaComC* h = reader.getHandler(i);
    // typeid on the dereferenced pointer gives the class of the object itself rather than
    // metaComC, which is how two handlers sharing a key, such as the two for "SKETCH", are told
    // apart.
    out.emplace_back(h->getKey().toStdString(), std::type_index(typeid(*h)));
  }
  return out;
}

TEST(BuildRunHandlers, BothRunsRegisterTheirHandlersInLookupOrder) {
  using entryT = std::pair<std::string, std::type_index>;
  // Shared by both expected lists in the same order; a feature handler added for both runs belongs
  // here or in the tail, not in one list alone.
  const std::vector<entryT> items = {
      {"BASE", typeid(meta3dComFeatBaseC)},
      {"CUT", typeid(meta3dComFeatCutC)},
      {"SWEEP", typeid(meta3dComFeatSweepC)},
      {"FEATPATTERN", typeid(meta3dComFeatPatC)},
  };
  const std::vector<entryT> tail = {
      {"FOEFEAT", typeid(meta3dComFeatForeignC)},
      {"DRILLING", typeid(meta3dComFeatDrillingC)},
      {"HISTORY", typeid(meta3dComFeatDrillingHistoryC)},
      {"ANNOTATIONSETS", typeid(meta3dComAnnotationSetsC)},
      {"BLEND", typeid(meta3dComFeatBlendC)},
  };
  // Built up as 6 leading entries, 4 items, CONNECT and MATES, then 5 tail entries: 17 without
  // custom dimensions.
  std::vector<entryT> whole = {{"ASSEMBLY", typeid(meta3dComAssC)},     {"PART", typeid(meta3dComPartC)},
                               {"ITEMS", typeid(meta3dComPartItemsC)},  {"PLANE", typeid(meta3dComPlaneC)},
                               {"SKETCH", typeid(meta3dComSketchC)},    {"LOOP", typeid(meta3dComLoopC)}};
  whole.insert(whole.end(), items.begin(), items.end());
  whole.push_back({"CONNECT", typeid(meta3dComConnectC)});
  whole.push_back({"MATES", typeid(meta3dComMatesC)});
  whole.insert(whole.end(), tail.begin(), tail.end());
  // Differs from the whole run in more than length: "SKETCH" is served by meta3dComNegSketchC, and
  // ASSEMBLY, PART, PLANE, CONNECT and MATES are absent, leaving 3 + 4 + 5 = 12 entries.
  std::vector<entryT> negative = {{"ITEMS", typeid(meta3dComPartItemsC)},
                                  {"SKETCH", typeid(meta3dComNegSketchC)},
                                  {"LOOP", typeid(meta3dComLoopC)}};
  negative.insert(negative.end(), items.begin(), items.end());
  negative.insert(negative.end(), tail.begin(), tail.end());
  // Depends on the build profile, so the expectation follows the same switch. The entry goes last
  // in both lists, after the tail.
  if (mzBuildProfile().customDimensions) {
    whole.push_back({"ANNOTATIONSETCUSTOMDIM", typeid(meta3dComCustomDimC)});
    negative.push_back({"ANNOTATIONSETCUSTOMDIM", typeid(meta3dComCustomDimC)});
  }

  metaReaderC document, negativeRun;
  registerBuild3dHandlers(document);
  registerNegativeBuild3dHandlers(negativeRun);
  EXPECT_EQ(table(document), whole);
  EXPECT_EQ(table(negativeRun), negative);
  // Checks the expected list against a literal count, so an entry dropped from the tables above is
  // noticed even if the registration lost it too.
  EXPECT_EQ(whole.size(), mzBuildProfile().customDimensions ? 18u : 17u);
}

// ---- a whole document ----

using optionsT = std::vector<std::pair<std::string, std::string>>;

// A 40 x 20 mm rectangle extruded by 30 mm: in centimetres the box (0,0,0)-(4,2,3), 24 cm3.
const char* kBoxItemsMm =
    "PARTPREFS { UNITBASE { 1 } } "
    "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
    "LOOP { LINE { POINT { 0 0 } POINT { 40 0 } } LINE { POINT { 40 0 } POINT { 40 20 } } "
    "LINE { POINT { 40 20 } POINT { 0 20 } } LINE { POINT { 0 20 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 30 0 0 } } }";

// Fixture for the runs: options and partText compose the document text, run builds it, and the
// callbacks service records what it saw in the members below. The helpers then read back the
// result list and the host's call log.
class BuildRun : public hostTools::buildTestC {
 protected:
  std::string pool() const { return m_fx->targetDir().string(); }
  // Entries of `more` follow the three standard ones, so a test adds callback points without
  // repeating file, pool and template.
  optionsT options(const std::string& file, const optionsT& more = {}) const {
    optionsT o{{"FileName", file},
               {"poolPath", pool()},
               {"TemplateFile", (m_fx->templatesDir() / "Standard.ipt").string()}};
    o.insert(o.end(), more.begin(), more.end());
    return o;
  }
  // Keys and values go between quotes unescaped, so they must not contain a quote character
  // themselves. `rest` replaces the default box with other content after the options.
  static std::string partText(const optionsT& options, const std::string& rest = kBoxItemsMm) {
    std::string t = "PART { CREAOPTS { CREAOPTSETS { ";
    for (const auto& [key, value] : options) t += "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
    return t + "} } " + rest + " }";
  }
  int run(const std::string& text) {
    // The tree is held in the fixture rather than in a local because a callback may change it
    // through setFileName while build3d is still working on it. The next run replaces it.
    m_tree = std::make_unique<hostTools::treeC>(text);
    return build3d(m_tree->node(), m_context);
  }
  // An exchange service whose "ExecuteCallback" answers each code through `answer`.
  void callbacks(std::function<uint32_t(const std::string& code)> answer) {
    using namespace script_fixture;
    korvScriptClassH exchange = api().defineClass("iface.xchgservice");
    api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
    // Code and interaction state are recorded before `answer` decides, so a callback that reports
    // failure is still in the lists. `answer` is captured by value because the service outlives
    // this call.
    addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [this, answer](korvScriptCallS& call) -> uint32_t {
      const std::string code = (*call.arguments)[0].asString().toStdString();
      m_codes.push_back(code);
      m_interactionOff.push_back(m_fx->application().InputSettings().InteractionOff());
      return answer(code);
    });
  }
  // Writes into the tree of the current run, so it needs a preceding run call to have set m_tree.
  // Called from "AppAfterCreate", it changes the name the build reads once that callback returns.
  void setFileName(const std::string& name) {
    mDocumentCreationOptionsC o(metaObjectC(m_tree->node(), 0).findChild(mDocumentCreationOptionsC::keyName()), 0);
    o.getSetting(mzComStringC("FileName"), false).setValue(mzComStringC(name.c_str()));
  }
  // Strips the folder, so tests compare plain file names; where the file lies has to be checked
  // separately.
  std::vector<std::string> builtFiles() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < m_context.builtFiles.count(); ++i)
      out.push_back(fs::path(m_context.builtFiles[i].toStdString()).filename().string());
    return out;
  }
  // Lists the values written, in order, as the log's text. Unlike reading the property afterwards,
  // this also shows redundant or missing switches.
  std::vector<std::string> interactionPuts() const {
    std::vector<std::string> out;
    for (const auto& e : m_fx->host().callLog().entries())
      if (e.member == "InteractionOff" && e.kind == DISPATCH_PROPERTYPUT) out.push_back(e.args);
    return out;
  }

  std::unique_ptr<hostTools::treeC> m_tree;
  // Runs parallel to m_interactionOff, one entry in both per callback call. Neither is cleared
  // between runs, so a test with several runs sees them accumulate.
  std::vector<std::string> m_codes;
  std::vector<bool> m_interactionOff;
};

// A millimetre part goes through the whole run: converted to centimetres, built by the real
// handlers, saved into the pool folder with user interaction off meanwhile, and listed.
TEST_F(BuildRun, APartDocumentIsBuiltInCentimetresSavedAndListed) {
  callbacks([](const std::string&) { return 0u; });
  ASSERT_EQ(run(partText(options("block.ipt", {{"AppBeforeCreate", "M.Before"}, {"AppAfterCreate", "M.After"}}))), 1);
  EXPECT_EQ(builtFiles(), (std::vector<std::string>{"block.ipt"}));
  EXPECT_EQ(m_codes, (std::vector<std::string>{"M.Before", "M.After"}));
  // True for "M.After" as well: interaction comes back on after the last callback, not straight
  // after the save.
  EXPECT_EQ(m_interactionOff, (std::vector<bool>{true, true}));
  // Exactly one switch off and one switch on for the whole run, in that order.
  EXPECT_EQ(interactionPuts(), (std::vector<std::string>{"true", "false"}));
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
  EXPECT_EQ(fx().application().Documents().Count(), 0);

  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved.geometry());
  // 40 x 20 x 30 mm is 4 x 2 x 3 = 24 cm3; lengths left unconverted would give 24000 here.
  EXPECT_TRUE(hostPartKit::nearRel(saved.geometry()->volume, 24.0, 1e-9)) << saved.geometry()->volume;
  EXPECT_NEAR(saved.geometry()->box.max.x, 4.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.max.y, 2.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.max.z, 3.0, 1e-9);
}

// A root that no handler serves builds nothing, yet the callbacks run and the run completes.
TEST_F(BuildRun, ARootWithoutAHandlerBuildsNothingAndStillRunsTheCallbacks) {
  callbacks([](const std::string&) { return 0u; });
  // The options carry no file name, pool folder or template, and the run must still return 1.
  ASSERT_EQ(run("DRAWINGLIKE { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"AppBeforeCreate\" } VAL { \"M.B\" } } "
                "CREAOPTSET { KEY { \"AppAfterCreate\" } VAL { \"M.A\" } } } } }"),
            1);
  EXPECT_TRUE(builtFiles().empty());
  EXPECT_EQ(m_codes, (std::vector<std::string>{"M.B", "M.A"}));
  EXPECT_TRUE(fx().targetFiles().empty());
}

// A callback that fails stops the run with "Stop in <point>"; stopped before, nothing was made;
// stopped after, the saved part stays. Either way user interaction is on again.
TEST_F(BuildRun, AFailingCallbackStopsTheRunAndInteractionIsOnAgain) {
  for (const char* point : {"AppBeforeCreate", "AppAfterCreate"}) {
    SCOPED_TRACE(point);
    const std::string code = std::string("M.") + point;
    // Zero means success, so just the callback under test fails, with 1; its code is "M." plus the
    // point's name.
    callbacks([code](const std::string& c) { return c == code ? 1u : 0u; });
    // A separate file for each point keeps the existence check below from seeing a file of the
    // other pass.
    const std::string file = std::string(point) + ".ipt";
    try {
      run(partText(options(file, {{point, code}})));
      FAIL() << "no stop";
    } catch (const errorC& e) {
      EXPECT_EQ(e.text().toStdString(), std::string("Stop in ") + point);
    }
    EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
    EXPECT_EQ(fx().application().Documents().Count(), 0);
    // The run has already saved when "AppAfterCreate" is called, so its stop leaves the file in
    // place, while a stop at "AppBeforeCreate" comes before there is one.
    EXPECT_EQ(fs::exists(fx().target(file)), std::string(point) == "AppAfterCreate");
  }
}

// "AppAfterCreate" renaming the result: an existing file in the pool folder becomes the last
// result; a name that names no file is not reported (a warning says so, the list stays); a name
// that would leave the pool folder is refused.
TEST_F(BuildRun, ARenamedResultIsReportedOnlyWhenItExistsInsideThePoolFolder) {
  std::string renameTo;
  // Captures renameTo by reference, so this one service covers the runs below, with the name set
  // anew before each.
  callbacks([&](const std::string& c) {
    if (c == "M.After") setFileName(renameTo);
    return 0u;
  });
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // run. Its content is no part document: existence is enough for the rename to be accepted.
  std::ofstream(fx().target("other.ipt")) << "x";

  renameTo = "other.ipt";
  ASSERT_EQ(run(partText(options("first.ipt", {{"AppAfterCreate", "M.After"}}))), 1);
  EXPECT_EQ(builtFiles(), (std::vector<std::string>{"other.ipt"}));

  // The context keeps its result list from run to run, so without this reset "other.ipt" would
  // still be listed.
  m_context.builtFiles = pageMemC<mzComStringC>();
  renameTo = "missing.ipt";
  // Created after the first run, so the counts below cover the run with the missing name alone.
  commtest::LogCapture log;
  ASSERT_EQ(run(partText(options("second.ipt", {{"AppAfterCreate", "M.After"}}))), 1);
  EXPECT_EQ(builtFiles(), (std::vector<std::string>{"second.ipt"}));
  const auto lines = hostTools::entries(log);
  EXPECT_EQ(hostTools::countOf(lines, u"Level =25"), 1);
  EXPECT_EQ(hostTools::countOf(lines, u"Source=AppAfterCreate"), 1);

  // Two ways out of the pool folder: climbing by a relative path and naming an absolute one.
  for (const char* bad : {"../escaped.ipt", "/tmp/escaped.ipt"}) {
    m_context.builtFiles = pageMemC<mzComStringC>();
    renameTo = bad;
    EXPECT_THROW(run(partText(options("third.ipt", {{"AppAfterCreate", "M.After"}}))), errorC) << bad;
    EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
  }
}

TEST_F(BuildRun, WithoutAHostApplicationTheRunFailsWithANullPointerError) {
  // Cleared before the run, so the failure must come before anything is written to the target
  // folder.
  m_context.application = ApplicationPtr();
  try {
    run(partText(options("none.ipt")));
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  EXPECT_TRUE(fx().targetFiles().empty());
}

// ---- a negative part ----

// A plate (0,0,0)-(10,10,2), 200 cm3; the negative part: a 2 x 2 square on its own mid plane,
// cut both ways through the plate, placed at (3, 4, 0): 8 cm3 removed at (3..5, 4..6).
TEST_F(BuildRun, ANegativePartIsCutIntoTheTargetWhereItsPlacementPutsIt) {
  hostPartKit::partS plate(fx());
  plate.extrude(plate.rectangle(plate.plane(3), 0, 0, 10, 10), 2.0);
  // Fixes the starting volume, without which the 192 expected after the cut would prove nothing.
  ASSERT_TRUE(hostPartKit::nearRel(plate.volume(), 200.0, 1e-12));
  // The last row of MAT lifts the sketch to z = 1, halfway through the 2 cm plate, so the cut has
  // to go both ways to open both faces.
  hostTools::treeC negative(
      "PART { ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 1 1 } "
      "LOOP { LINE { POINT { 0 0 } POINT { 2 0 } } LINE { POINT { 2 0 } POINT { 2 2 } } "
      "LINE { POINT { 2 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
      "CUT { NAME { \"C\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 5 0 1 } } } }");
  matrixC4x4<double> placement;
  // Elements 12 and 13 are the x and y shift, in the same place as in the MAT text; z stays
  // unshifted. The square (0..2, 0..2) thus lands at (3..5, 4..6).
  placement[12] = 3, placement[13] = 4;

  ASSERT_EQ(buildNegativ3d(m_context, m3dPartC(negative.node(), 0), DocumentPtr(plate.doc), placement), 1);
  // The hole takes 2 x 2 x 2 = 8 cm3 from the 200.
  EXPECT_TRUE(hostPartKit::nearRel(plate.volume(), 192.0, 1e-9)) << plate.volume();
  // (4, 5) is the centre of the placed hole. (1, 1), checked next, is where the square would lie
  // with the placement ignored, so the pair tells the two cases apart.
  EXPECT_FALSE(plate.faceBelow(4, 5, 10)) << "the hole is where the placement put it";
  EXPECT_TRUE(plate.faceBelow(1, 1, 10));
  EXPECT_FALSE(fx().application().TransactionManager().CurrentTransaction()) << "no transaction left open";
}

TEST_F(BuildRun, ANegativeBuildIntoAnAssemblyDocumentIsANullPointerErrorAndBuildsNothing) {
  // The target is an assembly document, although the negative items need a part to cut into.
  AssemblyDocumentPtr assembly(fx().application().Documents().Add(12291, u"", true));
  hostTools::treeC negative("PART { ITEMS { } }");
  fx().host().callLog().clear();
  try {
    buildNegativ3d(m_context, m3dPartC(negative.node(), 0), DocumentPtr(assembly), matrixC4x4<double>());
    FAIL();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  // The refusal must leave the assembly as empty as it was created.
  EXPECT_EQ(assembly.ComponentDefinition().Occurrences().Count(), 0);
}

}  // namespace
