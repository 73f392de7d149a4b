// The feature family: forwarding of the feature slots to the class registered for a node's key
// (and the prototype's node coming back, also on a throw), getters that create and tests that do
// not, the parameter vector, blend parts, work planes and their parameter lists, and the list
// passes (expansion by key, draft histories, face colour annotations).
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/m3dfeatblend.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dfeatpasses.h"
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// ---- test-only feature classes -----------------------------------------------------------------

int g_expanded = 0;

// Expands by counting; registered for "TESTEXPAND".
class CountingFeatC : public m3dFeatGenC {
 public:
  // A generic feature view on a node with this key ends up in the expand() below.
  static mzComStringC keyName() { return mzComStringC("TESTEXPAND"); }
  using m3dFeatGenC::m3dFeatGenC;
  // The call arrives at the registered prototype and not at an object the test holds, so it counts
  // in a global. A test has to set that to 0 before each pass it measures.
  int32_t expand() override {
    ++g_expanded;
    return 1;
  }
};

// Fails to expand; registered for "TESTFAIL".
class FailingFeatC : public m3dFeatGenC {
 public:
  static mzComStringC keyName() { return mzComStringC("TESTFAIL"); }
  using m3dFeatGenC::m3dFeatGenC;
  // The result 0 means failure and makes a pass over a feature list stop here.
  int32_t expand() override { return 0; }
};

// Throws from slot 3, and forwards slot 5 for the node named in "INNER" (a nested forwarded call
// on the same thread); registered for "TESTTHROW".
class ThrowingFeatC : public m3dFeatGenC {
 public:
  static mzComStringC keyName() { return mzComStringC("TESTTHROW"); }
  using m3dFeatGenC::m3dFeatGenC;
  // Leaves a forwarded call by exception, the path on which the prototype's node could be left
  // pointing at this feature.
  int32_t getBooleanOperation() override { throw std::runtime_error("slot 3"); }
  // The name is read once before and once after the nested call. Both calls run on the same
  // prototype, so the second read gives this feature's name only if the inner call put the node
  // back.
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override {
    names.add(getName());
    // A node without an "INNER" child ends the recursion.
    const metaTreePtrT inner = metaTreeGetFirstChild(findChild(mzComStringC("INNER")));
    if (inner) m3dFeatGenC(inner, 0).collectUsedNames(names);
    names.add(getName());
    return 1;
  }
};

// Replaces itself by a "TESTEXPAND" feature, as an expansion into plain features does; registered
// for "TESTREPLACE".
class ReplacingFeatC : public m3dFeatGenC {
 public:
  static mzComStringC keyName() { return mzComStringC("TESTREPLACE"); }
  using m3dFeatGenC::m3dFeatGenC;
  int32_t expand() override {
    // The parent has to be fetched while the node is still in the tree, since it is needed for the
    // insertion.
    metaObjectC parent(getParentNode(), 0);
    // The replacement goes in before the old node is taken out, because the old node marks the
    // position.
    parent.insertChild(getNode(), nullptr, metaTreeNewElementNode(mzComStringC("TESTEXPAND")));
    metaObjectC self(getNode(), 0);
    // Detaching comes before releasing, or the parent's list would still hold a released node.
    // After the release nothing may read this feature's node any more.
    self.detach(0);
    metaTreeReleaseNode(self.getNode());
    return 1;
  }
};

