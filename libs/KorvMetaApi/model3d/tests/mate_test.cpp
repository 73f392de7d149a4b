// Mates: the translation mate's values and scaling, member references and their rewriting, the
// resolution of a mate's members and connection points, its orientation, and the two groupings.
#include <string>
#include <vector>

#include "m3dtest.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dmate.h"

using namespace metatest;
using namespace m3dtest;

namespace {


#define IDENTITY "MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }"
// A half turn about x: the member's z axis points along the assembly's -z.
#define HALF_TURN_X "MAT { 1 0 0 0 0 -1 0 0 0 0 -1 0 0 0 0 1 }"
#define POINT(name) "CONNPOINT { NAME { \"" name "\" } " IDENTITY " }"
#define PART_WITH_POINTS "PART { CONNECT { " POINT("CP1") " " POINT("CP2") " } }"

// Member 1: a part; member 2: an assembly (placed with a half turn about x) whose member 1 is a
// part; member 3: a part. Every part has the points CP1 and CP2, each with the identity frame.
std::string assemblyWithMates(const std::string& mates) {
  return "ASSEMBLY {"
         " MEMBER { " IDENTITY " " PART_WITH_POINTS " }"
         " MEMBER { " HALF_TURN_X " ASSEMBLY { MEMBER { " IDENTITY " " PART_WITH_POINTS " } } }"
         " MEMBER { " IDENTITY " " PART_WITH_POINTS " }"
         " MATES { " + mates + " } }";
}

// The member paths of each mate of each group, e.g. "1>3" for first path 1 and second path 3.
std::vector<std::vector<std::string>> describe(const pageMemC<pageMemC<m3dMateC>>& groups) {
  std::vector<std::vector<std::string>> out;
  for (int32_t g = 0; g < groups.count(); ++g) {
    out.emplace_back();
    for (int32_t i = 0; i < groups[g].count(); ++i) {
      m3dMateC mate = groups[g][i];
      mzComStringC first, second;
      mate.getMembers().getReferences(first, second);
      out.back().push_back(nameOf(mate.getNode()) + " " + str(first) + ">" + str(second));
    }
  }
  return out;
}

class Mates : public MetaTest {
 protected:
  // The assembly of assemblyWithMates, its mates list and its i-th mate.
  void load(const std::string& mates) { m_asm = parse(assemblyWithMates(mates).c_str()); }
  metaTreePtrT assembly() const { return m_asm; }
  m3dMatesC mates() const { return m3dMatesC(childByKey(m_asm, "MATES"), 0); }
  m3dMateC mate(int32_t i) const { return mates().getMate(i); }

 private:
  metaTreePtrT m_asm = nullptr;
};

// ---- the translation mate ----------------------------------------------------------------------

TEST_F(Mates, TranslationMateScalesTheDistanceItUsesAndTheLimits) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      // "VALUE" wins over "FREEVAL"; the limits follow in both cases.
      {"TRANSZ { VALUE { 5 } FREEVAL { 7 } MINVAL { 1 } MAXVAL { 9 } }",
       "TRANSZ { VALUE { 10 } FREEVAL { 7 } MINVAL { 2 } MAXVAL { 18 } }"},
      {"TRANSZ { FREEVAL { 7 } MAXVAL { 9 } }", "TRANSZ { FREEVAL { 14 } MAXVAL { 18 } }"},
      {"TRANSZ { MINVAL { -1 } }", "TRANSZ { MINVAL { -2 } }"},
      // A key node without value gets none made up.
      {"TRANSZ { VALUE FREEVAL { 7 } }", "TRANSZ { VALUE FREEVAL { 7 } }"},
      {"TRANSZ { MEMBER { \"A@1\" \"B@2\" } }", "TRANSZ { MEMBER { \"A@1\" \"B@2\" } }"},
  };
  for (const auto& c : cases) {
    metaTreePtrT mate = parse(c.before);
    // Reached through the registry, as the assembly's scale reaches it.
    EXPECT_EQ(m3dGeomOpBaseC(mate, 0).scale(2), 1) << c.before;
    EXPECT_EQ(textOf(mate), textOf(parse(c.after))) << c.before;
  }
}

