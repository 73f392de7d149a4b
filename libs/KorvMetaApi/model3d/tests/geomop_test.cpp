// The geometric-operation base of the 3D views: the class tree, the classes registered for scale and
// transform by node key, forwarding to them (and the result 0 where none applies), the children
// walks over registered and unregistered children, and nesting and throwing on one prototype.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dcustomdim.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"
#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/m3dfeatblend.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dmate.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// ---- the class tree --------------------------------------------------------------------------------

template <class Derived, class... Bases>
constexpr bool derivesFrom = (std::is_base_of_v<Bases, Derived> && ...);

// The checks run at compile time. The fold joins the listed bases with &&, so one missing base
// breaks the build, while an additional base that is not listed goes unnoticed. Indirect bases
// count too, which is why a class further down the tree names just its nearest parent.
static_assert(derivesFrom<m3dBaseObjC, metaObjectC>);
static_assert(derivesFrom<m3dGeomOpBaseC, m3dBaseObjC>);
// A document has two interfaces, the geometric one and the general document one. The registration
// tests below depend on this, since they reach one prototype object through both.
static_assert(derivesFrom<m3dDocumentC, m3dGeomOpBaseC, mDocumentC>);
static_assert(derivesFrom<m3dPartC, m3dDocumentC>);
static_assert(derivesFrom<m3dAsmC, m3dDocumentC>);
static_assert(derivesFrom<m3dMemberDocumentC, m3dDocumentC>);
static_assert(derivesFrom<m3dDocumentContainerC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dMemberC, m3dDocumentContainerC>);
static_assert(derivesFrom<m3dToolDocumentC, m3dDocumentContainerC>);
// The lists are containers and geometric classes at once, so a list node such as TOOLDOCS can have
// its own prototype and take part in a children walk like a single item.
static_assert(derivesFrom<m3dToolDocumentsC, m3dGeomOpBaseC, metaObjKeyContainerTemplateC<m3dToolDocumentC>>);
static_assert(derivesFrom<m3dMembersC, metaObjKeyContainerTemplateC<m3dMemberC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dMatesC, metaObjListObjectCommonBaseTemplateC<m3dMateC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dMateC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dMateTransZC, m3dMateC>);
static_assert(derivesFrom<m3dMateRotateZC, m3dMateC>);
static_assert(derivesFrom<m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dConnPointC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dBoundingBoxC, m3dGeomOpBaseC>);
// No geometric base is listed for the attribute and preference classes, and ASMATTR is among the
// keys expected to have no geometric class below.
static_assert(derivesFrom<m3dDocAttrC, m3dBaseObjC, mDocumentAttrC>);
static_assert(derivesFrom<m3dAsmAttrC, m3dDocAttrC>);
static_assert(derivesFrom<m3dDocPrefsC, mDocumentPrefsC>);
static_assert(derivesFrom<m3dAsmDocPrefsC, m3dDocPrefsC>);
static_assert(derivesFrom<mObjMatrix4x4C, metaObjMatrix4x4C>);
static_assert(derivesFrom<m3dAnnotationC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationFaceC, m3dAnnotationC>);
static_assert(derivesFrom<m3dAnnotationEdgeC, m3dAnnotationC>);
static_assert(derivesFrom<m3dAnnotationPointC, m3dAnnotationC>);
static_assert(derivesFrom<m3dAnnotationThreadC, m3dAnnotationC>);
static_assert(derivesFrom<m3dAnnotationFeatureC, m3dAnnotationC>);
static_assert(derivesFrom<m3dAnnotationCosSketchC, m3dAnnotationC>);
static_assert(derivesFrom<m3dCosSketchRetC, m3dAnnotationCosSketchC>);
static_assert(derivesFrom<m3dAnnotationSetC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationSetFaceC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetEdgeC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetPointC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetCustomDimC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetThreadC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetCosmeticDrawsC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetFeatureC, m3dAnnotationSetC>);
static_assert(derivesFrom<m3dAnnotationSetsC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimBaseC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimP2PC, m3dAnnotationCustomDimBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimRefPointListC,
                          metaObjKeyContainerTemplateC<m3dAnnotationCustomDimRefPointC>, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimRefPointC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimViewListC, metaObjKeyContainerTemplateC<m3dAnnotationCustomDimViewC>,
                          m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCustomDimViewC, m3dGeomOpBaseC>);
