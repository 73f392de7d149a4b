// Document base views: one node and one owned bit however many view parts, the node kept by the
// most-derived class, undoing of built parts on a throw, deletion through any base, the view form
// with an owned flag, and scale/transform forwarding and children walks of m3dGeomOpBaseC.
#include <stdexcept>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "metatest.h"

using namespace metatest;

namespace {

class MetaDocument : public MetaTest {};

// ---- one node, released once -------------------------------------------------------------------

// Builds Cls over a free node with owned 1 (the view must release it exactly once: the fixture
// counts the tree's live nodes) and checks that each listed part reads the same node.
template <class Cls, class... Parts>
void ownedViewReleasesOnce(const char* text) {
  metaTreePtrT node = metaTreeFromString(mzComStringC(text));
  ASSERT_NE(node, nullptr);
  {
    Cls view(node, 1);
    EXPECT_EQ(view.getNodeOfBase(), node);
    EXPECT_TRUE(view.isOwned());
    const metaTreePtrT partNodes[] = {static_cast<const Parts&>(view).getNodeOfBase()...};
    for (metaTreePtrT partNode : partNodes) EXPECT_EQ(partNode, node) << text;
  }
}

TEST_F(MetaDocument, OwnedViewsReleaseTheirNodeOnceWhateverTheirParts) {
  ownedViewReleasesOnce<mDocumentC, metaObjectC>("DOC");
  ownedViewReleasesOnce<m3dBaseObjC, metaObjectC>("X");
  ownedViewReleasesOnce<m3dGeomOpBaseC, m3dBaseObjC>("X { A }");
  ownedViewReleasesOnce<m3dDocumentC, m3dGeomOpBaseC, mDocumentC>("PART { ITEMS }");
  ownedViewReleasesOnce<m2dDocumentC, m2dBaseObjC, mDocumentC>("DRAWING { A B }");
  ownedViewReleasesOnce<m2dDocAttrC, mDocumentAttrC, m2dBaseObjC>("ATTR");
  ownedViewReleasesOnce<m3dDocAttrC, m3dBaseObjC, mDocumentAttrC>("ATTR");
}

TEST_F(MetaDocument, NonOwningViewLeavesTheNodeInTheTree) {
  metaTreePtrT root = parse("PART { ITEMS }");
  metaTreePtrT items = metaTreeGetFirstChild(root);
  { m3dDocumentC view(items, 0); }
  EXPECT_EQ(metaTreeGetFirstChild(root), items);
  EXPECT_EQ(nameOf(items), "ITEMS");
}

TEST_F(MetaDocument, EveryFormAcceptsNoNode) {
  m3dDocumentC empty;
  m3dDocumentC overNull(nullptr, 1);
  m3dDocumentC copy(empty);
  EXPECT_FALSE(empty.isValid());
  EXPECT_FALSE(overNull.isValid());
  EXPECT_FALSE(copy.isValid());
  EXPECT_EQ(empty.scale(2.0), 0);
  EXPECT_EQ(empty.transform(matrixC4x4<double>()), 0);
}

// A document made of the 2D document and a further part, as a more derived model class would be:
// it builds the virtual base itself, so the node it hands its bases does not replace it.
class outerDocC : public m2dDocumentC {
 public:
  outerDocC(metaTreePtrT own, metaTreePtrT handedDown)
      : metaObjectVirtualDataBaseC(own, 1), m2dDocumentC(handedDown, 1) {}
};

TEST_F(MetaDocument, NotMostDerivedDocumentKeepsTheNodeTheDerivedClassSet) {
  metaTreePtrT own = metaTreeFromString(mzComStringC("FIGURE"));
  metaTreePtrT other = keep(metaTreeFromString(mzComStringC("DRAWING")));
  {
    outerDocC doc(own, other);
    EXPECT_EQ(doc.getNodeOfBase(), own);
    EXPECT_EQ(static_cast<const m2dBaseObjC&>(doc).getNodeOfBase(), own);
    EXPECT_EQ(static_cast<const mDocumentC&>(doc).getNodeOfBase(), own);
    EXPECT_TRUE(doc.isOwned());
  }
  // `own` went with the view; `other` is still alive and released by the fixture.
  EXPECT_EQ(nameOf(other), "DRAWING");
}

// ---- a throw during construction ---------------------------------------------------------------

std::vector<std::string> g_steps;

// A view part that logs its construction and destruction.
template <char Name>
class loggedPartC : public metaObjectC {
 public:
  loggedPartC() { g_steps.push_back(std::string("+") + Name); }
  ~loggedPartC() override { g_steps.push_back(std::string("-") + Name); }
};

class failingPartC : public metaObjectC {
 public:
  failingPartC() { throw std::runtime_error("part failed"); }
};

// A 3D document with a logged part before it, one after it and a part that fails last.
class failingDocC : public loggedPartC<'a'>, public m3dDocumentC, public loggedPartC<'b'>, public failingPartC {
 public:
  failingDocC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m3dDocumentC(node, owned) {}
};

TEST_F(MetaDocument, ThrowDuringConstructionUndoesBuiltPartsAndReleasesAnOwnedNodeOnce) {
  g_steps.clear();
  metaTreePtrT node = metaTreeFromString(mzComStringC("PART { ITEMS { BASE } }"));
  EXPECT_THROW(failingDocC(node, 1), std::runtime_error);
  EXPECT_EQ(g_steps, (std::vector<std::string>{"+a", "+b", "-b", "-a"}));
  // The fixture's live-node count shows the node released exactly once.
}

TEST_F(MetaDocument, ThrowDuringConstructionLeavesAnUnownedNodeAlone) {
  metaTreePtrT root = parse("PART { ITEMS }");
  EXPECT_THROW(failingDocC(root, 0), std::runtime_error);
  EXPECT_EQ(nameOf(metaTreeGetFirstChild(root)), "ITEMS");
}

// ---- deletion through a base -------------------------------------------------------------------

TEST_F(MetaDocument, DeletingThroughAnyBaseDestroysTheWholeView) {
  metaTreePtrT a = metaTreeFromString(mzComStringC("PART"));
  metaTreePtrT b = metaTreeFromString(mzComStringC("PART"));
  metaTreePtrT c = metaTreeFromString(mzComStringC("DRAWING"));
  mDocumentC* second = new m3dDocumentC(a, 1);  // the second base: the pointer is adjusted
  delete second;
  m3dGeomOpBaseC* first = new m3dDocumentC(b, 1);
  delete first;
  metaObjectVirtualDataBaseC* vbase = new m2dDocumentC(c, 1);
  delete vbase;
}

// ---- views from another view with an owned flag ------------------------------------------------

TEST_F(MetaDocument, ViewFromAnotherViewWithOwnedFlag) {
  metaTreePtrT root = parse("PART { ITEMS }");
  const m3dGeomOpBaseC shared(root, 0);
  {
    // From a view that does not own its node: share it (0), or adopt it (1).
    m3dDocumentC viewer(shared, 0);
    EXPECT_EQ(viewer.getNodeOfBase(), root);
    EXPECT_FALSE(viewer.isOwned());
  }
  metaTreePtrT free = metaTreeFromString(mzComStringC("PART { A }"));
  const m3dGeomOpBaseC unowned(free, 0);
  { m3dDocumentC adopter(unowned, 1); }  // releases `free`

  // From an owning view: with owned 0 the new view shares the node (a copy would belong to
  // nobody); with -1 it owns a copy of its own.
  m3dGeomOpBaseC owner(metaTreeFromString(mzComStringC("PART { B }")), 1);
  {
    m3dDocumentC viewer(owner, 0);
    EXPECT_EQ(viewer.getNodeOfBase(), owner.getNode());
    EXPECT_FALSE(viewer.isOwned());
    m3dDocumentC copy(owner, -1);
    EXPECT_NE(copy.getNodeOfBase(), owner.getNode());
    EXPECT_TRUE(copy.isOwned());
    EXPECT_EQ(textOf(copy.getNodeOfBase()), textOf(owner.getNode()));
  }
  EXPECT_EQ(nameOf(metaTreeGetFirstChild(owner.getNode())), "B");
}

// ---- forwarding and children walks -------------------------------------------------------------

std::vector<std::string> g_calls;

// Records every call with the name of the node it is bound to.
class recordingGeomC : public m3dGeomOpBaseC {
 public:
  using m3dGeomOpBaseC::m3dGeomOpBaseC;
  static mzComStringC keyName() { return mzComStringC("TSTGEOMA", -1); }
  int32_t scale(double factor) override {
    g_calls.push_back("scale " + firstChildName() + " " + std::to_string(static_cast<int>(factor)));
    return 1;
  }
  int32_t transform(const matrixC4x4<double>& m) override {
    g_calls.push_back("transform " + firstChildName() + " " + std::to_string(static_cast<int>(m[12])));
    return 1;
  }

