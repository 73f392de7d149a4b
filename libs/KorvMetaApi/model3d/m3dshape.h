#pragma once
// Sketch shapes: a 3D view part over a 2D base shape. The sketch line "LINE" has three metaObjectC
// parts (the 3D shape part, the base shape and its point list), all on the one node; the centre
// line "CENTER" is registered under "mBaseShape2dC".
//
// Also here: the shape lists of sketches (loops "LOOP", the shape collection "SKETCHSHAPECOL", the
// shapes of a cosmetic sketch "COSSHAPES"), their list operations (chaining into a loop, merging
// collinear lines, splitting a full circle) and the small 2D helpers they share.
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"

// ---- 2D helpers ----------------------------------------------------------------------------------

namespace sketch2d {

// Points and vectors in sketch coordinates.
using vec2 = vectorC2d;

inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator*(vec2 a, double f) { return {a.x * f, a.y * f}; }
inline vec2 operator/(vec2 a, double f) { return {a.x / f, a.y / f}; }
inline double dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }
double length(vec2 a);

}  // namespace sketch2d

// True when both coordinates differ by at most tol.
bool pointsEqual2d(const sketch2d::vec2& a, const sketch2d::vec2& b, double tol);
// Parallel or anti-parallel (1 - |cos| within 1e-10); a zero vector counts as parallel.
bool areParallel2d(const sketch2d::vec2& u, const sketch2d::vec2& v);
// Foot of p on the line through a and b; returns the distance of p from that line. Not the shared
// projectPointOnLine2d (mzmatrix.h): for a and b that coincide this gives NaN (foot and distance),
// which the centre-line tests rely on, where the shared one falls back to the point a.
double projectPointOnLine2d(const sketch2d::vec2& p, const sketch2d::vec2& a, const sketch2d::vec2& b,
                            sketch2d::vec2& foot);
// Centre of the circle through three points; 0 when they are collinear.
int32_t circleCenterThroughThreePoints2d(const sketch2d::vec2& p0, const sketch2d::vec2& p1,
                                         const sketch2d::vec2& p2, sketch2d::vec2& centre);
// Intersection of the lines pq and rs; 0 when they are parallel.
int32_t lineIntersection2d(const sketch2d::vec2& p, const sketch2d::vec2& q, const sketch2d::vec2& r,
                           const sketch2d::vec2& s, sketch2d::vec2& out);
// Shell sort in place, gaps 1, 4, 13, 40, ...
void sortDoublesAscending(double* values, int32_t count);
// Writes the 3x3 identity (column-major) and returns m.
double* identity3x3(double m[9]);

// ---- shape access by node ------------------------------------------------------------------------
// The shape operations of a node, through the 2D shape class registered for its key (a node
// without one gets the base results: no end points, no box, nothing changed).
namespace sketch2d {

// 1 when the node's key is "LINE" (0 for a null node); likewise "CIRCLE" and "ARC".
bool isLineNode(metaTreePtrT node);
bool isCircleNode(metaTreePtrT node);
bool isArcNode(metaTreePtrT node);
int32_t getEndPoints(metaTreePtrT shape, vec2& start, vec2& end);
int32_t setEndPoints(metaTreePtrT shape, vec2 start, vec2 end);
int32_t reverse(metaTreePtrT shape);
// Maps the shape by the column-major 3x3 matrix (translation in elements 6 and 7).
int32_t transform(metaTreePtrT shape, const double m[9]);
int32_t scale(metaTreePtrT shape, double factor);
// Centre and radius of an arc (from its three points) or a circle; 0 for other shapes.
int32_t getCenter(metaTreePtrT shape, vec2& centre, double& radius);

}  // namespace sketch2d

// ---- shape views ---------------------------------------------------------------------------------

class m3dShapeBaseC : public m3dBaseObjC {
 public:
  META_VIEW_FORMS(m3dShapeBaseC, m3dBaseObjC)
  ~m3dShapeBaseC() override = default;
};

class m3dLineC : public m3dShapeBaseC, public mBaseLine2dC {
 public:
  using mBaseLine2dC::keyName;
  META_VIEW_FORMS2(m3dLineC, m3dShapeBaseC, mBaseLine2dC)
  // A new free "LINE" node from start to end, held with the owned flag.
  m3dLineC(const sketch2d::vec2& start, const sketch2d::vec2& end, int owned);
  ~m3dLineC() override = default;
};

class m3dArcC : public m3dShapeBaseC, public mBaseArc2dC {
 public:
  using mBaseArc2dC::keyName;
  META_VIEW_FORMS2(m3dArcC, m3dShapeBaseC, mBaseArc2dC)
  // A new free "ARC" node through start, a point on the arc and end, held with the owned flag.
  m3dArcC(const sketch2d::vec2& start, const sketch2d::vec2& mid, const sketch2d::vec2& end, int owned);
  ~m3dArcC() override = default;
};

class m3dCircleC : public m3dShapeBaseC, public mBaseCircle2dC {
 public:
  using mBaseCircle2dC::keyName;
  META_VIEW_FORMS2(m3dCircleC, m3dShapeBaseC, mBaseCircle2dC)
  ~m3dCircleC() override = default;
};

class m3dCenterLineC : public m3dLineC {
 public:
  META_CLASS_KEYNAME(m3dCenterLineC)
  META_VIEW_FORMS(m3dCenterLineC, m3dLineC)
  ~m3dCenterLineC() override = default;
};

// A list of 2D shape children of any key.
class m3dShapesC : public mBaseShapes2dC, public m3dBaseObjC {
 public:
  META_VIEW_FORMS2(m3dShapesC, mBaseShapes2dC, m3dBaseObjC)
  ~m3dShapesC() override = default;

  // The i-th child (position among all children).
  m3dShapeBaseC getShapeAt(int32_t index) const;
  // The shape after / before the given one, cyclically; a shape not in the list counts as -1.
  m3dShapeBaseC getNextShape(const metaObjectC& shape) const;
  m3dShapeBaseC getPreviousShape(const metaObjectC& shape) const;

  // Chains the shapes into one ordered, closed loop (bridging gaps with lines).
  int32_t orderIntoLoop();
  // Runs of consecutive collinear lines become one line.
  void mergeCollinearLines();
  // A list that is one full circle becomes two half arcs.
  int32_t splitCircle();
};

class m3dLoopC : public m3dShapesC {
 public:
  static mzComStringC keyName() { return mzComStringC("LOOP", -1); }
  META_VIEW_FORMS(m3dLoopC, m3dShapesC)
  ~m3dLoopC() override = default;
};

// The "LOOP" children of a sketch node.
class m3dLoopsC : public metaObjKeyContainerTemplateC<m3dLoopC>, public m3dBaseObjC {
 public:
  META_VIEW_FORMS2(m3dLoopsC, metaObjKeyContainerTemplateC<m3dLoopC>, m3dBaseObjC)
  ~m3dLoopsC() override = default;

  // Sum of the loops' child counts.
  int32_t getShapeCount() const;
  int32_t splitCircles();
};

class m3dSketchShapeCollectionC : public m3dShapesC {
 public:
  static mzComStringC keyName() { return mzComStringC("SKETCHSHAPECOL", -1); }
  META_VIEW_FORMS(m3dSketchShapeCollectionC, m3dShapesC)
  ~m3dSketchShapeCollectionC() override = default;
};

class m3dCosShapesC : public m3dShapesC {
 public:
  static mzComStringC keyName() { return mzComStringC("COSSHAPES", -1); }
  META_VIEW_FORMS(m3dCosShapesC, m3dShapesC)
  ~m3dCosShapesC() override = default;
};
