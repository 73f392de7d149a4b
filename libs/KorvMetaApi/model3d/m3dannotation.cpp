/*
 * Scales and moves the annotations in a 3D document's tree and finds them by the class instance
 * written in their "FACD" text. The objects handed back are views made with owned 0, so they are
 * usable as long as their nodes stay in the tree. A set passes an operation on to its children,
 * and a cosmetic sketch splits it between its placement matrix and its 2D shapes, which have to
 * change together. Getters built on getOrCreateChild may add nodes to the document, while code
 * that must not do so looks nodes up with findChild.
 */
#include "KorvMetaApi/model3d/m3dannotation.h"

META_REGISTER_HELPER(m3dAnnotationCosSketchC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationEdgeC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationFaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationThreadC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetCosmeticDrawsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetCustomDimC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetEdgeC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetFaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetThreadC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationSetsC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

#include "KorvMetaApi/model3d/m3dgeomops.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "KorvMetaApi/model3d/m3dsketch.h"
#include "KorvMetaApi/model3d/m3dthreadspec.h"
#include "KorvMetaApi/model3d/mdocclassify.h"
#include "KorvMetaApi/model3d/mrcclass.h"

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

// Negates y and keeps x and z, so a sketch point (3, 2) becomes (3, -2); applying it twice gives
// the point back.
const double kMirrorY[9] = {1, 0, 0, 0, -1, 0, 0, 0, 1};

// The class instance written in the annotation's "FACD" text (created empty when missing). The
// view owns the parsed tree, which goes with it; it has no node when the text gives no tree.
mRCClassInstanceC parseClassInstance(m3dAnnotationC& annotation) {
  const metaObjectC parsed = metaObjectC::fromString(annotation.getFacd(), 0, 1);
  // The 1 makes the returned view the owner of the parsed tree, so the instance and its properties
  // have to be read while that view lives.
  return mRCClassInstanceC(parsed.getNode(), 1);
}

// The string value of the instance's property (exact name); "" when there is none.
mzComStringC stringProperty(mRCClassInstanceC& instance, const char* name) {
  return mRCClassInstanceStringPropertyC(instance.findProperty(key(name), true), 0).getValue();
}

}  // namespace

// Scales just the anchor "POINT3D"; a face's "VEC3D" is left alone, since a direction does not
// depend on the size of the model.
#define M3D_POINT_ANNOTATION_OPS(Cls)                                   \
  int32_t Cls::scale(double factor) {                                   \
    metaObjectC self(getNode(), 0);                                     \
    m3dScalePoint3dChild(self, "POINT3D", factor);                           \
    return 1;                                                           \
  }
M3D_POINT_ANNOTATION_OPS(m3dAnnotationEdgeC)
M3D_POINT_ANNOTATION_OPS(m3dAnnotationPointC)
M3D_POINT_ANNOTATION_OPS(m3dAnnotationFaceC)

int32_t m3dAnnotationEdgeC::transform(const matrixC4x4<double>& m) {
  metaObjectC self(getNode(), 0);
  m3dTransformPoint3dChild(self, "POINT3D", m, 1);
  return 1;
}

int32_t m3dAnnotationPointC::transform(const matrixC4x4<double>& m) {
  metaObjectC self(getNode(), 0);
  m3dTransformPoint3dChild(self, "POINT3D", m, 1);
  return 1;
}

int32_t m3dAnnotationFaceC::transform(const matrixC4x4<double>& m) {
  metaObjectC self(getNode(), 0);
  m3dTransformPoint3dChild(self, "POINT3D", m, 1);
  // The vector is passed with 0 where the point has 1: a direction turns with m but must not pick
  // up its translation.
  m3dTransformPoint3dChild(self, "VEC3D", m, 0);
  return 1;
}

m3dAnnotationThreadSpecificationContainerC m3dAnnotationThreadC::getSpecificationContainer() {
  return m3dAnnotationThreadSpecificationContainerC(getOrCreateChild("ANNOTATIONTHREADSPEC"), 0);
}

m3dAnnotationThreadSpecificationC m3dAnnotationThreadC::getThreadSpecification() {
  return getSpecificationContainer().getSpecification();
}

// Going through the container means that scaling or moving a thread annotation without
// "ANNOTATIONTHREADSPEC" adds that child.
int32_t m3dAnnotationThreadC::scale(double factor) { return getSpecificationContainer().scale(factor); }

