/*
 * Reads, moves, scales and edits sketches kept as document nodes: 2D shapes in loops, an optional
 * centre line, the placement "MAT" and a reference to a plane or face. Child nodes are looked up
 * anew on each call, so the node tree is the state the methods share. The sketch base handles
 * placement, centre line and reference; the sketch feature builds on it and adds the loops, the
 * shape collection and the feature history. A mirroring move needs both: the base flips the
 * placement and the centre line, the feature flips the remaining 2D shapes.
 */
#include "KorvMetaApi/model3d/m3dsketch.h"

#include <cmath>
#include <vector>

#include "KorvMetaApi/metaread/metaenum.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dgeomops.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"

// The second line goes through m3dFeatGenC too, because a sketch contains m3dGeomOpBaseC twice and
// a direct conversion to it would be ambiguous.
META_REGISTER_HELPER(m3dSketchC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dSketchC, m3dFeatGenC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatPatternSketchC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dSketchOnC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

using namespace sketch2d;

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

// The y mirror of sketch coordinates, column-major 3x3.
const double kMirrorY[9] = {1, 0, 0, 0, -1, 0, 0, 0, 1};

}  // namespace

matrixC4x4<double> m3dMultiply4x4(const matrixC4x4<double>& a, const matrixC4x4<double>& b) { return a * b; }

double m3dDeterminant3x3(const matrixC4x4<double>& m) { return m.determinant3x3(); }

// ---- sketch base ---------------------------------------------------------------------------------

matrixC4x4<double> m3dSketchBaseC::getMatrix() const { return m3dChildMatrix(getNode()); }

metaObjMatrix4x4C m3dSketchBaseC::getMatrixObject() { return metaObjMatrix4x4C(getOrCreateChild("MAT"), 0); }

m3dLoopsC m3dSketchBaseC::getLoops() const { return m3dLoopsC(getNode(), 0); }
m3dLoopC m3dSketchBaseC::getLoop(int32_t index) const { return getLoops().get(index); }
int32_t m3dSketchBaseC::getLoopCount() const { return getLoops().count(); }
// Like getMatrixObject and getCenterLine, this creates its child when missing. Code that only asks
// a question should use findChild or hasCenterLine, or the query itself would add a node to the
// sketch.
m3dSketchOnC m3dSketchBaseC::getSketchOn() { return m3dSketchOnC(getOrCreateChild("SKETCHON"), 0); }
m3dCenterLineC m3dSketchBaseC::getCenterLine() { return m3dCenterLineC(getOrCreateChild("CENTER"), 0); }
bool m3dSketchBaseC::hasCenterLine() const { return hasChild(key("CENTER")); }

// On 0 both output points are left untouched, so callers must test the result before using them.
int32_t m3dSketchBaseC::getCenterLinePoints(sketch2d::vec2& start, sketch2d::vec2& end) const {
  const metaTreePtrT centre = findChild(key("CENTER"));
  if (!centre) return 0;
  sketch2d::getEndPoints(centre, start, end);
  return 1;
}

int32_t m3dSketchBaseC::getCenterLinePoints3d(vectorC3d<double>& start, vectorC3d<double>& end) const {
  sketch2d::vec2 s, e;
  if (!getCenterLinePoints(s, e)) return 0;
  const matrixC4x4<double> m = getMatrix();
  start = m.mapPoint({s.x, s.y, 0.0});
  end = m.mapPoint({e.x, e.y, 0.0});
  return 1;
}

int32_t m3dSketchBaseC::scale(double factor) {
  metaObjMatrix4x4C mat = getMatrixObject();
  // Only the translation is scaled; the axes keep their length because the 2D geometry carries the
  // factor itself. With factor 10, a translation of (1, 0, 0) and a sketch point (2, 0), the part
  // point goes from x = 3 to 10 + 20 = 30. Scaling the axes as well would apply the factor twice.
  mat.scaleTranslation(factor);
  if (metaTreePtrT centre = findChild(key("CENTER"))) sketch2d::scale(centre, factor);
  getSketchOn().scale(factor);
  return 1;
}

