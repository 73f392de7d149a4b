#pragma once
// The 2D base shapes, shared by 2D drawings and 3D sketches: the interface mBaseShape2dC and one
// view class per shape node ("SPOINT", "LINE", "ARC", "CIRCLE", "ELLIPSE", "ELLIPSEARC",
// "ICRV2D"). Each shape kind is registered under "mBaseShape2dC" for its key. The line and the arc
// also list their "POINT" children through a point-list container; that container's metaObjectC
// part shares the view's one node.
//
// The nine shape operations are virtual. The forms of mBaseShape2dC forward to the class registered
// for the node's key; when none is registered (or the call already reached that class's prototype)
// they give the base results: length 0, the box and end points of the shape's own tessellation,
// scale 1 without change, and 0 for transform, tessellate, setEndPoints and reverse.
//
// Angles stored in nodes are degrees; tessellation steps are radians, 0 (or any step that is not a
// positive finite number) meaning 5 degrees. Getters create missing children (empty); a missing or
// malformed value reads as 0 or (0, 0).
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model2d/m2dpointlist.h"

// The default tessellation step: 5 degrees in radians.
inline constexpr double kShape2dDefaultStep = 0.08726646259971647;

// Base of every 2D and sketch shape; the shape operations are forwarded by node key.
class mBaseShape2dC : public metaObjectC {
  META_INTERFACE_CLASS(mBaseShape2dC, "mBaseShape2dC")

 public:
  META_VIEW_FORMS(mBaseShape2dC, metaObjectC)
  ~mBaseShape2dC() override = default;

  virtual double getLength();
  // 1 and the box when one was found; 0 leaves min and max untouched.
  virtual int32_t getBoundingBox(vectorC2d& min, vectorC2d& max);
  virtual int32_t transform(const double m[9]);
  // Clears the list and fills it with points along the shape; returns their number.
  virtual int32_t tessellate(pageMemC<vectorC2d>& points, double step);
  virtual int32_t scale(double factor);
  // Appends lines, arcs and circles following the shape to the target; returns their number.
  virtual int32_t approximate(double step, double tolerance, metaObjectC& target);
  virtual int32_t getEndPoints(vectorC2d& start, vectorC2d& end);
  virtual int32_t setEndPoints(const vectorC2d& start, const vectorC2d& end);
  virtual int32_t reverse();
};

class mBasePoint2dC : public mBaseShape2dC {
 public:
  META_CLASS_KEYNAME(mBasePoint2dC)
  META_VIEW_FORMS(mBasePoint2dC, mBaseShape2dC)
  ~mBasePoint2dC() override = default;

  vectorC2d getPoint();
  mObjPoint2dC getPointObject();

  double getLength() override;
  int32_t getBoundingBox(vectorC2d& min, vectorC2d& max) override;
  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
  int32_t scale(double factor) override;
};

class mBaseLine2dC : public mBaseShape2dC, public metaObjListPoint2dContainerC {
 public:
  META_CLASS_KEYNAME(mBaseLine2dC)
  META_VIEW_FORMS2(mBaseLine2dC, mBaseShape2dC, metaObjListPoint2dContainerC)
  ~mBaseLine2dC() override = default;

  // A new free "LINE" node (in no tree) and a view of it, owning it when owned is set.
  static mBaseLine2dC createDetached(int owned);

  vectorC2d getStartPoint();
  vectorC2d getEndPoint();
  mObjPoint2dC getStartPointObject();
  mObjPoint2dC getEndPointObject();

  double getLength() override;
  int32_t getBoundingBox(vectorC2d& min, vectorC2d& max) override;
  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
  int32_t scale(double factor) override;
  int32_t getEndPoints(vectorC2d& start, vectorC2d& end) override;
  int32_t setEndPoints(const vectorC2d& start, const vectorC2d& end) override;
  int32_t reverse() override;
};

// A three-point arc: start, a point on the arc, end; centre, radius and sense follow from them.
class mBaseArc2dC : public mBaseShape2dC, public metaObjListPoint2dContainerC {
 public:
  META_CLASS_KEYNAME(mBaseArc2dC)
  META_VIEW_FORMS2(mBaseArc2dC, mBaseShape2dC, metaObjListPoint2dContainerC)
  ~mBaseArc2dC() override = default;

  static mBaseArc2dC createDetached(int owned);

  vectorC2d getStartPoint();
  vectorC2d getMidPoint();
  vectorC2d getEndPoint();
  mObjPoint2dC getStartPointObject();
  mObjPoint2dC getMidPointObject();
  mObjPoint2dC getEndPointObject();

  // The circumcentre of the three points; (0, 0) when they are collinear.
  vectorC2d getCenter();
  double getRadius();
  int32_t isClockwise();
  // Polar angles (degrees, [0, 360]) of the start and end point about the centre.
  double getStartAngle();
  double getEndAngle();
  void getAngles(double& start, double& end);
  // Degrees swept from start to end in the arc's sense; 0 for equal angles.
  double getSweepAngle();
  // The angles in counter-clockwise order, end above start (equal angles give a sweep of 360).
  void getAngleRange(double& start, double& end);

  double getLength() override;
  int32_t getBoundingBox(vectorC2d& min, vectorC2d& max) override;
  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
  int32_t scale(double factor) override;
  int32_t getEndPoints(vectorC2d& start, vectorC2d& end) override;
  int32_t setEndPoints(const vectorC2d& start, const vectorC2d& end) override;
  int32_t reverse() override;
};

