// The assembly document: the node walks through nested assemblies (and the shared prototype they
// bind twice), scaling and transforming, the unit conversion of a whole assembly tree, removing
// negative members, and gathering axes and cosmetic sketches into assembly coordinates.
#include <string>
#include <vector>

#include "m3dtest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"
#include "KorvMetaApi/model3d/m3dpart.h"

using namespace metatest;
using namespace m3dtest;

namespace {

// Follows the keys down from node (first child of each key).
metaTreePtrT path(metaTreePtrT node, std::initializer_list<const char*> keys) {
  for (const char* key : keys) node = childByKey(node, key);
  return node;
}
// The first box point of a document.
std::vector<double> boxPoint(metaTreePtrT doc) { return values(child(path(doc, {"BBOX3D", "POINTS3D"}), 0)); }
double unitBase(metaTreePtrT doc, const char* prefsKey) {
  const metaTreePtrT unit = path(doc, {prefsKey, "UNITBASE"});
  return unit ? metaObjDoubleC(unit, 0).get() : -1;
}
std::string name(metaTreePtrT node) {
  const metaTreePtrT n = childByKey(node, "NAME");
  return n ? str(metaObjStrC(n, 0).get()) : std::string("?");
}
std::vector<std::string> names(const pageMemC<metaTreePtrT>& nodes) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < nodes.count(); ++i) out.push_back(name(nodes[i]));
  return out;
}
metaTreePtrT memberAt(metaTreePtrT assembly, int index) { return m3dMembersC(assembly, 0).getMember(index).getNode(); }

using Assembly3d = MetaTest;

// ---- node walks --------------------------------------------------------------------------------

// Walked through a plain document view: the assembly prototype serves the outer and the inner
// assembly, and afterwards views the node it viewed before.
TEST_F(Assembly3d, NodeWalksListNestedDocumentsInMemberOrderAndRestoreThePrototype) {
  metaTreePtrT root = parse(
      "ASSEMBLY { NAME { \"A\" } MEMBER { PART { NAME { \"P1\" } } }"
      " MEMBER { ASSEMBLY { NAME { \"A2\" } MEMBER { PART { NAME { \"P2\" } } } MEMBER { PART { NAME { \"P3\" } } } } }"
      " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } } }");
  metaTreePtrT earlier = parse("EARLIER");
  auto* prototype = dynamic_cast<m3dAsmC*>(m3dDocumentC::findImplementation(root));
  ASSERT_NE(prototype, nullptr);
  {
    metaObjPrototypeBindingC binding(prototype, earlier);
    m3dDocumentC doc(root, 0);
    EXPECT_EQ(names(doc.collectDocumentNodes()), (std::vector<std::string>{"A", "P1", "A2", "P2", "P3"}));
    EXPECT_EQ(prototype->getNode(), earlier);
    EXPECT_EQ(names(doc.collectPartNodes()), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(prototype->getNode(), earlier);
  }
  EXPECT_EQ(prototype->getNode(), nullptr);
}

TEST_F(Assembly3d, OwnChildrenAndTheAssemblyTest) {
  metaTreePtrT root = parse("ASSEMBLY { ASMATTR { DOCNAMEPRE { \"a\" \"b\" } } MEMBER { } }");
  m3dAsmC assembly(root, 0);
  const pageMemC<mzComStringC> prefixes = assembly.getDocumentNamePrefixes();
  ASSERT_EQ(prefixes.count(), 2);
  EXPECT_EQ(str(prefixes[1]), "b");
  EXPECT_EQ(assembly.getAttributes().getNode(), childByKey(root, "ASMATTR"));
  const metaTreePtrT prefs = m3dDocumentC(root, 0).getPreferences().getNode();
  EXPECT_EQ(prefs, childByKey(root, "ASMPREFS"));
  EXPECT_EQ(assembly.getMembers().getAssembly().getNode(), root);
  EXPECT_EQ(assembly.getMembers().getCount(), 1);
  EXPECT_FALSE(assembly.getMembers().getMember(1).isValid());
  EXPECT_FALSE(assembly.getMembers().getMember(-1).isValid());
  EXPECT_TRUE(assembly.isAssembly());
  EXPECT_FALSE(m3dAsmC(childByKey(root, "MEMBER"), 0).isAssembly());
  EXPECT_FALSE(m3dAsmC().isAssembly());
}

// ---- scale and transform -----------------------------------------------------------------------

constexpr const char* kPlaced =
    "ASSEMBLY { BBOX3D { POINTS3D { POINT3D { 1 2 3 } POINT3D { 4 5 6 } } }"
    " MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 } PART { BBOX3D { POINTS3D { POINT3D { 1 1 1 } } } } }"
    " MEMBER { ASSEMBLY { MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1 } } } } }";

TEST_F(Assembly3d, ScaleReachesMembersAndOwnContentAndOneDoesNothing) {
  metaTreePtrT root = parse(kPlaced);
  const std::string before = textOf(root);
  m3dDocumentC doc(root, 0);
  EXPECT_EQ(doc.scale(1.0), 1);
  EXPECT_EQ(textOf(root), before) << "nothing made, nothing changed";

  EXPECT_EQ(doc.scale(2.0), 1);
  EXPECT_EQ(boxPoint(root), std::vector<double>({2, 4, 6}));
  const metaTreePtrT m0 = memberAt(root, 0);
  EXPECT_EQ(values(childByKey(m0, "MAT")), std::vector<double>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 4, 6, 1}));
  EXPECT_EQ(boxPoint(childByKey(m0, "PART")), std::vector<double>({2, 2, 2}));
  EXPECT_EQ(translation(memberAt(path(memberAt(root, 1), {"ASSEMBLY"}), 0)), std::vector<double>({10, 0, 0}));
  EXPECT_NE(childByKey(root, "MATES"), nullptr);
}