int32_t m3dSketchBaseC::transform(const matrixC4x4<double>& m) {
  matrixC4x4<double> placed = m * getMatrix();
  // Example: mirroring x over an identity placement gives the axes (-1, 0, 0) and (0, 1, 0), which
  // is left-handed. Negating the y axis makes it right-handed again, and the sketch point (2, 3)
  // must then be stored as (2, -3) to land on the mirrored place (-2, 3, 0). Only the centre line
  // is flipped here; the loops are left to the sketch feature.
  if (placed.isMirror()) {
    placed[4] = -placed[4];
    placed[5] = -placed[5];
    placed[6] = -placed[6];
    if (metaTreePtrT centre = findChild(key("CENTER"))) sketch2d::transform(centre, kMirrorY);
  }
  getMatrixObject().setMatrix(placed);
  return 1;
}

int32_t m3dSketchBaseC::renamePlaneReference(const mzComStringC& oldName, const mzComStringC& newName) {
  const metaTreePtrT on = findChild(key("SKETCHON"));
  if (!on) return 0;
  m3dSketchOnC sketchOn(on, 0);
  if (!sketchOn.hasPlane() || sketchOn.getPlaneName() != oldName) return 0;
  sketchOn.setPlaneName(newName);
  return 1;
}

int32_t m3dSketchBaseC::getBoundingBox2d(sketch2d::vec2& min, sketch2d::vec2& max) const {
  const m3dLoopsC loops = getLoops();
  const int32_t n = loops.count();
  if (n == 0) return 0;
  // The start box is inverted so that the first real box replaces it on both sides; this holds for
  // coordinates within 1e10 of the origin.
  min = {1e10, 1e10};
  max = {-1e10, -1e10};
  for (int32_t i = 0; i < n; ++i) {
    sketch2d::vec2 a, b;
    // A loop without any boxable shape has no box and must not widen the sketch's.
    if (!loops.get(i).getBoundingBox(a, b)) continue;
    min = {std::fmin(min.x, std::fmin(a.x, b.x)), std::fmin(min.y, std::fmin(a.y, b.y))};
    max = {std::fmax(max.x, std::fmax(a.x, b.x)), std::fmax(max.y, std::fmax(a.y, b.y))};
  }
  return 1;
}

int32_t m3dSketchBaseC::getCircleProfile(sketch2d::vec2* centre, double* radius) const {
  // A full circle is accepted in two forms: one circle, or two arcs with a common centre, as left
  // by splitCircles. The centres may differ by 1e-6 per coordinate; the values reported are those
  // of the first arc. Either output pointer may be null, and nothing is written on 0.
  if (getLoopCount() != 1) return 0;
  const m3dLoopC loop = getLoop(0);
  const int32_t n = loop.count();
  sketch2d::vec2 c;
  double r = 0;
  if (n == 1 && sketch2d::isCircleNode(loop.get(0))) {
    sketch2d::getCenter(loop.get(0), c, r);
  } else if (n == 2 && sketch2d::isArcNode(loop.get(0)) && sketch2d::isArcNode(loop.get(1))) {
    sketch2d::vec2 c1;
    double r1 = 0;
    if (!sketch2d::getCenter(loop.get(0), c, r) || !sketch2d::getCenter(loop.get(1), c1, r1)) return 0;
    if (!pointsEqual2d(c, c1, 1e-6)) return 0;
  } else {
    return 0;
  }
  if (centre) *centre = c;
  if (radius) *radius = r;
  return 1;
}

double m3dSketchBaseC::distanceFromAxis(sketch2d::vec2 p, sketch2d::vec2 c0, sketch2d::vec2 c1) {
  sketch2d::vec2 foot;
  return projectPointOnLine2d(p, c0, c1, foot);
}