class mBaseCircle2dC : public mBaseShape2dC {
 public:
  META_CLASS_KEYNAME(mBaseCircle2dC)
  META_VIEW_FORMS(mBaseCircle2dC, mBaseShape2dC)
  ~mBaseCircle2dC() override = default;

  static mBaseCircle2dC createDetached(int owned);

  vectorC2d getCenter();
  mObjPoint2dC getCenterPoint();
  double getRadius();
  void setRadius(double radius);

  double getLength() override;
  int32_t getBoundingBox(vectorC2d& min, vectorC2d& max) override;
  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
  int32_t scale(double factor) override;
};

// The common part of the two ellipse kinds: centre Q, axis direction ANGLE, half axes RAD1 and
// RAD2; the point at parameter t is Q + R(ANGLE) (RAD1 cos t, RAD2 sin t).
class mBaseEllipseCore2dC : public mBaseShape2dC {
 public:
  META_VIEW_FORMS(mBaseEllipseCore2dC, mBaseShape2dC)
  ~mBaseEllipseCore2dC() override = default;

  vectorC2d getCenter();
  mObjPoint2dC getCenterPoint();
  double getAngle();
  void setAngle(double degrees);
  double getRadius1();
  void setRadius1(double radius);
  double getRadius2();
  void setRadius2(double radius);
  double getAngle1();
  void setAngle1(double degrees);
  double getAngle2();
  void setAngle2(double degrees);

  double getRadiusRatio();
  void getAxisPoints(vectorC2d& first, vectorC2d& second);
  void getAxisVectors(vectorC2d& first, vectorC2d& second);
  void getArcEndPoints(vectorC2d& start, vectorC2d& end);
  // ANGLE2 - ANGLE1 in degrees, ANGLE2 raised by whole turns until it is not below ANGLE1.
  double getSweepAngle();
  // The point at parameter t (radians).
  vectorC2d pointAt(double t);

  int32_t scale(double factor) override;
};

class mBaseEllipse2dC : public mBaseEllipseCore2dC {
 public:
  META_CLASS_KEYNAME(mBaseEllipse2dC)
  META_VIEW_FORMS(mBaseEllipse2dC, mBaseEllipseCore2dC)
  ~mBaseEllipse2dC() override = default;

  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
};

// The part of the ellipse from parameter ANGLE1 to ANGLE2 (degrees), increasing.
class mBaseEllipseArc2dC : public mBaseEllipseCore2dC {
 public:
  META_CLASS_KEYNAME(mBaseEllipseArc2dC)
  META_VIEW_FORMS(mBaseEllipseArc2dC, mBaseEllipseCore2dC)
  ~mBaseEllipseArc2dC() override = default;

  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
};

// Marker base of interpolated curves.
class mBaseIntCrvC : public metaObjectC {
 public:
  META_VIEW_FORMS(mBaseIntCrvC, metaObjectC)
  ~mBaseIntCrvC() override = default;
};

// A curve through its "POINT" children, in order.
class mBaseIntCrv2dC : public mBaseShape2dC, public mBaseIntCrvC {
 public:
  META_CLASS_KEYNAME(mBaseIntCrv2dC)
  META_VIEW_FORMS2(mBaseIntCrv2dC, mBaseShape2dC, mBaseIntCrvC)
  ~mBaseIntCrv2dC() override = default;

  static mBaseIntCrv2dC createDetached(int owned);

  // A point-list view of the curve's node.
  metaObjListPoint2dContainerC getPoints() const;
  // True when the first and last "POINT" agree within 1e-8 (at least two points).
  bool isClosed() const;
  // Lines, arcs and circles through the curve's points, appended to the target (m2dapprox.cpp).
  int32_t approximatePoints(double tolerance, metaObjectC& target);

  int32_t getBoundingBox(vectorC2d& min, vectorC2d& max) override;
  int32_t transform(const double m[9]) override;
  int32_t tessellate(pageMemC<vectorC2d>& points, double step) override;
  int32_t scale(double factor) override;
  int32_t approximate(double step, double tolerance, metaObjectC& target) override;
};

// A list of shape children of any kind.
class mBaseShapes2dC : public metaObjListObjectCommonBaseTemplateC<mBaseShape2dC> {
 public:
  using metaObjListObjectCommonBaseTemplateC<mBaseShape2dC>::metaObjListObjectCommonBaseTemplateC;
  mBaseShapes2dC(const mBaseShapes2dC& other)
      : metaObjectVirtualDataBaseC(), metaObjListObjectCommonBaseTemplateC<mBaseShape2dC>(other) {}
  mBaseShapes2dC& operator=(const mBaseShapes2dC& other) = default;
  ~mBaseShapes2dC() override = default;

  // The box over every child with a registered class that has one; min and max start at
  // (1e10, 1e10) and (-1e10, -1e10) and are written even when no child contributes (false).
  bool getBoundingBox(vectorC2d& min, vectorC2d& max);
  // Scales every child with a registered class; nothing for a factor of exactly 0.
  void scaleShapes(double factor);
  void transformShapes(const double m[9]);
  // Builds the target from the children in order: those chosen for conversion become lines, arcs
  // and circles (approximate), the others are copied. Mode 0 converts the keys in the list, mode 1
  // the keys not in it, any other mode none. Returns the number of pieces created (m2dapprox.cpp).
  int32_t approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys, double step, double tolerance,
                            metaObjectC& target);
};
