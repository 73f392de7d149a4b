// The feature slots of bodies, sweeps and work planes: scaling with the part, transforms, and the
// names of the items each refers to (listing and renaming them).
#include <cstdint>

#include "KorvMetaApi/metaread/metaleaf.h"
#include <cmath>

#include "KorvMetaApi/model3d/m3dfeatblend.h"
#include "KorvMetaApi/model3d/m3dfeature.h"
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dshape.h"
#include "KorvMetaApi/model3d/m3dsketch.h"

namespace {

mzComStringC str(const char* text) { return mzComStringC(text, -1); }

// The key token of "TYP"; empty, and nothing created, when there is none.
mzComStringC peekType(const metaObjectC& view) {
  metaTreePtrT typ = view.findChild(str("TYP"));
  return typ ? metaObjKeyC(typ, 0).get() : mzComStringC();
}

// The sketch a body is built on: the feature named by "USED" in the body's collection; null when
// it is not found or is not a "SKETCH".
metaTreePtrT bodySketch(m3dFeatBodyC& body) {
  // Body and sketch are siblings: the name is looked up in the collection that is the body's
  // parent, so a body without a parent has no sketch to find.
  metaTreePtrT parent = metaTreeGetParent(body.getNode());
  if (!parent) return nullptr;
  metaTreePtrT sketch = m3dFeatureBaseCollectionC(parent, 0).findFeatureByName(body.getUsed()).getNode();
  return (sketch && metaObjectC(sketch, 0).isKey(str("SKETCH"))) ? sketch : nullptr;
}

// The class, tag and node of the record keep their defaults, so an axis counts as unclassified
// until classifyDirection is called on it.
m3dFeatAxisS axisRecord(const vectorC3d<double>& start, const vectorC3d<double>& end, double diameter) {
  m3dFeatAxisS a;
  a.start = start;
  a.end = end;
  a.diameter = diameter;
  return a;
}

// The axis of a revolved body: the part of its centre line that the sketch spans.
void revolveAxis(metaTreePtrT sketchNode, pageMemC<m3dFeatAxisS>& axes) {
  m3dSketchBaseC sketch(sketchNode, 0);
  sketch2d::vec2 a{}, b{};
  // Without a centre line there is nothing to revolve about, and no axis is added.
  if (!sketch.getCenterLinePoints(a, b)) return;
  sketch2d::vec2 foot{};
  // A half disc closed by its centre line: the arc's ends and centre lie on the axis.
  if (sketch.getLoopCount() == 1) {
    metaObjectC loop(sketch.getLoop(0).getNode(), 0);
    if (loop.getChildCount() == 2) {
      // The loop may start with either the arc or the closing line, so the second child is tried
      // when the first is no arc.
      metaTreePtrT arc = loop.getChildAt(0);
      if (!sketch2d::isArcNode(arc)) arc = loop.getChildAt(1);
      sketch2d::vec2 s{}, e{}, c{};
      double r = 0;
      // Turning such a half disc about its own diameter gives a sphere, which has no distinct
      // axis, so none is recorded. The calls before the distance tests fill s, e and c and must
      // stay first; the tests allow 1e-6 off the line.
      if (sketch2d::isArcNode(arc) && sketch2d::getEndPoints(arc, s, e) && sketch2d::getCenter(arc, c, r) &&
          projectPointOnLine2d(s, a, b, foot) <= 1e-6 && projectPointOnLine2d(c, a, b, foot) <= 1e-6 &&
          projectPointOnLine2d(e, a, b, foot) <= 1e-6)
        return;
    }
  }
  sketch2d::vec2 p{}, q{};
  if (!sketch.getBoundingBox2d(p, q)) return;
  // The corners are stored as diagonal pairs: 0 and 1 are one diagonal, 2 and 3 the other. The
  // choice of k below relies on this order.
  const sketch2d::vec2 corners[4] = {p, q, {p.x, q.y}, {q.x, p.y}};
  sketch2d::vec2 feet[4];
  double widest = 0;
  for (int i = 0; i < 4; ++i) {
    // The farthest corner sets the radius. It is measured on the bounding box, so it can exceed
    // the reach of the real outline.
    const double d = projectPointOnLine2d(corners[i], a, b, feet[i]);
    if (d > widest) widest = d;
  }
  auto distance = [](const sketch2d::vec2& u, const sketch2d::vec2& v) { return std::hypot(u.x - v.x, u.y - v.y); };
  const double first = distance(feet[1], feet[0]);
  const double second = distance(feet[3], feet[2]);
  // The diagonal with the longer projection covers the feet of all four corners. For a box from
  // (0,0) to (1,1) and the line y = x, the first projects to about 1.414 and the second to 0, so k
  // is 0. For a box from (0,1) to (4,3) and the x axis both give 4, so k is 2, and the axis runs
  // from x = 0 to x = 4 with diameter 6.
  const int k = first > second ? 0 : 2;  // a tie takes the second diagonal
  const matrixC4x4<double> m = sketch.getMatrix();
  const sketch2d::vec2 &from = feet[k], &to = feet[k + 1];
  axes.add(axisRecord(transformSketchPoint(m, from.x, from.y), transformSketchPoint(m, to.x, to.y), 2 * widest));
}

// The axes of the circles an extruded body pushes out (or cuts): one per loop that is one circle,
// except the outer loop of a cut with inner loops.
void extrudeAxes(metaTreePtrT sketchNode, const vectorC3d<double>& param, bool cut, pageMemC<m3dFeatAxisS>& axes) {
  m3dSketchBaseC sketch(sketchNode, 0);
  // A z of exactly 1 selects both sides and wins over y; a y of exactly 1 selects the reverse
  // side; anything else goes forward along the normal.
  const int selector = param.z == 1 ? 2 : (param.y == 1 ? 1 : 0);
  const matrixC4x4<double> m = sketch.getMatrix();
  // The first value is the distance. With 10, the axis runs from the centre to 10 along the
  // normal, to 10 against it, or, for both sides, over 20 with the centre in the middle.
  const vectorC3d<double> n = m.getZAxis() * param.x;
  const int32_t loops = sketch.getLoopCount();
  for (int32_t i = 0; i < loops; ++i) {
    metaObjectC loop(sketch.getLoop(i).getNode(), 0);
    if (loop.getChildCount() != 1) continue;
    metaTreePtrT circle = loop.getChildAt(0);
    if (!sketch2d::isCircleNode(circle)) continue;
    // Loop 0 is taken as the outer one. A cut whose only loop is a circle still gives its axis.
    if (cut && i == 0 && loops >= 2) continue;
    sketch2d::vec2 c{};
    double r = 0;
    sketch2d::getCenter(circle, c, r);
    const vectorC3d<double> p = transformSketchPoint(m, c.x, c.y);
    const vectorC3d<double> plus = p + n, minus = p - n;
    if (selector == 0) axes.add(axisRecord(p, plus, 2 * r));
    else if (selector == 1) axes.add(axisRecord(p, minus, 2 * r));
    else axes.add(axisRecord(minus, plus, 2 * r));
  }
}

}  // namespace