// Ties each key to its class for calls through m3dFeatGenC. Without it the nodes would get the
// defaults: expand() would return 1 and the counter would stay at 0.
META_REGISTER_HELPER_UNCHECKED(ReplacingFeatC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER_UNCHECKED(CountingFeatC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER_UNCHECKED(FailingFeatC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER_UNCHECKED(ThrowingFeatC, m3dFeatGenC, "m3dFeatGenC")

class Features : public MetaTest {
 protected:
  // The n-th child of the node.
  metaTreePtrT item(metaTreePtrT root, int n) { return child(root, n); }
};

// Copies the paged list into a vector, so that one comparison covers both the number and the order
// of the names.
std::vector<std::string> names(const pageMemC<mzComStringC>& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(str(list[i]));
  return out;
}

// Reads every child as a number, which fits lists such as "PARAM" of an extrusion or "MAT", but
// not plane parameters that contain a name.
std::vector<double> values(metaTreePtrT list) {
  std::vector<double> out;
  for (metaTreePtrT n = metaTreeGetFirstChild(list); n; n = metaTreeGetNextSibling(n))
    out.push_back(metaTreeReadNumber(n));
  return out;
}

pageMemC<mzComStringC> keyList(std::initializer_list<const char*> keys) {
  pageMemC<mzComStringC> list;
  for (const char* k : keys) list.add(mzComStringC(k));
  return list;
}

// ---- forwarding ---------------------------------------------------------------------------------

TEST_F(Features, BooleanOperationReachesTheRegisteredClass) {
  metaTreePtrT items = parse(
      "ITEMS { BASE { NAME { \"b\" } } CUT { } SWEEP { SOLIDOP { 7 } } SWEEP { SOLIDOP { 0 } } SWEEP { }"
      " DRILLING { } PLANE { } FOEFEAT { } FEATINFO { } ~ }");
  // A base body gives 0, a cut and a drilling give 1. A sweep follows its "SOLIDOP": 7 counts as
  // 1, and 0 or a missing value as 0. The last four entries have no boolean operation and give the
  // default 2.
  const int32_t expected[] = {0, 1, 1, 0, 0, 1, 2, 2, 2, 2};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m3dFeatGenC(item(items, i), 0).getBooleanOperation(), expected[i]);
  }
  // A derived view that does not override the slot forwards as well.
  EXPECT_EQ(m3dFeatExtrudeC(item(items, 1), 0).getBooleanOperation(), 1);
  // The prototypes are pointed back at no node after every call.
  EXPECT_EQ(m3dFeatGenC::castFromNode(item(items, 0)).prototype->getNode(), nullptr);
}

TEST_F(Features, SlotDefaultsForKeysWithoutAClass) {
  metaTreePtrT items = parse("ITEMS { FOEFEAT { NAME { \"f\" } } ~ BASE { } }");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    m3dFeatGenC f(item(items, i), 0);
    pageMemC<m3dFeatAxisS> axes;
    pageMemC<mzComStringC> used;
    const double z[3] = {0, 0, 1};
    EXPECT_EQ(f.collectAxes(axes), 0);
    EXPECT_EQ(axes.count(), 0);
    // The default expand() reports success, so a list pass goes on behind features it cannot
    // expand.
    EXPECT_EQ(f.expand(), 1);
    // The result 0 says that no reference was renamed.
    EXPECT_EQ(f.renameReference(mzComStringC("a"), mzComStringC("b")), 0);
    EXPECT_FALSE(f.isAxisParallel(z));
    EXPECT_FALSE(f.hasHistory());
    if (i < 2) {  // a base body names its sketch; these have nothing to name
      EXPECT_EQ(f.collectUsedNames(used), 1);
      EXPECT_EQ(used.count(), 0);
    }
  }
  // A view without node answers the defaults too.
  m3dFeatGenC none;
  EXPECT_EQ(none.getBooleanOperation(), 2);
  EXPECT_FALSE(none.hasHistory());
}

TEST_F(Features, HistoryGetterCreatesAndTestDoesNot) {
  metaTreePtrT items = parse("ITEMS { FOEFEAT { } BASE { HISTORY { BASE { } CUT { } } } }");
  m3dFeatGenC foreign(item(items, 0), 0);
  // The test has to run before getHistory below, which creates the child that it looks for.
  EXPECT_FALSE(foreign.hasHistory());
  EXPECT_EQ(childByKey(item(items, 0), "HISTORY"), nullptr);
  m3dFeatureBaseCollectionC out;
  // The caller's view is pointed at the history and returned by reference, so the same object can
  // be used again for the next feature.
  EXPECT_EQ(&foreign.getHistory(out), &out);
  EXPECT_NE(out.getNode(), nullptr);
  // The view stands on the child inside the feature, so changes made through it reach the tree.
  EXPECT_EQ(out.getNode(), childByKey(item(items, 0), "HISTORY"));

  m3dFeatGenC base(item(items, 1), 0);
  EXPECT_TRUE(base.hasHistory());
  base.getHistory(out);
  EXPECT_EQ(out.getFeatureCount(), 2);
}

TEST_F(Features, PrototypeNodeComesBackAfterAThrowAndNestedCalls) {
  metaTreePtrT items = parse(
      "ITEMS { TESTTHROW { NAME { \"outer\" } INNER { TESTTHROW { NAME { \"inner\" } } } } }");
  metaTreePtrT outer = item(items, 0);
  // The prototype is shared by all nodes with this key, which is why its node must be restored
  // after each call.
  m3dFeatGenC* proto = m3dFeatGenC::castFromNode(outer).prototype;
  ASSERT_NE(proto, nullptr);
  metaTreePtrT before = proto->getNode();

  // The exception has to pass through the forwarding call unchanged, and the next line checks that
  // the node was restored on the way out.
  EXPECT_THROW(m3dFeatGenC(outer, 0).getBooleanOperation(), std::runtime_error);
  EXPECT_EQ(proto->getNode(), before);

  pageMemC<mzComStringC> list;
  EXPECT_EQ(m3dFeatGenC(outer, 0).collectUsedNames(list), 1);
  // The outer call adds "outer", the nested one adds "inner" twice, and the outer one reads its
  // name again. If the node were not put back, the last entry would be "inner".
  EXPECT_EQ(names(list), (std::vector<std::string>{"outer", "inner", "inner", "outer"}));
  EXPECT_EQ(proto->getNode(), before);
}

// ---- values -------------------------------------------------------------------------------------

