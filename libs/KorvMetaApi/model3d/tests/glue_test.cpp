// The 3D model classes' skeletons: node forms over owned and shared nodes for views of one, two
// and three metaObjectC parts, container parts on the shared node, deletion of a prototype with a
// filled cache through a base, the parts that typed casts hand out, and the copy and view forms
// with an owned flag.
#include <string>

#include "../../model2d/tests/viewforms.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dcustomdim.h"
#include "KorvMetaApi/model3d/m3dfeatblend.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dmaterial.h"
#include "KorvMetaApi/model3d/m3dmate.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"
#include "KorvMetaApi/model3d/mextattr.h"
#include "KorvMetaApi/model3d/mgeomrep.h"
#include "KorvMetaApi/model3d/mobjpoints3d.h"

using namespace metatest;
using viewforms::checkNodeForms;

namespace {

class Model3dGlue : public MetaTest {};

// The complete object a part belongs to.
template <class P>
const void* completeObject(const P* part) {
  return dynamic_cast<const void*>(part);
}

TEST_F(Model3dGlue, NodeFormsOverOwnedAndSharedNodes) {
  // Two metaObjectC parts: container base and geometry branch, in either order.
  checkNodeForms<m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, m3dGeomOpBaseC>("CONNECT");
  checkNodeForms<m3dToolDocumentsC, m3dGeomOpBaseC, metaObjKeyContainerC>("TOOLDOCS { TOOLDOC }");
  checkNodeForms<m3dFeatBlendFacesC, metaObjKeyContainerC, m3dGeomOpBaseC>("BLENDFACES");
  checkNodeForms<m3dAnnotationSetEdgeC, metaObjListContainerC, m3dGeomOpBaseC>("ANNOTATIONSETEDGE");
  checkNodeForms<m3dAnnotationSetsC, metaObjListContainerC, m3dGeomOpBaseC>("ANNOTATIONSETS");
  checkNodeForms<m3dMatesC, metaObjListContainerC, m3dGeomOpBaseC>("MATES { TRANSZ }");
  checkNodeForms<m3dPartItemsC, metaObjListContainerC, m3dGeomOpBaseC>("ITEMS { BASE }");
  checkNodeForms<m3dAnnotationCustomDimViewListC, metaObjKeyContainerC, m3dGeomOpBaseC>("ANNOCUSTDIMVIEWLIST");
  checkNodeForms<m3dPartC, m3dGeomOpBaseC, mDocumentC>("PART { ITEMS }");
  checkNodeForms<m3dAsmC, m3dGeomOpBaseC, mDocumentC>("ASSEMBLY");
  checkNodeForms<m3dSketchC, m3dSketchBaseC, m3dFeatGenC>("SKETCH");
  // Three: the 3D shape part, the base shape and the point list.
  checkNodeForms<m3dLineC, m3dShapeBaseC, mBaseShape2dC, metaObjListPoint2dContainerC>("LINE { POINT { 0 0 } }");
  checkNodeForms<m3dCenterLineC, m3dShapeBaseC, mBaseShape2dC, metaObjListPoint2dContainerC>("CENTER");
  // One.
  checkNodeForms<m3dAnnotationThreadSpecificationC, m3dGeomOpBaseC>("ANNOTATIONCYLTHREADSPEC");
  checkNodeForms<m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC>("ANNOTATIONTHREADSPEC");
  checkNodeForms<mObjPoints3dC, metaObjKeyContainerC>("POINTS3D { POINT3D { 1 2 3 } }");
  checkNodeForms<metaObjKeyContainerTemplateC<mObjPoint3dC>>("POINTS3D");
  checkNodeForms<m3dColorRGBC, metaObjListContainerC>("COLOR { 1 0 0 }");
  checkNodeForms<m3dMaterialC>("MATERIAL");
  checkNodeForms<mDocumentCreationOptionAttrMapKeyC, metaObjStrC>("KEY { \"name\" }");
  checkNodeForms<mExtAttrVarC, mExtAttrBaseC>("EXTATTRVAR");
  checkNodeForms<mGeomRepAltFormatC, mGeomRepresentationC>("ALTFMTREP");
}

TEST_F(Model3dGlue, ContainerPartsListTheChildrenOfTheSharedNode) {
  metaTreePtrT node = parse("CONNECT { CONNPOINT { 1 } OTHER CONNPOINT { 2 } }");
  const m3dConnectionsC connections(node, 0);
  EXPECT_EQ(connections.count(), 2);
  const m3dConnPointC second = connections.get(1);
  EXPECT_EQ(second.getNodeOfBase(), child(node, 2));
  EXPECT_FALSE(second.isOwned());

  metaTreePtrT points = parse("POINTS3D { POINT3D { 1 2 3 } POINT3D { 4 5 6 } }");
  const mObjPoints3dC list(points, 0);
  vectorC3d<double> p;
  int32_t ok = 0;
  list.getPointView(1).getPoint(p, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(p, (vectorC3d<double>{4, 5, 6}));
}

TEST_F(Model3dGlue, PrototypeWithFilledCacheDeletedThroughItsGeometryBase) {
  metaTreePtrT node = parse("TOOLDOCS { TOOLDOC TOOLDOC TOOLDOC }");
  auto* docs = new m3dToolDocumentsC();
  EXPECT_EQ(docs->getNodeOfBase(), nullptr);
  {
    metaObjPrototypeBindingC binding(docs, node);
    EXPECT_EQ(docs->count(), 3);  // fills the cache
  }
  EXPECT_EQ(docs->getNodeOfBase(), nullptr);
  m3dGeomOpBaseC* base = docs;
  delete base;  // the sanitizer builds report a cache page left behind
}

TEST_F(Model3dGlue, TypedCastsHandOutThePartOfTheRegisteredClass) {
  metaTreePtrT root = parse("R { SKETCH PART BASE PDOC TRANSZ ANNOTATIONEDGE ANNOTATIONSETFACE UNKNOWN }");
  metaTreePtrT sketch = child(root, 0), part = child(root, 1), base = child(root, 2);

  // A sketch has two geometry branches; both interfaces reach the one of the feature branch.
  const auto sketchGeom = m3dGeomOpBaseC::castFromNode(sketch);
  const auto sketchFeat = m3dFeatGenC::castFromNode(sketch);
  ASSERT_TRUE(sketchGeom);
  ASSERT_TRUE(sketchFeat);
  auto* sketchProto = dynamic_cast<m3dSketchC*>(sketchFeat.prototype);
  ASSERT_NE(sketchProto, nullptr);
  EXPECT_EQ(sketchGeom.prototype, static_cast<m3dGeomOpBaseC*>(static_cast<m3dFeatGenC*>(sketchProto)));
  EXPECT_EQ(sketchGeom.node, sketch);

  // One helper for the part under both names; two for a feature.
  const auto partDoc = m3dDocumentC::castFromNode(part);
  const auto partGeom = m3dGeomOpBaseC::castFromNode(part);
  ASSERT_TRUE(partDoc);
  EXPECT_EQ(completeObject(partDoc.prototype), completeObject(partGeom.prototype));
  EXPECT_NE(dynamic_cast<m3dPartC*>(partDoc.prototype), nullptr);
  const auto baseFeat = m3dFeatGenC::castFromNode(base);
  const auto baseGeom = m3dGeomOpBaseC::castFromNode(base);
  ASSERT_TRUE(baseFeat);
  ASSERT_TRUE(baseGeom);
  EXPECT_NE(completeObject(baseFeat.prototype), completeObject(baseGeom.prototype));
  EXPECT_NE(dynamic_cast<m3dFeatBaseC*>(baseGeom.prototype), nullptr);

  // The parametric document is a 3D document, not registered as a geometry object.
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(child(root, 3)));
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(child(root, 7)));
  EXPECT_FALSE(m3dGeomOpBaseC::castFromNode(nullptr));