// ---- bodies ------------------------------------------------------------------------------------

int32_t m3dFeatBodyC::scale(double factor) {
  m3dFeatGenC::scale(factor);
  if (peekType(*this) == str("EXTRUDE")) {
    // The distance is the first value; a list of any other length than three is rewritten as
    // exactly three values.
    const double distance = getParamValue();
    // Only the first of the three values is a length; the other two select the side and must not
    // be scaled.
    m3dFeatParamFieldC param = getParam();
    vectorC3d<double> v = param.getVector();
    v.x = distance * factor;
    param.setVector(v);
  }
  return 1;
}

// The result is the size of the whole list, including axes the caller had already put there, not
// the number added by this body. Bodies of other types, or without a sketch, add nothing.
int32_t m3dFeatBodyC::collectAxes(pageMemC<m3dFeatAxisS>& axes) {
  const mzComStringC type = peekType(*this);
  const bool extrude = type == str("EXTRUDE"), rotate = type == str("ROTATE");
  if (extrude || rotate) {
    if (metaTreePtrT sketch = bodySketch(*this)) {
      if (rotate) revolveAxis(sketch, axes);
      else extrudeAxes(sketch, getParam().getVector(), isKey(str("CUT")), axes);
    }
  }
  return axes.count();
}

// A revolved body is tested by its centre line in space. An extruded body is tested by its sketch
// normal, and its profile must also be a circle, since other profiles have no round axis.
bool m3dFeatBodyC::isAxisParallel(const double direction[3]) {
  const mzComStringC type = peekType(*this);
  const bool extrude = type == str("EXTRUDE"), rotate = type == str("ROTATE");
  if (!extrude && !rotate) return false;
  metaTreePtrT sketchNode = bodySketch(*this);
  if (!sketchNode) return false;
  m3dSketchBaseC sketch(sketchNode, 0);
  if (rotate) {
    vectorC3d<double> p{}, q{};
    if (!sketch.getCenterLinePoints3d(p, q)) return false;
    const double axis[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    return m3dVectorsParallel(axis, direction);
  }
  const matrixC4x4<double> m = sketch.getMatrix();
  // Elements 8 to 10 are the matrix's third axis, the direction in which the sketch is extruded.
  const double normal[3] = {m[8], m[9], m[10]};
  sketch2d::vec2 centre{};
  double radius = 0;
  return m3dVectorsParallel(normal, direction) && sketch.getCircleProfile(&centre, &radius) != 0;
}

int32_t m3dFeatBodyC::collectUsedNames(pageMemC<mzComStringC>& names) {
  if (isValid()) names.add(getUsed());
  return 1;
}

// The count covers the body's own "USED" name, at most 1, plus the changes made in its history.
// The history is searched even when the own name does not match.
int32_t m3dFeatBodyC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  if (!isValid()) return 0;
  int32_t count = 0;
  if (getUsed() == oldName) {
    setUsed(newName);
    count = 1;
  }
  return count + renameInHistory(getNode(), oldName, newName);
}

