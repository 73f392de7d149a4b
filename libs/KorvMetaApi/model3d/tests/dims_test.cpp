// Custom dimensions and thread specifications: view matrices, accessors, and how both follow
// scaling, transformation and unit conversion of their document.
#include <cmath>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dcustomdim.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"

using namespace metatest;

namespace {

// Parses short tree texts, runs scaling, transformation or unit conversion on a node, and compares
// the numbers left in the tree with expected ones. The larger tests share the text kPart; kValues
// states how its keys must react, and checkAll joins the two, repeating the thread rows for the
// conical kind. Operations change the parsed tree in place, so a test parses its own tree and its
// later checks build on its earlier changes. Small trees cover view rotations, nodes created for
// missing content, and the accessors of a thread specification.
class Dims : public MetaTest {};

// The first node named key at or below node, depth first.
metaTreePtrT find(metaTreePtrT node, const char* key) {
  // The search starts at the children, so the key of node itself is not compared. A child is
  // tested before its own subtree, which makes the result the first match in document order:
  // POINT3D below ANNOCUSTDIMREFPOINTS is the first reference point.
  for (metaTreePtrT c = metaTreeGetFirstChild(node); c; c = metaTreeGetNextSibling(c)) {
    if (nameOf(c) == key) return c;
    if (metaTreePtrT hit = find(c, key)) return hit;
  }
  return nullptr;
}

// Copies the values out because buf ends with this call. A node without values gives an empty
// vector, which the tests use to tell "no value" from a stored 0.
std::vector<double> vals(metaTreePtrT node) {
  metaObjValueBufferT<double> buf;
  metaObjListValContainerT<double>(node, 0).getValues(buf);
  return std::vector<double>(buf.data, buf.data + buf.count());
}

// The matrix is stored by columns: elements 0-2, 4-6 and 8-10 are the images of the axes, 12-14
// the translation. Elements 3, 7, 11 and 15 are not read, so a test that cares about them has to
// check them itself.
vectorC3d<double> apply(const matrixC4x4<double>& m, const vectorC3d<double>& p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Quarter turn about x (y goes to z) followed by a move of (5, 0, 0).
matrixC4x4<double> turnAndMove() {
  // Starts from the default matrix, taken as the identity, and sets just the elements that differ.
  // With these values the point (1, 2, 3) goes to (6, -3, 2): y and z turn to -3 and 2, then x
  // moves by 5.
  matrixC4x4<double> m;
  m[5] = 0;
  m[6] = 1;
  m[9] = -1;
  m[10] = 0;
  m[12] = 5;
  return m;
}

// A macro rather than a constant, because kPart joins it with neighbouring string literals at
// compile time. Both thread kinds get the same text this way, which checkAll needs in order to use
// one row for both.
#define THREAD_SPEC_BODY                                                                     \
  " THDIA { 6 } THLEN { 10 } THPITCH { 1 } THFEATDIA { 5 } THDIR { 1 } ANNOTHAXISDIR { 0 0 1 }" \
  " ANNOTHAXISPNT { 1 2 3 } ANNOTHDIASTARTPNT { 1 0 0 } ANNOTHDIAENDPNT { 1 0 10 }"             \
  " ANNOFTDIASTARTPNT { 0 1 0 } ANNOFTDIAENDPNT { 0 1 10 }"

// A part in unit 1 with one custom dimension and a cylindrical and a conical thread of equal values.
const char* kPart =
    "PART { PARTPREFS { UNITBASE { 1 } } ANNOTATIONSETS {"
    " ANNOTATIONSETCUSTOMDIM { ANNOCUSTDIMP2P { ANNOCUSTDIMTYPE { \"LIN\" }"
    "  ANNOCUSTDIMREFPOINTS { ANNOCUSTDIMREFPOINT { POINT3D { 1 2 3 } } ANNOCUSTDIMREFPOINT { POINT3D { 4 5 6 } } }"
    "  ANNOCUSTDIMVIEWLIST { ANNOCUSTDIMVIEW { VIEWNR { 2 } VIEWTEXT { \"A\" } ANNOCUSTOMDIMVIEWTEXTPOST { 7 8 9 } } } } }"
    " ANNOTATIONSETTHREAD {"
    "  ANNOTATIONTHREAD { THDESC { \"M6\" } ANNOTATIONTHREADSPEC { ANNOTATIONCYLTHREADSPEC {" THREAD_SPEC_BODY "} } }"
    "  ANNOTATIONTHREAD { THDESC { \"M6\" } ANNOTATIONTHREADSPEC { ANNOTATIONCONTHREADSPEC {" THREAD_SPEC_BODY "} } } } } }";

// One row of expectations for a key of kPart. A row with neither isPoint nor isDirection must come
// through a transform unchanged, even if it is a length. Rows with one of the two need three
// numbers in before, since expectedAfterTransform reads indices 0 to 2.
struct ValueCase {
  const char* owner;  // the dimension or specification holding the key
  const char* key;
  std::vector<double> before;
  bool isLength;     // scales with the unit
  bool isPoint;      // moves with the whole placement
  bool isDirection;  // turns with the placement, keeps its size
};

// The before values must agree with the text of kPart. Thread rows name the cylindrical kind
// alone, as checkAll adds the conical one. VIEWNR and THDIR have no flag set and guard against
// scaling a number that is no length.
const std::vector<ValueCase> kValues = {
    {"ANNOCUSTDIMP2P", "VIEWNR", {2}, false, false, false},
    {"ANNOCUSTDIMREFPOINTS", "POINT3D", {1, 2, 3}, true, true, false},
    {"ANNOCUSTDIMVIEW", "ANNOCUSTOMDIMVIEWTEXTPOST", {7, 8, 9}, true, true, false},
    {"ANNOTATIONCYLTHREADSPEC", "THDIA", {6}, true, false, false},
    {"ANNOTATIONCYLTHREADSPEC", "THLEN", {10}, true, false, false},
    {"ANNOTATIONCYLTHREADSPEC", "THPITCH", {1}, true, false, false},
    {"ANNOTATIONCYLTHREADSPEC", "THFEATDIA", {5}, true, false, false},
    {"ANNOTATIONCYLTHREADSPEC", "THDIR", {1}, false, false, false},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOTHAXISDIR", {0, 0, 1}, false, false, true},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOTHAXISPNT", {1, 2, 3}, true, true, false},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOTHDIASTARTPNT", {1, 0, 0}, true, true, false},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOTHDIAENDPNT", {1, 0, 10}, true, true, false},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOFTDIASTARTPNT", {0, 1, 0}, true, true, false},
    {"ANNOTATIONCYLTHREADSPEC", "ANNOFTDIAENDPNT", {0, 1, 10}, true, true, false},
};

