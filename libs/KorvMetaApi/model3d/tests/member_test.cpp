// Assembly members: member paths (splitting, resolving, building them back), the placement of a
// nested member relative to an ancestor, the root document, the member's document accessors,
// replacing a member's document, and scaling and transforming a member.
#include <string>
#include <vector>

#include "m3dtest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dpart.h"

using namespace metatest;
using namespace m3dtest;

namespace {

std::vector<double> matrixValues(const matrixC4x4<double>& m) { return std::vector<double>(m.data(), m.data() + 16); }
std::string docName(metaTreePtrT member) {
  const m3dDocumentC doc = m3dMemberC(member, 0).getDocument();
  const metaTreePtrT name = childByKey(doc.getNode(), "NAME");
  return name ? str(metaObjStrC(name, 0).get()) : std::string();
}

// Member 3 is placed by a quarter turn about z and (0, 5, 0); it holds A2, whose member 2 is placed
// by (1, 2, 3).
constexpr const char* kAssembly =
    "ASSEMBLY { NAME { \"A\" }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1 } PART { NAME { \"P1\" } } }"
    " MEMBER { PART { NAME { \"P2\" } } }"
    " MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 0 5 0 1 } ASSEMBLY { NAME { \"A2\" }"
    "  MEMBER { PART { NAME { \"Q1\" } } }"
    "  MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } PART { NAME { \"Q2\" } } } } } }";

class Member3d : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    root = parse(kAssembly);
    inner = childByKey(child(root, 3), "ASSEMBLY");
  }
  metaTreePtrT member(metaTreePtrT assembly, int index) { return m3dMembersC(assembly, 0).getMember(index).getNode(); }

  metaTreePtrT root = nullptr;
  metaTreePtrT inner = nullptr;
};

// ---- path texts ---------------------------------------------------------------------------------

// The strings need the engine's string service: the fixture points the loader at the install tree.
using MemberPathText = MetaTest;

