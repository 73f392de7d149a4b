// One assembly seen the way the builders see it: a translated part member and a turned
// sub-assembly holding a part and a negative part, joined by mates between connection points.
// Numbering, unit conversion through members, mates and sub-documents, member paths, placements in
// the assembly, mate orientation and grouping, and removing negative members, all on one tree.
#include <cmath>
#include <string>
#include <vector>

#include "m3dtest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dmate.h"
#include "KorvMetaApi/model3d/m3dpart.h"

using namespace metatest;
using namespace m3dtest;

namespace {

double number(metaTreePtrT node, const char* key) {
  const metaTreePtrT n = childByKey(node, key);
  return n ? metaObjDoubleC(n, 0).get() : -1;
}
void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "element " << i;
}

// A: member 1 = part P1 moved by (10, 0, 0); member 2 = sub-assembly A2 turned a quarter about z
// and moved by (0, 5, 0), holding P2 (its connection point faces down) and the negative part P3.
// The mates join CP1 of P1 with CP1 of P2; the part lengths sit in the connection point frames.
constexpr const char* kFixture =
    "ASSEMBLY { NAME { \"A\" }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1 }"
    "  PART { NAME { \"P1\" } PARTPREFS { UNITBASE { 1 } }"
    "   CONNECT { CONNPOINT { NAME { \"CP1\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1 } } } } }"
    " MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 0 5 0 1 }"
    "  ASSEMBLY { NAME { \"A2\" }"
    "   MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 3 1 }"
    "    PART { NAME { \"P2\" } PARTPREFS { UNITBASE { 1 } }"
    "     CONNECT { CONNPOINT { NAME { \"CP1\" } MAT { 1 0 0 0 0 -1 0 0 0 0 -1 0 0 4 0 1 } } } } }"
    "   MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 7 0 0 1 } PART { NAME { \"P3\" } MTYP { NEG } } } } }"
    " MATES {"
    "  TRANSZ { MEMBER { \"CP1@1\" \"CP1@1@2\" } VALUE { 5 } MINVAL { 1 } MAXVAL { 9 } }"
    "  ROTATEZ { MEMBER { \"CP1@1\" \"CP1@1@2\" } } } }";

class AssemblyFixture : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    a = parse(kFixture);
    m1 = m3dMembersC(a, 0).getMember(0).getNode();
    m2 = m3dMembersC(a, 0).getMember(1).getNode();
    p1 = childByKey(m1, "PART");
    a2 = childByKey(m2, "ASSEMBLY");
    inner1 = m3dMembersC(a2, 0).getMember(0).getNode();
    p2 = childByKey(inner1, "PART");
    p3 = childByKey(m3dMembersC(a2, 0).getMember(1).getNode(), "PART");
  }
  metaTreePtrT a = nullptr, m1 = nullptr, m2 = nullptr, p1 = nullptr, a2 = nullptr, inner1 = nullptr, p2 = nullptr,
               p3 = nullptr;
};

TEST_F(AssemblyFixture, DocumentsAreCollectedAndNumberedInMemberOrder) {
  m3dDocumentC root(a, 0);
  const pageMemC<metaTreePtrT> nodes = root.collectDocumentNodes();
  ASSERT_EQ(nodes.count(), 5);
  const metaTreePtrT expected[] = {a, p1, a2, p2, p3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nodes[i], expected[i]) << i;
  const pageMemC<metaTreePtrT> parts = root.collectPartNodes();
  ASSERT_EQ(parts.count(), 3);
  EXPECT_EQ(parts[0], p1);

  EXPECT_EQ(root.numberDocuments(1), 5);
  EXPECT_EQ(root.findDocumentNodeByNumber(4), p2);
  EXPECT_EQ(root.findDocumentNodeByNumber(9), nullptr);
}