// Works out the expected values apart from the tested operation, by way of apply. Plain lengths
// such as THDIA stay as they are, because the matrix used here turns and moves but does not
// stretch.
std::vector<double> expectedAfterTransform(const ValueCase& c, const matrixC4x4<double>& m) {
  if (!c.isPoint && !c.isDirection) return c.before;
  const vectorC3d<double> p{c.before[0], c.before[1], c.before[2]};
  vectorC3d<double> r = apply(m, p);
  if (c.isDirection) {
    // Subtracting the image of the origin removes the translation from a direction. For the axis
    // (0, 0, 1), apply gives (5, -1, 0) and the origin goes to (5, 0, 0), which leaves (0, -1, 0).
    const vectorC3d<double> o = apply(m, {0, 0, 0});
    r = {r.x - o.x, r.y - o.y, r.z - o.z};
  }
  return {r.x, r.y, r.z};
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  // The sizes must match before the loop indexes want. A failed ASSERT leaves this helper only, so
  // the caller carries on with its next row.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " [" << i << "]";
}

// Runs every row against the dimension and against both thread kinds (the conical copy of each
// cylindrical row must end the same).
template <class Expect>
void checkAll(metaTreePtrT part, Expect expected) {
  for (const ValueCase& c : kValues) {
    std::vector<const char*> owners{c.owner};
    // The std::string makes this a comparison of text; comparing the two char pointers would
    // compare addresses.
    if (std::string(c.owner) == "ANNOTATIONCYLTHREADSPEC") owners.push_back("ANNOTATIONCONTHREADSPEC");
    for (const char* owner : owners) {
      metaTreePtrT holder = find(part, owner);
      ASSERT_NE(holder, nullptr) << owner;
      // The key is looked up below holder and not below part, because both thread kinds hold the
      // same keys. A search from part would stop at the cylindrical thread and leave the conical
      // one untested.
      expectNear(vals(find(holder, c.key)), expected(c), std::string(owner) + "/" + c.key);
    }
  }
}

TEST_F(Dims, UnitConversionScalesEveryLengthOnceAndARepeatChangesNothing) {
  metaTreePtrT part = parse(kPart);
  m3dPartC doc(part, 0);
  doc.convertUnitBase(0.5, true);  // unit 1 -> 0.5: every length doubles
  checkAll(part, [](const ValueCase& c) {
    std::vector<double> v = c.before;
    if (c.isLength)
      for (double& x : v) x *= 2;
    return v;
  });
  const std::string once = textOf(part);
  // The part is in unit 0.5 by now, so the factor is 1. If the call scaled again, THDIA would go
  // from 6 over 12 to 24 and the texts would differ.
  doc.convertUnitBase(0.5, true);
  EXPECT_EQ(textOf(part), once);
  EXPECT_EQ(str(metaObjStrC(find(part, "VIEWTEXT"), 0).get()), "A");
}

