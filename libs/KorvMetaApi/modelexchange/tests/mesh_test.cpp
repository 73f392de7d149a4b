// Mesh documents: building a mesh part from facets, keyed values that are missing, members and the
// document pool, point lists, the size box's corners and the mesh content of a representation.
#include <string>

#include "meshtest.h"

using namespace metatest;
using namespace meshtest;

namespace {

using MeshModel = MetaTest;

// Three host vertices (1-based numbering on the host side) and one facet through them.
TEST_F(MeshModel, PartBuiltFromHostFacetsHasZeroBasedIndexLists) {
  // The argument 1 makes the view create and own a new part; with 0 on a parsed node it only looks
  // at it.
  mMeshPartC part(1);
  ASSERT_TRUE(part.isValid());
  EXPECT_TRUE(part.isPart());
  EXPECT_FALSE(part.isAssembly());
  mMeshPartPointsC points = part.getPoints();
  mMeshPartNormalsC normals = part.getNormals();
  mMeshPatchesC patches = part.getPatches();
  const vectorC3d<double> corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const vectorC3d<double>& p : corners) {
    // Each point is appended together with its normal, so the same index is valid in both lists.
    points.appendPoint(p);
    normals.appendPoint({0, 0, 1});
  }
  const int32_t hostFacet[3] = {1, 2, 3};
  mMeshPatchC patch = patches.appendPatch();
  for (int32_t v : hostFacet) {
    // The lists count from 0: host vertices 1, 2, 3 are stored as 0, 1, 2. Without the subtraction
    // the last number would point past the three points.
    const int32_t index = v - 1;
    // Each call adds one number behind those already there, so three rounds fill the facet's list
    // in corner order.
    patch.getPointNumbers().appendValues(&index, 1);
    patch.getNormalNumbers().appendValues(&index, 1);
  }