// The placements move (M before them); the member documents, nested assemblies included, keep
// their own coordinates.
TEST_F(Assembly3d, TransformMovesPlacementsAndOwnContentOnly) {
  metaTreePtrT root = parse(kPlaced);
  matrixC4x4<double> shift;
  shift[12] = 10;
  EXPECT_EQ(m3dDocumentC(root, 0).transform(shift), 1);
  EXPECT_EQ(boxPoint(root), std::vector<double>({11, 2, 3}));
  const metaTreePtrT m0 = memberAt(root, 0);
  EXPECT_EQ(translation(m0), std::vector<double>({11, 2, 3}));
  EXPECT_EQ(boxPoint(childByKey(m0, "PART")), std::vector<double>({1, 1, 1}));
  const metaTreePtrT m1 = memberAt(root, 1);
  EXPECT_EQ(translation(m1), std::vector<double>({10, 0, 0})) << "no placement: the identity moved";
  EXPECT_EQ(translation(memberAt(childByKey(m1, "ASSEMBLY"), 0)), std::vector<double>({5, 0, 0}));
  EXPECT_NE(childByKey(root, "MATES"), nullptr);
}

// ---- unit conversion ---------------------------------------------------------------------------

// A (no unit base) holds P1 (unit base 1) and A2 (unit base 1), which holds P2 (none).
constexpr const char* kUnits =
    "ASSEMBLY { BBOX3D { POINTS3D { POINT3D { 10 20 30 } } }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1 }"
    "  PART { PARTPREFS { UNITBASE { 1 } } BBOX3D { POINTS3D { POINT3D { 10 10 10 } } } } }"
    " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 20 0 1 } ASSEMBLY { ASMPREFS { UNITBASE { 1 } }"
    "  MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 30 0 0 1 } PART { BBOX3D { POINTS3D { POINT3D { 20 20 20 } } } } } } } }";

