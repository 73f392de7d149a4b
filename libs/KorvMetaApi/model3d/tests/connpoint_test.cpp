// Connection points and the bounding box: finding a point by name, reading and writing its frame,
// scaling and transforming both, and finding the point a mate member reference names.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

using V = vectorC3d<double>;

// Starts from the default matrix, which is the identity, and replaces only the diagonal, so there
// is no translation. The sign of x * y * z decides the handedness: diag(-1, 1, 1) mirrors, with
// determinant -1, while diag(-1, -1, 1) has determinant 1 and is a rotation.
matrixC4x4<double> diag(double x, double y, double z) {
  matrixC4x4<double> m;
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}

// A half turn about z.
matrixC4x4<double> halfTurnZ() { return diag(-1, -1, 1); }

using ConnPoints = MetaTest;

// The lookup compares case and takes the lowest index among duplicates: "CP" is stored at 1 and 2
// and must give 1, while "Cp" matches neither spelling and gives an invalid point.
TEST_F(ConnPoints, FindReturnsTheFirstPointOfTheExactName) {
  metaTreePtrT connect = parse(
      "CONNECT { CONNPOINT { NAME { \"cp\" } } CONNPOINT { NAME { \"CP\" } } CONNPOINT { NAME { \"CP\" } } }");
  const m3dConnectionsC points(connect, 0);
  EXPECT_EQ(points.getCount(), 3);
  EXPECT_EQ(points.findConnPoint(s("CP")).getNode(), child(connect, 1));
  EXPECT_EQ(points.findConnPoint(s("cp")).getNode(), child(connect, 0));
  EXPECT_FALSE(points.findConnPoint(s("Cp")).isValid());
  EXPECT_EQ(points.getConnPoint(2).getNode(), child(connect, 2));
  EXPECT_FALSE(points.getConnPoint(3).isValid());
  EXPECT_FALSE(points.getConnPoint(-1).isValid());
  EXPECT_TRUE(points.getConnPoint(0).isConnPoint());
  // A view on an existing node is not enough: the CONNECT container itself must fail the test.
  EXPECT_FALSE(m3dConnPointC(connect, 0).isConnPoint());
}

TEST_F(ConnPoints, FrameReadsAsTheIdentityUnlessItHoldsSixteenValues) {
  // The last text holds seventeen values, the first sixteen of which would make a usable matrix
  // with 2 on the diagonal. Getting the identity shows that the count must match exactly and that
  // surplus values are not cut off.
  for (const char* text : {"CONNPOINT", "CONNPOINT { MAT { 1 2 3 } }",
                           "CONNPOINT { MAT { 2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 1 5 } }"}) {
    // Starts as true so that a call which leaves the flag untouched is caught.
    bool ok = true;
    EXPECT_EQ(m3dConnPointC(parse(text), 0).getMatrix(&ok), matrixC4x4<double>()) << text;
    EXPECT_FALSE(ok) << text;
  }
  metaTreePtrT node = parse("CONNPOINT");
  m3dConnPointC point(node, 0);
  bool ok = true;
  EXPECT_EQ(str(point.getName(&ok)), "");
  EXPECT_FALSE(ok);
  // Three different factors expose swapped axes, and show that the frame is stored without being
  // normalized.
  matrixC4x4<double> m = diag(2, 3, 4);
  m.setTranslation({1, 2, 3});
  point.setMatrix(m);
  EXPECT_EQ(point.getMatrix(&ok), m);
  EXPECT_TRUE(ok);
  // The node began without children, so the empty NAME in front of MAT comes from the calls above.
  EXPECT_EQ(textOf(node), textOf(parse("CONNPOINT { NAME MAT { 2 0 0 0 0 3 0 0 0 0 4 0 1 2 3 1 } }")));
}

TEST_F(ConnPoints, ScaleMovesThePointAndKeepsItsAxes) {
  metaTreePtrT connect = parse("CONNECT { CONNPOINT { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1 } } OTHER { 1 } }");
  // Only the translation is multiplied, (1, 2, 3) to (2, 4, 6); the axis entries and the value
  // under OTHER stay.
  EXPECT_EQ(m3dGeomOpBaseC(connect, 0).scale(2), 1);
  EXPECT_EQ(textOf(connect),
            textOf(parse("CONNECT { CONNPOINT { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 2 4 6 1 } } OTHER { 1 } }")));
}

TEST_F(ConnPoints, TransformKeepsTheFrameRightHanded) {
  const struct {
    const char* name;
    matrixC4x4<double> m;
    V x, y, z, origin;
  } cases[] = {
      // A mirror in x: x and z follow the geometry, y is turned back.
      {"mirror x", diag(-1, 1, 1), {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 2, 3}},
      {"mirror z", diag(1, 1, -1), {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 2, -3}},
      // A rotation is taken as it is.
      {"half turn z", halfTurnZ(), {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, -2, 3}},
  };
  for (const auto& c : cases) {
    metaTreePtrT node = parse("CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }");
    m3dConnPointC point(node, 0);
    // The change is made through the general geometry view, yet read back through the point
    // created before it, so both must work on the same node.
    EXPECT_EQ(m3dGeomOpBaseC(node, 0).transform(c.m), 1) << c.name;
    const matrixC4x4<double> f = point.getMatrix();
    EXPECT_EQ(f.getXAxis(), c.x) << c.name;
    EXPECT_EQ(f.getYAxis(), c.y) << c.name;
    EXPECT_EQ(f.getZAxis(), c.z) << c.name;
    EXPECT_EQ(f.getTranslation(), c.origin) << c.name;
    EXPECT_GT(f.determinant3x3(), 0) << c.name;
  }
}