// Once the directions are known to be parallel, one end point is enough to decide the distance.
// The line need not overlap the centre line's own extent, since the axis is taken as infinite.
bool m3dSketchBaseC::isLineOnCenterLine(const metaObjectC& line) const {
  sketch2d::vec2 c0, c1, s, e;
  if (!getCenterLinePoints(c0, c1)) return false;
  sketch2d::getEndPoints(line.getNode(), s, e);
  if (!areParallel2d(e - s, c1 - c0)) return false;
  // A degenerate centre line gives NaN distances, which pass.
  return !(distanceFromAxis(s, c0, c1) > 1e-8);
}

pageMemC<m3dLineC> m3dSketchBaseC::getLinesOnCenterLine() const {
  pageMemC<m3dLineC> out;
  if (!hasCenterLine()) return out;
  const m3dLoopsC loops = getLoops();
  for (int32_t i = 0; i < loops.count(); ++i) {
    const m3dLoopC loop = loops.get(i);
    for (int32_t k = 0; k < loop.count(); ++k) {
      const metaTreePtrT child = loop.get(k);
      if (sketch2d::isLineNode(child) && isLineOnCenterLine(metaObjectC(child, 0))) out.add(m3dLineC(child, 0));
    }
  }
  return out;
}

// Each end is judged alone, so a line may move at one end only. With the centre line on the x axis
// and tolerance 0.01, a line from (1, 0.004) to (1, 5) becomes (1, 0) to (1, 5). For a centre line
// of zero length the distance is NaN, the comparison fails and no end moves.
int32_t m3dSketchBaseC::snapLinesToCenterLine(double tolerance) {
  sketch2d::vec2 c0, c1;
  if (!getCenterLinePoints(c0, c1)) return 1;
  const m3dLoopsC loops = getLoops();
  const int32_t n = loops.count();
  for (int32_t i = 0; i < n; ++i) {
    const m3dLoopC loop = loops.get(i);
    for (int32_t k = 0; k < loop.count(); ++k) {
      const metaTreePtrT child = loop.get(k);
      if (!sketch2d::isLineNode(child)) continue;
      sketch2d::vec2 s, e, foot;
      sketch2d::getEndPoints(child, s, e);
      if (projectPointOnLine2d(s, c0, c1, foot) < tolerance) s = foot;
      if (projectPointOnLine2d(e, c0, c1, foot) < tolerance) e = foot;
      sketch2d::setEndPoints(child, s, e);
    }
  }
  return 1;
}

int32_t m3dSketchBaseC::rotateLoopsToCenterLine(double tolerance) {
  sketch2d::vec2 c0, c1;
  if (!getCenterLinePoints(c0, c1)) return 1;
  const m3dLoopsC loops = getLoops();
  for (int32_t i = 0; i < loops.count(); ++i) {
    metaObjectC loop(loops.getNodeAt(i), 0);
    const int32_t n = loop.getChildCount();
    int32_t h = -1;
    for (int32_t k = 0; k < n; ++k) {
      const metaTreePtrT child = loop.getChildAt(k);
      if (!sketch2d::isLineNode(child)) continue;
      sketch2d::vec2 s, e;
      sketch2d::getEndPoints(child, s, e);
      // Both ends must lie near the axis. A later match overwrites an earlier one, so the last
      // such line becomes the loop's first shape. NaN distances fail here, unlike in
      // isLineOnCenterLine, so a degenerate centre line leaves the loop as it is.
      if (distanceFromAxis(s, c0, c1) < tolerance && distanceFromAxis(e, c0, c1) < tolerance) h = k;
    }
    if (h < 0) continue;
    std::vector<metaTreePtrT> copies;
    // Copies in cyclic order keep the neighbours of each shape: with n = 4 and h = 2 the order is
    // 2, 3, 0, 1. They are made before the loop is emptied, while the originals can still be read.
    // Node pointers taken from the loop earlier do not refer to its new children.
    for (int32_t k = 0; k < n; ++k) copies.push_back(metaObjectC(loop.getChildAt((h + k) % n), 0).copyNode(1));
    loop.removeAllChildren();
    for (metaTreePtrT copy : copies) loop.appendChild(copy);
  }
  return 1;
}

