// Mesh geometry: unit conversion, scaling and transforming parts and assemblies, size boxes, thread
// markers, facet normals, and the geometry representations that hand these operations on.
#include <cmath>
#include <string>

#include "meshtest.h"

using namespace metatest;
using namespace meshtest;

namespace {

// A triangle with normals along z, a box around it and one thread marker along x (length 4).
constexpr const char* kPart =
    "MESHPART { MESH3DPKS { POINT3D { 0 0 0 } POINT3D { 1 0 0 } POINT3D { 0 1 0 } }"
    " MESH3DNORS { POINT3D { 0 0 1 } POINT3D { 0 0 1 } POINT3D { 0 0 1 } }"
    " MESHPATCHES { MESHPATCH { MPKNRS { 0 1 2 } MNORNRS { 0 1 2 } } }"
    " MESHSIZE { MINPK { 0 0 0 } MAXPK { 1 1 0 } }"
    " MESHPARTTHRS { MESHPARTTHR { MPTS { 0 0 0 } MPTE { 2 0 0 } MPTD { 4 } } } }";

// Parses a small document for each check, runs an operation through the document view and reads
// the stored numbers back. The helpers for points and corners go to the nodes directly, so a
// getter that creates missing children or fills in defaults cannot hide a wrong result.
class MeshOps : public MetaTest {
 protected:
  // The list is named by its key, and i counts from 0 along the siblings from the list's first
  // child.
  std::vector<double> point(metaTreePtrT part, const char* list, int i) {
    return values(metaTreeStepSiblings(metaTreeGetFirstChild(childByKey(part, list)), i));
  }
  std::vector<double> corner(metaTreePtrT doc, const char* key) { return values(at(doc, {"MESHSIZE", key})); }
  // Reads the first thread marker's length value, which is stored apart from the marker's two end
  // points.
  double threadValue(metaTreePtrT part) {
    return mMeshPartC(part, 0).getThreads().getThread(0).getThreadValue();
  }
};

// ---- unit conversion ----------------------------------------------------------------------------

TEST_F(MeshOps, PartUnitConversionScalesByOldOverNew) {
  struct Case {
    const char* prefs;  // the part's preferences, or none
    double unit;
    double x;  // the x of point 1 afterwards
    const char* storedUnit;
  } cases[] = {
      {"", 0.0, 1.0, nullptr},                                    // 0 changes nothing, not even the unit
      {"MESHPARTPREFS { UNITBASE { 0 } }", 10.0, 0.1, "10"},      // a stored 0 counts as 1
      {"MESHPARTPREFS { UNITBASE { 10 } }", 10.0, 1.0, "10"},     // same unit: nothing scaled
      {"MESHPARTPREFS { UNITBASE { 1 } }", 0.5, 2.0, "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string text = std::string("MESHPART { ") + c.prefs + " MESH3DPKS { POINT3D { 1 0 0 } } }";
    metaTreePtrT part = parse(text.c_str());
    mMeshDocC(part, 0).convertUnitBase(c.unit, true);
    // The factor is the old unit divided by the new one: a stored 0 counts as 1 and gives 1 / 10 =
    // 0.1, and going from 1 to 0.5 gives 2.
    EXPECT_NEAR(point(part, "MESH3DPKS", 0)[0], c.x, 1e-12);
    const metaTreePtrT unit = at(part, {"MESHPARTPREFS", "UNITBASE"});
    // For a unit of 0 not even the preferences node may appear, so the check looks for the parent
    // and not for the unit.
    if (!c.storedUnit) {
      EXPECT_EQ(childByKey(part, "MESHPARTPREFS"), nullptr);
    } else {
      ASSERT_NE(unit, nullptr);
      // Compared as numbers, so the way the unit is spelled in the tree does not matter.
      EXPECT_EQ(metaObjDoubleC(unit, 0).get(), std::stod(c.storedUnit));
    }
  }
}

// Members 0 and 1 share pool entry 0; pool entry 2 is named by nobody.
constexpr const char* kSharedPoolAssembly =
    "MESHASM { MESHASMPREFS { UNITBASE { 1 } } MESHMEMS {"
    " MESHMEM { POOLID { 0 } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 20 30 1 } EXPMAT { 1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1 } }"
    " MESHMEM { POOLID { 0 } }"
    " MESHMEM { POOLID { 1 } } }"
    " MESHDOCPOOL { MESHPART { MESH3DPKS { POINT3D { 10 0 0 } } MESHSIZE { MINPK { 0 0 0 } MAXPK { 10 0 0 } } }"
    "  MESHASM { MESHDOCPOOL { MESHPART { MESH3DPKS { POINT3D { 10 0 0 } } } } }"
    "  MESHPART { MESH3DPKS { POINT3D { 10 0 0 } } } }"
    " MESHSIZE { MINPK { 0 0 0 } MAXPK { 40 20 30 } } }";

TEST_F(MeshOps, AssemblyUnitConversionConvertsSharedPoolDocumentsOnce) {
  metaTreePtrT root = parse(kSharedPoolAssembly);
  // The factor is 1 / 10. It applies to the assembly's own box, to the member matrices and, as
  // recursion is on, to the documents the members name.
  mMeshDocC(root, 0).convertUnitBase(10.0, true);
  EXPECT_EQ(mMeshAsmC(root, 0).getAsmPrefs().getUnitBase(), 10.0);
  mMeshMemberC first = mMeshAsmC(root, 0).getMembers().getMember(0);
  // Only lengths are scaled: the translation (10, 20, 30) becomes (1, 2, 3).
  expectNear(vec(first.getMatrix().getTranslation()), {1, 2, 3});
  // Element 12 is the x translation of the explosion matrix, 5 * 0.1 = 0.5.
  EXPECT_NEAR(values(childByKey(first.getNode(), "EXPMAT"))[12], 0.5, 1e-12);
  expectNear(corner(root, "MAXPK"), {4, 2, 3});

  metaTreePtrT pool = childByKey(root, "MESHDOCPOOL");
  expectNear(point(child(pool, 0), "MESH3DPKS", 0), {1, 0, 0});   // once, not twice
  expectNear(corner(child(pool, 0), "MAXPK"), {1, 0, 0});
  // The part had no preferences before. The unit written to it is what makes a second conversion
  // to 10 leave its points alone.
  EXPECT_EQ(mMeshPartC(child(pool, 0), 0).getPartPrefs().getUnitBase(), 10.0);
  // The conversion reaches documents through the members, so an entry without a member keeps its
  // old lengths. Scaling, tested further down, treats such an entry differently.
  expectNear(point(child(pool, 2), "MESH3DPKS", 0), {10, 0, 0});  // named by no member

  // Converted again to its unit: the unit is written, nothing is scaled, members are visited.
  mMeshDocC(root, 0).convertUnitBase(10.0, true);
  // Old and new unit are both 10 now, so the factor is 1 for the assembly and for the visited
  // parts.
  expectNear(vec(first.getMatrix().getTranslation()), {1, 2, 3});
  expectNear(point(child(pool, 0), "MESH3DPKS", 0), {1, 0, 0});
}

TEST_F(MeshOps, AssemblyUnitConversionWithoutRecurseLeavesThePool) {
  metaTreePtrT root = parse(kSharedPoolAssembly);
  // Without recursion the placement of the members is converted, but the geometry in the pool
  // keeps its old lengths.
  mMeshDocC(root, 0).convertUnitBase(10.0, false);
  expectNear(vec(mMeshAsmC(root, 0).getMembers().getMember(0).getMatrix().getTranslation()), {1, 2, 3});
  expectNear(point(child(childByKey(root, "MESHDOCPOOL"), 0), "MESH3DPKS", 0), {10, 0, 0});
}

// ---- scaling and transforming parts -------------------------------------------------------------

TEST_F(MeshOps, ScalingAPartScalesPointsBoxAndThreadsAndKeepsUnitNormals) {
  metaTreePtrT part = parse(kPart);
  mMeshDocC(part, 0).scale(2.0);
  expectNear(point(part, "MESH3DPKS", 1), {2, 0, 0});
  expectNear(point(part, "MESH3DPKS", 2), {0, 2, 0});
  // A normal is a direction and keeps length 1 whatever the scale.
  expectNear(point(part, "MESH3DNORS", 0), {0, 0, 1});
  expectNear(corner(part, "MINPK"), {0, 0, 0});
  expectNear(corner(part, "MAXPK"), {2, 2, 0});
  // The thread marker moves with the geometry and its length value follows the scale.
  expectNear(values(at(part, {"MESHPARTTHRS", "MESHPARTTHR", "MPTE"})), {4, 0, 0});
  // The value 4 is multiplied by the stretch of 2.
  EXPECT_NEAR(threadValue(part), 8.0, 1e-12);
  // Patches keep their numbers.
  EXPECT_EQ(values(at(part, {"MESHPATCHES", "MESHPATCH", "MPKNRS"})), (std::vector<double>{0, 1, 2}));
}

TEST_F(MeshOps, TranslatingAPartMovesPointsAndBoxOnly) {
  metaTreePtrT part = parse(kPart);
  mMeshDocC(part, 0).transform(translation(10, 0, 5));
  expectNear(point(part, "MESH3DPKS", 1), {11, 0, 5});
  // A translation moves points but must not be added to directions.
  expectNear(point(part, "MESH3DNORS", 2), {0, 0, 1});
  expectNear(corner(part, "MINPK"), {10, 0, 5});
  expectNear(corner(part, "MAXPK"), {11, 1, 5});
  // The ends of the thread marker are points and move along, while its length value stays.
  expectNear(values(at(part, {"MESHPARTTHRS", "MESHPARTTHR", "MPTS"})), {10, 0, 5});
  EXPECT_NEAR(threadValue(part), 4.0, 1e-12);  // a translation does not stretch the thread
}

TEST_F(MeshOps, RotatingAPartKeepsTheBoxOrdered) {
  metaTreePtrT part = parse(kPart);
  // A quarter turn about z takes (x, y) to (-y, x), so point 1 goes from (1, 0, 0) to (0, 1, 0).
  mMeshDocC(part, 0).transform(quarterTurnZ());
  expectNear(point(part, "MESH3DPKS", 1), {0, 1, 0});
  // Turning only the two stored corners would give (0, 0, 0) and (-1, 1, 0), with the x values in
  // the wrong order. The box has to be sorted again for each axis.
  expectNear(corner(part, "MINPK"), {-1, 0, 0});
  expectNear(corner(part, "MAXPK"), {0, 1, 0});
}

TEST_F(MeshOps, NormalsStayPerpendicularUnderNonUniformScaling) {
  // The plane x + y = 1 with its normal; stretched by 2 along x it becomes x / 2 + y = 1.
  metaTreePtrT part = parse(
      "MESHPART { MESH3DNORS { POINT3D { 0.70710678118654752 0.70710678118654752 0 } POINT3D { 0 0 } POINT3D { 0 0 0 } } }");
  // Normals do not follow the matrix the way points do. The direction (1, 1, 0) has to become
  // (0.5, 1, 0); treated as a point it would become (2, 1, 0) and no longer stand upright on the
  // plane.
  mMeshDocC(part, 0).transform(scaling(2, 1, 1));
  // The length of (0.5, 1, 0) is sqrt(0.25 + 1), used to bring the expected normal back to length
  // 1.
  const double len = std::sqrt(1.25);
  expectNear(point(part, "MESH3DNORS", 0), {0.5 / len, 1 / len, 0});
  expectNear(point(part, "MESH3DNORS", 1), {0, 0, 0});  // not three values: written as (0, 0, 0)
  expectNear(point(part, "MESH3DNORS", 2), {0, 0, 0});  // no length: stays without one

  // A mirror keeps normals on the mirrored side.
  metaTreePtrT mirrored = parse("MESHPART { MESH3DNORS { POINT3D { 1 0 0 } } }");
  mMeshDocC(mirrored, 0).transform(scaling(-1, 1, 1));
  // The inverse of -1 is -1 again, so the normal turns over with the geometry.
  expectNear(point(mirrored, "MESH3DNORS", 0), {-1, 0, 0});
}

// ---- assemblies ---------------------------------------------------------------------------------

TEST_F(MeshOps, TransformingAnAssemblyPlacesItsMembers) {
  metaTreePtrT root = parse(kSharedPoolAssembly);
  // The transformation goes into the member matrices and the assembly's box, not into the
  // documents.
  mMeshDocC(root, 0).transform(quarterTurnZ());
  mMeshMemberC first = mMeshAsmC(root, 0).getMembers().getMember(0);
  // The quarter turn is applied after the member's own placement, so its translation (10, 20, 30)
  // is turned as well and gives (-20, 10, 30).
  expectNear(vec(first.getMatrix().getTranslation()), {-20, 10, 30});
  expectNear(vec(first.getMatrix().getXAxis()), {0, 1, 0});
  // The explosion offset is left as it was, unlike under scaling and unit conversion.
  EXPECT_EQ(values(childByKey(first.getNode(), "EXPMAT"))[12], 5.0);
  // A member without a matrix is placed by M itself.
  expectNear(vec(mMeshAsmC(root, 0).getMembers().getMember(1).getMatrix().getXAxis()), {0, 1, 0});
  // Two members share this part. Turning its points as well as the matrices would apply the turn
  // twice.
  expectNear(point(child(childByKey(root, "MESHDOCPOOL"), 0), "MESH3DPKS", 0), {10, 0, 0});
  // The old box reached 40 in x and 20 in y. After the turn x runs from -20 to 0 and y from 0 to
  // 40.
  expectNear(corner(root, "MINPK"), {-20, 0, 0});
  expectNear(corner(root, "MAXPK"), {0, 40, 30});
}

// The scale goes through nested assemblies: every prototype is pointed back at its node afterwards,
// so every pool document is scaled exactly once.
TEST_F(MeshOps, ScalingAnAssemblyScalesEveryPoolDocumentOnce) {
  metaTreePtrT root = parse(kSharedPoolAssembly);
  mMeshDocC(root, 0).scale(3.0);
  metaTreePtrT pool = childByKey(root, "MESHDOCPOOL");
  // Two members name this entry, and scaling it for each of them would give 10 * 3 * 3 = 90.
  expectNear(point(child(pool, 0), "MESH3DPKS", 0), {30, 0, 0});
  // The part lies in the pool of an assembly that itself lies in the pool, so this covers the
  // second level.
  expectNear(point(child(childByKey(child(pool, 1), "MESHDOCPOOL"), 0), "MESH3DPKS", 0), {30, 0, 0});
  // No member names this entry, and it is scaled all the same: scaling walks the pool, while unit
  // conversion follows the members.
  expectNear(point(child(pool, 2), "MESH3DPKS", 0), {30, 0, 0});
  mMeshMemberC first = mMeshAsmC(root, 0).getMembers().getMember(0);
  // The translations grow with the geometry, otherwise the scaled parts would no longer fit
  // together.
  expectNear(vec(first.getMatrix().getTranslation()), {30, 60, 90});
  EXPECT_EQ(values(childByKey(first.getNode(), "EXPMAT"))[12], 15.0);
  // A member without matrices gets the identity written.
  mMeshMemberC second = mMeshAsmC(root, 0).getMembers().getMember(1);
  EXPECT_EQ(values(childByKey(second.getNode(), "MAT")).size(), 16u);
  expectNear(corner(root, "MAXPK"), {120, 60, 90});
}

TEST_F(MeshOps, ComputeSizeBoxesThePlacedMemberBoxes) {
  metaTreePtrT empty = parse("MESHASM { }");
  mMeshAsmC(empty, 0).computeSize();
  // With no member box to take in, the starting values remain: the minimum lies above the maximum.
  // Code that reads such a box has to expect this inverted form.
  expectNear(corner(empty, "MINPK"), {1e10, 1e10, 1e10});
  expectNear(corner(empty, "MAXPK"), {-1e10, -1e10, -1e10});

  // Member 0: box (0 0 0)-(1 2 0) turned a quarter about z and moved by (10, 0, 0); member 1 names
  // no document and adds nothing.
  metaTreePtrT root = parse(
      "MESHASM { MESHMEMS { MESHMEM { POOLID { 0 } MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 10 0 0 1 } }"
      " MESHMEM { POOLID { 5 } } }"
      " MESHDOCPOOL { MESHPART { MESHSIZE { MINPK { 0 0 0 } MAXPK { 1 2 0 } } } } }");
  // The corner (1, 2, 0) goes to (-2, 1, 0) by the turn and to (8, 1, 0) by the move, while the
  // origin goes to (10, 0, 0). Together they span x from 8 to 10 and y from 0 to 1.
  mMeshAsmC(root, 0).computeSize();
  expectNear(corner(root, "MINPK"), {8, 0, 0});
  expectNear(corner(root, "MAXPK"), {10, 1, 0});
}

TEST_F(MeshOps, MergeWidensTheBox) {
  struct Case {
    const char* self;
    const char* other;
    std::vector<double> lo, hi;
  } cases[] = {
      {"MESHSIZE { }", "MESHSIZE { MINPK { 1 2 3 } MAXPK { 4 5 6 } }", {1, 2, 3}, {4, 5, 6}},
      {"MESHSIZE { MINPK { 0 0 0 } MAXPK { 1 1 1 } }", "MESHSIZE { MINPK { -1 2 0 } MAXPK { 0 3 0 } }",
       {-1, 0, 0}, {1, 3, 1}},
      // An other box without corners counts as the origin.
      {"MESHSIZE { MINPK { 1 1 1 } MAXPK { 2 2 2 } }", "MESHSIZE { }", {0, 0, 0}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    mMeshSizeC self(parse(c.self), 0);
    mMeshSizeC other(parse(c.other), 0);
    // The smaller minimum and the larger maximum are taken for each axis separately. In the second
    // case y keeps the minimum 0 but takes the maximum 3. A box without corners of its own takes
    // over the other box as it is, so the origin does not creep in on that side.
    self.merge(other);
    vectorC3d<double> lo{}, hi{};
    // The getters create missing corners, so they may run only after the merge; before it they
    // would turn the empty box into one at the origin.
    expectNear(vec(self.getMin(lo)), c.lo);
    expectNear(vec(self.getMax(hi)), c.hi);
  }
}

// ---- threads and facets -------------------------------------------------------------------------

TEST_F(MeshOps, ThreadLengthFollowsTheStretchAlongItsAxis) {
  struct Case {
    matrixC4x4<double> m;
    double value;
  } cases[] = {
      {matrixC4x4<double>(), 4.0},
      {scaling(3, 3, 3), 12.0},
      {translation(10, 0, 0), 4.0},
      {quarterTurnZ(), 4.0},
      {scaling(1, 5, 5), 4.0},  // stretched across the axis only
  };
  for (const Case& c : cases) {
    // Parsed anew for each case because the call changes the marker in place.
    metaTreePtrT part = parse(kPart);
    mMeshPartC(part, 0).transformThreads(c.m);
    // The value is multiplied by the change in distance between the marker's ends. Scaling by 3
    // takes that distance from 2 to 6, so 4 becomes 12; stretching y and z leaves a marker along x
    // unchanged.
    EXPECT_NEAR(threadValue(part), c.value, 1e-12);
    expectNear(point(part, "MESH3DPKS", 1), {1, 0, 0});  // only the threads
  }
}

TEST_F(MeshOps, FacetNormalTakesTheSideOfTheFirstCornerNormal) {
  struct Case {
    const char* normal;
    std::vector<double> expected;
  } cases[] = {
      {"0 0 1", {0, 0, 1}},
      {"0 0 -1", {0, 0, -1}},
  };
  for (const Case& c : cases) {
    // The corners run the same way round in both cases, so their cross product is (0, 0, 1) each
    // time. All three normal numbers name the one normal given, and its side alone decides the
    // sign of the result.
    const std::string text = std::string("MESHPART { MESH3DPKS { POINT3D { 0 0 0 } POINT3D { 1 0 0 } POINT3D { 0 1 0 } }"
                                         " MESH3DNORS { POINT3D { ") + c.normal +
                             " } } MESHPATCHES { MESHPATCH { MPKNRS { 0 1 2 } MNORNRS { 0 0 0 } } } }";
    metaTreePtrT part = parse(text.c_str());
    mMeshPatchC patch = mMeshPartC(part, 0).getPatches().get(0);
    expectNear(vec(patch.computeNormal()), c.expected);
  }
  // Collinear corners give no normal; numbers beyond the lists read the origin.
  metaTreePtrT flat = parse(
      "MESHPART { MESH3DPKS { POINT3D { 0 0 0 } POINT3D { 1 0 0 } POINT3D { 2 0 0 } }"
      " MESHPATCHES { MESHPATCH { MPKNRS { 0 1 2 } } MESHPATCH { MPKNRS { 1 9 } } } }");
  // The edges (1, 0, 0) and (2, 0, 0) are parallel, so their cross product is zero and there is no
  // direction to return.
  expectNear(vec(mMeshPartC(flat, 0).getPatches().get(0).computeNormal()), {0, 0, 0});
  // This patch has only two numbers, and 9 lies beyond the three points. The result is the zero
  // vector, so callers must be ready for a normal without length.
  expectNear(vec(mMeshPartC(flat, 0).getPatches().get(1).computeNormal()), {0, 0, 0});
}

// ---- geometry representations -------------------------------------------------------------------

constexpr const char* kRepresentations =
    "GEOMREPS { ALTFMTREP { ALTFMTREPCONTENT { FMTNAME { \"StepAP214\" } } }"
    " MESHREPCONTENT { MESHPART { MESH3DPKS { POINT3D { 1 0 0 } } } }"
    " UNKNOWNREP { MESHPART { MESH3DPKS { POINT3D { 1 0 0 } } } }"
    " ALTFMTREP { } }";

TEST_F(MeshOps, RepresentationListHandsOperationsToEachKind) {
  metaTreePtrT root = parse(kRepresentations);
  // Texts taken before the operations serve as reference for the representations that have to come
  // through unchanged.
  const std::string altBefore = textOf(child(root, 0));
  const std::string unknownBefore = textOf(child(root, 2));
  mGeomRepresentationsC reps(root, 0);
  // The node is fetched once and read after each step, which works because the operations change
  // the values in place.
  metaTreePtrT meshPoint = at(child(root, 1), {"MESHPART", "MESH3DPKS", "POINT3D"});

  // The result counts the representations that carried out the operation: one of four here, the
  // mesh.
  EXPECT_EQ(reps.scale(2.0), 1);
  expectNear(values(meshPoint), {2, 0, 0});
  EXPECT_EQ(reps.transform(translation(1, 0, 0)), 1);
  expectNear(values(meshPoint), {3, 0, 0});
  reps.convertUnitBase(10.0, true);
  // The steps build on each other: 1 * 2 = 2, then 2 + 1 = 3, then 3 / 10 = 0.3, as a missing unit
  // counts as 1.
  expectNear(values(meshPoint), {0.3, 0, 0});
  EXPECT_EQ(textOf(child(root, 0)), altBefore);
  // The unknown representation also holds a MESHPART, but its own key has no implementation, so
  // its content is not touched.
  EXPECT_EQ(textOf(child(root, 2)), unknownBefore);
  // The alternative format without content must not be given an empty content child by these
  // calls.
  EXPECT_EQ(textOf(child(root, 3)), textOf(parse("ALTFMTREP { }")));

  // A single representation's results.
  EXPECT_EQ(reps.getRepresentation(1).scale(1.0), 1);
  EXPECT_EQ(reps.getRepresentation(0).scale(1.0), 0);
  EXPECT_EQ(reps.getRepresentation(2).scale(1.0), 0);
  EXPECT_EQ(str(reps.getRepresentation(2).getContentKey()), "");
  int32_t found = 1;
  // Index 9 is past the four representations: the view is invalid and the flag goes from 1 to 0.
  EXPECT_FALSE(reps.getRepresentation(9, &found).isValid());
  EXPECT_EQ(found, 0);
}

TEST_F(MeshOps, RepresentationsAreFoundByContentKeyAndFormatName) {
  metaTreePtrT root = parse(kRepresentations);
  mGeomRepresentationsC reps(root, 0);
  EXPECT_EQ(reps.findByContentKey(s("MESHPART")).getNode(), child(root, 1));
  // Content keys are compared with letter case, while the format names below are not.
  EXPECT_FALSE(reps.findByContentKey(s("meshpart")).isValid());
  EXPECT_EQ(reps.findByContentKey(s("ALTFMTREPCONTENT")).getNode(), child(root, 0));

  EXPECT_EQ(reps.findAltFormat(s("stepap214")).getNode(), child(root, 0));
  EXPECT_FALSE(reps.findAltFormat(s("IGES")).isValid());
  EXPECT_EQ(textOf(child(root, 3)), textOf(parse("ALTFMTREP { }")));  // no content child was made
}

TEST_F(MeshOps, AlternativeFormatBytesSurviveTheDocumentsOperations) {
  metaTreePtrT root = parse("GEOMREPS { ALTFMTREP { } }");
  mGeomRepAltFormatC alt(child(root, 0), 0);
  const char bytes[] = "solid data";
  // The size includes the closing zero byte, so the stored bytes can be read back as a C string.
  ASSERT_TRUE(alt.setContent(bytes, sizeof bytes, s("a.stp"), s("STEP"), s("1"), s("")));
  mGeomRepresentationsC reps(root, 0);
  reps.scale(5.0);
  reps.transform(translation(1, 2, 3));
  reps.convertUnitBase(10.0, true);
  // The buffer has exactly the stored size and starts as zeros, so the text compared below can
  // only come from the content.
  char out[sizeof bytes] = {};
  // The return value is the number of stored bytes, here 10 letters and blanks plus the closing
  // zero.
  EXPECT_EQ(alt.getAltContent().get(out, sizeof out), static_cast<int32_t>(sizeof bytes));
  EXPECT_EQ(std::string(out), "solid data");
  EXPECT_EQ(str(alt.getAltContent().getFormatName()), "STEP");
}

}  // namespace