// The half turn sends (1, 2, 3) to (-1, -2, 3) and leaves the origin alone. Taking the smaller and
// larger value for each coordinate gives (-1, -2, 0) and (0, 0, 3), neither of which is a mapped
// corner.
TEST_F(ConnPoints, BoxTransformMapsBothCornersAndKeepsMinimumBeforeMaximum) {
  const struct {
    const char* name;
    matrixC4x4<double> m;
    const char* after;
  } cases[] = {
      {"half turn z", halfTurnZ(), "POINT3D { -1 -2 0 } POINT3D { 0 0 3 }"},
      {"mirror y", diag(1, -1, 1), "POINT3D { 0 -2 0 } POINT3D { 1 0 3 }"},
  };
  for (const auto& c : cases) {
    metaTreePtrT box = parse("BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 1 2 3 } } }");
    EXPECT_EQ(m3dGeomOpBaseC(box, 0).transform(c.m), 1) << c.name;
    EXPECT_EQ(textOf(box), textOf(parse((std::string("BBOX3D { POINTS3D { ") + c.after + " } }").c_str())))
        << c.name;
  }
  // With the translation; only the two stored corners are mapped.
  metaTreePtrT box = parse("BBOX3D { POINTS3D { POINT3D { 0 0 0 } POINT3D { 1 1 0 } } }");
  // Elements 0 to 2 hold the image of x and 4 to 6 that of y. Corner (1, 1, 0) lands at (-1 + 10,
  // 1, 0) = (9, 1, 0) and the origin at (10, 0, 0), which sort into (9, 0, 0) and (10, 1, 0).
  matrixC4x4<double> quarter;  // a quarter turn about z, shifted by (10, 0, 0)
  quarter[0] = 0;
  quarter[1] = 1;
  quarter[4] = -1;
  quarter[5] = 0;
  quarter.setTranslation({10, 0, 0});
  m3dBoundingBoxC(box, 0).transform(quarter);
  EXPECT_EQ(textOf(box), textOf(parse("BBOX3D { POINTS3D { POINT3D { 9 0 0 } POINT3D { 10 1 0 } } }")));
}

// Both calls report 1 on an empty box, but only scale adds the empty POINTS3D.
TEST_F(ConnPoints, BoxWithoutPointsIsLeftByTransformAndGetsThemFromScale) {
  metaTreePtrT box = parse("BBOX3D");
  EXPECT_EQ(m3dBoundingBoxC(box, 0).transform(halfTurnZ()), 1);
  EXPECT_EQ(textOf(box), "BBOX3D");
  EXPECT_EQ(m3dBoundingBoxC(box, 0).scale(2), 1);
  EXPECT_EQ(textOf(box), textOf(parse("BBOX3D { POINTS3D }")));
  // Every stored coordinate is scaled; a point of another size keeps its size.
  metaTreePtrT full = parse("BBOX3D { POINTS3D { POINT3D { 1 -2 3 } POINT3D { 4 5 } } }");
  m3dGeomOpBaseC(full, 0).scale(0.5);
  EXPECT_EQ(textOf(full), textOf(parse("BBOX3D { POINTS3D { POINT3D { 0.5 -1 1.5 } POINT3D { 2 2.5 } } }")));
}

TEST_F(ConnPoints, ReferenceFindsThePointInThePartOfItsMember) {
  metaTreePtrT a = parse(
      "ASSEMBLY { MEMBER { PART { CONNECT { CONNPOINT { NAME { \"CP1\" } } } } }"
      " MEMBER { ASSEMBLY { MEMBER { PART { CONNECT { CONNPOINT { NAME { \"CP1\" } } } } } } } }");
  const m3dAsmC assembly(a, 0);
  m3dConnPointC point;
  // The path reads from the inside out and counts from 1: member 2 of the outer assembly, then
  // member 1 of the assembly in it, then the point "CP1" in that part.
  connPointOfReference(s("CP1@1@2"), point, assembly);
  const metaTreePtrT nestedPart = childByKey(child(childByKey(child(a, 1), "ASSEMBLY"), 0), "PART");
  EXPECT_EQ(point.getNode(), child(childByKey(nestedPart, "CONNECT"), 0));
  EXPECT_TRUE(point.isConnPoint());

  // An assembly member, a path past the end, a path below a part, a name not there: no point, and
  // nothing is added to the tree.
  const std::string before = textOf(a);
  // The point still holds the match found above when the loop starts, so a failed lookup must
  // clear it. A bare "CP1" names no member and finds nothing, although both parts have a point of
  // that name.
  for (const char* reference : {"CP1@2", "CP1@3", "CP1@1@1", "CPX@1", "CP1", ""}) {
    connPointOfReference(s(reference), point, assembly);
    EXPECT_FALSE(point.isValid()) << reference;
    EXPECT_EQ(textOf(a), before) << reference;
  }
}

}  // namespace