TEST_F(MemberPathText, SplitNameAtIndexTakesTheLastIndexOffTheRemainingPath) {
  struct Case {
    const char* remaining;
    int32_t index;
    const char* left;
  } cases[] = {
      {"1@2@3", 3, "1@2"}, {"7", 7, ""}, {"", 0, ""}, {"2@", 0, "2"}, {"@4", 4, ""}, {"x@2", 2, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    memberPathC path{s("full"), s(c.remaining)};
    EXPECT_EQ(splitNameAtIndex(path), c.index);
    EXPECT_EQ(str(path.remainingPath), c.left);
    EXPECT_EQ(str(path.fullPath), "full");
  }
  memberPathC path{s("1@2"), s("")};
  EXPECT_FALSE(hasRemainingPath(path));
  rewindMemberPath(path);
  EXPECT_EQ(str(path.remainingPath), "1@2");
}

TEST_F(MemberPathText, MemberReferencesSplitAtTheFirstAt) {
  struct Case {
    const char* reference;
    const char* path;
    const char* name;
  } cases[] = {
      {"CP1@3", "3", "CP1"}, {"CP1@1@2", "1@2", "CP1"}, {"CP1", "", ""}, {"@3", "3", ""}, {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const memberPathC path = splitMemberReference(s(c.reference));
    EXPECT_EQ(str(path.fullPath), c.path);
    EXPECT_EQ(str(path.remainingPath), c.path);
    EXPECT_EQ(str(textBeforeFirstAt(s(c.reference))), c.name);
  }
  EXPECT_TRUE(isNotEmpty(s("a")));
  EXPECT_FALSE(isNotEmpty(s("")));
}

// ---- resolving and building paths -------------------------------------------------------------

// Paths that leave the tree give a view without node, and no path changes the tree, also not one
// that goes on below a part member.
TEST_F(Member3d, ResolveMemberPathFindsTheMemberOrNothingAndChangesNothing) {
  const std::string before = textOf(root);
  struct Case {
    const char* path;
    const char* document;  // of the member found; nullptr for none
  } cases[] = {
      {"1", "P1"},     {"2", "P2"},     {"3", "A2"},    {"1@3", "Q1"},     {"2@3", "Q2"},    {"0", nullptr},
      {"4", nullptr},  {"3@3", nullptr}, {"1@1", nullptr}, {"1@2@3", nullptr}, {"", nullptr}, {"x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    memberPathC path{s(c.path), s(c.path)};
    m3dMemberC found(root, 0);  // replaced by the result
    resolveMemberPath(path, found, m3dAsmC(root, 0));
    if (c.document) {
      ASSERT_TRUE(found.isMember());
      EXPECT_EQ(docName(found.getNode()), c.document);
    } else {
      EXPECT_FALSE(found.isValid());
    }
    EXPECT_EQ(textOf(root), before);
  }
  m3dMemberC found;
  memberOfReference(s("CP1@2@3"), found, m3dAsmC(root, 0));
  EXPECT_EQ(found.getNode(), member(inner, 1));
  memberOfReference(s("CP1"), found, m3dAsmC(root, 0));
  EXPECT_FALSE(found.isValid());
  // A reference that is no assembly resolves nothing.
  memberPathC path{s("1"), s("1")};
  resolveMemberPath(path, found, m3dAsmC(childByKey(child(root, 1), "PART"), 0));
  EXPECT_FALSE(found.isValid());
}

TEST_F(Member3d, GetMemberPathIsUndoneByResolveMemberPath) {
  struct Case {
    metaTreePtrT member, ancestor;
    const char* path;
  } cases[] = {
      {member(inner, 1), root, "2@3"},
      {member(inner, 0), root, "1@3"},
      {member(root, 1), root, "2"},
      {member(inner, 1), inner, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    memberPathC path;
    ASSERT_TRUE(m3dMemberC(c.member, 0).getMemberPath(path, m3dDocumentC(c.ancestor, 0)));
    EXPECT_EQ(str(path.fullPath), c.path);
    EXPECT_EQ(str(path.remainingPath), c.path);
    m3dMemberC found;
    resolveMemberPath(path, found, m3dAsmC(c.ancestor, 0));
    EXPECT_EQ(found.getNode(), c.member);
  }
}

TEST_F(Member3d, GetMemberPathFailsWhenTheAncestorIsNeverReached) {
  metaTreePtrT other = parse("ASSEMBLY { MEMBER { PART } }");
  metaTreePtrT loose = parse("MEMBER { PART }");
  struct Case {
    const char* name;
    metaTreePtrT member, ancestor;
  } cases[] = {
      {"an assembly of another tree", member(inner, 1), other},
      {"a member of an inner assembly, ancestor below it", member(root, 2), inner},
      {"the ancestor is a part", member(root, 0), childByKey(member(root, 0), "PART")},
      {"a member without assembly", loose, other},
      {"no member", childByKey(member(root, 0), "PART"), root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memberPathC path{s("stale"), s("stale")};
    EXPECT_FALSE(m3dMemberC(c.member, 0).getMemberPath(path, m3dDocumentC(c.ancestor, 0)));
    EXPECT_EQ(str(path.fullPath), "");
    EXPECT_EQ(str(path.remainingPath), "");
  }
  EXPECT_EQ(indexOfMember(m3dMembersC(root, 0), m3dMemberC(member(inner, 0), 0)), -1);
  EXPECT_EQ(indexOfMember(m3dMembersC(inner, 0), m3dMemberC(member(inner, 1), 0)), 1);
}

// ---- placement in an ancestor, root document ----------------------------------------------------

TEST_F(Member3d, MatrixInAssemblyMultipliesThePlacementsFromTheAncestorDown) {
  const double big = 99;
  matrixC4x4<double> m;
  m[0] = big;
  // Direct member: its own placement.
  ASSERT_TRUE(m3dMemberC(member(root, 0), 0).getMatrixInAssembly(m3dAsmC(root, 0), m));
  EXPECT_EQ(matrixValues(m), std::vector<double>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}));
  // Two levels: P3 x P(2@3); the inner translation is turned by the outer placement.
  ASSERT_TRUE(m3dMemberC(member(inner, 1), 0).getMatrixInAssembly(m3dAsmC(root, 0), m));
  EXPECT_EQ(matrixValues(m), std::vector<double>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, -2, 6, 3, 1}));
  // A member without placement counts as the identity.
  ASSERT_TRUE(m3dMemberC(member(inner, 0), 0).getMatrixInAssembly(m3dAsmC(root, 0), m));
  EXPECT_EQ(matrixValues(m), std::vector<double>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1}));

  // Not an ancestor, or no member: false, and the result is left alone.
  metaTreePtrT other = parse("ASSEMBLY { }");
  m = matrixC4x4<double>();
  m[0] = big;
  EXPECT_FALSE(m3dMemberC(member(inner, 1), 0).getMatrixInAssembly(m3dAsmC(other, 0), m));
  EXPECT_FALSE(m3dMemberC(member(root, 2), 0).getMatrixInAssembly(m3dAsmC(inner, 0), m));
  EXPECT_FALSE(m3dMemberC(inner, 0).getMatrixInAssembly(m3dAsmC(root, 0), m));
  EXPECT_EQ(m[0], big);
}