// The text position and the thread points below are checked as plain 3D points, not as geometric
// operation classes.
static_assert(derivesFrom<mObjAnnotationCustomDimViewTextPosC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationThreadSpecificationC, m3dGeomOpBaseC>);
static_assert(derivesFrom<m3dAnnotationCylinderThreadSpecificationC, m3dAnnotationThreadSpecificationC>);
static_assert(derivesFrom<m3dAnnotationConicThreadSpecificationC, m3dAnnotationThreadSpecificationC>);
static_assert(derivesFrom<m3dAnnotationThreadAxisDirectionC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadAxisStartPointC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadDiameterStartPointC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadDiameterEndPointC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadFeatureDiameterStartPointC, metaObjPoint3dC>);
static_assert(derivesFrom<m3dAnnotationThreadFeatureDiameterEndPointC, metaObjPoint3dC>);

// ---- registrations -----------------------------------------------------------------------------------

template <class X, class Found>
bool isExactly(Found* p) {
  // typeid on the dereferenced pointer gives the class of the object itself. A dynamic_cast would
  // also accept a class derived from X, so a key served by a too specific prototype would pass.
  // The null test must come first, because typeid of a dereferenced null pointer throws
  // std::bad_typeid.
  return p && typeid(*p) == typeid(X);
}

// Pairs a key with a check for its class. The function pointer lets each row carry its own class
// as a template argument while the loop treats all rows alike; a null prototype makes the check
// answer false.
struct Registration {
  const char* key;
  bool (*is)(m3dGeomOpBaseC*);
};

// Every key registered under "m3dGeomOpBaseC", with the class whose prototype serves it.
const Registration kGeomOpRegistrations[] = {
    {"ASSEMBLY", isExactly<m3dAsmC>},
    {"MEMBER", isExactly<m3dMemberC>},
    {"TRANSZ", isExactly<m3dMateTransZC>},
    {"MATES", isExactly<m3dMatesC>},
    {"ANNOTATIONCYLTHREADSPEC", isExactly<m3dAnnotationCylinderThreadSpecificationC>},
    {"ANNOTATIONCONTHREADSPEC", isExactly<m3dAnnotationConicThreadSpecificationC>},
    {"ANNOTATIONTHREAD", isExactly<m3dAnnotationThreadC>},
    {"ANNOTATIONSETTHREAD", isExactly<m3dAnnotationSetThreadC>},
    {"ANNOTATIONTHREADSPEC", isExactly<m3dAnnotationThreadSpecificationContainerC>},
    {"ANNOTATIONSETFACE", isExactly<m3dAnnotationSetFaceC>},
    {"ANNOTATIONSETS", isExactly<m3dAnnotationSetsC>},
    {"ANNOTATIONFACE", isExactly<m3dAnnotationFaceC>},
    {"ANNOTATIONSETEDGE", isExactly<m3dAnnotationSetEdgeC>},
    {"ANNOTATIONEDGE", isExactly<m3dAnnotationEdgeC>},
    {"ANNOTATIONSETPOINT", isExactly<m3dAnnotationSetPointC>},
    {"ANNOTATIONPOINT", isExactly<m3dAnnotationPointC>},
    {"ANNOTATIONSETCUSTOMDIM", isExactly<m3dAnnotationSetCustomDimC>},
    {"ANNOCUSTDIMP2P", isExactly<m3dAnnotationCustomDimP2PC>},
    {"ANNOCUSTDIMREFPOINTS", isExactly<m3dAnnotationCustomDimRefPointListC>},
    {"ANNOCUSTDIMREFPOINT", isExactly<m3dAnnotationCustomDimRefPointC>},
    {"ANNOCUSTDIMVIEWLIST", isExactly<m3dAnnotationCustomDimViewListC>},
    {"ANNOCUSTDIMVIEW", isExactly<m3dAnnotationCustomDimViewC>},
    {"ANNOTATIONCOSSKETCH", isExactly<m3dAnnotationCosSketchC>},
    {"ANNOTATIONSETCOSDRAWS", isExactly<m3dAnnotationSetCosmeticDrawsC>},
    {"BASE", isExactly<m3dFeatBaseC>},
    {"CUT", isExactly<m3dFeatCutC>},
    {"SWEEP", isExactly<m3dFeatSweepC>},
    {"BLEND", isExactly<m3dFeatBlendC>},
    {"BLENDSURREF", isExactly<m3dBlendRefSurfaceC>},
    {"BLENDFACES", isExactly<m3dFeatBlendFacesC>},
    {"BLENDFACESINTER", isExactly<m3dFeatBlendFacesIntersectionC>},
    {"ITEMS", isExactly<m3dPartItemsC>},
    {"PLANE", isExactly<m3dPlaneC>},
    {"FEATPATTERN", isExactly<m3dFeatPatternC>},
    {"FPSKETCH", isExactly<m3dFeatPatternSketchC>},
    {"FPBASEFEAT", isExactly<m3dFeatPatternBaseFeatC>},
    {"PART", isExactly<m3dPartC>},
    {"CONNPOINT", isExactly<m3dConnPointC>},
    {"CONNECT", isExactly<m3dConnectionsC>},
    {"SKETCH", isExactly<m3dSketchC>},
    {"SKETCHON", isExactly<m3dSketchOnC>},
    {"TOOLDOC", isExactly<m3dToolDocumentC>},
    {"TOOLDOCS", isExactly<m3dToolDocumentsC>},
    {"BBOX3D", isExactly<m3dBoundingBoxC>},
    {"DRILLING", isExactly<m3dFeatDrillingC>},
};
// Guards the table against a dropped or added row. The number has to move together with the
// registration count expected in the test below.
static_assert(std::size(kGeomOpRegistrations) == 45);