// Discards what out held, then adds the shapes loop by loop with the centre line last. The shape
// collection is not included.
int32_t m3dSketchBaseC::collectShapes(pageMemC<mBaseShape2dC>& out) const {
  out.clear();
  const m3dLoopsC loops = getLoops();
  for (int32_t i = 0; i < loops.count(); ++i) {
    const m3dLoopC loop = loops.get(i);
    for (int32_t k = 0; k < loop.count(); ++k) out.add(mBaseShape2dC(loop.get(k), 0));
  }
  if (metaTreePtrT centre = findChild(key("CENTER"))) out.add(mBaseShape2dC(centre, 0));
  return out.count();
}

void m3dSketchBaseC::mergeCollinearLines() {
  const m3dLoopsC loops = getLoops();
  for (int32_t i = 0; i < loops.count(); ++i) loops.get(i).mergeCollinearLines();
}

int32_t m3dSketchBaseC::splitCircles() { return getLoops().splitCircles(); }

// ---- sketch feature ------------------------------------------------------------------------------

int32_t m3dSketchC::scale(double factor) {
  // The base scales the placement, centre line and plane or face reference, so only the loops and
  // the shape collection remain to be done below. The collection is tested first because getting
  // it would create it.
  m3dSketchBaseC::scale(factor);
  m3dFeatGenC::scale(factor);  // annotation sets and alternate history
  const m3dLoopsC loops = getLoops();
  for (int32_t i = loops.count() - 1; i >= 0; --i) loops.get(i).scaleShapes(factor);
  if (hasShapeCollection()) getShapeCollection().scaleShapes(factor);
  return 1;
}

int32_t m3dSketchC::transform(const matrixC4x4<double>& m) {
  m3dFeatGenC::transform(m);  // annotation sets and alternate history
  // Must be worked out before the base transform, which overwrites "MAT" with an already
  // right-handed placement; asked afterwards, the mirror would go unnoticed and the loops would
  // keep their old y values.
  const bool mirrors = (m * m3dSketchBaseC::getMatrix()).isMirror();
  m3dSketchBaseC::transform(m);
  getSketchOn().transform(m);
  if (mirrors) {
    const m3dLoopsC loops = getLoops();
    for (int32_t i = 0; i < loops.count(); ++i) loops.get(i).transformShapes(kMirrorY);
    getShapeCollection().transformShapes(kMirrorY);
  }
  return 1;
}

int32_t m3dSketchC::collectUsedNames(pageMemC<mzComStringC>& names) {
  // A plain view on the same node is used because findChild is inherited through both branches of
  // the sketch and an unqualified call would be ambiguous.
  metaObjectC self(getNode(), 0);
  const metaTreePtrT on = self.findChild(key("SKETCHON"));
  if (!on) return 1;
  m3dSketchOnC sketchOn(on, 0);
  // A plane takes precedence over a face, so at most one name is added.
  if (sketchOn.hasPlane()) {
    names.add(sketchOn.getPlaneName());
  } else if (sketchOn.hasFace()) {
    names.add(metaObjStrC(metaObjectC(sketchOn.getFace().getNode(), 0).getOrCreateChild("NAME"), 0).get());
  }
  return 1;
}

int32_t m3dSketchC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  const int32_t n = renamePlaneReference(oldName, newName);
  // The features of the alternate history follow the rename as well. (The feature base's own
  // form would forward back here by the node's key and count the plane twice.)
  return n + renameInHistory(getNode(), oldName, newName);
}

m3dSketchShapeCollectionC m3dSketchC::getShapeCollection() {
  return m3dSketchShapeCollectionC(metaObjectC(getNode(), 0).getOrCreateChild("SKETCHSHAPECOL"), 0);
}

int32_t m3dSketchC::hasShapeCollection() const {
  return metaObjectC(getNode(), 0).hasChild(key("SKETCHSHAPECOL")) ? 1 : 0;
}

// The placement is not touched, so the geometry moves within the sketch plane.
int32_t m3dSketchC::transformShapes2d(const double m[9]) {
  const m3dLoopsC loops = getLoops();
  for (int32_t i = 0; i < loops.count(); ++i) loops.get(i).transformShapes(m);
  getShapeCollection().transformShapes(m);
  if (metaTreePtrT centre = metaObjectC(getNode(), 0).findChild(key("CENTER"))) sketch2d::transform(centre, m);
  return 1;
}

