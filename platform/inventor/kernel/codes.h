#pragma once
// Codes the host answers with (its enumerations as 32-bit values). Values fixed by the add-in's
// calls are marked "fixed"; the others are ours, chosen next to the fixed ones.
#include <cstdint>

// Feature operations.
enum : int32_t {
  hostOperationJoin = 20481,       // fixed
  hostOperationCut = 20482,        // fixed
  hostOperationIntersect = 20483,  // ours
};

// Extent directions.
enum : int32_t {
  hostDirectionPositive = 20993,   // fixed: along the sketch normal
  hostDirectionNegative = 20994,   // fixed: against it
  hostDirectionSymmetric = 20995,  // fixed: half each way
};

// Surface types of a face. 5893 is the sphere; the cone has a code of its own.
enum : int32_t {
  hostSurfaceUnknown = 5889,   // ours
  hostSurfacePlane = 5890,     // fixed
  hostSurfaceCylinder = 5891,  // fixed
  hostSurfaceCone = 5892,      // ours
  hostSurfaceSphere = 5893,    // fixed
  hostSurfaceTorus = 5894,     // ours
  hostSurfaceBSpline = 5895,   // ours (also Bezier, revolution, extrusion and offset surfaces)
};

// Curve types of an edge.
enum : int32_t {
  hostCurveUnknown = 5121,      // ours
  hostCurveBSpline = 5122,      // ours (also Bezier and offset curves)
  hostCurveEllipse = 5123,      // ours (full or arc)
  hostCurveCircle = 5124,       // fixed: a closed circle
  hostCurveLineSegment = 5125,  // fixed: a bounded line (sketch lines)
  hostCurveLine = 5126,         // fixed: a straight edge
  hostCurveCircularArc = 5128,  // fixed: an open circle
};

// Feature health.
enum : int32_t {
  hostHealthUnknown = 0x2E01,     // ours
  hostHealthOk = 0x2E02,          // fixed
  hostHealthSuppressed = 0x2E04,  // ours
  hostHealthError = 0x2E06,       // ours: the feature could not be built and changes nothing
};

// Inference of the minimum-distance measure.
enum : int32_t {
  hostInferenceNone = 24833,   // fixed
  hostInferenceLine = 24834,   // fixed: a cylinder or circle stands for its axis
  hostInferencePoint = 24835,  // fixed: a sphere, circle or arc stands for its centre
};

// Length units of a document.
enum : int32_t {
  hostUnitCentimeter = 11268,  // ours
  hostUnitMillimeter = 11269,  // fixed
  hostUnitMeter = 11270,       // ours
  hostUnitFoot = 11271,        // ours
  hostUnitInch = 11272,        // fixed
};

// Sketch constraint and dimension kinds: the id of the member that creates them.
enum : int32_t {
  hostConstraintGround = 0x05003606,      // fixed
  hostConstraintMidpoint = 0x05003609,    // fixed: a point on the middle of a line
  hostConstraintHorizontal = 0x7E003601,  // ours
  hostConstraintVertical = 0x7E003602,    // ours
  hostConstraintCoincident = 0x7E003603,  // ours
  hostDimensionTwoPoint = 0x05004B02,     // fixed
  hostDimensionEntity = 0x05004B06,       // fixed: a line's length, a circle's or arc's radius
};

// Comparisons of a feature's suppression condition.
enum : int32_t {
  hostCompareEqual = 60417,         // fixed
  hostCompareNotEqual = 60418,      // ours
  hostCompareGreater = 60419,       // ours
  hostCompareGreaterOrEqual = 60420,  // ours
  hostCompareLess = 60421,          // ours
  hostCompareLessOrEqual = 60422,   // ours
};

// Kinds of a feature dimension.
enum : int32_t {
  hostFeatureDimensionAngular = 93187,  // ours: an angle (taper, revolution angle)
  hostFeatureDimensionLinear = 93188,   // fixed: a length (extrusion distance)
  hostFeatureDimensionCount = 93189,    // ours: a unitless value (a count, a factor)
};

// Loft start and end conditions; other codes are recorded as given (not applied to the geometry).
enum : int32_t {
  hostLoftConditionFree = 34305,  // fixed: what a new loft definition has
};

// Bill-of-materials structure of a new component definition; any positive code is recorded.
enum : int32_t {
  hostBomNormal = 51970,  // ours
};

// View orientations of a camera; any code is recorded (the stand-in draws nothing).
enum : int32_t {
  hostViewIsoTopRight = 10759,  // fixed: the builders' orientation
  hostViewDefault = 10764,      // ours: what a new view has
};

// Feature patterns: spacing kinds, compute types and orientation, recorded as given.
enum : int32_t {
  hostPatternSpacingDefault = 33537,      // fixed (0x8301): spacing between elements
  hostPatternSpacingFitted = 33538,       // ours: the spacing is the whole span
  hostPatternComputeOptimized = 47361,    // fixed (0xB901)
  hostPatternComputeIdentical = 47362,    // fixed (0xB902)
  hostPatternComputeAdjust = 47363,       // fixed (0xB903)
  hostPatternOrientationIdentical = 33793,  // fixed (0x8401)
};