class GeomOp : public MetaTest {};

// Looks up each key on a node that has no children, so the choice of class depends on the key
// alone. The lookup hands back the prototype and the node side by side without joining them: the
// prototype's own node must still be null afterwards. Binding is left to the code that performs an
// operation.
TEST_F(GeomOp, EveryGeometricKeyHasThePrototypeOfItsClass) {
  for (const Registration& r : kGeomOpRegistrations) {
    metaTreePtrT node = parse(r.key);
    const metaObjPrototypeRefC<m3dGeomOpBaseC> ref = m3dGeomOpBaseC::castFromNode(node);
    // The message names the class that was found, or "none", so a failing row can be told apart
    // from a missing registration.
    EXPECT_TRUE(r.is(ref.prototype)) << r.key << ": " << (ref.prototype ? typeid(*ref.prototype).name() : "none");
    EXPECT_EQ(ref.node, node);
    if (ref.prototype) {
      EXPECT_EQ(ref.prototype->getNode(), nullptr) << r.key << ": the cast binds nothing";
    }
  }
  EXPECT_EQ(metaClassRegistrationCount("m3dGeomOpBaseC"), 45) << "the table has no further geometric keys";
}

TEST_F(GeomOp, KeysWithoutAGeometricRegistration) {
  // TRANSZ is registered but ROTATEZ is not, and the lower-case "assembly" shows that keys are
  // compared with case. The result of the cast is used as a condition here and is false when no
  // class was found.
  for (const char* key : {"PDOC", "ROTATEZ", "ANNOTATIONSETFEAT", "ANNOTATIONFEAT", "MAT", "ASMATTR", "assembly"})
    EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(parse(key))) << key;
  // The first child of R is the value 5, which has no key to look up; it must give an empty
  // result, as the null node below does.
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(metaTreeGetFirstChild(parse("R { 5 }")))) << "a node without a name";
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(nullptr));
}

// The documents are registered under the document interface too, with the same prototype: a
// document bound through either interface is bound once.
TEST_F(GeomOp, DocumentKeysShareOnePrototypeBetweenBothInterfaces) {
  // Two separate prototypes would let one document be bound twice at the same time, each binding
  // unknown to the other.
  for (const char* key : {"PART", "ASSEMBLY"}) {
    metaTreePtrT node = parse(key);
    m3dDocumentC* document = m3dDocumentC::findImplementation(node);
    ASSERT_NE(document, nullptr) << key;
    // The cast moves the document pointer to its geometric base, so that both sides have the same
    // type and equal addresses mean the same object.
    EXPECT_EQ(static_cast<m3dGeomOpBaseC*>(document), m3dGeomOpBaseC::castFromNode(node).prototype) << key;
  }
  // The search through the document interface must also end at the assembly class, not at a
  // general document.
  EXPECT_NE(dynamic_cast<m3dAsmC*>(m3dDocumentC::findImplementation(parse("ASSEMBLY"))), nullptr);
}

// ---- forwarding to registered classes ------------------------------------------------------------------

matrixC4x4<double> shift(double x, double y, double z) {
  // Sets the translation alone and relies on the new matrix being the identity; otherwise the
  // rotation part of the expected matrices below would change as well.
  matrixC4x4<double> m;
  m.setTranslation({x, y, z});
  return m;
}