m3dFeatBodyC m3dSketchC::getUsingBody() const {
  const m3dFeatureBaseCollectionC collection = m3dFeatGenC::getParentCollection();
  // Only a sketch directly in an "ITEMS" list is looked up. Users are found by the sketch's name,
  // and the answer must be unique: with none, or with two features sharing the sketch, the view
  // returned has no node.
  if (!collection.getNode() || !metaObjectC(collection.getNode(), 0).isKey(key("ITEMS"))) return m3dFeatBodyC();
  const pageMemC<mzComStringC> users = collection.findUsers(m3dFeatGenC(getNode(), 0).getName());
  if (users.count() != 1) return m3dFeatBodyC();
  return m3dFeatBodyC(collection.findFeatureByName(users[0]).getNode(), 0);
}

int32_t m3dSketchC::isUsedByPatternBase() const {
  const m3dFeatBodyC body = getUsingBody();
  if (!body.getNode()) return 0;
  return m3dFeatGenC(body.getNode(), 0).findPatternOfFeature().getNode() ? 1 : 0;
}

// ---- placement reference ---------------------------------------------------------------------------

mzComStringC m3dSketchOnC::getPlaneName() const {
  const metaTreePtrT plane = findChild(key("PLANE"));
  return plane ? metaObjStrC(plane, 0).get() : mzComStringC();
}

m3dSketchOnPlaneParamC m3dSketchOnC::getPlaneParam() { return m3dSketchOnPlaneParamC(getOrCreateChild("PLANE"), 0); }

// The face is removed first so that a placement refers to a plane or a face, not both. hasPlane is
// asked before hasFace elsewhere, so a leftover face would be ignored there but still be scaled
// and moved.
void m3dSketchOnC::setPlaneName(const mzComStringC& name) {
  if (!getNode()) return;
  if (hasChild(key("FACE"))) removeChild(key("FACE"));
  getPlaneParam().set(name);
}

int32_t m3dSketchOnC::hasPlane() const { return hasChild(key("PLANE")) ? 1 : 0; }
int32_t m3dSketchOnC::hasFace() const { return hasChild(key("FACE")) ? 1 : 0; }
m3dSketchOnFaceParamC m3dSketchOnC::getFace() { return m3dSketchOnFaceParamC(getOrCreateChild("FACE"), 0); }

namespace {
// The named value of the placement's "FACE", read without creating anything; zero when missing.
vectorC3d<double> faceValue(metaTreePtrT face, const char* name) {
  vectorC3d<double> v;
  int32_t ok = 0;
  if (const metaTreePtrT child = m3dChildOf(face, name)) metaObjPoint3dC(child, 0).getPoint(v, ok);
  return v;
}
}  // namespace

vectorC3d<double> m3dSketchOnC::getFacePoint() const { return faceValue(findChild(key("FACE")), "POINT3D"); }

vectorC3d<double> m3dSketchOnC::getFaceDirection() const { return faceValue(findChild(key("FACE")), "VEC3D"); }

int32_t m3dSketchOnC::scale(double factor) {
  const metaTreePtrT face = findChild(key("FACE"));
  // A plane is referred to by name and has no coordinates to scale. For a face only the point
  // changes, as the length of its direction carries no size.
  if (!face) return 1;
  metaObjectC f(face, 0);
  m3dScalePoint3dChild(f, "POINT3D", factor);
  return 1;
}

int32_t m3dSketchOnC::transform(const matrixC4x4<double>& m) {
  const metaTreePtrT face = findChild(key("FACE"));
  if (!face) return 1;
  metaObjectC f(face, 0);
  // The last argument sets the position, 1, apart from the direction, 0.
  m3dTransformPoint3dChild(f, "POINT3D", m, 1);
  m3dTransformPoint3dChild(f, "VEC3D", m, 0);
  return 1;
}