TEST_F(Assembly3d, ConvertUnitBaseWithRecursionConvertsEveryDocumentOnce) {
  metaTreePtrT root = parse(kUnits);
  m3dDocumentC(root, 0).convertUnitBase(10, true);
  const metaTreePtrT m0 = memberAt(root, 0), m1 = memberAt(root, 1);
  const metaTreePtrT p1 = childByKey(m0, "PART"), a2 = childByKey(m1, "ASSEMBLY");
  const metaTreePtrT p2 = childByKey(memberAt(a2, 0), "PART");
  EXPECT_EQ(boxPoint(root), std::vector<double>({1, 2, 3}));
  EXPECT_EQ(translation(m0), std::vector<double>({1, 0, 0}));
  EXPECT_EQ(translation(m1), std::vector<double>({0, 2, 0}));
  EXPECT_EQ(unitBase(root, "ASMPREFS"), 10);
  EXPECT_EQ(boxPoint(p1), std::vector<double>({1, 1, 1}));
  EXPECT_EQ(unitBase(p1, "PARTPREFS"), 10);
  EXPECT_EQ(unitBase(a2, "ASMPREFS"), 10);
  EXPECT_EQ(translation(memberAt(a2, 0)), std::vector<double>({3, 0, 0}));
  EXPECT_EQ(boxPoint(p2), std::vector<double>({2, 2, 2})) << "reached twice, converted once";
  EXPECT_EQ(unitBase(p2, "PARTPREFS"), 10);

  const std::string once = textOf(root);
  m3dDocumentC(root, 0).convertUnitBase(10, true);
  EXPECT_EQ(textOf(root), once);
}

TEST_F(Assembly3d, ConvertUnitBaseWithoutRecursionOrWithZero) {
  metaTreePtrT root = parse(kUnits);
  const std::string before = textOf(root);
  m3dDocumentC(root, 0).convertUnitBase(0, true);
  EXPECT_EQ(textOf(root), before) << "unit 0 is ignored";

  m3dAsmC(root, 0).convertUnitBase(10, false);
  const metaTreePtrT m0 = memberAt(root, 0), a2 = childByKey(memberAt(root, 1), "ASSEMBLY");
  EXPECT_EQ(boxPoint(root), std::vector<double>({1, 2, 3}));
  EXPECT_EQ(translation(m0), std::vector<double>({1, 0, 0}));
  EXPECT_EQ(unitBase(root, "ASMPREFS"), 10);
  EXPECT_EQ(boxPoint(childByKey(m0, "PART")), std::vector<double>({10, 10, 10}));
  EXPECT_EQ(unitBase(a2, "ASMPREFS"), 1);
  EXPECT_EQ(translation(memberAt(a2, 0)), std::vector<double>({30, 0, 0}));

  // Its own unit is right already; with recursion the members are still converted.
  m3dAsmC(root, 0).convertUnitBase(10, true);
  EXPECT_EQ(boxPoint(root), std::vector<double>({1, 2, 3}));
  EXPECT_EQ(translation(m0), std::vector<double>({1, 0, 0}));
  EXPECT_EQ(boxPoint(childByKey(m0, "PART")), std::vector<double>({1, 1, 1}));
  EXPECT_EQ(translation(memberAt(a2, 0)), std::vector<double>({3, 0, 0}));
}

// ---- negative members --------------------------------------------------------------------------

TEST_F(Assembly3d, RemoveNegativeMembersAtAnyDepth) {
  metaTreePtrT root = parse(
      "ASSEMBLY { MEMBER { PART { NAME { \"n0\" } MTYP { NEG } } } MEMBER { PART { NAME { \"p1\" } } }"
      " MEMBER { PART { NAME { \"n2\" } MTYP { NEG } } }"
      " MEMBER { ASSEMBLY { NAME { \"A2\" } MEMBER { PART { MTYP { NEG } } } MEMBER { PART { NAME { \"q\" } } } } } }");
  m3dAsmC assembly(root, 0);
  EXPECT_EQ(assembly.removeNegativeMembers(), 3);
  const m3dMembersC members = assembly.getMembers();
  ASSERT_EQ(members.getCount(), 2);
  EXPECT_EQ(str(members.getMember(0).getDocumentName()), "p1");
  const m3dMembersC inner = m3dAsmC(childByKey(members.getMember(1).getNode(), "ASSEMBLY"), 0).getMembers();
  ASSERT_EQ(inner.getCount(), 1);
  EXPECT_EQ(str(inner.getMember(0).getDocumentName()), "q");
  EXPECT_EQ(assembly.removeNegativeMembers(), 0);

  metaTreePtrT part = parse("PART { MTYP { NEG } }");
  EXPECT_EQ(m3dAsmC(part, 0).removeNegativeMembers(), 0);
}