// The view has the base type, so the calls must find the class by the node's key, bind its
// prototype for the duration of the operation, and release it.
TEST_F(GeomOp, BaseViewsForwardToTheClassOfTheKey) {
  metaTreePtrT point = parse("CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }");
  m3dGeomOpBaseC view(point, 0);
  // The last row of MAT holds the translation. Scaling by 2 turns 1 2 3 into 2 4 6, and the shift
  // by 10 in x then gives 12 4 6. In the other order the result would be 22 4 6, so the two calls
  // cannot be swapped.
  EXPECT_EQ(view.scale(2.0), 1);
  EXPECT_EQ(view.transform(shift(10, 0, 0)), 1);
  EXPECT_EQ(textOf(point), textOf(parse("CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 12 4 6 1 } }")));
  EXPECT_EQ(m3dGeomOpBaseC::castFromNode(point).prototype->getNode(), nullptr) << "the prototype is given back";

  // A document view over a part reaches the part's own scale.
  metaTreePtrT part = parse("PART { BBOX3D { POINTS3D { POINT3D { 1 2 3 } POINT3D { 4 5 6 } } } }");
  // Just the bounding box is compared, because the part's scale also adds empty ITEMS and TOOLDOCS
  // children, as the assembly test below shows.
  EXPECT_EQ(m3dDocumentC(part, 0).scale(2.0), 1);
  EXPECT_EQ(textOf(childByKey(part, "BBOX3D")),
            textOf(parse("BBOX3D { POINTS3D { POINT3D { 2 4 6 } POINT3D { 8 10 12 } } }")));
}

// No class for the key, or a class that leaves the operation to the base: 0 and nothing changes.
TEST_F(GeomOp, NothingToForwardToGivesZeroAndLeavesTheTree) {
  // The unregistered node holds a matrix and a point on purpose: if an operation went into it
  // anyway, the text comparison at the end would show the change.
  constexpr const char* kFixture =
      "R { UNREGISTERED { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } POINT3D { 1 2 3 } }"
      " PDOC { PDOCPREFS { UNITBASE { 1 } } }"
      " TRANSZ { MEMBER { \"CP1@1\" \"CP1@2\" } VALUE { 5 } MINVAL { 1 } MAXVAL { 9 } } }";
  metaTreePtrT root = parse(kFixture);
  // The text of the whole root is kept, so a change in any of the three nodes is caught by one
  // comparison after all the calls.
  const std::string before = textOf(root);
  metaTreePtrT unregistered = child(root, 0), pdoc = child(root, 1), transz = child(root, 2);

  EXPECT_EQ(m3dGeomOpBaseC(unregistered, 0).scale(2.0), 0);
  EXPECT_EQ(m3dGeomOpBaseC(unregistered, 0).transform(shift(1, 0, 0)), 0);
  EXPECT_EQ(m3dDocumentC(unregistered, 0).scale(2.0), 0);
  EXPECT_EQ(m3dDocumentC(pdoc, 0).scale(2.0), 0);
  EXPECT_EQ(m3dDocumentC(pdoc, 0).transform(shift(1, 0, 0)), 0);
  // The key does have a class, so the call is forwarded, but it lands in the base's transform
  // again. That second arrival must end with 0 and not forward once more, or the call would go
  // round without end.
  EXPECT_EQ(m3dGeomOpBaseC(transz, 0).transform(shift(1, 0, 0)), 0) << "the mate does not override transform";
  EXPECT_EQ(m3dMateTransZC(transz, 0).transform(shift(1, 0, 0)), 0) << "also when called on the class itself";
  // A view without a node has no key to look up and must answer 0 as well.
  EXPECT_EQ(m3dGeomOpBaseC().scale(2.0), 0);
  EXPECT_EQ(textOf(root), before);
}

// ---- children walks ------------------------------------------------------------------------------------

// Three registered children of different keys, with unregistered ones (a key without a class, a
// value node) between them.
constexpr const char* kHolder =
    "HOLDER { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } }"
    " UNREGISTERED { POINT3D { 1 1 1 } }"
    " BBOX3D { POINTS3D { POINT3D { 1 2 3 } POINT3D { 4 5 6 } } }"
    " 7"
    " ANNOTATIONPOINT { POINT3D { 1 1 1 } } }";

// One walk over a fresh copy of the holder. An empty key selects every child that has a class; any
// other key limits the walk to children of that key.
struct WalkCase {
  const char* name;
  const char* key;
  bool scale;  // else transform by a shift of 10 in x
  // Parsed and turned back into text before the comparison, so the spacing in the literal does not
  // matter.
  const char* expected;
};

