// The 2D views' skeletons: the figure shapes and documents over owned and shared nodes, the parts
// that share the node, and the point list inside a shape.
#include <string>

#include "KorvMetaApi/model2d/m2ddrawing.h"
#include "KorvMetaApi/model2d/m2dshape.h"
#include "viewforms.h"

using namespace metatest;
using viewforms::checkNodeForms;

namespace {

// Checks how 2D views relate to the tree node beneath them. Node texts are handed to a shared
// template check for a list of view types, then single views are built with ownership flag 0 or 1
// to see what their point list reads and what a copy holds.
class Model2dViews : public MetaTest {};

// The texts need not describe complete geometry: the ELLIPSE has only RAD1 and the LINE a single
// POINT.
TEST_F(Model2dViews, ShapesAndDocumentsOverOwnedAndSharedNodes) {
  checkNodeForms<m2dArcC, m2dShapeBaseC, mBaseArc2dC, mBaseShape2dC, metaObjListPoint2dContainerC>(
      "ARC { POINT { 0 0 } POINT { 1 1 } POINT { 2 0 } }");
  checkNodeForms<m2dCircleC, m2dShapeBaseC, mBaseCircle2dC>("CIRCLE { POINT { 0 0 } RAD { 1 } }");
  checkNodeForms<m2dEllipseC, m2dShapeBaseC, mBaseEllipseCore2dC>("ELLIPSE { RAD1 { 2 } }");
  checkNodeForms<m2dEllipseArcC, m2dShapeBaseC, mBaseEllipseArc2dC>("ELLIPSEARC { ANGLE1 { 0 } }");
  checkNodeForms<m2dIntCrvC, m2dShapeBaseC, mBaseShape2dC, mBaseIntCrvC>("ICRV2D { POINT { 0 0 } }");
  checkNodeForms<m2dTextC, m2dShapeBaseC, mBaseShape2dC>("TEXT { HEIGHT { 3 } }");
  checkNodeForms<mBaseLine2dC, mBaseShape2dC, metaObjListPoint2dContainerC>("LINE { POINT { 0 0 } }");
  checkNodeForms<m2dDrawingC, m2dBaseObjC, mDocumentC>("DRAWING { DRAWINGITEMS { FIGURE } }");
  checkNodeForms<m2dFigureC, m2dBaseObjC, mDocumentC>("FIGURE");
}

TEST_F(Model2dViews, PointListOfAShapeReadsTheShapesNode) {
  // RAD sits among the points so that child positions and point positions differ: child 2 is POINT
  // { 1 1 }, while point 2 is POINT { 2 0 }, hence the expected x of 2.
  metaTreePtrT arc = parse("ARC { POINT { 0 0 } RAD { 1 } POINT { 1 1 } POINT { 2 0 } }");
  const m2dArcC view(arc, 0);
  EXPECT_EQ(view.metaObjListPoint2dContainerC::count(), 3);
  double x = 0, y = 0;
  int32_t ok = 0;
  view.getPoint(2, x, y, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(x, 2.0);
  // A default-constructed view was given no node, and its list must then count as empty.
  EXPECT_EQ(m2dArcC().metaObjListPoint2dContainerC::count(), 0);
}

TEST_F(Model2dViews, CopiesShareOrCopyByOwnership) {
  // TEXT is nested under ROOT, so the viewed node belongs to a larger tree and the view takes it
  // with flag 0.
  metaTreePtrT root = parse("ROOT { TEXT { HEIGHT { 3 } } }");
  const m2dTextC shared(metaTreeGetFirstChild(root), 0);
  const m2dTextC copyOfShared(shared);
  EXPECT_EQ(copyOfShared.getNodeOfBase(), shared.getNodeOfBase());
  EXPECT_FALSE(copyOfShared.isOwned());

  const m2dCircleC owner(metaTreeFromString(mzComStringC("CIRCLE { RAD { 1 } }")), 1);
  const m2dCircleC copyOfOwner(owner);  // its own copy, released with it
  // Two owners of one node would each release it, so the copy must hold a different node.
  EXPECT_NE(copyOfOwner.getNodeOfBase(), owner.getNodeOfBase());
  EXPECT_TRUE(copyOfOwner.isOwned());
}

}  // namespace