TEST_F(Dims, TransformMovesPointsAndTurnsDirectionsWithoutStretchingThem) {
  const matrixC4x4<double> m = turnAndMove();
  metaTreePtrT part = parse(kPart);
  // The transform starts at the part node and has to reach the dimension and both threads below
  // it; the table check then looks at the values in those places.
  EXPECT_EQ(m3dGeomOpBaseC(part, 0).transform(m), 1);
  checkAll(part, [&](const ValueCase& c) { return expectedAfterTransform(c, m); });
  // The quarter turn takes the axis (0, 0, 1) to (0, -1, 0).
  expectNear(vals(find(find(part, "ANNOTATIONCONTHREADSPEC"), "ANNOTHAXISDIR")), {0, -1, 0}, "axis");
}

TEST_F(Dims, DirectScaleOfAThreadAnnotationAndOfADimensionThroughTheRegistry) {
  metaTreePtrT part = parse(kPart);
  metaTreePtrT thread = find(part, "ANNOTATIONTHREAD");
  // Scales from the annotation node, one level above the container of the specification, so the
  // operation has to pass down. The diameter goes from 6 to 18 and the z of the axis point from 3
  // to 9, while the direction keeps its length.
  EXPECT_EQ(m3dGeomOpBaseC(thread, 0).scale(3), 1);
  m3dAnnotationThreadSpecificationC spec = m3dAnnotationThreadC(thread, 0).getThreadSpecification();
  EXPECT_DOUBLE_EQ(spec.getDiameter(), 18);
  EXPECT_DOUBLE_EQ(spec.getAxisPoint().z, 9);
  EXPECT_EQ(spec.getAxisDirection(), (vectorC3d<double>{0, 0, 1}));

  metaTreePtrT dim = find(part, "ANNOCUSTDIMP2P");
  // The earlier scale by 3 touched the thread alone, so the dimension still has its parsed values
  // here. Its second point (4, 5, 6) becomes (8, 10, 12), and the view number stays 2.
  EXPECT_EQ(m3dGeomOpBaseC(dim, 0).scale(2), 1);
  m3dAnnotationCustomDimP2PC d(dim, 0);
  ASSERT_EQ(d.getRefPoints().count(), 2);
  expectNear(vals(find(d.getRefPoints().getNodeAt(1), "POINT3D")), {8, 10, 12}, "second reference point");
  ASSERT_EQ(d.getViews().count(), 1);
  EXPECT_EQ(d.getViews().get(0).getViewNumber(), 2);
}

// ---- view matrices -----------------------------------------------------------------------------