// The point inside UNREGISTERED stays 1 1 1 in each case: a child without a class is skipped along
// with all that lies below it, and the walk goes on to the next child. For the box, scaling by 2
// turns 4 5 6 into 8 10 12, and the shift turns it into 14 5 6. The last two cases change nothing
// for different reasons: MEMBER has a class but no such child is present, while UNREGISTERED is
// present but has no class.
TEST_F(GeomOp, ChildrenWalksReachEveryRegisteredChildOrThoseOfTheKey) {
  const WalkCase cases[] = {
      {"scale, all keys", "", true,
       "HOLDER { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 2 4 6 1 } } UNREGISTERED { POINT3D { 1 1 1 } }"
       " BBOX3D { POINTS3D { POINT3D { 2 4 6 } POINT3D { 8 10 12 } } } 7 ANNOTATIONPOINT { POINT3D { 2 2 2 } } }"},
      {"transform, all keys", "", false,
       "HOLDER { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 11 2 3 1 } } UNREGISTERED { POINT3D { 1 1 1 } }"
       " BBOX3D { POINTS3D { POINT3D { 11 2 3 } POINT3D { 14 5 6 } } } 7 ANNOTATIONPOINT { POINT3D { 11 1 1 } } }"},
      {"scale, one key", "BBOX3D", true,
       "HOLDER { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } } UNREGISTERED { POINT3D { 1 1 1 } }"
       " BBOX3D { POINTS3D { POINT3D { 2 4 6 } POINT3D { 8 10 12 } } } 7 ANNOTATIONPOINT { POINT3D { 1 1 1 } } }"},
      {"transform, one key", "ANNOTATIONPOINT", false,
       "HOLDER { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } } UNREGISTERED { POINT3D { 1 1 1 } }"
       " BBOX3D { POINTS3D { POINT3D { 1 2 3 } POINT3D { 4 5 6 } } } 7 ANNOTATIONPOINT { POINT3D { 11 1 1 } } }"},
      {"a key no child has", "MEMBER", true, kHolder},
      {"a key without a class", "UNREGISTERED", true, kHolder},
  };
  for (const WalkCase& c : cases) {
    // Parsed anew for each case, since the walks change the tree in place and results would
    // otherwise add up.
    metaTreePtrT holder = parse(kHolder);
    m3dGeomOpBaseC view(holder, 0);
    if (c.scale)
      view.scaleChildren(2.0, s(c.key));
    else
      view.transformChildren(shift(10, 0, 0), s(c.key));
    EXPECT_EQ(textOf(holder), textOf(parse(c.expected))) << c.name;
  }
}

// Only the members of an assembly: each member's placement translation and document are scaled
// (the part's scale makes its empty feature and tool lists), the assembly's own connection points
// are not.
TEST_F(GeomOp, ChildrenWalkOverTheMembersOfAnAssembly) {
  // CONNECT stands between the two members, so the walk must pass over it and still reach the
  // second one. That member has no document, and its translation 0 0 1 must become 0 0 2 all the
  // same.
  metaTreePtrT assembly = parse(
      "ASSEMBLY { MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } PART { BBOX3D { POINTS3D { POINT3D { 1 1 1 } } } } }"
      " CONNECT { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } } }"
      " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 } } }");
  // CONNECT has a geometric class of its own and would be scaled by a walk with an empty key; the
  // key given here is what keeps it out.
  m3dGeomOpBaseC(assembly, 0).scaleChildren(2.0, s("MEMBER"));
  EXPECT_EQ(textOf(assembly),
            textOf(parse("ASSEMBLY { MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 2 4 6 1 }"
                         " PART { BBOX3D { POINTS3D { POINT3D { 2 2 2 } } } ITEMS TOOLDOCS } }"
                         " CONNECT { CONNPOINT { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 } } }"
                         " MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1 } } }")));
}

TEST_F(GeomOp, ChildrenWalksWithoutChildrenDoNothing) {
  // Neither an empty view nor a node without children may cause a failure. The leaf's text must
  // also stay a bare "HOLDER", which shows that the walk adds no children.
  m3dGeomOpBaseC().scaleChildren(2.0, mzComStringC());
  m3dGeomOpBaseC().transformChildren(shift(1, 0, 0), s("CONNPOINT"));
  metaTreePtrT leaf = parse("HOLDER");
  m3dGeomOpBaseC(leaf, 0).scaleChildren(2.0, mzComStringC());
  EXPECT_EQ(textOf(leaf), "HOLDER");
}

