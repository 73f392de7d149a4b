// The measure proxy on cubes placed in an assembly of the host stand-in (distance chains walked
// from the longest pair, selections that do not fit), and the placement selection interaction fed
// by the scripted user's picks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/tests/commtest.h"
#include "libs/proxies/invmeasure.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

// The overwrite argument 0 keeps a BRELLIX value that the environment already has. The comma
// expression makes the call part of a static initialiser, so it runs before the first test starts.
const bool kEngineFolderSet = (setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0), true);

constexpr int32_t kAssembly = 12291;

// Pair distances go in as centimetres and come out as millimetres. For the four items at 0, 2, 3
// and 7 the longest pair is 1-4, so the walk starts at item 1 and takes the nearest item left: 2
// at 2.0, 3 at 1.0, 4 at 4.0, which gives 20, 10, 40. Starting from the other end would give 40,
// 10, 20, so the table also fixes the direction.
TEST(MeasureChain, WalksFromTheLongestPairAlongTheShortestPairs) {
  struct caseS {
    const char* what;
    int32_t n;
    std::vector<measurePairS> pairs;
    bool fits;
    std::vector<double> result;
  } cases[] = {
      {"two items", 2, {{1, 2, 2.5}}, true, {25.0}},
      {"on a line at 0, 1, 3", 3, {{1, 2, 1.0}, {1, 3, 3.0}, {2, 3, 2.0}}, true, {10.0, 20.0}},
      {"equilateral", 3, {{1, 2, 1.5}, {1, 3, 1.5}, {2, 3, 1.5}}, true, {15.0, 15.0}},
      {"four on a line at 0, 2, 3, 7", 4,
       {{1, 2, 2.0}, {1, 3, 3.0}, {1, 4, 7.0}, {2, 3, 1.0}, {2, 4, 5.0}, {3, 4, 4.0}}, true, {20.0, 10.0, 40.0}},
      {"touching items span no chain", 2, {{1, 2, 0.0}}, false, {}},
      {"one item", 1, {}, false, {}},
      {"a negative step", 3, {{1, 2, 3.0}, {1, 3, -1.0}, {2, 3, 1.0}}, false, {}},
  };
  for (const caseS& c : cases) {
    // The old 99.0 shows that a fitting walk replaces the contents of the vector instead of
    // appending to them.
    std::vector<double> result{99.0};
    EXPECT_EQ(walkMeasureChain(c.pairs, c.n, result), c.fits) << c.what;
    if (c.fits) {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

// An assembly of 1 cm cubes whose lower corners lie at the given x positions.
struct cubesS {
  ApplicationPtr app;
  AssemblyDocumentPtr doc;
  std::vector<ComponentOccurrencePtr> cubes;

  // Saves one cube part to a file and places it once for each x, so the occurrences share a single
  // part. The index in `cubes` follows the order of `xs`: cubes[0] is the occurrence the host
  // calls "Cube:1".
  cubesS(const hostFixtureC& fx, std::initializer_list<double> xs) : app(fx.application()) {
    const std::filesystem::path file = fx.target("Cube.ipt");
    {
      // The inner block ends the part's lifetime before the assembly is created; the assembly
      // needs only the saved file.
      hostPartKit::partS cube(fx);
      cube.extrude(cube.rectangle(cube.plane(3), 0, 0, 1, 1), 1.0);
      cube.doc.SaveAs(file.u16string(), false);
      cube.doc.Close(true);
    }
    doc = AssemblyDocumentPtr(app.Documents().Add(kAssembly, u"", true));
    for (double x : xs) {
      MatrixPtr at = app.TransientGeometry().CreateMatrix();
      // Row 1, column 4 of the matrix holds the x translation, so the cube is moved without being
      // turned.
      at.SetCell(1, 4, x);
      cubes.push_back(doc.ComponentDefinition().Occurrences().Add(file.u16string(), at));
    }
  }
  // Adds to the document's select set without clearing it first, so a second call gives a fresh
  // selection only if the proxy has emptied the set in between.
  void select(std::initializer_list<int> which) const {
    for (int i : which) doc.SelectSet().Select(cubes[static_cast<size_t>(i)]);
  }
};

std::vector<double> doublesOf(const mzComVariantC& v) {
  mzComVariantArrayC a;
  v.getArray(a);
  std::vector<double> out;
  for (uint32_t i = 0; i < a.size(); ++i) {
    double d = 0;
    a[i].toDouble(d);
    out.push_back(d);
  }
  return out;
}

using MeasureProxy = commtest::CommTest;

// Each cube is 1 cm wide, so they cover 0 to 1, 2 to 3 and 6 to 7. The outer two are 5 cm apart,
// the longest pair, and the walk between them crosses the gaps of 1 and 3 cm.
TEST_F(MeasureProxy, ASelectionThatFitsGivesTheChainInMillimetres) {
  hostFixtureC fx;
  // Gaps between the cubes: 1 cm from the first to the second, 3 cm from the second to the third.
  cubesS a(fx, {0.0, 2.0, 6.0});
  mzComObjPtrT<myMeasureProxyC> proxy(new myMeasureProxyC(fx.application()));
  // The bounds 1 and 2 count distances, not items: three cubes give two distances and just fit.
  ASSERT_EQ(proxy->measureDistanceChainStart(mzComStringC("chain"), 1, 2, 1), 0u);
  // The selection priority is switched only while a measurement runs: it is checked here after the
  // start, and again after measureEnd has put the normal one back.
  EXPECT_EQ(a.doc.SelectionPriority(), kMeasureSelectionPriority);
  EXPECT_EQ(std::u16string(proxy->progressIndicator().Message().view()),
            measurePromptText(1, 2, 1).toStdWString());
  a.select({0, 1, 2});
  mzComVariantC result;
  ASSERT_EQ(proxy->measureEnd(result), 0u);
  const std::vector<double> chain = doublesOf(result);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_NEAR(chain[0], 10.0, 1e-9);
  EXPECT_NEAR(chain[1], 30.0, 1e-9);
  EXPECT_EQ(proxy->valid(), 1);
  EXPECT_EQ(a.doc.SelectSet().Count(), 0);
  EXPECT_EQ(a.doc.SelectionPriority(), kNormalSelectionPriority);
}

// Three cubes give two distances, one more than the upper bound of 1. The refusal is a return
// value of 1 with a null result, not an exception, and the measurement stays open: the second
// measureEnd below succeeds without another start.
TEST_F(MeasureProxy, ASelectionOutsideTheBoundsAsksAgain) {
  hostFixtureC fx;
  cubesS a(fx, {0.0, 3.5, 7.0});
  mzComObjPtrT<myMeasureProxyC> proxy(new myMeasureProxyC(fx.application()));
  proxy->measureDistanceChainStart(mzComStringC("chain"), 1, 1, 0);
  a.select({0, 1, 2});
  mzComVariantC result;
  EXPECT_EQ(proxy->measureEnd(result), 1u);
  EXPECT_TRUE(result.isNull());
  EXPECT_EQ(proxy->valid(), 0);
  EXPECT_EQ(std::u16string(proxy->progressIndicator().Message().view()),
            KorvCadComm::translateResourceText(mzComStringC("Msg_PartConn_007"), KorvCadComm::getContextName())
                .toStdWString());
  EXPECT_EQ(a.doc.SelectSet().Count(), 0);
  // The user selects again; two cubes 2.5 cm apart fit.
  a.select({0, 1});
  ASSERT_EQ(proxy->measureEnd(result), 0u);
  const std::vector<double> chain = doublesOf(result);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_NEAR(chain[0], 25.0, 1e-9);
}

// The cubes cover 0 to 1 and 1 to 2 and share the face at x = 1. Two items meet the bounds of 1 to
// 1, so the zero distance alone causes the refusal.
TEST_F(MeasureProxy, TouchingItemsSpanNoChain) {
  hostFixtureC fx;
  cubesS a(fx, {0.0, 1.0});
  mzComObjPtrT<myMeasureProxyC> proxy(new myMeasureProxyC(fx.application()));
  proxy->measureDistanceChainStart(mzComStringC("chain"), 1, 1, 0);
  a.select({0, 1});
  mzComVariantC result;
  EXPECT_EQ(proxy->measureEnd(result), 1u) << "no distance to walk is no fitting selection";
  EXPECT_TRUE(result.isNull());
}

TEST_F(MeasureProxy, WithoutADocumentStartAndEndFailAndAbortDoesNothing) {
  hostFixtureC fx;
  mzComObjPtrT<myMeasureProxyC> proxy(new myMeasureProxyC(fx.application()));
  EXPECT_EQ(proxy->measureAbort(), 0u);
  mzComVariantC result;
  EXPECT_THROW(proxy->measureEnd(result), _com_error);
  EXPECT_THROW(proxy->measureDistanceChainStart(mzComStringC("chain"), 1, 1, 0), _com_error);
  // From here a document exists, and the proxy whose calls threw above can start normally.
  cubesS a(fx, {0.0, 3.0});
  proxy->measureDistanceChainStart(mzComStringC("chain"), 1, 1, 0);
  // A single cube spans no distance; the abort must still empty the selection and restore the
  // priority.
  a.select({0});
  EXPECT_EQ(proxy->measureAbort(), 0u);
  EXPECT_EQ(a.doc.SelectSet().Count(), 0);
  EXPECT_EQ(a.doc.SelectionPriority(), kNormalSelectionPriority);
}

// Lets the scripted user pick `entity` at the point (1, 2, 3). The host's message is added to the
// failure output if the result differs from `expected`.
std::string pick(hostFixtureC& fx, const std::string& entity, HRESULT expected = S_OK) {
  std::string message;
  EXPECT_EQ(hostUserPick(fx.host(), {entity, "1", "2", "3"}, message), expected) << message;
  return message;
}

TEST_F(MeasureProxy, TheInteractionRecordsEachPickWithItsPoint) {
  hostFixtureC fx;
  cubesS a(fx, {0.0, 3.0});
  invSelectInteractionS interaction;
  interaction.resetSelections();  // nothing runs: nothing to reset
  // start() takes no arguments, so the application has to be in the build record beforehand.
  interaction.buildRecord.application = fx.application();
  interaction.start();
  ASSERT_TRUE(interaction.sink);
  pick(fx, "Cube:1/face:2");
  pick(fx, "Cube:2");
  ASSERT_EQ(interaction.sink->selectedEntities.count(), 2);
  ASSERT_EQ(interaction.sink->pickPoints.count(), 2);
  // A picked face arrives as a face proxy, which leads back to its cube through
  // ContainingOccurrence; picking "Cube:2" delivers the occurrence itself.
  EXPECT_TRUE(ComponentOccurrencePtr(FaceProxyPtr(interaction.sink->selectedEntities[0]).ContainingOccurrence()) ==
              a.cubes[0]);
  EXPECT_TRUE(interaction.sink->selectedEntities[1] == a.cubes[1]);
  EXPECT_DOUBLE_EQ(PointPtr(interaction.sink->pickPoints[1]).Z(), 3.0);

  // An event without an entity leaves both lists as they were, so they stay paired.
  ObjectCollectionPtr none = fx.application().TransientObjects().CreateObjectCollection();
  PointPtr where = fx.application().TransientGeometry().CreatePoint(9, 9, 9);
  // Calls the handler directly with an empty collection, without going through the scripted user.
  EXPECT_EQ(interaction.sink->onSelect(none.GetInterfacePtr(), 1, where.GetInterfacePtr()), S_OK);
  EXPECT_EQ(interaction.sink->selectedEntities.count(), 2);
  EXPECT_EQ(interaction.sink->pickPoints.count(), 2);

  // Resetting empties both lists but leaves the interaction running, as the next pick shows by
  // being recorded as the first.
  interaction.resetSelections();
  EXPECT_EQ(interaction.sink->selectedEntities.count(), 0);
  EXPECT_EQ(interaction.sink->pickPoints.count(), 0);
  pick(fx, "Cube:2/face:1");
  EXPECT_EQ(interaction.sink->selectedEntities.count(), 1);

  interaction.stop();
  EXPECT_FALSE(interaction.sink);
  EXPECT_FALSE(interaction.running());
  pick(fx, "Cube:1", E_FAIL);  // no interaction runs any more
  // Stopping and resetting once more after the end must do no harm.
  interaction.stop();
  interaction.resetSelections();
}

TEST_F(MeasureProxy, StartingAgainReplacesTheRunningInteraction) {
  hostFixtureC fx;
  cubesS a(fx, {0.0});
  invSelectInteractionS interaction;
  interaction.buildRecord.application = fx.application();
  interaction.start();
  // Started again without a stop in between.
  interaction.start();
  pick(fx, "Cube:1");
  EXPECT_EQ(interaction.sink->selectedEntities.count(), 1) << "one sink connected";
  // The user escapes: the host ends the interaction, the add-in's stop still works.
  std::string message;
  EXPECT_EQ(hostUserEscape(fx.host(), {}, message), S_OK) << message;
  interaction.stop();
  EXPECT_FALSE(interaction.running());
}

}  // namespace