TEST_F(Member3d, RootDocumentIsTheOutermostAssembly) {
  const metaTreePtrT q2 = childByKey(member(inner, 1), "PART");
  EXPECT_EQ(getRootDocument(m3dDocumentC(q2, 0)).getNode(), root);
  EXPECT_EQ(getRootDocument(m3dDocumentC(inner, 0)).getNode(), root);
  EXPECT_EQ(getRootDocument(m3dDocumentC(root, 0)).getNode(), root);
  EXPECT_EQ(m3dMemberDocumentC(inner, 0).getParentMember().getNode(), member(root, 2));
  EXPECT_EQ(m3dMemberC(member(inner, 0), 0).getAssembly().getNode(), inner);
  EXPECT_EQ(m3dMemberC(member(inner, 0), 0).getParentMembers().getCount(), 2);
}

// ---- the member's document ---------------------------------------------------------------------

TEST_F(Member3d, DocumentAccessorsPreferThePartAndOnlyTheGettersCreate) {
  metaTreePtrT both = parse("MEMBER { ASSEMBLY { NAME { \"A\" } } PART { NAME { \"P\" } } }");
  metaTreePtrT none = parse("MEMBER { MAT { 1 2 3 } }");
  const std::string before = textOf(none);
  m3dMemberC withBoth(both, 0), withNone(none, 0);
  EXPECT_EQ(withBoth.getDocument().getNode(), childByKey(both, "PART"));
  EXPECT_EQ(str(withBoth.getDocumentName()), "P");
  EXPECT_TRUE(withBoth.hasPart() && withBoth.hasAssembly());
  EXPECT_EQ(m3dMemberC(member(root, 2), 0).getDocument().getNode(), inner);

  EXPECT_FALSE(withNone.getDocument().isValid());
  EXPECT_EQ(str(withNone.getDocumentName()), "");
  bool ok = true;
  EXPECT_EQ(withNone.getMatrix(&ok), matrixC4x4<double>()) << "not 16 values: the identity";
  EXPECT_FALSE(ok);
  EXPECT_FALSE(withNone.hasPart() || withNone.hasAssembly());
  EXPECT_EQ(textOf(none), before);
  EXPECT_TRUE(withNone.getPartDocument().isValid());
  EXPECT_TRUE(withNone.getAssemblyDocument().isValid());
  EXPECT_EQ(textOf(none), textOf(parse("MEMBER { MAT { 1 2 3 } PART ASSEMBLY }")));
}