// ---- nesting and throwing on one prototype ------------------------------------------------------------

std::vector<std::string> g_log;

// Names a node by the text of its first child. String values keep their quotes in that text, which
// is why the expected log entries contain escaped quotes.
std::string label(metaTreePtrT node) { return textOf(metaTreeGetFirstChild(node)); }

// A geometric class whose scale scales its children first, through the walk (so a child of its own
// key binds the busy prototype again), then logs; its transform throws on a node with a "THROW"
// child and otherwise hands the matrix on to its children.
class nestingGeomC : public m3dGeomOpBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("TSTNEST", -1); }
  META_VIEW_FORMS(nestingGeomC, m3dGeomOpBaseC)
  ~nestingGeomC() override = default;

  int32_t scale(double factor) override {
    // Remembered before the walk, because a child with the same key binds this very object to
    // itself. If that binding were not undone, getNode() would afterwards return the child or
    // nothing, and the log entry would say so.
    const metaTreePtrT self = getNode();
    scaleChildren(factor, mzComStringC());
    g_log.push_back("scale " + label(self) + (getNode() == self ? "" : " on a lost node"));
    return 1;
  }
  int32_t transform(const matrixC4x4<double>& m) override {
    // Logged before the throw and before the children are visited, so transform lists parents
    // first, while scale lists them last. The log therefore also shows how far a walk got before
    // it failed.
    g_log.push_back("transform " + label(getNode()));
    if (metaObjectC(getNode(), 0).hasChild(s("THROW"))) throw std::runtime_error("transform failed");
    transformChildren(m, mzComStringC());
    return 1;
  }
};

// Makes the class reachable by its key under the geometric interface, so the base views and
// children walks in the two tests below find it as they find the real classes.
META_REGISTER_HELPER_UNCHECKED(nestingGeomC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

TEST_F(GeomOp, NestedWalksOnOnePrototypeKeepEachNode) {
  metaTreePtrT root = parse(
      "TSTNEST { \"outer\" TSTNEST { \"a\" TSTNEST { \"a1\" } BBOX3D { POINTS3D { POINT3D { 1 0 0 } } } }"
      " TSTNEST { \"b\" } }");
  // The log is global, because the prototype is found through the registry and a test has no way
  // to hand it one. Each test has to clear it first.
  g_log.clear();
  EXPECT_EQ(m3dGeomOpBaseC(root, 0).scale(3.0), 1);
  // Children come before their parent, and siblings in tree order. Three levels are bound on one
  // prototype in turn, and no entry may carry the "lost node" note.
  EXPECT_EQ(g_log, (std::vector<std::string>{"scale \"a1\"", "scale \"a\"", "scale \"b\"", "scale \"outer\""}));
  // Index 1 is the node "a", since index 0 is the string "outer". The point goes from 1 to 3; a 9
  // would mean that the box had been scaled twice.
  EXPECT_EQ(textOf(childByKey(child(root, 1), "BBOX3D")), textOf(parse("BBOX3D { POINTS3D { POINT3D { 3 0 0 } } }")));
  EXPECT_EQ(m3dGeomOpBaseC::castFromNode(root).prototype->getNode(), nullptr);
}

// The exception leaves through two nested bindings of the same prototype, and each one must be
// undone on the way out. "after" is missing from the log because the walk ends at the throw.
TEST_F(GeomOp, ThrowInAWalkPassesOnAndGivesEveryBindingBack) {
  metaTreePtrT root = parse("TSTNEST { \"outer\" TSTNEST { \"inner\" THROW } TSTNEST { \"after\" } }");
  m3dGeomOpBaseC* prototype = m3dGeomOpBaseC::castFromNode(root).prototype;
  metaTreePtrT earlier = parse("EARLIER");
  // Binds the prototype to another node beforehand, so the test can tell restoring the previous
  // binding from merely clearing it to null.
  prototype->setNode(earlier, 0);
  g_log.clear();
  EXPECT_THROW(m3dGeomOpBaseC(root, 0).transform(shift(1, 0, 0)), std::runtime_error);
  EXPECT_EQ(g_log, (std::vector<std::string>{"transform \"outer\"", "transform \"inner\""}));
  EXPECT_EQ(prototype->getNode(), earlier);
  // The prototype is shared and outlives the test, so it must be released here. Otherwise it would
  // stay bound to this test's node, and checks elsewhere that expect a null node on it would fail.
  prototype->setNode(nullptr, 0);
}

}  // namespace