TEST_F(Dims, ViewNumberChoosesItsRotation) {
  struct Case {
    const char* view;
    vectorC3d<double> x, y, z;  // images of the three axes
  };
  // Numbers 0 to 5 have their own rows; 6, -1 and a missing number must all give the identity, as
  // view 0 does. View 2 is a quarter turn about y: x goes to (0, 0, -1) and z to (1, 0, 0).
  const Case cases[] = {
      {"VIEWNR { 0 }", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {"VIEWNR { 1 }", {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"VIEWNR { 2 }", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},  {"VIEWNR { 3 }", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {"VIEWNR { 4 }", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {"VIEWNR { 5 }", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"VIEWNR { 6 }", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {"VIEWNR { -1 }", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    metaTreePtrT node = parse((std::string("ANNOCUSTDIMVIEW { ") + c.view + " }").c_str());
    const matrixC4x4<double> m = m3dAnnotationCustomDimViewC(node, 0).getViewMatrix();
    // The comparison is exact, so the matrix has to hold true 0, 1 and -1. Entries computed from
    // sine and cosine of a quarter turn would leave a remainder near 6e-17 and fail.
    EXPECT_EQ(apply(m, {1, 0, 0}), c.x);
    EXPECT_EQ(apply(m, {0, 1, 0}), c.y);
    EXPECT_EQ(apply(m, {0, 0, 1}), c.z);
    // These four elements are checked one by one because apply does not read them.
    EXPECT_EQ(m[3], 0);
    EXPECT_EQ(m[7], 0);
    EXPECT_EQ(m[11], 0);
    EXPECT_EQ(m[15], 1);
  }
  // A view without a number reads view 0 and is left with an empty number node.
  metaTreePtrT bare = parse("ANNOCUSTDIMVIEW { }");
  EXPECT_EQ(m3dAnnotationCustomDimViewC(bare, 0).getViewNumber(), 0);
  ASSERT_NE(find(bare, "VIEWNR"), nullptr);
  EXPECT_EQ(metaTreeGetFirstChild(find(bare, "VIEWNR")), nullptr);
}

// ---- missing content ---------------------------------------------------------------------------

TEST_F(Dims, MissingListsAndPositionsAreCreatedAsDocumented) {
  metaTreePtrT dim = parse("ANNOCUSTDIMP2P { }");
  // Scaling reports 1 even though the dimension has nothing to scale, and it leaves both empty
  // lists behind as a side effect.
  EXPECT_EQ(m3dGeomOpBaseC(dim, 0).scale(2), 1);
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(dim)), "ANNOCUSTDIMREFPOINTS ANNOCUSTDIMVIEWLIST");
  EXPECT_EQ(metaTreeGetFirstChild(find(dim, "ANNOCUSTDIMREFPOINTS")), nullptr);

  // Scaling a view without text position leaves the new position empty; a transform then writes
  // the matrix's translation.
  metaTreePtrT view = parse("ANNOCUSTDIMVIEW { VIEWNR { 1 } }");
  EXPECT_EQ(m3dGeomOpBaseC(view, 0).scale(2), 1);
  EXPECT_TRUE(vals(find(view, "ANNOCUSTOMDIMVIEWTEXTPOST")).empty());
  // A position without values counts as the origin, so the transform yields the translation alone,
  // (5, 0, 0), and stores it as three values.
  EXPECT_EQ(m3dGeomOpBaseC(view, 0).transform(turnAndMove()), 1);
  expectNear(vals(find(view, "ANNOCUSTOMDIMVIEWTEXTPOST")), {5, 0, 0}, "text position");
  expectNear(vals(find(view, "VIEWNR")), {1}, "view number");

  // A thread annotation whose container is missing gets an empty one and nothing else.
  metaTreePtrT thread = parse("ANNOTATIONTHREAD { THDESC { \"M4\" } }");
  m3dGeomOpBaseC(thread, 0).scale(2);
  // Compares with the text of a parsed tree instead of a literal, so the check does not depend on
  // how textOf lays out its output.
  EXPECT_EQ(textOf(thread), textOf(parse("ANNOTATIONTHREAD { THDESC { \"M4\" } ANNOTATIONTHREADSPEC { } }")));

  // Scaling a specification without pitch stores an explicit 0; a point of two values is
  // rewritten as (0, 0, 0).
  metaTreePtrT spec = parse("ANNOTATIONCYLTHREADSPEC { THDIA { 6 } ANNOTHAXISPNT { 1 2 } }");
  EXPECT_EQ(m3dGeomOpBaseC(spec, 0).scale(2), 1);
  expectNear(vals(find(spec, "THPITCH")), {0}, "pitch");
  expectNear(vals(find(spec, "THDIA")), {12}, "diameter");
  expectNear(vals(find(spec, "ANNOTHAXISPNT")), {0, 0, 0}, "axis point");
  EXPECT_EQ(find(spec, "ANNOTHAXISDIR"), nullptr);  // a direction is not scaled, not even read
}

// ---- accessors ---------------------------------------------------------------------------------

TEST_F(Dims, ThreadAccessorsReadWriteAndCreateTheirNodes) {
  metaTreePtrT node = parse("ANNOTATIONCONTHREADSPEC { THLEN { 4 } ANNOTHDIAENDPNT { 1 2 } }");
  m3dAnnotationThreadSpecificationC spec(node, 0);
  EXPECT_DOUBLE_EQ(spec.getLength(), 4);
  // Reading has a side effect: the missing pitch gives 0 and its key node is created, which the
  // next check looks for.
  EXPECT_DOUBLE_EQ(spec.getPitch(), 0);
  ASSERT_NE(find(node, "THPITCH"), nullptr);
  spec.setLength(7.5);
  spec.setFeatureDiameter(3.25);
  EXPECT_DOUBLE_EQ(spec.getLength(), 7.5);
  EXPECT_DOUBLE_EQ(spec.getFeatureDiameter(), 3.25);
  expectNear(vals(find(node, "THLEN")), {7.5}, "length keeps one value");

  EXPECT_EQ(spec.getDiameterEndPoint(), (vectorC3d<double>{0, 0, 0}));  // two values read as none
  // The setter replaces the two old values with three; appending would leave five.
  spec.setDiameterEndPoint(4, 5, 6);
  expectNear(vals(find(node, "ANNOTHDIAENDPNT")), {4, 5, 6}, "end point");
  spec.setAxisDirection(0, 1, 0);
  const metaTreePtrT axis = spec.getAxisDirectionObject().getNode();
  EXPECT_EQ(axis, find(node, "ANNOTHAXISDIR"));
  EXPECT_EQ(spec.getAxisDirection(), (vectorC3d<double>{0, 1, 0}));
  // Kept in a variable so that the accessor, which creates the missing node, has run before find
  // searches for it. Inside one EXPECT_EQ the order of the two calls would not be fixed.
  const metaTreePtrT start = spec.getFeatureDiameterStartPointObject().getNode();
  EXPECT_EQ(start, find(node, "ANNOFTDIASTARTPNT"));
}

}  // namespace