  // The element casts of the lists accept only their own kind.
  EXPECT_TRUE(m3dMateC::castFromNode(child(root, 4)));
  EXPECT_FALSE(m3dMateC::castFromNode(child(root, 5)));
  EXPECT_TRUE(m3dAnnotationC::castFromNode(child(root, 5)));
  EXPECT_TRUE(m3dAnnotationSetC::castFromNode(child(root, 6)));
  EXPECT_FALSE(m3dAnnotationSetC::castFromNode(child(root, 5)));
  const m3dMatesC mates(root, 0);
  EXPECT_FALSE(mates.getObject(0));
  EXPECT_NE(dynamic_cast<m3dMateTransZC*>(mates.getObject(4).prototype), nullptr);
}

TEST_F(Model3dGlue, SkeletonOperationsForwardToNothing) {
  metaTreePtrT root = parse("R { TRANSZ PART }");
  const std::string before = textOf(root);
  EXPECT_EQ(m3dGeomOpBaseC(child(root, 0), 0).transform(matrixC4x4<double>()), 0);
  EXPECT_EQ(m3dPartC().scale(2.0), 0);
  EXPECT_EQ(textOf(root), before);
  // The part scales its content (its list and tool documents are made for it).
  EXPECT_EQ(m3dPartC(child(root, 1), 0).scale(2.0), 1);
  EXPECT_EQ(m3dGeomOpBaseC::castFromNode(child(root, 1)).prototype->getNode(), nullptr);
}