// ---- sweeps ------------------------------------------------------------------------------------

int32_t m3dFeatSweepC::collectUsedNames(pageMemC<mzComStringC>& names) {
  if (isValid()) getSketchList().getAll(names);
  return 1;
}

// A sketch can be listed more than once, so the loop does not stop at the first match: renaming A
// to C in A, B, A gives C, B, C and counts 2, plus the changes in the history. An entry counts
// only when setString reports that it found it.
int32_t m3dFeatSweepC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  if (!isValid()) return 0;
  int32_t count = 0;
  m3dFeatSweepSketchListC list = getSketchList();
  for (int32_t i = 0; i < list.count(); ++i) {
    if (list.get(i) != oldName) continue;
    int32_t found = 0;
    list.setString(i, newName, found);
    count += found ? 1 : 0;
  }
  return count + renameInHistory(getNode(), oldName, newName);
}

// ---- work planes -------------------------------------------------------------------------------

int32_t m3dPlaneC::scale(double factor) {
  m3dFeatGenC::scale(factor);
  if (!isValid()) return 1;
  matrixC4x4<double> m = getMatrix();
  setMatrix(m.scaleTranslation(factor));
  // An offset plane stores its distance besides the matrix, and both must grow together: a
  // translation of 10 and an offset of 10 become 20 and 20 with factor 2. Only the translation
  // part of the matrix is scaled, so the axes keep their length.
  if (isOffsetPlane()) {
    int32_t flip = 0;
    double offset = 0;
    mzComStringC reference;
    getOffsetPlaneParam().read(flip, offset, reference);
    setOffsetPlane(flip, offset * factor, reference);
  }
  return 1;
}

int32_t m3dPlaneC::transform(const matrixC4x4<double>& t) {
  m3dFeatGenC::transform(t);
  if (!isValid()) return 0;
  // From now on the plane is placed by its matrix alone.
  if (!isAbsPlane()) setType(str("ABS_PLANE"));
  // t stands on the left because it acts on the plane after the plane's own placement.
  matrixC4x4<double> m = t * getMatrix();
  if (m.isMirror()) {  // a mirroring transform: keep the plane right-handed
    // Negating one axis restores the handedness, and using the second leaves the first axis, the
    // normal and the origin where the transform put them. Mirroring the identity in x gives axes
    // (-1,0,0), (0,1,0), (0,0,1); the second becomes (0,-1,0) and the set is right-handed again.
    m[4] = -m[4];
    m[5] = -m[5];
    m[6] = -m[6];
  }
  setMatrix(m);
  return 1;
}

