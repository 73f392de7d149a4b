#pragma once
// Detection of circular and linear arrangements among the positions of a feature pattern, and
// the numbering of the positions along them. The detectors only compute.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class featPatternGeomDetectionBaseC {
 public:
  // Collects the positions; with includeBase, points[0] is the base feature's own position.
  featPatternGeomDetectionBaseC(const m3dFeatGenC& pattern, int includeBase);
  virtual ~featPatternGeomDetectionBaseC() = default;
  virtual void reset() {}
  virtual int detect() = 0;

  pageMemC<vectorC2d> points;
  int hasRotationCentre = 0;
  int includeBase = 0;
};

class featPatternGeomCircleC : public featPatternGeomDetectionBaseC {
 public:
  // tolerance in degrees; a tolerance of zero or less makes every detection fail.
  featPatternGeomCircleC(const m3dFeatGenC& pattern, int includeBase, double tolerance);
  void reset() override;
  int detect() override;
  bool getPositionIndices(pageMemC<int>& indices);
  int getPositionCount();
  bool isContiguous(const pageMemC<int>* indices = nullptr);

  double tolerance = 0.0;
  double radius = -1.0;
  vectorC2d centre;
  int valid = 0;
  double angularStep = 0.0;
  int counterClockwise = 1;
};

class featPatternGeomLinearC : public featPatternGeomDetectionBaseC {
 public:
  featPatternGeomLinearC(const m3dFeatGenC& pattern, int includeBase);
  void reset() override;
  int detect() override;
  bool getPositionIndices(pageMemC<int>& indices);
  bool isContiguous(const pageMemC<int>* indices = nullptr);

  vectorC2d direction1;
  vectorC2d direction2;
  double step1 = 1.0;
  double step2 = 1.0;
  int valid = 0;
  int count1 = 0;
  int count2 = 0;
};

// fmod(p, q), or 0 when that lies within 1e-10 of q.
double remainderOrZero(double p, double q);
// A tolerant greatest common divisor of two spacings.
double tolerantGcd(double a, double b);
// Distance from p to the crossing of the line through p along u with the line through q along v.
double distanceToLine(const vectorC2d& p, const vectorC2d& v, const vectorC2d& u, const vectorC2d& q);