int32_t m3dAnnotationThreadC::transform(const matrixC4x4<double>& m) {
  return getSpecificationContainer().transform(m);
}

mzComStringC m3dAnnotationC::getFacd() { return metaObjStrC(getOrCreateChild("FACD"), 0).get(); }

m3dAnnotationC m3dAnnotationSetC::getAnnotation(int32_t index) const { return m3dAnnotationC(get(index), 0); }

pageMemC<m3dAnnotationC> m3dAnnotationSetC::findAnnotationsByClassName(const mzComStringC& className) {
  pageMemC<m3dAnnotationC> found;
  for (int32_t i = 0; i < count(); ++i) {
    m3dAnnotationC annotation = getAnnotation(i);
    mRCClassInstanceC instance = parseClassInstance(annotation);
    // A text that gives no tree names no class, not even the empty one.
    if (instance.isValid() && instance.getName() == className) found.add(annotation);
  }
  return found;
}

pageMemC<m3dAnnotationC> m3dAnnotationSetC::findAnnotationsByClassReference(const mzComStringC& className,
                                                                            const mDocClassifyIdInfoC& idInfo) {
  pageMemC<m3dAnnotationC> found;
  // A second, non-owning view of the record's node: idInfo is const, but reading the ids may
  // create their children.
  mDocClassifyIdInfoC record(idInfo.getNode(), 0);
  for (int32_t i = 0; i < count(); ++i) {
    m3dAnnotationC annotation = getAnnotation(i);
    mRCClassInstanceC instance = parseClassInstance(annotation);
    if (!instance.isValid() || instance.getName() != key("ECLASSREF")) continue;
    if (stringProperty(instance, "CLASSNAME") != className) continue;
    // An id missing on both sides compares as "" with "" and matches. The record's ids are read
    // here and below, so their children are created once an annotation has passed the tests above,
    // not by a search without candidates.
    if (stringProperty(instance, "CLASSID") != record.getClassId()) continue;
    if (stringProperty(instance, "INSTID") != record.getInstId()) continue;
    found.add(annotation);
  }
  return found;
}

int32_t m3dAnnotationSetCosmeticDrawsC::scale(double factor) {
  scaleChildren(factor, m3dAnnotationCosSketchC::keyName());
  return 1;
}

int32_t m3dAnnotationSetCosmeticDrawsC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, m3dAnnotationCosSketchC::keyName());
  return 1;
}

int32_t m3dAnnotationSetCosmeticDrawsC::getCosSketchCount() const {
  return metaObjectC(getNode(), 0).countChildrenWithKey(m3dAnnotationCosSketchC::keyName());
}

// The index counts sketches alone, unlike getAnnotation: when a child with another key comes
// first, the first sketch is not the first annotation.
m3dCosSketchRetC m3dAnnotationSetCosmeticDrawsC::getCosSketch(int32_t index) const {
  const metaObjectC self(getNode(), 0);
  return m3dCosSketchRetC(self.findChildByKeyNr(index, m3dAnnotationCosSketchC::keyName()), 0);
}

m3dAnnotationSetC m3dAnnotationSetsC::getSet(int32_t index) const { return m3dAnnotationSetC(get(index), 0); }

pageMemC<m3dAnnotationC> m3dAnnotationSetsC::findAnnotationsByClassName(const mzComStringC& className) {
  pageMemC<m3dAnnotationC> found;
  for (int32_t i = 0; i < count(); ++i) {
    pageMemC<m3dAnnotationC> inSet = getSet(i).findAnnotationsByClassName(className);
    for (int32_t j = 0; j < inSet.count(); ++j) found.add(inSet[j]);
  }
  return found;
}

// Asking for a set that does not exist changes the document, because the key is appended as given.
// A view without node has nowhere to append and yields an empty view.
m3dAnnotationSetC m3dAnnotationSetsC::getSetByKey(const mzComStringC& setKey) {
  metaObjectC self(getNode(), 0);
  if (!self.isValid()) return m3dAnnotationSetC();
  metaTreePtrT set = self.findChild(setKey);
  if (!set) set = self.createChild(setKey);
  return m3dAnnotationSetC(set, 0);
}

