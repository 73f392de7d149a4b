#pragma once
// Approximation of point sequences by lines, three-point arcs and full circles.
//
// classifySegments walks a point sequence P and writes a parallel list K of piece codes: K[i]
// describes the piece that starts at P[i]. Points that an arc or a straight run passes through are
// removed from P on the way, so that every piece starts where the one before ends.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/pagemem.h"

enum m2dSegmentCodeE : int32_t {
  kSegmentLine = 0,    // a line from P[i] to P[i+1]; also the filler of the last point
  kSegmentArc = 1,     // an arc through P[i], P[i+1], P[i+2] (written for i and i+1)
  kSegmentCircle = 2,  // a full circle through P[i], P[i+1], P[i+2] (written for i and i+1)
  kSegmentGap = 3,     // no piece: P[i] is the last point of a circle and P[i+1] its closing point
};

// The centre of the circle through three points (the crossing of the bisectors of s m and e m);
// false, and centre untouched, when the bisectors are parallel (|cross| < 1e-16).
bool circumcentre2d(const vectorC2d& s, const vectorC2d& m, const vectorC2d& e, vectorC2d& centre);

// The polar angle of (dx, dy) in degrees, in [0, 360].
double polarAngle2d(double dx, double dy);

// Whether p3 lies within the tolerance (a radius deviation) on the circle through p0, p1, p2;
// false when those three are (nearly) collinear.
bool fourPointsOnCircle(const vectorC2d& p0, const vectorC2d& p1, const vectorC2d& p2, const vectorC2d& p3,
                        double tolerance);

// Classifies the points into pieces (codes above), removing the points that pieces pass through.
// The tolerance bounds the radius deviation of an arc's further points and, divided by 100, the
// deviation from 1 of the cosine between two line directions merged into one line.
void classifySegments(pageMemC<vectorC2d>& points, double tolerance, pageMemC<int32_t>& codes);