// Every length of the tree is divided by ten exactly once, however often a document is reached.
TEST_F(AssemblyFixture, UnitConversionReachesMembersMatesAndSubDocumentsOnce) {
  m3dDocumentC(a, 0).convertUnitBase(10, true);
  expectNear(translation(m1), {1, 0, 0});
  expectNear(translation(m2), {0, 0.5, 0});
  expectNear(translation(inner1), {0, 0, 0.3});
  const metaTreePtrT transz = childByKey(childByKey(a, "MATES"), "TRANSZ");
  EXPECT_NEAR(number(transz, "VALUE"), 0.5, 1e-12);
  EXPECT_NEAR(number(transz, "MINVAL"), 0.1, 1e-12);
  EXPECT_NEAR(number(transz, "MAXVAL"), 0.9, 1e-12);
  EXPECT_EQ(number(childByKey(a, "ASMPREFS"), "UNITBASE"), 10);
  EXPECT_EQ(number(childByKey(a2, "ASMPREFS"), "UNITBASE"), 10);
  for (metaTreePtrT part : {p1, p2, p3}) EXPECT_EQ(number(childByKey(part, "PARTPREFS"), "UNITBASE"), 10);
  // The connection points are part lengths: P2 sits one level deeper and is still scaled once.
  expectNear(translation(m3dConnectionsC(childByKey(p1, "CONNECT"), 0).getConnPoint(0).getNode()), {0.2, 0, 0});
  expectNear(translation(m3dConnectionsC(childByKey(p2, "CONNECT"), 0).getConnPoint(0).getNode()), {0, 0.4, 0});

  const std::string once = textOf(a);
  m3dDocumentC(a, 0).convertUnitBase(10, true);
  EXPECT_EQ(textOf(a), once) << "a second conversion to the same unit changes nothing";
}

TEST_F(AssemblyFixture, MemberPathsRoundTripAndPlacementsCompose) {
  const m3dAsmC root(a, 0);
  memberPathC path{s("1@2"), s("1@2")};
  m3dMemberC found;
  resolveMemberPath(path, found, root);
  ASSERT_EQ(found.getNode(), inner1);

  memberPathC back;
  ASSERT_TRUE(found.getMemberPath(back, m3dDocumentC(a, 0)));
  EXPECT_EQ(str(back.fullPath), "1@2");

  matrixC4x4<double> placed;
  ASSERT_TRUE(found.getMatrixInAssembly(root, placed));
  const matrixC4x4<double> expected = m3dMemberC(m2, 0).getMatrix() * m3dMemberC(inner1, 0).getMatrix();
  EXPECT_EQ(placed, expected);
  // The inner member's origin (0, 0, 3) lands at (0, 5, 3) in the outer assembly.
  const vectorC3d<double> origin = placed.mapPoint({0, 0, 0});
  EXPECT_NEAR(origin.x, 0, 1e-12);
  EXPECT_NEAR(origin.y, 5, 1e-12);
  EXPECT_NEAR(origin.z, 3, 1e-12);
}

TEST_F(AssemblyFixture, MatesFaceEachOtherAndFormOneJoint) {
  m3dMatesC mates = m3dAsmC(a, 0).getMates();
  ASSERT_EQ(mates.getCount(), 2);
  // P1's point faces up, P2's faces down, and the turn about z keeps that: opposed z axes.
  EXPECT_EQ(mates.getMate(0).getOrientation(), 1);
  m3dConnPointC first, second;
  ASSERT_TRUE(mates.getMate(0).getConnectionPoints(first, second));
  EXPECT_EQ(first.getNode(), m3dConnectionsC(childByKey(p1, "CONNECT"), 0).getConnPoint(0).getNode());
  EXPECT_EQ(second.getNode(), m3dConnectionsC(childByKey(p2, "CONNECT"), 0).getConnPoint(0).getNode());

  pageMemC<pageMemC<m3dMateC>> joints = mates.groupMatesByJoint();
  ASSERT_EQ(joints.count(), 1);
  EXPECT_EQ(joints[0].count(), 2);

  // The same two points written the other way round are another joint.
  ASSERT_TRUE(mates.getMate(1).getMembers().setReferences(s("CP1@1@2"), s("CP1@1")));
  joints = mates.groupMatesByJoint();
  ASSERT_EQ(joints.count(), 2);
  EXPECT_EQ(joints[0].count(), 1);
  EXPECT_EQ(joints[1].count(), 1);
}

TEST_F(AssemblyFixture, NegativeMembersAreRemovedBelowTheRoot) {
  EXPECT_EQ(m3dAsmC(a, 0).removeNegativeMembers(), 1);
  EXPECT_EQ(m3dMembersC(a2, 0).getCount(), 1);
  EXPECT_EQ(m3dMembersC(a, 0).getCount(), 2);
  const pageMemC<metaTreePtrT> nodes = m3dDocumentC(a, 0).collectDocumentNodes();
  EXPECT_EQ(nodes.count(), 4);
}

}  // namespace