// ---- axes and cosmetic sketches ----------------------------------------------------------------

// Two holes whose axes run along the part's z axis.
constexpr const char* kHoledPart =
    "PART { DOCNR { 4 } ITEMS {"
    " SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 }"
    "  LOOP { LINE { POINT { 0 0 } POINT { 9 0 } } LINE { POINT { 9 0 } POINT { 9 9 } }"
    "         LINE { POINT { 9 9 } POINT { 0 9 } } LINE { POINT { 0 9 } POINT { 0 0 } } }"
    "  LOOP { CIRCLE { POINT { 2 3 } RAD { 0.5 } } } LOOP { CIRCLE { POINT { 6 6 } RAD { 1 } } } }"
    " CUT { TYP { EXTRUDE } USED { \"Sk\" } PARAM { 4 0 0 } } } }";

// The member is turned a quarter about x (its z axis becomes the assembly's -y) and moved.
constexpr const char* kTurnedX = "MAT { 1 0 0 0 0 0 1 0 0 -1 0 0 100 0 0 1 }";

TEST_F(Assembly3d, AxesOfMembersArriveInAssemblyCoordinates) {
  metaTreePtrT part = parse(kHoledPart);
  pageMemC<m3dFeatAxisS> own;
  m3dPartC(part, 0).collectAxes(matrixC4x4<double>(), own, 1);
  ASSERT_EQ(own.count(), 2);

  metaTreePtrT root = parse((std::string("ASSEMBLY { MEMBER { ") + kTurnedX + " " + kHoledPart + " } }").c_str());
  // Looking along the assembly's z: in the member the view runs along y, across the axes.
  pageMemC<m3dFeatAxisS> axes;
  m3dDocumentC(root, 0).collectAxes(matrixC4x4<double>(), axes, 0);
  ASSERT_EQ(axes.count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const vectorC3d<double> start{own[i].start.x + 100, -own[i].start.z, own[i].start.y};
    const vectorC3d<double> end{own[i].end.x + 100, -own[i].end.z, own[i].end.y};
    EXPECT_EQ(axes[i].start, start);
    EXPECT_EQ(axes[i].end, end);
    EXPECT_EQ(axes[i].directionClass, m3dFeatAxisS::directionPerpendicular);
    EXPECT_EQ(axes[i].tag, 4);
  }
}

// In the part the sketch "Edge" faces the part's -y and "Flat" its z; the view along the
// assembly's z reaches the part as a view along its y, so only "Edge" faces it. The sketch is placed
// through both members into the assembly; a sketch already in the target stays as it was.
TEST_F(Assembly3d, CosmeticSketchesArePlacedIntoAssemblyCoordinates) {
  metaTreePtrT root = parse((std::string(
      "ASSEMBLY { MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 10 0 1 } ASSEMBLY { MEMBER { ") + kTurnedX +
      " PART { ITEMS { } ANNOTATIONSETS { ANNOTATIONSETCOSDRAWS {"
      " ANNOTATIONCOSSKETCH { NAME { \"Flat\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } }"
      " ANNOTATIONCOSSKETCH { NAME { \"Edge\" } MAT { 1 0 0 0 0 0 1 0 0 -1 0 0 1 2 3 1 } } } } } } } } }").c_str());
  metaTreePtrT target = parse(
      "ANNOTATIONSETCOSDRAWS { ANNOTATIONCOSSKETCH { NAME { \"Kept\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } } }");
  const std::string kept = textOf(child(target, 0));
  metaObjectC t(target, 0);
  m3dDocumentC(root, 0).collectCosmeticSketches(matrixC4x4<double>(), t);
  ASSERT_EQ(m3dAnnotationSetCosmeticDrawsC(target, 0).getCosSketchCount(), 2);
  EXPECT_EQ(textOf(child(target, 0)), kept);
  const metaTreePtrT placed = child(target, 1);
  EXPECT_EQ(name(placed), "Edge");
  EXPECT_EQ(values(childByKey(placed, "MAT")),
            std::vector<double>({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 101, 7, 2, 1}));
}

}  // namespace