TEST_F(Features, GettersCreateAndTestsDoNot) {
  metaTreePtrT root = parse("ROOT { BASE { } BLEND { } BASE { ANNOTATIONSETS { } } }");
  metaTreePtrT body = item(root, 0);
  m3dFeatBodyC b(body, 0);
  EXPECT_FALSE(b.isExtrude());
  EXPECT_FALSE(b.isRotate());
  EXPECT_FALSE(b.hasType());
  EXPECT_FALSE(b.hasDraftAngle());
  EXPECT_FALSE(b.hasCenterLine());
  EXPECT_FALSE(b.hasFace());
  EXPECT_EQ(m3dFeatGenC(body, 0).getThreadAnnotationSet().getNode(), nullptr);
  // None of the questions above left a child behind, not even the request for the thread set. This
  // check must stay ahead of the getters, which do create.
  EXPECT_EQ(textOf(body), "BASE");

  // Reading a missing name gives an empty text and also creates the "NAME" child, as the lines
  // below show.
  EXPECT_EQ(str(b.getName()), "");
  EXPECT_EQ(str(b.getType()), "");
  EXPECT_NE(childByKey(body, "NAME"), nullptr);
  EXPECT_NE(childByKey(body, "TYP"), nullptr);
  b.setTypeRotate();
  EXPECT_TRUE(b.isRotate());
  b.setName("Boss");
  b.setUsed(mzComStringC("Sk"));
  EXPECT_EQ(str(b.getName()), "Boss");
  EXPECT_EQ(str(b.getUsed()), "Sk");

  m3dFeatBlendC blend(item(root, 1), 0);
  EXPECT_FALSE(blend.hasChamfer());
  EXPECT_FALSE(blend.hasRound());
  // getChamfer() creates the chamfer, so hasChamfer() turns true while the round is still absent.
  blend.getChamfer().setOffset1(1.5);
  EXPECT_TRUE(blend.hasChamfer());
  EXPECT_FALSE(blend.hasRound());
  EXPECT_EQ(blend.getChamfer().getOffset1(), 1.5);
  // An offset that was never set reads as 0.
  EXPECT_EQ(blend.getChamfer().getOffset2(), 0.0);
  blend.getRound().setRadius(3);
  EXPECT_EQ(blend.getRound().getRadius(), 3.0);

  metaTreePtrT annotated = item(root, 2);
  // Here "ANNOTATIONSETS" exists already, and then the thread set is created inside it. Without
  // that parent the same getter gave a null node above.
  m3dAnnotationSetThreadC threads = m3dFeatGenC(annotated, 0).getThreadAnnotationSet();
  EXPECT_NE(threads.getNode(), nullptr);
  EXPECT_EQ(threads.getNode(), childByKey(childByKey(annotated, "ANNOTATIONSETS"), "ANNOTATIONSETTHREAD"));
}

TEST_F(Features, KeyTests) {
  metaTreePtrT root = parse(
      "ROOT { BASE { } CUT { } FEATPATTERN { } SWEEP { } PLANE { TYP { XY } } SKETCH { } ITEMS { } ARC { }"
      " CIRCLE { } PLANE { TYP { OFF_TO_PLANE } } ~ }");
  using Test = bool (*)(const metaObjectVirtualDataBaseC&);
  // The order matches the children of the tree, so test t accepts child t. Both lists have to be
  // changed together.
  const Test tests[] = {&m3dFeatGenC::isBaseFeature, &m3dFeatGenC::isCutFeature, &m3dFeatGenC::isFeatPattern,
                        &m3dFeatGenC::isSweep,       &m3dFeatGenC::isPlane,      &m3dFeatGenC::isSketch,
                        &m3dFeatGenC::isItems,       &m3dFeatGenC::isArcNode,    &m3dFeatGenC::isCircleNode};
  for (int t = 0; t < 9; ++t)
    for (int n = 0; n < 11; ++n) {
      SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(n));
      // The second plane at index 9 is the one extra match, for the plane test at index 4. The
      // last child matches no test.
      const bool expected = (t == n) || (t == 4 && n == 9);
      EXPECT_EQ(tests[t](metaObjectC(item(root, n), 0)), expected);
    }
  EXPECT_TRUE(m3dFeatGenC::isPlane(item(root, 4)));
  EXPECT_TRUE(m3dFeatGenC::isItems(item(root, 6)));
  EXPECT_TRUE(m3dFeatGenC::isFeatPattern(item(root, 2)));
  // The cast selects the overload that takes a node, since a bare nullptr would not state the
  // type.
  EXPECT_FALSE(m3dFeatGenC::isPlane(metaTreePtrT(nullptr)));
  EXPECT_FALSE(m3dFeatGenC::isBaseFeature(metaObjectC()));
  // The kind of a plane comes from its "TYP" child: "XY" is basic and "OFF_TO_PLANE" is an offset
  // plane, although both have the same key.
  EXPECT_TRUE(m3dFeatGenC::isPlaneNodeBasic(metaObjectC(item(root, 4), 0)));
  EXPECT_FALSE(m3dFeatGenC::isPlaneNodeBasic(metaObjectC(item(root, 9), 0)));
  EXPECT_TRUE(m3dFeatGenC::isPlaneNodeOffset(metaObjectC(item(root, 9), 0)));
  EXPECT_FALSE(m3dFeatGenC::isPlaneNodeOffset(metaObjectC(item(root, 4), 0)));
}