pageMemC<m3dAnnotationCosSketchC> m3dAnnotationSetC::getCosmeticSketches() const {
  pageMemC<m3dAnnotationCosSketchC> out;
  // The key is not tested, so a set of three children with two cosmetic sketches gives three views
  // here, while getCosSketchCount gives 2.
  for (int32_t i = 0; i < count(); ++i) out.add(m3dAnnotationCosSketchC(get(i), 0));
  return out;
}

matrixC4x4<double> m3dAnnotationCosSketchC::getMatrix(bool* ok) const {
  matrixC4x4<double> m;
  // Stays 0 when there is no "MAT", so that case reports ok false with the identity still in m.
  int32_t valid = 0;
  if (metaTreePtrT mat = findChild(key("MAT"))) metaObjMatrix4x4C(mat, 0).getMatrix(m, valid);
  if (ok) *ok = valid != 0;
  return m;
}

metaObjMatrix4x4C m3dAnnotationCosSketchC::getMatrixObject() { return metaObjMatrix4x4C(getOrCreateChild("MAT"), 0); }

void m3dAnnotationCosSketchC::setMatrix(const matrixC4x4<double>& m) { getMatrixObject().setMatrix(m); }

m3dCosShapesC m3dAnnotationCosSketchC::getCosShapes() { return m3dCosShapesC(getOrCreateChild("COSSHAPES"), 0); }
m3dCenterLineC m3dAnnotationCosSketchC::getCenterLine() { return m3dCenterLineC(getOrCreateChild("CENTER"), 0); }

// Creates an empty "CENTER" when the sketch has none, after which hasCenterLine reports one; ask
// hasCenterLine first when the difference matters.
int32_t m3dAnnotationCosSketchC::getCenterLinePoints(vectorC2d& start, vectorC2d& end) {
  return getCenterLine().getEndPoints(start, end);
}

int32_t m3dAnnotationCosSketchC::getCenterLinePoints3d(vectorC3d<double>& start, vectorC3d<double>& end) {
  vectorC2d s, e;
  getCenterLinePoints(s, e);
  const matrixC4x4<double> m = getMatrix();
  // The matrix is stored by columns: 0 to 2 hold the x axis, 4 to 6 the y axis and 12 to 14 the
  // origin. The z axis drops out because sketch points have z 0. With unrotated axes and origin
  // (10, 0, 5), the point (2, 3) maps to (12, 3, 5).
  start = {m[0] * s.x + m[4] * s.y + m[12], m[1] * s.x + m[5] * s.y + m[13], m[2] * s.x + m[6] * s.y + m[14]};
  end = {m[0] * e.x + m[4] * e.y + m[12], m[1] * e.x + m[5] * e.y + m[13], m[2] * e.x + m[6] * e.y + m[14]};
  return 1;
}

// The size goes into the 2D shapes and the matrix changes in its translation alone; scaling the
// axes as well would enlarge the shapes twice. With factor 2, an origin at x 10 and a shape point
// at x 2 become 20 and 4, so the point moves from 12 to 24. "CENTER" is looked up rather than
// fetched, so none is created.
int32_t m3dAnnotationCosSketchC::scale(double factor) {
  getMatrixObject().scaleTranslation(factor);
  getCosShapes().scaleShapes(factor);
  if (metaTreePtrT centre = findChild(key("CENTER"))) sketch2d::scale(centre, factor);
  return 1;
}

int32_t m3dAnnotationCosSketchC::transform(const matrixC4x4<double>& m) {
  // The old placement applies first and m after it. A sketch without "MAT" starts from the
  // identity and ends up with a stored matrix.
  matrixC4x4<double> placed = m3dMultiply4x4(m, getMatrix());
  // A negative determinant means left-handed axes. Example: m negates x and the placement is the
  // identity. Negating the y axis gives axes (-1, 0, 0) and (0, -1, 0) with determinant 1, and the
  // shape point (3, 2) becomes (3, -2). It then maps to (-3, 2, 0), just where the mirror takes
  // the original point.
  if (m3dDeterminant3x3(placed) < 0) {
    // Mirrored once: the frame's y axis and the shapes' y together, never both plus the frame.
    placed[4] = -placed[4];
    placed[5] = -placed[5];
    placed[6] = -placed[6];
    getCosShapes().transformShapes(kMirrorY);
    if (metaTreePtrT centre = findChild(key("CENTER"))) sketch2d::transform(centre, kMirrorY);
  }
  setMatrix(placed);
  return 1;
}