TEST_F(Model3dGlue, MateCopiesWithOwnedFlag) {
  m3dMateTransZC owner(metaTreeFromString(mzComStringC("TRANSZ { OFFSET { 1 } }")), 1);
  {
    // Owned 0: a view of the other's node that leaves it alone.
    m3dMateTransZC viewer(owner, 0);
    EXPECT_EQ(viewer.getNodeOfBase(), owner.getNodeOfBase());
    EXPECT_FALSE(viewer.isOwned());
    // Owned 1 from an owning view: an own copy, released with the copy.
    m3dMateTransZC copy(owner, 1);
    EXPECT_NE(copy.getNodeOfBase(), owner.getNodeOfBase());
    EXPECT_TRUE(copy.isOwned());
    EXPECT_EQ(textOf(copy.getNodeOfBase()), textOf(owner.getNodeOfBase()));
  }
  EXPECT_EQ(textOf(owner.getNodeOfBase()), textOf(parse("TRANSZ { OFFSET { 1 } }")));

  // Owned 1 from a view that does not own its node: the copy adopts the node.
  metaTreePtrT free = metaTreeFromString(mzComStringC("ROTATEZ"));
  const m3dMateRotateZC unowned(free, 0);
  { m3dMateRotateZC adopter(unowned, 1); }
  const m3dMateRotateZC none(m3dMateRotateZC(), 1);
  EXPECT_FALSE(none.isValid());
}

TEST_F(Model3dGlue, ExtendedAttributeViewAndCopyForms) {
  metaTreePtrT root = parse("R { EXTATTRSTR { NAME { \"a\" } } }");
  const metaObjectC plain(child(root, 0), 0);
  const mExtAttrStrC viewer(plain, 0);
  EXPECT_EQ(viewer.getNodeOfBase(), child(root, 0));
  EXPECT_FALSE(viewer.isOwned());
  const mExtAttrStrC copy(viewer);
  EXPECT_EQ(copy.getNodeOfBase(), child(root, 0));

  const metaObjectC owning(metaTreeFromString(mzComStringC("EXTATTRVAL")), 1);
  const mExtAttrValC sharing(owning, 0);
  EXPECT_EQ(sharing.getNodeOfBase(), owning.getNode());
  const mExtAttrValC ownCopy(owning, -1);
  EXPECT_NE(ownCopy.getNodeOfBase(), owning.getNode());
  EXPECT_TRUE(ownCopy.isOwned());
}

}  // namespace