TEST_F(Mates, TranslationMateValuesAreReadWithoutCreatingAndSetByKey) {
  metaTreePtrT node = parse("TRANSZ { VALUE { 2.5 } }");
  m3dMateTransZC mate(node, 0);
  bool ok = false;
  EXPECT_EQ(mate.getValue(&ok), 2.5);
  EXPECT_TRUE(ok);
  EXPECT_EQ(mate.getMaxValue(&ok), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(mate.hasFreeValue());
  EXPECT_EQ(textOf(node), textOf(parse("TRANSZ { VALUE { 2.5 } }")));
  mate.setMaxValue(4);
  mate.setValue(3);
  EXPECT_EQ(textOf(node), textOf(parse("TRANSZ { VALUE { 3 } MAXVAL { 4 } }")));
}

TEST_F(Mates, TransformLeavesEveryMateAsItIs) {
  metaTreePtrT list = parse(
      "MATES { TRANSZ { VALUE { 5 } MINVAL { 1 } } ROTATEZ { VALUE { 5 } } OTHER { 3 } }");
  const std::string before = textOf(list);
  matrixC4x4<double> m;
  m.setTranslation({1, 2, 3});
  m[0] = -1;
  EXPECT_EQ(m3dGeomOpBaseC(metaTreeGetFirstChild(list), 0).transform(m), 0);
  EXPECT_EQ(m3dMateTransZC(metaTreeGetFirstChild(list), 0).transform(m), 0);
  EXPECT_EQ(m3dMatesC(list, 0).transform(m), 1);
  EXPECT_EQ(textOf(list), before);
  // Scaling the list reaches the translation mate only.
  EXPECT_EQ(m3dMatesC(list, 0).scale(3), 1);
  EXPECT_EQ(textOf(list),
            textOf(parse("MATES { TRANSZ { VALUE { 15 } MINVAL { 3 } } ROTATEZ { VALUE { 5 } } OTHER { 3 } }")));
}

// ---- member references -------------------------------------------------------------------------

TEST_F(Mates, ReferencesSplitIntoPointNamesAndMemberPaths) {
  const struct {
    const char* list;
    const char* name1;
    const char* path1;
    const char* name2;
    const char* path2;
  } cases[] = {
      {"MEMBER { \"CP1@2@3\" \"CP2@1\" }", "CP1", "2@3", "CP2", "1"},
      // Without "@" there is neither a name nor a path.
      {"MEMBER { \"CP1\" \"@4\" }", "", "", "", "4"},
      // One element: the second reference reads "".
      {"MEMBER { \"CP1@1\" }", "CP1", "1", "", ""},
      // Further elements are ignored.
      {"MEMBER { \"A@1\" \"B@2\" \"C@3\" }", "A", "1", "B", "2"},
  };
  for (const auto& c : cases) {
    const m3dMateMembersC members(parse(c.list), 0);
    memberPathC p1, p2;
    mzComStringC n1, n2;
    ASSERT_TRUE(members.getMemberPaths(p1, p2)) << c.list;
    ASSERT_TRUE(members.getConnPointNames(n1, n2)) << c.list;
    EXPECT_EQ(str(n1), c.name1) << c.list;
    EXPECT_EQ(str(p1.fullPath), c.path1) << c.list;
    EXPECT_EQ(str(p1.remainingPath), c.path1) << c.list;
    EXPECT_EQ(str(n2), c.name2) << c.list;
    EXPECT_EQ(str(p2.fullPath), c.path2) << c.list;
  }
  // A list under another key is no member list: the outputs stay as they were.
  const m3dMateMembersC other(parse("MEMBERS { \"CP1@2\" \"CP2@1\" }"), 0);
  memberPathC p1{s("x"), s("x")}, p2;
  mzComStringC n1 = s("y"), n2;
  EXPECT_FALSE(other.getMemberPaths(p1, p2));
  EXPECT_FALSE(other.getConnPointNames(n1, n2));
  EXPECT_FALSE(m3dMateMembersC(other).setConnPointNames(s("A"), s("B")));
  EXPECT_EQ(str(p1.fullPath), "x");
  EXPECT_EQ(str(n1), "y");
}

TEST_F(Mates, RewritingReferencesKeepsPathsAndFurtherElements) {
  metaTreePtrT list = parse("MEMBER { \"CP1@2@3\" \"CP2@1\" \"extra\" }");
  m3dMateMembersC members(list, 0);
  EXPECT_TRUE(members.setConnPointNames(s("CP9"), s("CP8")));
  EXPECT_EQ(textOf(list), textOf(parse("MEMBER { \"CP9@2@3\" \"CP8@1\" \"extra\" }")));

  metaTreePtrT empty = parse("MEMBER");
  EXPECT_TRUE(m3dMateMembersC(empty, 0).setReferences(s("A@1"), s("B@2")));
  EXPECT_EQ(textOf(empty), textOf(parse("MEMBER { \"A@1\" \"B@2\" }")));

  mzComStringC reference = s("CP1@2@3");
  setReferenceConnPoint(reference, s("CP9"));
  EXPECT_EQ(str(reference), "CP9@2@3");
}

// ---- resolving members and connection points ---------------------------------------------------

TEST_F(Mates, MembersAndConnectionPointsResolveBelowTheAssembly) {
  load("TRANSZ { MEMBER { \"CP2@3\" \"CP1@1@2\" } }");
  const std::string before = textOf(assembly());
  m3dMemberC m1, m2;
  ASSERT_TRUE(mate(0).resolveMembers(m1, m2));
  EXPECT_EQ(m1.getNode(), child(assembly(), 2));
  EXPECT_EQ(m2.getNode(), child(childByKey(child(assembly(), 1), "ASSEMBLY"), 0));
  m3dConnPointC c1, c2;
  ASSERT_TRUE(mate(0).getConnectionPoints(c1, c2));
  EXPECT_EQ(str(c1.getName()), "CP2");
  EXPECT_EQ(c1.getOwningConnections().getNodeOfBase(), childByKey(childByKey(m1.getNode(), "PART"), "CONNECT"));
  EXPECT_EQ(str(c2.getName()), "CP1");
  EXPECT_EQ(textOf(assembly()), before);
}

TEST_F(Mates, FailedResolutionsAddNothingUnderTheMembers) {
  const struct {
    const char* references;
    bool members;  // what resolveMembers gives
    bool points;   // what getConnectionPoints gives
  } cases[] = {
      {"\"CP1@1\"", false, false},             // one element: the second member is not found
      {"\"CP1@1\" \"CP1@1@1\"", false, false},  // the path goes on below a part member
      {"\"CP1@1\" \"CP1@2\"", true, false},     // the member holds an assembly, no part
      {"\"CP1@1\" \"CP1@9\"", false, false},    // past the last member
      {"\"CP1@1\" \"CP1@0\"", false, false},
      {"\"CPX@1\" \"CP1@3\"", true, true},      // a name not found still resolves
  };
  for (const auto& c : cases) {
    load(std::string("TRANSZ { MEMBER { ") + c.references + " } }");
    const std::string before = textOf(assembly());
    m3dMemberC m1, m2;
    EXPECT_EQ(mate(0).resolveMembers(m1, m2), c.members) << c.references;
    m3dConnPointC p1, p2;
    EXPECT_EQ(mate(0).getConnectionPoints(p1, p2), c.points) << c.references;
    EXPECT_EQ(mate(0).getOrientation(), 0) << c.references;
    EXPECT_EQ(textOf(assembly()), before) << c.references;
  }
  // A mate outside any assembly resolves nothing.
  metaTreePtrT loose = parse("MATES { TRANSZ { MEMBER { \"CP1@1\" \"CP1@1\" } } }");
  m3dMemberC m1, m2;
  EXPECT_FALSE(m3dMatesC(loose, 0).getMate(0).resolveMembers(m1, m2));
  EXPECT_EQ(m3dMatesC(loose, 0).getMate(0).getOrientation(), 0);
}

TEST_F(Mates, OrientationComparesThePlacedZAxes) {
  load(
      "TRANSZ { MEMBER { \"CP1@1\" \"CP1@1@2\" } }"  // member 2 turns its part's z over: against
      " TRANSZ { MEMBER { \"CP1@1\" \"CP2@3\" } }"   // both unplaced: along
      " TRANSZ { MEMBER { \"CP1@1@2\" \"CP1@1@2\" } }");
  EXPECT_EQ(mate(0).getOrientation(), 1);
  EXPECT_EQ(mate(1).getOrientation(), 2);
  EXPECT_EQ(mate(2).getOrientation(), 2);
}

TEST_F(Mates, OrientationOfPerpendicularAxesIsAlong) {
  // The second point's z axis is the assembly's x axis.
  metaTreePtrT a = parse(
      "ASSEMBLY { MEMBER { " IDENTITY " PART { CONNECT { " POINT("A") " } } }"
      " MEMBER { " IDENTITY " PART { CONNECT { CONNPOINT { NAME { \"B\" }"
      " MAT { 0 0 -1 0 0 1 0 0 1 0 0 0 0 0 0 1 } } } } }"
      " MATES { TRANSZ { MEMBER { \"A@1\" \"B@2\" } } } }");
  EXPECT_EQ(m3dMatesC(childByKey(a, "MATES"), 0).getMate(0).getOrientation(), 2);
}

// ---- writing references ------------------------------------------------------------------------

TEST_F(Mates, MemberReferencesAreBuiltFromMembersAndPointNames) {
  load("TRANSZ { MEMBER { \"old@1\" \"old@3\" } }");
  const m3dAsmC top(assembly(), 0);
  m3dMemberC part1 = top.getMembers().getMember(0);
  m3dMemberC nested = m3dAsmC(childByKey(child(assembly(), 1), "ASSEMBLY"), 0).getMembers().getMember(0);
  m3dMemberC subAssembly = top.getMembers().getMember(1);
  EXPECT_EQ(str(buildMateMemberReference(top, nested, s("CP2"))), "CP2@1@2");

  const std::string before = textOf(assembly());
  // An assembly member, a point the part does not have, a member of another assembly: nothing
  // changes.
  EXPECT_FALSE(mate(0).setMemberReferences(part1, s("CP1"), subAssembly, s("CP1")));
  EXPECT_FALSE(mate(0).setMemberReferences(part1, s("CPX"), nested, s("CP1")));
  metaTreePtrT elsewhere = parse("ASSEMBLY { MEMBER { " PART_WITH_POINTS " } }");
  m3dMemberC stranger(child(elsewhere, 0), 0);
  EXPECT_FALSE(mate(0).setMemberReferences(stranger, s("CP1"), nested, s("CP1")));
  EXPECT_EQ(textOf(assembly()), before);

  EXPECT_TRUE(mate(0).setMemberReferences(part1, s("CP1"), nested, s("CP2")));
  mzComStringC first, second;
  mate(0).getMembers().getReferences(first, second);
  EXPECT_EQ(str(first), "CP1@1");
  EXPECT_EQ(str(second), "CP2@1@2");
}

// ---- grouping ----------------------------------------------------------------------------------

TEST_F(Mates, JointsGroupMatesBetweenTheSamePointsInTheSameOrder) {
  load(
      "TRANSZ { MEMBER { \"CP1@1\" \"CP1@3\" } }"
      " ROTATEZ { MEMBER { \"CP1@1\" \"CP1@3\" } }"
      " TRANSZ { MEMBER { \"CP1@3\" \"CP1@1\" } }"  // the members swapped
      " TRANSZ { MEMBER { \"CP1@1\" \"CP2@3\" } }"  // another point of the same members
      " TRANSZ { MEMBER { \"CP1@1\" \"CP1@3\" } }");
  using G = std::vector<std::vector<std::string>>;
  EXPECT_EQ(describe(mates().groupMatesByJoint()),
            (G{{"TRANSZ CP1@1>CP1@3", "ROTATEZ CP1@1>CP1@3", "TRANSZ CP1@1>CP1@3"},
               {"TRANSZ CP1@3>CP1@1"},
               {"TRANSZ CP1@1>CP2@3"}}));
}

TEST_F(Mates, JointsOfUnresolvedMatesGroupByTheirPaths) {
  // Points are not found (an assembly member, a path past the end): the names read "", and the
  // paths alone decide.
  load(
      "TRANSZ { MEMBER { \"CP1@1\" \"CP1@2\" } }"
      " TRANSZ { MEMBER { \"CP2@1\" \"CP2@2\" } }"
      " TRANSZ { MEMBER { \"CP1@1\" \"CP1@9\" } }");
  const pageMemC<pageMemC<m3dMateC>> groups = mates().groupMatesByJoint();
  ASSERT_EQ(groups.count(), 2);
  EXPECT_EQ(groups[0].count(), 2);
  EXPECT_EQ(groups[1].count(), 1);
}

TEST_F(Mates, MatesGroupBySecondMemberInOrderOfFirstAppearance) {
  load(
      "TRANSZ { MEMBER { \"CP1@1\" \"CP1@3\" } }"
      " TRANSZ { MEMBER { \"CP1@3\" \"CP1@1@2\" } }"
      " ROTATEZ { MEMBER { \"CP2@1\" \"CP2@3\" } }"
      " TRANSZ { MEMBER { \"CP1@1\" } }");
  using G = std::vector<std::vector<std::string>>;
  EXPECT_EQ(describe(mates().groupMatesBySecondMember()),
            (G{{"TRANSZ CP1@1>CP1@3", "ROTATEZ CP2@1>CP2@3"}, {"TRANSZ CP1@3>CP1@1@2"}, {"TRANSZ CP1@1>"}}));
  EXPECT_EQ(mates().getMatesByFirstMember(s("1")).count(), 3);
  EXPECT_EQ(mates().getMatesByFirstMember(s("3")).count(), 1);
  EXPECT_EQ(mates().getMatesBySecondMember(s("2")).count(), 0);
  EXPECT_FALSE(mates().getMate(4).isValid());
  EXPECT_FALSE(mates().getMate(-1).isValid());
  EXPECT_EQ(mates().getAssembly().getNode(), assembly());
}

}  // namespace