// Only offset and rotated planes refer to another item by name; the other kinds add nothing.
int32_t m3dPlaneC::collectUsedNames(pageMemC<mzComStringC>& names) {
  if (!isValid()) return 1;
  if (isOffsetPlane()) {
    int32_t flip = 0;
    double offset = 0;
    mzComStringC reference;
    getOffsetPlaneParam().read(flip, offset, reference);
    names.add(reference);
  } else if (isRotPlane()) {
    double angle = 0;
    int32_t axis = 0;
    mzComStringC reference;
    getRotPlaneParam().read(angle, reference, axis);
    names.add(reference);
  }
  return 1;
}

int32_t m3dPlaneC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  if (!isValid()) return 0;
  int32_t count = 0;
  if (isOffsetPlane()) {
    int32_t flip = 0;
    double offset = 0;
    mzComStringC reference;
    getOffsetPlaneParam().read(flip, offset, reference);
    if (reference == oldName) {
      // The parameters are written back as a set, so the flip and offset just read are passed on
      // unchanged with the new name.
      setOffsetPlane(flip, offset, newName);
      count = 1;
    }
  } else if (isRotPlane()) {
    double angle = 0;
    int32_t axis = 0;
    mzComStringC reference;
    if (getRotPlaneParam().read(angle, reference, axis) && reference == oldName) {
      setRotPlane(angle, newName, axis);
      count = 1;
    }
  }
  return count + renameInHistory(getNode(), oldName, newName);
}

// ---- blends ------------------------------------------------------------------------------------

int32_t m3dFeatBlendC::scale(double factor) {
  if (!isValid()) return 1;
  // A blend with neither size child takes the round branch, where getRound creates "BLENDROUND".
  if (hasChamfer()) getChamfer().scale(factor);
  else getRound().scale(factor);
  // The selection is seen here as a plain geometry node, whose call goes on to the children; the
  // entries in turn pass it on to their reference surfaces.
  m3dGeomOpBaseC(getOrCreateChild("BLENDSEL"), 0).scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dFeatBlendC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 1;
  if (hasChamfer()) getChamfer().transform(m);
  else getRound().transform(m);
  m3dGeomOpBaseC(getOrCreateChild("BLENDSEL"), 0).transformChildren(m, mzComStringC());
  return 1;
}

// The radius is a plain length: 2 with factor 3 becomes 6.
int32_t m3dFeatBlendRoundC::scale(double factor) {
  if (isValid()) setRadius(getRadius() * factor);
  return 1;
}

// A radius does not change with a move.
int32_t m3dFeatBlendRoundC::transform(const matrixC4x4<double>&) { return 1; }

// Both offsets take the same factor, so the ratio between them, and with it the slope of the
// chamfer, is kept.
int32_t m3dFeatBlendChamferC::scale(double factor) {
  if (!isValid()) return 1;
  setOffset1(getOffset1() * factor);
  setOffset2(getOffset2() * factor);
  return 1;
}

// The offsets are lengths without a position, so a move leaves them alone, as it does the radius
// of a round.
int32_t m3dFeatBlendChamferC::transform(const matrixC4x4<double>&) { return 1; }

// The point scales and moves; the direction only turns.
int32_t m3dBlendRefSurfaceC::scale(double factor) {
  if (!isValid()) return 1;
  metaObjPoint3dC(getOrCreateChild("POINT3D"), 0).scaleValues(factor);
  return 1;
}

int32_t m3dBlendRefSurfaceC::transform(const matrixC4x4<double>& m) {
  if (!isValid()) return 1;
  metaObjPoint3dC(getOrCreateChild("POINT3D"), 0).transform(m);
  // The translation is cleared on a copy because a direction must not be shifted: a move by
  // (5,0,0) leaves (0,0,1) as it is, while the point does move. The caller's matrix is const and
  // stays whole for the entries still to come.
  matrixC4x4<double> rotation = m;
  metaObjPoint3dC(getOrCreateChild("VEC3D"), 0).transform(rotation.setTranslation({}));
  return 1;
}

// An entry holds no geometry of its own; its "BLENDSURREF" children do the work, and an entry
// without any is left unchanged.
int32_t m3dFeatBlendFacesC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dFeatBlendFacesC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}

int32_t m3dFeatBlendFacesIntersectionC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

// Works as for the entries by faces: each reference surface moves its point and turns its
// direction.
int32_t m3dFeatBlendFacesIntersectionC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}