// With own set the node itself is linked and the tree releases it; without, a copy goes in and the
// caller's node stays free. The old documents are released (the fixture's leak check).
TEST_F(Member3d, SetDocumentReplacesEveryHeldDocument) {
  metaTreePtrT m = parse("MEMBER { PART { NAME { \"old\" } } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } ASSEMBLY { } }");
  m3dMemberC view(m, 0);

  const metaTreePtrT owned = metaTreeFromString(s("ASSEMBLY { NAME { \"new\" } }"));
  view.setDocument(owned, true);
  EXPECT_EQ(view.getDocument().getNode(), owned);
  EXPECT_EQ(textOf(m),
            textOf(parse("MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } ASSEMBLY { NAME { \"new\" } } }")));

  const metaTreePtrT given = parse("PART { NAME { \"copy\" } }");
  view.setDocument(given, false);
  EXPECT_NE(view.getDocument().getNode(), given);
  EXPECT_EQ(str(view.getDocumentName()), "copy");
  EXPECT_EQ(metaObjectC(given, 0).getParentNode(), nullptr);
  EXPECT_EQ(textOf(m), textOf(parse("MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { NAME { \"copy\" } } }")));

  // The held document itself, a null node, or a node the member lies in: nothing changes.
  const std::string now = textOf(m);
  view.setDocument(view.getDocument().getNode(), true);
  view.setDocument(nullptr, true);
  EXPECT_EQ(textOf(m), now);
  const metaTreePtrT rootMember = member(root, 0);
  m3dMemberC(rootMember, 0).setDocument(root, true);
  EXPECT_EQ(docName(rootMember), "P1");
}

// ---- scaling and transforming a member ----------------------------------------------------------

constexpr const char* kPlacedPart =
    "MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 }"
    " PART { BBOX3D { POINTS3D { POINT3D { 1 1 1 } POINT3D { 2 2 2 } } } } }";

TEST_F(Member3d, ScaleScalesTheDocumentAndThePlacementTranslation) {
  metaTreePtrT m = parse(kPlacedPart);
  EXPECT_EQ(m3dGeomOpBaseC(m, 0).scale(2.0), 1);
  EXPECT_EQ(values(childByKey(m, "MAT")), std::vector<double>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}));
  metaTreePtrT points = childByKey(childByKey(childByKey(m, "PART"), "BBOX3D"), "POINTS3D");
  EXPECT_EQ(values(child(points, 0)), std::vector<double>({2, 2, 2}));
  EXPECT_EQ(values(child(points, 1)), std::vector<double>({4, 4, 4}));

  // Without a document the placement still scales; without a placement nothing is made.
  metaTreePtrT bare = parse("MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }");
  EXPECT_EQ(m3dMemberC(bare, 0).scale(3.0), 1);
  EXPECT_EQ(values(childByKey(bare, "MAT")), std::vector<double>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 6, 9, 1}));
  metaTreePtrT empty = parse("MEMBER { }");
  EXPECT_EQ(m3dMemberC(empty, 0).scale(3.0), 1);
  EXPECT_EQ(textOf(empty), "MEMBER");
}

TEST_F(Member3d, TransformMovesTheDocumentAndPutsTheMatrixBeforeThePlacement) {
  metaTreePtrT m = parse(kPlacedPart);
  matrixC4x4<double> shift;
  shift[12] = 10;
  EXPECT_EQ(m3dGeomOpBaseC(m, 0).transform(shift), 1);
  metaTreePtrT points = childByKey(childByKey(childByKey(m, "PART"), "BBOX3D"), "POINTS3D");
  EXPECT_EQ(values(child(points, 0)), std::vector<double>({11, 1, 1}));

  // placement := M x placement: the turn applies to the placement's translation as well.
  metaTreePtrT bare = parse("MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 } }");
  matrixC4x4<double> turn(true);
  turn[1] = 1;
  turn[4] = -1;
  turn[10] = 1;
  turn[15] = 1;
  m3dMemberC(bare, 0).transformPlacement(turn);
  EXPECT_EQ(values(childByKey(bare, "MAT")), std::vector<double>({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -2, 1, 3, 1}));
  // A member without placement sits at the identity and ends up at M.
  metaTreePtrT empty = parse("MEMBER { }");
  m3dMemberC(empty, 0).transformPlacement(turn);
  EXPECT_EQ(values(childByKey(empty, "MAT")), matrixValues(turn));
}

}  // namespace