  EXPECT_EQ(points.count(), 3);
  EXPECT_EQ(patches.count(), 1);
  EXPECT_EQ(values(at(part.getNode(), {"MESHPATCHES", "MESHPATCH", "MPKNRS"})), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(values(at(part.getNode(), {"MESHPATCHES", "MESHPATCH", "MNORNRS"})), (std::vector<double>{0, 1, 2}));
  expectNear(vec(points.getPointValue(1)), {1, 0, 0});
  // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which agrees with the
  // stored corner normals.
  expectNear(vec(patch.computeNormal()), {0, 0, 1});
  // The way up from the patch over its list ends at the node of the part it was made in.
  EXPECT_EQ(patch.getPatches().getPart().getNode(), part.getNode());
}

TEST_F(MeshModel, MissingPoolIdAndThreadValueReadZeroAndLeaveAnEmptyChild) {
  metaTreePtrT root = parse("MESHASM { MESHMEMS { MESHMEM { } } } ");
  mMeshMemberC member = mMeshAsmC(root, 0).getMembers().getMember(0);
  // Starts as true so that the false below proves the getter wrote it.
  bool found = true;
  // A result of 0 is also a valid pool position, so only the flag tells a missing id from entry 0.
  EXPECT_EQ(member.getPoolId(&found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(textOf(member.getNode()), textOf(parse("MESHMEM { POOLID { } }")));

  metaTreePtrT part = parse("MESHPART { MESHPARTTHRS { MESHPARTTHR { } } }");
  mMeshPartThreadC thread = mMeshPartC(part, 0).getThreads().getThread(0);
  found = true;
  EXPECT_EQ(thread.getThreadValue(&found), 0.0);
  EXPECT_FALSE(found);
  // As with the pool id, the failed read left the value's child behind; setting the value
  // afterwards makes it count as found.
  EXPECT_NE(childByKey(thread.getNode(), "MPTD"), nullptr);
  thread.setThreadValue(2.5);
  EXPECT_EQ(thread.getThreadValue(&found), 2.5);
  EXPECT_TRUE(found);
}

// The pool has entries 0 to 2. Two members share entry 0, one names entry 2, and the last names 7,
// which does not exist. Entry 1 is the assembly and has no member.
constexpr const char* kAssembly =
    "MESHASM { MESHMEMS {"
    " MESHMEM { POOLID { 0 } } MESHMEM { POOLID { 0 } } MESHMEM { POOLID { 2 } } MESHMEM { POOLID { 7 } } }"
    " MESHDOCPOOL { MESHPART { NAME { \"p\" } } MESHASM { } MESHPART { } } }";

TEST_F(MeshModel, MembersFindTheirPoolEntryByPosition) {
  mMeshAsmC assembly(parse(kAssembly), 0);
  mMeshMembersC members = assembly.getMembers();
  ASSERT_EQ(members.getCount(), 4);
  EXPECT_EQ(members.getAssembly().getNode(), assembly.getNode());
  // From a member the way up leads back to the list it sits in.
  EXPECT_EQ(members.getMember(0).getMembers().getNode(), members.getNode());

  // Two members naming the same entry see the same node.
  EXPECT_EQ(members.getMember(0).getDocument().getNode(), members.getMember(1).getDocument().getNode());
  EXPECT_TRUE(members.getMember(0).isPart());
  EXPECT_TRUE(members.getMember(2).isPart());
  EXPECT_NE(members.getMember(2).getDocument().getNode(), members.getMember(0).getDocument().getNode());

  // Out of range, in the pool and in the member list.
  EXPECT_FALSE(members.getMember(3).getDocument().isValid());
  // Without a document both questions are answered with no, so a member that is not a part need
  // not be an assembly.
  EXPECT_FALSE(members.getMember(3).isAssembly());
  EXPECT_FALSE(members.getMember(3).isPart());
  EXPECT_FALSE(members.getMember(-1).isValid());
  EXPECT_FALSE(members.getMember(4).isValid());

  // A member outside an assembly has no document and takes none.
  metaTreePtrT loose = parse("MESHMEM { POOLID { 0 } }");
  // The pool is found through the assembly around the member. This one has no parent assembly, so
  // its id 0 leads nowhere.
  mMeshMemberC looseMember(loose, 0);
  EXPECT_FALSE(looseMember.getDocument().isValid());
  metaTreePtrT doc = parse("MESHPART { }");
  looseMember.setDocument(doc, true);
  // The id must stay as it was, since the document could not be stored in a pool.
  EXPECT_EQ(textOf(loose), textOf(parse("MESHMEM { POOLID { 0 } }")));
}

TEST_F(MeshModel, SetDocumentAppendsToThePoolAndNamesTheNewEntry) {
  mMeshAsmC assembly(parse(kAssembly), 0);
  // This member shares entry 0 with member 0. A new document is appended as its own entry instead
  // of replacing the shared one.
  mMeshMemberC member = assembly.getMembers().getMember(1);

  // With copy set the pool holds its own copy.
  metaTreePtrT given = parse("MESHPART { NAME { \"given\" } }");
  member.setDocument(given, true);
  // The pool held three entries, so the appended one gets position 3.
  EXPECT_EQ(member.getPoolId(), 3);
  // Changes the original after it was stored; the check below shows that the pool's copy does not
  // follow.
  metaObjectC(given, 0).createChild(s("EXTRA"));
  EXPECT_EQ(assembly.getDocPool().metaObjListContainerC::count(), 4);
  EXPECT_FALSE(metaObjectC(member.getDocument().getNode(), 0).hasChild(s("EXTRA")));
  EXPECT_EQ(str(mMeshDocC(member.getDocument()).getName()), "given");

  // Without copy the node itself moves into the pool.
  metaTreePtrT moved = metaTreeFromString(s("MESHASM { }"));
  member.setDocument(moved, false);
  // The member's earlier entry 3 stays in the pool, so the next document gets position 4.
  EXPECT_EQ(member.getPoolId(), 4);
  EXPECT_EQ(member.getDocument().getNode(), moved);
  EXPECT_TRUE(member.isAssembly());

  // No node means nothing to add, and -1 is returned in place of a position.
  EXPECT_EQ(assembly.getDocPool().addDocument(nullptr, true), -1);
}

TEST_F(MeshModel, MemberMatricesReadTheIdentityUnlessSixteenValuesAreStored) {
  // Three values are no full matrix, so the getter must ignore them rather than fill up the rest.
  metaTreePtrT root = parse("MESHMEM { MAT { 1 2 3 } }");
  mMeshMemberC member(root, 0);
  const matrixC4x4<double> read = member.getMatrix();
  const matrixC4x4<double> identity;
  expectNear(std::vector<double>(read.data(), read.data() + 16), std::vector<double>(identity.data(), identity.data() + 16));
  member.setMatrix(translation(1, 2, 3));
  // Writing replaces the three stray values with a full set of sixteen.
  EXPECT_EQ(values(childByKey(root, "MAT")).size(), 16u);
  // The translation sits in elements 12, 13 and 14, so 13 is the y part, here 2.
  EXPECT_EQ(member.getMatrix()[13], 2.0);
  EXPECT_NE(member.getExplosionMatrix().getNode(), nullptr);
}

TEST_F(MeshModel, PointListsGrowOnlyOnRequest) {
  metaTreePtrT root = parse("MESH3DPKS { POINT3D { 1 2 3 } POINT3D { 4 5 } POINT3D { } POINT3D { } POINT3D { } }");
  mMeshPartPointsC points(root, 0);
  // Five points are present already: asking for at least two neither adds nor removes any.
  points.ensurePointCount(2);
  EXPECT_EQ(points.count(), 5);
  vectorC3d<double> a{}, b{};
  points.getPointPair(a, b);
  expectNear(vec(a), {1, 2, 3});
  expectNear(vec(b), {0, 0, 0});  // two values are no point
  // The indexes run from 0 to 4, and a read outside them gives an invalid view, or the origin when
  // the value is asked for.
  EXPECT_FALSE(points.getPoint(5).isValid());
  EXPECT_FALSE(points.getPoint(-1).isValid());
  expectNear(vec(points.getPointValue(9)), {0, 0, 0});

  mMeshPartNormalsC empty(parse("MESH3DNORS { }"), 0);
  // Setting the pair on an empty list creates both points.
  empty.setPointPair({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(textOf(empty.getNode()), textOf(parse("MESH3DNORS { POINT3D { 1 0 0 } POINT3D { 0 1 0 } }")));
  const double xyz[3] = {7, 8, 9};
  empty.setPoint(3, xyz);
  // Writing index 3 into a list of two also creates the point at index 2, so that positions stay
  // in step with indexes.
  EXPECT_EQ(empty.count(), 4);
  expectNear(vec(empty.getPointValue(3)), {7, 8, 9});
}

TEST_F(MeshModel, SizeCornersAreCreatedByTheGettersOnly) {
  metaTreePtrT root = parse("MESHSIZE { }");
  mMeshSizeC size(root, 0);
  EXPECT_FALSE(size.hasMinPk());
  EXPECT_FALSE(size.hasMaxPk());
  // Asking whether a corner exists must not create it.
  EXPECT_EQ(metaObjectC(root, 0).getChildCount(), 0);
  // Starts away from zero, so the zeros expected next must come from the getter.
  vectorC3d<double> corner{5, 5, 5};
  expectNear(vec(size.getMin(corner)), {0, 0, 0});
  EXPECT_TRUE(size.hasMinPk());
  // Reading one corner creates that corner alone.
  EXPECT_FALSE(size.hasMaxPk());
}

TEST_F(MeshModel, DocumentOperationsReachTheImplementationOfTheKey) {
  metaTreePtrT part = parse("MESHPART { }");
  mMeshDocC doc(part, 0);
  const metaTreePtrT partPrefs = doc.getPrefs().getNode();
  EXPECT_NE(partPrefs, nullptr);
  // The key of the document selects the kind of preferences: the generic document view makes
  // MESHPARTPREFS here and MESHASMPREFS for the assembly below.
  EXPECT_EQ(partPrefs, childByKey(part, "MESHPARTPREFS"));
  metaTreePtrT assembly = parse("MESHASM { }");
  const metaTreePtrT asmPrefs = mMeshDocC(assembly, 0).getPrefs().getNode();
  EXPECT_NE(asmPrefs, nullptr);
  EXPECT_EQ(asmPrefs, childByKey(assembly, "MESHASMPREFS"));

  // A key without an implementation: nothing happens.
  metaTreePtrT other = parse("MESHOTHER { MESHSIZE { MINPK { 1 1 1 } MAXPK { 2 2 2 } } }");
  const std::string before = textOf(other);
  mMeshDocC unknown(other, 0);
  EXPECT_FALSE(unknown.getPrefs().isValid());
  unknown.scale(2.0);
  unknown.transform(translation(1, 0, 0));
  unknown.convertUnitBase(10.0, true);
  EXPECT_EQ(textOf(other), before);
  mMeshDocC().scale(2.0);  // no node
}

TEST_F(MeshModel, RepresentationContentIsThePartElseTheAssembly) {
  metaTreePtrT none = parse("MESHREPCONTENT { OTHER { } }");
  mMeshGeomRepContentC content(none, 0);
  EXPECT_FALSE(content.getContent().isValid());
  // The failed lookup added neither a part nor an assembly.
  EXPECT_EQ(metaObjectC(none, 0).getChildCount(), 1);

  metaTreePtrT both = parse("MESHREPCONTENT { MESHASM { } MESHPART { } }");
  // The part wins by its key, not by its place: it is the second child here.
  EXPECT_EQ(mMeshGeomRepContentC(both, 0).getContent().getNode(), child(both, 1));
  metaTreePtrT asmOnly = parse("MESHREPCONTENT { MESHASM { } }");
  EXPECT_EQ(mMeshGeomRepContentC(asmOnly, 0).getContent().getNode(), child(asmOnly, 0));
  EXPECT_EQ(str(mGeomRepresentationC(asmOnly, 0).getContentKey()), "MESHASM");

  // An owning document view keeps its node; the content receives a copy.
  mMeshPartC owned(1);
  // The view deletes what it owns, so the content must not take over the same node; it gets a
  // copy, and the original stays without a parent.
  mMeshGeomRepContentC(none, 0).addDocument(owned);
  ASSERT_EQ(metaObjectC(none, 0).getChildCount(), 2);
  EXPECT_NE(child(none, 1), owned.getNode());
  EXPECT_EQ(metaTreeGetParent(owned.getNode()), nullptr);
  // A shared one is appended itself.
  mMeshPartC shared(0);
  mMeshGeomRepContentC(none, 0).addDocument(shared);
  // OTHER and the copy come first, so the shared node is child 2.
  EXPECT_EQ(child(none, 2), shared.getNode());
}

}  // namespace