TEST_F(Features, ParameterAxisAndValue) {
  // The third value decides first: if it is 1 the axis is 2, whatever the second says. Otherwise a
  // second value of 1 gives axis 1, and 0.999 is not enough. A list of two or four values has axis
  // 0, though its first value is still read as 5. Setting 7 keeps the flags of a three-value list
  // and rebuilds any other as 7 0 0.
  struct Case {
    const char* param;
    int32_t axis;
    double first;
    const char* afterSet7;
  } cases[] = {
      {"PARAM { 5 1 1 }", 2, 5, "7 1 1"},
      {"PARAM { 5 1 0 }", 1, 5, "7 1 0"},
      {"PARAM { 5 0.999 0 }", 0, 5, "7 0.999 0"},
      {"PARAM { 1 0 1 }", 2, 1, "7 0 1"},
      {"PARAM { 5 1 }", 0, 5, "7 0 0"},
      {"PARAM { 5 1 1 1 }", 0, 5, "7 0 0"},
      {"PARAM { }", 0, 0, "7 0 0"},
      {"NAME { \"none\" }", 0, 0, "7 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    metaTreePtrT node = parse((std::string("BASE { ") + c.param + " }").c_str());
    m3dFeatGenC f(node, 0);
    EXPECT_EQ(f.getParamAxis(), c.axis);
    EXPECT_EQ(f.getParamValue(), c.first);
    f.setParamValue(7);
    std::vector<double> expected;
    // Cuts the text at each blank. When none is left, substr takes the rest, and the empty
    // remainder ends the loop.
    for (std::string s = c.afterSet7; !s.empty();) {
      const size_t sp = s.find(' ');
      expected.push_back(std::stod(s.substr(0, sp)));
      s = sp == std::string::npos ? "" : s.substr(sp + 1);
    }
    EXPECT_EQ(values(childByKey(node, "PARAM")), expected);
  }
}

TEST_F(Features, DirectionModeKeepsTheDistance) {
  metaTreePtrT node = parse("CUT { PARAM { 4 1 1 } }");
  m3dFeatGenC f(node, 0);
  // Mode 2 sets only the third value and mode 1 only the second. Mode 0 and the unknown mode 7
  // clear both.
  const struct {
    int32_t mode;
    std::vector<double> param;
  } cases[] = {{2, {4, 0, 1}}, {1, {4, 1, 0}}, {0, {4, 0, 0}}, {7, {4, 0, 0}}};
  // All modes run on the same node, so each must clear the flag of the one before while the
  // distance 4 survives.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    f.setDirectionMode(c.mode);
    EXPECT_EQ(values(childByKey(node, "PARAM")), c.param);
    EXPECT_EQ(f.getParamAxis(), c.mode == 7 ? 0 : c.mode);
  }
}

