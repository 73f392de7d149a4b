// Negative parts of the placed meta document and the connection offset: the offset's rule table,
// the depth-first walks, and the whole calculation against a dialog that hands out the document.
#include <algorithm>
#include <optional>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadXchg/tests/placementtest.h"
#include "KorvCore/loader/mzbinary.h"
#include "KorvMetaApi/model3d/m3dasm.h"

namespace placementtest {
namespace {

using NegativeParts = PlacementTest;

// Elements 12 to 14 are the translation; the axes keep the default, so a Z of 12 counts as 12
// along Z.
matrixC4x4<double> connection(double tx, double ty, double tz) {
  matrixC4x4<double> m;
  m[12] = tx;
  m[13] = ty;
  m[14] = tz;
  return m;
}

// The offset starts as T.D, the translation times the axis that the direction name selects. G is
// the largest extent above 0, and H the value G had before its last rise, or G itself if it rose
// once: 5, 3, 8 gives G = 8 and H = 5, while 8, 5 gives 8 for both. If T.D is greater than H, G is
// subtracted. The result is multiplied by the unit base, divided by the factor, and negated for a
// negative direction: 12 - 8 = 4, times 1, by 10, is 0.4.
TEST_F(NegativeParts, OffsetRulesOverExtentsDirectionSignAndUnit) {
  struct CaseS {
    const char* name;
    matrixC4x4<double> m;
    const char* direction;
    std::vector<double> extents;
    bool negative;
    double unitBase, factor, expected;
  };
  // With the Y axis entry doubled, T.D is 6 * 2 = 12; an axis of length 1 would give 6.
  matrixC4x4<double> scaledAxis = connection(0, 6, 0);
  scaledAxis[5] = 2.0;  // the axis is used as it stands, not normalised
  // Where T.D lies between H and G the result turns negative: 6 is above 5, so 6 - 8 = -2. In the
  // last case base and factor are both 10 and cancel, which leaves 4 with its sign flipped.
  const CaseS cases[] = {
      {"T.D above the second-largest extent: moved by the largest", connection(0, 0, 12), "Z", {5, 3, 8}, false, 1, 1, 4},
      {"one rise only: H is G, T.D below stays", connection(0, 0, 4), "Z", {8, 5}, false, 1, 1, 4},
      {"between H and G: moved by G as written", connection(0, 0, 6), "Z", {5, 3, 8}, false, 1, 1, -2},
      {"extents at or below 0 leave G and H at 0", connection(0, 0, 3), "Z", {-1, 0}, false, 1, 1, 3},
      {"X axis", connection(7, 0, 0), "X", {2}, false, 1, 1, 5},
      {"Y axis, not normalised", scaledAxis, "Y", {}, false, 1, 1, 12},
      {"lower-case name selects no axis", connection(0, 0, 12), "x", {5, 3, 8}, false, 1, 1, 0},
      {"direction negative flips the sign", connection(0, 0, 12), "Z", {5, 3, 8}, true, 1, 1, -4},
      {"unit base 1 in a target of factor 10", connection(0, 0, 12), "Z", {5, 3, 8}, false, 1, 10, 0.4},
      {"unit base 10 in a target of factor 10", connection(0, 0, 12), "Z", {5, 3, 8}, true, 10, 10, -4},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of the extents matters, because H depends on the rises met on the way; they are
    // added as listed.
    pageMemC<double> extents;
    for (double e : c.extents) extents.add(e);
    EXPECT_DOUBLE_EQ(placementConnectionOffset(c.m, mzComStringC(c.direction), extents, c.negative, c.unitBase, c.factor),
                     c.expected);
  }
}

// An assembly of three members; the first and the third hold negative parts with boxes whose
// highest Z in assembly coordinates is 5 and 8.
constexpr const char* kAssembly =
    "ASSEMBLY { NAME { \"A\" }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { NAME { \"n0\" } MTYP { NEG }"
    "   BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 1 1 5 } } } } }"
    " MEMBER { PART { NAME { \"p1\" } BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 1 1 50 } } } } }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 1 } PART { NAME { \"n2\" } MTYP { NEG }"
    "   BBOX3D { POINTS3D { POINT3D { 0 0 3 } POINT3D { 1 1 -1 } } } } } }";

// Counts the log lines equal to the whole text. An Enter line is written per call, so the number
// shows how many documents a walk has entered.
int entries(const commtest::LogCapture& log, const std::u16string& text) {
  const std::vector<std::u16string> all = log.texts();
  return static_cast<int>(std::count(all.begin(), all.end(), text));
}

TEST_F(NegativeParts, HasTestStopsAtTheFirstNegativeMemberAndTheCollectorVisitsAll) {
  metaTreePtrT root = parse(
      "ASSEMBLY { MEMBER { PART { NAME { \"p0\" } } } MEMBER { PART { NAME { \"n1\" } MTYP { NEG } } }"
      " MEMBER { PART { NAME { \"n2\" } MTYP { NEG } } } }");
  mzComObjPtrT<cadPlacementManager2C> manager(new cadPlacementManager2C());
  commtest::LogCapture log(5000);
  bool found = false;
  EXPECT_EQ(manager->InternalHasModelNegativeParts(m3dDocumentC(root, 0), found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(entries(log, u"Enter Call InternalHasModelNegativeParts(document, pResult)"), 3) << "root, members 0 and 1";

  // One entry is put in first, so two finds must give three entries, with the new ones at 1 and 2
  // in member order.
  pageMemC<m3dPartC> parts;
  parts.add(m3dPartC());  // the list is appended to, never cleared
  EXPECT_EQ(manager->InternalGetModelNegativeParts(m3dDocumentC(root, 0), parts), 0u);
  EXPECT_EQ(entries(log, u"Enter Call InternalGetModelNegativeParts(document, pResults)"), 4);
  ASSERT_EQ(parts.count(), 3);
  EXPECT_EQ(parts[1].getNode(), m3dMembersC(root, 0).getMember(1).getDocument().getNode());
  EXPECT_EQ(parts[2].getNode(), m3dMembersC(root, 0).getMember(2).getDocument().getNode());

  metaTreePtrT plain = parse("ASSEMBLY { MEMBER { PART { } } MEMBER { } }");
  found = true;
  EXPECT_EQ(manager->InternalHasModelNegativeParts(m3dDocumentC(plain, 0), found), 0u);
  EXPECT_FALSE(found) << "an empty member counts as a part that is not negative";
}

// place() makes a parsed meta tree the dialog's MetaDocument, and initialise() creates the manager
// and connects it to the dialog. A test that leaves out place() works with a dialog that has no
// document.
class PlacedDocument : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    dialog.emplace();
    request.emplace();
  }
  void place(metaTreePtrT root) {
    document = getDispatchFromMetaObject(root, 1);
    ASSERT_TRUE(document);
    dialog->results["MetaDocument"] = mzComVariantC(document.get());
  }
  void initialise() {
    manager = mzComObjPtrT<cadPlacementManager2C>(new cadPlacementManager2C());
    ASSERT_EQ(manager->InternalInitialize(dialog->root, 1, 1), 0u);
  }
  void TearDown() override {
    manager = mzComObjPtrT<cadPlacementManager2C>();
    PlacementTest::TearDown();
  }

  std::optional<FakeDialog> dialog;
  std::optional<FakePlacement> request;
  mzIDispatchC document;
  mzComObjPtrT<cadPlacementManager2C> manager;
};

TEST_F(PlacedDocument, OffsetOfAnAssemblyWithTwoNegativeMembers) {
  // The Z extents are 5 for n0 and 3 + 5 = 8 for n2, whose member matrix moves it up by 5. The 50
  // of p1 must not count, as that part is not negative; with it G would be 50 and the offset (12 -
  // 50) / 10 = -3.8.
  metaTreePtrT root = parse(kAssembly);
  place(root);
  initialise();
  matrixC4x4<double> m = connection(0, 0, 12);
  request->values["ConnectionPointPositionInWorld"] = mzComVariantC::fromNative(mzMatrix4x4NativeTypeId(), &m);
  request->values["DirectionName"] = mzComVariantC("Z");
  request->values["UnitBase"] = mzComVariantC(1.0);
  request->values["DirectionNegative"] = mzComVariantC(0);

  // The assembly is not negative itself; it only contains negative parts, which is what
  // HasModelNegativeParts asks.
  EXPECT_FALSE(manager->IsNegativeObjectPlacement());
  bool negative = false;
  EXPECT_EQ(manager->HasModelNegativeParts(negative), 0u);
  EXPECT_TRUE(negative);
  double offset = 0.0;
  EXPECT_EQ(manager->CalculatePartConnectionPlacementOffset(request->placement(), 10.0, offset), 0u);
  EXPECT_DOUBLE_EQ(offset, 0.4) << "(12 - 8) / 10";

  request->values["DirectionNegative"] = mzComVariantC(1);
  EXPECT_EQ(manager->CalculatePartConnectionPlacementOffset(request->placement(), 10.0, offset), 0u);
  EXPECT_DOUBLE_EQ(offset, -0.4);

  request->values["UnitBase"] = mzComVariantC("not a number");
  request->values["DirectionNegative"] = mzComVariantC(0);
  EXPECT_EQ(manager->CalculatePartConnectionPlacementOffset(request->placement(), 10.0, offset), 0u);
  EXPECT_DOUBLE_EQ(offset, 0.4) << "an unreadable unit counts as 1";
}

TEST_F(PlacedDocument, ASingleNegativePartHasNoMemberMatrix) {
  metaTreePtrT root = parse(
      "PART { NAME { \"n\" } MTYP { NEG } BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 0 0 3 } } } }");
  place(root);
  initialise();
  // Here the root is the negative part, so the placement itself counts as negative, and the
  // collector returns the root node as its one result.
  EXPECT_TRUE(manager->IsNegativeObjectPlacement());
  pageMemC<m3dPartC> parts;
  EXPECT_EQ(manager->GetModelNegativeParts(parts), 0u);
  ASSERT_EQ(parts.count(), 1);
  EXPECT_EQ(parts[0].getNode(), root);

  // The only extent is 3, so G and H are both 3. 2 is not greater, nothing is subtracted, and 2 /
  // 10 = 0.2 remains. DirectionNegative is not set, which must count as not negative.
  matrixC4x4<double> m = connection(0, 0, 2);
  request->values["ConnectionPointPositionInWorld"] = mzComVariantC::fromNative(mzMatrix4x4NativeTypeId(), &m);
  request->values["DirectionName"] = mzComVariantC("Z");
  request->values["UnitBase"] = mzComVariantC(1.0);
  double offset = 0.0;
  EXPECT_EQ(manager->CalculatePartConnectionPlacementOffset(request->placement(), 10.0, offset), 0u);
  EXPECT_DOUBLE_EQ(offset, 0.2) << "2 is not beyond the one extent 3";
}

TEST_F(PlacedDocument, WithoutNegativePartsTheOffsetIsZeroAndNoParameterIsRead) {
  metaTreePtrT root = parse("ASSEMBLY { MEMBER { PART { NAME { \"p\" } } } }");
  place(root);
  initialise();
  // The 7 must be overwritten with 0. The request's call count then shows that the calculation
  // ended before it asked for the matrix, direction or unit.
  double offset = 7.0;
  EXPECT_EQ(manager->CalculatePartConnectionPlacementOffset(request->placement(), 10.0, offset), 0u);
  EXPECT_EQ(offset, 0.0);
  EXPECT_EQ(callCount(request->object.get()), 0u);
  EXPECT_FALSE(manager->IsNegativeObjectPlacement());
}

TEST_F(PlacedDocument, NoMetaDocumentIsADocumentWithoutNegativeParts) {
  // The dialog has no MetaDocument result, which must give an empty document and status 0, not an
  // error.
  initialise();
  EXPECT_FALSE(manager->GetM3dDocument().getNode());
  EXPECT_FALSE(manager->IsNegativeObjectPlacement());
  bool negative = true;
  EXPECT_EQ(manager->HasModelNegativeParts(negative), 0u);
  EXPECT_FALSE(negative);
}

}  // namespace
}  // namespace placementtest