 private:
  std::string firstChildName() const { return nameOf(metaTreeGetFirstChild(getNode())); }
};

class recordingGeomBC : public recordingGeomC {
 public:
  using recordingGeomC::recordingGeomC;
  static mzComStringC keyName() { return mzComStringC("TSTGEOMB", -1); }
};

META_REGISTER_HELPER_UNCHECKED(recordingGeomC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER_UNCHECKED(recordingGeomBC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

TEST_F(MetaDocument, ScaleAndTransformForwardByNodeKey) {
  g_calls.clear();
  metaTreePtrT root = parse("TSTGEOMA { one }");
  m3dGeomOpBaseC view(root, 0);
  matrixC4x4<double> m;
  m[12] = 7;
  EXPECT_EQ(view.scale(3.0), 1);
  EXPECT_EQ(view.transform(m), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"scale one 3", "transform one 7"}));

  const metaObjPrototypeRefC<m3dGeomOpBaseC> ref = m3dGeomOpBaseC::castFromNode(root);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref.node, root);
  EXPECT_NE(dynamic_cast<recordingGeomC*>(ref.prototype), nullptr);
  EXPECT_EQ(ref.prototype->getNode(), nullptr) << "the prototype is pointed back after the call";

  // No implementation for the key: 0 and nothing changes.
  metaTreePtrT other = parse("UNREGISTERED { A }");
  EXPECT_EQ(m3dGeomOpBaseC(other, 0).scale(2.0), 0);
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(other));
  EXPECT_EQ(textOf(other), textOf(parse("UNREGISTERED { A }")));
}

TEST_F(MetaDocument, ChildrenWalksReachRegisteredChildrenInOrder) {
  metaTreePtrT root = parse("SET { TSTGEOMA { a } UNREGISTERED { x } TSTGEOMB { b } 9 TSTGEOMA { c } }");
  m3dGeomOpBaseC set(root, 0);
  matrixC4x4<double> m;
  m[12] = 5;

  g_calls.clear();
  set.scaleChildren(2.0, mzComStringC());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"scale a 2", "scale b 2", "scale c 2"}));

  g_calls.clear();
  set.transformChildren(m, mzComStringC("TSTGEOMA", -1));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"transform a 5", "transform c 5"}));

  g_calls.clear();
  m3dGeomOpBaseC().scaleChildren(2.0, mzComStringC());
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