TEST_F(Features, MatrixNeedsSixteenValues) {
  metaTreePtrT root = parse(
      "ROOT { PLANE { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1 } } PLANE { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 } } }");
  int32_t ok = 0;
  matrixC4x4<double> m = m3dFeatGenC(item(root, 0), 0).getMatrix(ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(m[12], 4);
  EXPECT_EQ(m[14], 6);
  // This matrix has fifteen values. It is refused as a whole, and the default matrix replaces the
  // one read before, not a partly filled one.
  m = m3dFeatGenC(item(root, 1), 0).getMatrix(ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(m, matrixC4x4<double>());
}

// The selection's size is its number of entries, so that every entry is read.
TEST_F(Features, BlendSelectionCountsItsEntries) {
  metaTreePtrT blend = parse(
      "BLEND { BLENDSEL { BLENDFACES { BLENDSURREF { POINT3D { 1 2 3 } VEC3D { 0 0 1 } } }"
      " BLENDFACESINTER { } BLENDFACES { } } }");
  m3dFeatBlendSelectionC sel = m3dFeatBlendC(blend, 0).getSelection();
  // Both kinds of entry count, and so does an empty one.
  ASSERT_EQ(sel.getCount(), 3);
  const char* keys[] = {"BLENDFACES", "BLENDFACESINTER", "BLENDFACES"};
  for (int32_t i = 0; i < sel.getCount(); ++i) EXPECT_EQ(nameOf(sel.getEntry(i)), keys[i]);
  // An index equal to the count gives null, not the last entry.
  EXPECT_EQ(sel.getEntry(3), nullptr);
  EXPECT_EQ(m3dFeatBlendSelectionC(nullptr, 0).getCount(), 0);

  m3dFeatBlendFacesC faces(sel.getEntry(0), 0);
  m3dBlendRefSurfaceC surface = faces.get(0);
  vectorC3d<double> p;
  int32_t ok = 0;
  // The point and the vector are the same kind of triple, so both are read with getPoint.
  surface.getPointObject().getPoint(p, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(p, (vectorC3d<double>{1, 2, 3}));
  surface.getVectorObject().getPoint(p, ok);
  EXPECT_EQ(p, (vectorC3d<double>{0, 0, 1}));
}

TEST_F(Features, SweepSketchListAndOwnerPart) {
  metaTreePtrT part = parse("PART { ITEMS { SWEEP { SWEEPSKLIST { \"a\" \"b\" } } } }");
  metaTreePtrT sweep = child(child(part, 0), 0);
  m3dFeatSweepC s(sweep, 0);
  m3dFeatSweepSketchListC list = s.getSketchList();
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(str(list.get(1)), "b");
  // The sweep has no "SOLIDOP", which reads as 0.
  EXPECT_EQ(s.getSolidOperation(), 0);
  // The owner is the "PART" two levels up, above the "ITEMS" list.
  EXPECT_EQ(m3dFeatGenC(sweep, 0).getOwnerPart().getNode(), part);
  // The search starts above the node, so a part is not its own owner.
  EXPECT_EQ(m3dFeatGenC(part, 0).getOwnerPart().getNode(), nullptr);
}

TEST_F(Features, NameListsAndMatrixHelpers) {
  pageMemC<mzComStringC> empty;
  // The result is the number of names left, and an index outside the list removes nothing.
  EXPECT_EQ(m3dRemoveNameAt(empty, 0), 0);
  pageMemC<mzComStringC> one = keyList({"a"});
  EXPECT_EQ(m3dRemoveNameAt(one, 0), 0);
  EXPECT_TRUE(one.isEmpty());
  // Nine names span two pages; removing moves every later name down.
  pageMemC<mzComStringC> list = keyList({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
  EXPECT_EQ(m3dRemoveNameAt(list, 9), 9);
  EXPECT_EQ(m3dRemoveNameAt(list, 1), 8);
  EXPECT_EQ(names(list), (std::vector<std::string>{"a", "c", "d", "e", "f", "g", "h", "i"}));
  pageMemC<mzComStringC> copy = m3dCopyNames(list);
  // Appending a list to itself must use the count from before the call, or the loop would chase
  // its own growth. Eight names become sixteen, with the copy starting at index 8.
  m3dAppendNames(copy, copy);
  EXPECT_EQ(copy.count(), 16);
  EXPECT_EQ(str(copy[8]), "a");
  EXPECT_EQ(str(copy[15]), "i");

  double v[16];
  for (int i = 0; i < 16; ++i) v[i] = i;
  EXPECT_EQ(m3dMatrixFromValues(v, false)[1], 1);
  // With the flag set the values are transposed: the second place of the first row takes the first
  // value of the second row, which is 4.
  EXPECT_EQ(m3dMatrixFromValues(v, true)[1], 4);
  matrixC4x4<double> m = m3dMatrixFromValues(v, false);
  // The sketch origin maps to the matrix's translation, the elements 12 to 14.
  EXPECT_EQ(transformSketchPoint(m, 0, 0), (vectorC3d<double>{12, 13, 14}));
  // The sketch x goes along the first row and y along the second. For x, 12 + 1*0 + 2*4 = 20. The
  // third row has no part in it, because a sketch point has no height.
  EXPECT_EQ(transformSketchPoint(m, 1, 2), (vectorC3d<double>{12 + 0 + 8, 13 + 1 + 10, 14 + 2 + 12}));
}

// ---- work planes --------------------------------------------------------------------------------

std::vector<double> mat(const matrixC4x4<double>& m) { return std::vector<double>(m.data(), m.data() + 16); }

TEST_F(Features, BasicPlanes) {
  // The rows are the plane's x axis, y axis and normal, followed by the origin. For "YZ" the
  // normal is (1,0,0), and for "ZX" it is (0,1,0). Each set is right-handed, for example (0,0,-1)
  // x (0,1,0) = (1,0,0).
  const struct {
    const char* type;
    const char* name;
    std::vector<double> m;
  } cases[] = {
      {"XY", "Plane XY", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"YZ", "Plane YZ", {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"ZX", "Plane ZX", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m3dBasicPlaneC plane(mzComStringC(c.type), 1);
    ASSERT_TRUE(plane.isValid());
    EXPECT_EQ(nameOf(plane.getNode()), "PLANE");
    EXPECT_EQ(str(plane.getName()), c.name);
    EXPECT_EQ(str(plane.getType()), c.type);
    EXPECT_EQ(plane.isBasicPlane(), 1);
    int32_t ok = 0;
    EXPECT_EQ(mat(plane.getMatrix(ok)), c.m);
    EXPECT_EQ(ok, 1);
  }
  // The type is case-sensitive. An unknown one still gives a valid plane node, but without name,
  // type or matrix, so validity alone does not prove a basic plane.
  m3dBasicPlaneC bare(mzComStringC("xy"), 1);
  ASSERT_TRUE(bare.isValid());
  EXPECT_EQ(textOf(bare.getNode()), "PLANE");
  EXPECT_EQ(bare.isBasicPlane(), 0);
}

TEST_F(Features, AbsolutePlaneStoresItsMatrixUnchanged) {
  // A negative x axis makes the system left-handed, and the plane must neither correct nor refuse
  // it.
  matrixC4x4<double> mirror;
  mirror[0] = -1;
  mirror[13] = 2;
  m3dAbsPlaneC plane(mzComStringC("P"), mirror, 1);
  EXPECT_EQ(str(plane.getName()), "P");
  EXPECT_TRUE(plane.isAbsPlane());
  EXPECT_EQ(plane.isBasicPlane(), 0);
  EXPECT_EQ(plane.getMatrix(), mirror);
  // Children in building order.
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(plane.getNode())), "NAME MAT TYP");
}

TEST_F(Features, OffsetPlanes) {
  // The origin moves along the reference's normal, and flip turns the sign. "ZX" has the normal
  // (0,1,0), so flip 1 with offset 3 gives (0,-3,0).
  const struct {
    const char* reference;
    int flip;
    double offset;
    double origin[3];
  } cases[] = {
      {"XY", 0, 5, {0, 0, 5}}, {"XY", 1, 5, {0, 0, -5}}, {"YZ", 0, 2, {2, 0, 0}},
      {"ZX", 1, 3, {0, -3, 0}}, {"XY", 0, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reference) + " " + std::to_string(c.flip) + " " + std::to_string(c.offset));
    m3dBasicPlaneC reference(mzComStringC(c.reference), 1);
    m3dOffsetPlaneC plane(reference, mzComStringC("Off"), c.flip, c.offset, 1);
    ASSERT_TRUE(plane.isValid());
    EXPECT_TRUE(plane.isOffsetPlane());
    EXPECT_EQ(str(plane.getName()), "Off");
    // The axes stay those of the reference even when flipped. Only the origin differs.
    matrixC4x4<double> expected = m3dBasicPlaneC::basicMatrix(mzComStringC(c.reference));
    for (int i = 0; i < 3; ++i) expected[12 + i] = c.origin[i];
    EXPECT_EQ(mat(plane.getMatrix()), mat(expected));
    int32_t flip = -1;
    double offset = -1;
    mzComStringC name;
    EXPECT_TRUE(plane.getOffsetPlaneParam().read(flip, offset, name));
    EXPECT_EQ(flip, c.flip);
    EXPECT_EQ(offset, c.offset);
    // The parameter list stores the reference by its name, such as "Plane XY", and not its
    // geometry.
    EXPECT_EQ(str(name), str(reference.getName()));
  }
}

TEST_F(Features, OffsetPlaneFromANonPlaneHasNoNode) {
  metaTreePtrT sketch = parse("SKETCH { NAME { \"Sk\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } }");
  // The sketch has a name and a full matrix, yet it is refused because its key is not "PLANE".
  m3dOffsetPlaneC plane(m3dFeatGenC(sketch, 0), mzComStringC("Off"), 0, 5, 1);
  EXPECT_FALSE(plane.isValid());
  EXPECT_EQ(m3dOffsetPlaneC(m3dFeatGenC(), mzComStringC("Off"), 0, 5, 1).getNode(), nullptr);
  // A reference without a valid matrix counts as the identity.
  metaTreePtrT bare = parse("PLANE { NAME { \"R\" } }");
  m3dOffsetPlaneC fromBare(m3dFeatGenC(bare, 0), mzComStringC("Off"), 0, 5, 1);
  // The identity's normal is z, so the offset 5 shows up in element 14.
  EXPECT_EQ(fromBare.getMatrix()[14], 5);
  // A subclass view is only a reading of the node.
  metaTreePtrT abs = parse("PLANE { TYP { ABS_PLANE } }");
  m3dOffsetPlaneC asOffset(abs, 0);
  // Validity says only that the view has a node. The kind has to be asked for separately.
  EXPECT_TRUE(asOffset.isValid());
  EXPECT_FALSE(asOffset.isOffsetPlane());
}

TEST_F(Features, PlaneParameterLists) {
  // Offset parameters: read only with exactly three values; written in place when there are
  // three, else rebuilt.
  metaTreePtrT root = parse("ROOT { PARAM { 1 2.5 \"R\" } PARAM { 1 2.5 } PARAM { 0 7 \"Q\" } }");
  int32_t flip = -1;
  double offset = -1;
  mzComStringC name;
  EXPECT_TRUE(m3dOffsetPlaneParamC(item(root, 0), 0).read(flip, offset, name));
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(offset, 2.5);
  EXPECT_EQ(str(name), "R");
  // A failed read resets all three outputs, so values from an earlier read cannot be mistaken for
  // new ones.
  EXPECT_FALSE(m3dOffsetPlaneParamC(item(root, 1), 0).read(flip, offset, name));
  EXPECT_EQ(flip, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(str(name), "");
  metaTreePtrT firstBefore = metaTreeGetFirstChild(item(root, 0));
  // Any flip other than 0 is stored as 1, here 5.
  m3dOffsetPlaneParamC(item(root, 0), 0).write(5, 3, mzComStringC("S"));
  // The first child is still the same node, so the list was written in place and pointers to its
  // values stay usable.
  EXPECT_EQ(metaTreeGetFirstChild(item(root, 0)), firstBefore);
  EXPECT_EQ(textOf(item(root, 0)), textOf(parse("PARAM { 1 3 \"S\" }")));
  // This list has two values and is rebuilt with three.
  m3dOffsetPlaneParamC(item(root, 1), 0).write(0, 4, mzComStringC("T"));
  EXPECT_EQ(textOf(item(root, 1)), textOf(parse("PARAM { 0 4 \"T\" }")));
  // Writing through a view without a node must simply return, and reaching the next line is the
  // whole check.
  m3dOffsetPlaneParamC(nullptr, 0).write(0, 4, mzComStringC("T"));

  // Rotation parameters: angle, name and one of the three axis keys.
  metaTreePtrT rot = parse(
      "ROOT { PARAM { 30 \"Plane XY\" PA_Y } PARAM { 30 \"Plane XY\" PA_W } PARAM { \"x\" \"Plane XY\" PA_X }"
      " PARAM { 30 } }");
  double angle = -1;
  int32_t axis = -1;
  // The axis keys map to indices, and "PA_Y" is 1.
  EXPECT_TRUE(m3dRotPlaneParamC(item(rot, 0), 0).read(angle, name, axis));
  EXPECT_EQ(angle, 30);
  EXPECT_EQ(str(name), "Plane XY");
  EXPECT_EQ(axis, 1);
  // The three lists fail for different reasons: an unknown axis key, a text in place of the angle,
  // and missing values. The name held "Plane XY" before, so the empty text shows the reset.
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(m3dRotPlaneParamC(item(rot, i), 0).read(angle, name, axis));
    EXPECT_EQ(str(name), "");
  }
  m3dRotPlaneParamC(item(rot, 3), 0).write(45, mzComStringC("P"), 2);
  EXPECT_TRUE(m3dRotPlaneParamC(item(rot, 3), 0).read(angle, name, axis));
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(str(name), "P");
  EXPECT_EQ(axis, 2);

  // Writing through the plane sets the kind as well.
  metaTreePtrT plane = parse("PLANE { TYP { ABS_PLANE } }");
  m3dPlaneC p(plane, 0);
  // Changes the type from absolute to rotated and writes the parameters in one call, so the two
  // cannot disagree.
  p.setRotPlane(10, mzComStringC("Plane YZ"), 0);
  EXPECT_TRUE(p.isRotPlane());
  EXPECT_TRUE(p.getRotPlaneParam().read(angle, name, axis));
  EXPECT_EQ(axis, 0);
  // The same "PARAM" child now has to change from rotation to offset values, and the flip 3
  // becomes 1 again.
  p.setOffsetPlane(3, 1.5, mzComStringC("Plane ZX"));
  EXPECT_TRUE(p.isOffsetPlane());
  EXPECT_TRUE(p.getOffsetPlaneParam().read(flip, offset, name));
  EXPECT_EQ(flip, 1);
  EXPECT_EQ(str(name), "Plane ZX");
}

// ---- list passes --------------------------------------------------------------------------------

TEST_F(Features, ExpandFeaturesByKeySelectsByMode) {
  metaTreePtrT items = parse("ITEMS { TESTEXPAND { } BASE { } TESTEXPAND { } CUT { } }");
  m3dFeatureBaseCollectionC list(items, 0);
  // Mode 0 expands the listed keys, and mode 1 expands everything except them. Any other mode
  // selects nothing. An empty list therefore means nothing in mode 0 and everything in mode 1.
  // Only "TESTEXPAND" counts, so excluding it in mode 1 gives 0 although the base and the cut are
  // still expanded.
  const struct {
    int mode;
    std::vector<const char*> keys;
    int expanded;
  } cases[] = {
      {0, {"TESTEXPAND"}, 2}, {1, {"TESTEXPAND"}, 0}, {1, {"BASE", "CUT"}, 2}, {0, {"BASE"}, 0},
      {1, {}, 2},             {0, {}, 0},             {2, {"TESTEXPAND"}, 0},  {-1, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    pageMemC<mzComStringC> keys;
    for (const char* k : c.keys) keys.add(mzComStringC(k));
    g_expanded = 0;
    // The result is 1 even when no feature was selected, so it does not tell whether anything was
    // done.
    EXPECT_EQ(m3dExpandFeaturesByKey(list, c.mode, keys), 1);
    EXPECT_EQ(g_expanded, c.expanded);
  }
  pageMemC<mzComStringC> none;
  EXPECT_EQ(m3dExpandFeaturesByKey(m3dFeatureBaseCollectionC(parse("ITEMS"), 0), 0, none), 1);
}

TEST_F(Features, ExpandFeaturesByKeyStopsAtTheFirstFailure) {
  metaTreePtrT items = parse("ITEMS { TESTEXPAND { } TESTFAIL { } TESTEXPAND { } }");
  pageMemC<mzComStringC> none;
  g_expanded = 0;
  // Mode 1 with no keys visits everything. The second feature fails, the pass returns 0, and the
  // third is not reached, so the count stays at 1.
  EXPECT_EQ(m3dExpandFeaturesByKey(m3dFeatureBaseCollectionC(items, 0), 1, none), 0);
  EXPECT_EQ(g_expanded, 1);
  g_expanded = 0;
  // In mode 0 the failing feature is not listed and so not called, and both others are expanded.
  EXPECT_EQ(m3dFeatureBaseCollectionC(items, 0).expandFeaturesByKey(0, keyList({"TESTEXPAND"})), 1);
  EXPECT_EQ(g_expanded, 2);
}

// The walk follows the changes an expansion makes: features it removes are not visited again,
// features it inserts are, and the rest of the list is still reached.
TEST_F(Features, ExpandFeaturesByKeyFollowsTheChangedList) {
  metaTreePtrT items = parse("ITEMS { TESTREPLACE { } BASE { } TESTREPLACE { } TESTEXPAND { } }");
  pageMemC<mzComStringC> none;
  g_expanded = 0;
  // Each "TESTREPLACE" releases the node it was called for, so a walk that stepped on from that
  // node afterwards would read released memory.
  EXPECT_EQ(m3dExpandFeaturesByKey(m3dFeatureBaseCollectionC(items, 0), 1, none), 1);
  EXPECT_EQ(chainNames(metaTreeGetFirstChild(items)), "TESTEXPAND BASE TESTEXPAND TESTEXPAND");
  EXPECT_EQ(g_expanded, 3);  // the two replacements and the original
}

TEST_F(Features, DraftHistoriesReplaceOnlyDraftedExtrusions) {
  // A feature is replaced when it is an extrusion, has a draft angle and has a history. The sign
  // of the angle does not matter, but 1e-13 counts as no angle. The other rows each lack one
  // condition: the history, the extrude type, the angle, or the type altogether.
  const struct {
    const char* feature;
    bool replaced;
  } cases[] = {
      {"BASE { NAME { \"Boss\" } TYP { EXTRUDE } EXTDFTANGLE { 0.5 } HISTORY { CUT { NAME { \"H\" } } } }", true},
      {"CUT { NAME { \"Boss\" } TYP { EXTRUDE } EXTDFTANGLE { -0.5 } HISTORY { CUT { NAME { \"H\" } } } }", true},
      {"BASE { NAME { \"Boss\" } TYP { EXTRUDE } EXTDFTANGLE { 1e-13 } HISTORY { CUT { NAME { \"H\" } } } }", false},
      {"BASE { NAME { \"Boss\" } TYP { EXTRUDE } EXTDFTANGLE { 0.5 } }", false},
      {"BASE { NAME { \"Boss\" } TYP { ROTATE } EXTDFTANGLE { 0.5 } HISTORY { CUT { NAME { \"H\" } } } }", false},
      {"BASE { NAME { \"Boss\" } TYP { EXTRUDE } HISTORY { CUT { NAME { \"H\" } } } }", false},
      {"BASE { NAME { \"Boss\" } EXTDFTANGLE { 0.5 } HISTORY { CUT { NAME { \"H\" } } } }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    metaTreePtrT items = parse((std::string("ITEMS { BASE { NAME { \"First\" } } ") + c.feature + " }").c_str());
    const std::string before = textOf(items);
    // The result is true for all rows, so it reports that the pass ran and not that a feature was
    // replaced.
    EXPECT_TRUE(m3dPartItemsC(items, 0).applyDraftHistories());
    if (c.replaced) {
      // The body "First" is still there, and one history feature stands in for the drafted one.
      EXPECT_EQ(metaObjectC(items, 0).getChildCount(), 2);
      metaTreePtrT replacement = child(items, 1);
      EXPECT_EQ(nameOf(replacement), "CUT");
      // The new name joins the history feature's own name, "_ALT_" and the name of the feature it
      // replaces.
      EXPECT_EQ(str(m3dFeatGenC(replacement, 0).getName()), "H_ALT_Boss");
    } else {
      // Features that do not qualify must not gain children while their type, angle and history
      // are examined.
      EXPECT_EQ(textOf(items), before);
    }
  }
}

TEST_F(Features, RemoveFaceColorAnnotations) {
  metaTreePtrT root = parse(
      "ROOT { BASE { } BASE { ANNOTATIONSETS { } }"
      " BASE { ANNOTATIONSETS { ANNOTATIONSETFEAT {"
      "  ANNOTATIONFEAT { FACD { \"RCCINS { NAME { 'SYS_FaceAttributeColor' } }\" } }"
      "  ANNOTATIONFEAT { FACD { \"SYS_FaceAttributeColor\" } }"
      "  ANNOTATIONFEAT { FACD { \"other\" } }"
      "  ANNOTATIONFEAT { FACD { \"sys_faceattributecolor\" } } } } } }");
  metaTreePtrT plain = item(root, 0);
  EXPECT_FALSE(m3dFeatGenC(plain, 0).removeFaceColorAnnotations());
  // Without annotation sets the removal creates nothing.
  EXPECT_EQ(textOf(plain), "BASE");

  metaTreePtrT noSet = item(root, 1);
  EXPECT_FALSE(m3dFeatGenC(noSet, 0).removeFaceColorAnnotations());
  metaTreePtrT set = childByKey(childByKey(noSet, "ANNOTATIONSETS"), "ANNOTATIONSETFEAT");
  // Where the sets exist, looking for the feature set creates it, so the call changes the tree
  // although it returns false.
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(metaTreeGetFirstChild(set), nullptr);

  metaTreePtrT colored = item(root, 2);
  // The name is searched for inside the text and with case, so the first two annotations go and
  // the lower-case one stays. The two are neighbours, so removing one must not make the walk skip
  // the next.
  EXPECT_TRUE(m3dFeatGenC(colored, 0).removeFaceColorAnnotations());
  metaTreePtrT left = childByKey(childByKey(colored, "ANNOTATIONSETS"), "ANNOTATIONSETFEAT");
  m3dAnnotationSetFeatureC remaining(left, 0);
  ASSERT_EQ(remaining.count(), 2);
  EXPECT_EQ(str(m3dAnnotationFeatureC(remaining.get(0), 0).getFacd()), "other");
  EXPECT_EQ(str(m3dAnnotationFeatureC(remaining.get(1), 0).getFacd()), "sys_faceattributecolor");
  // A second run finds no colour left and reports false.
  EXPECT_FALSE(m3dFeatGenC(colored, 0).removeFaceColorAnnotations());
}

}  // namespace
