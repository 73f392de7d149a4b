#pragma once
// Parts for the kernel's tests: a part model with its OCCT kernel, and builders of the parts the
// tests measure (each with its analytic volume).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/inventor/kernel/kernel.h"

// A part and its kernel; not copyable (the kernel holds the part's address).
// The relative tolerance of measured volumes and areas.
inline constexpr double kRel = 1e-9;

struct geomPartS {
  hostPartModelC part;
  std::unique_ptr<hostKernelC> kernel = hostMakeOcctKernel(part);

  geomPartS() = default;
  geomPartS(const geomPartS&) = delete;
  geomPartS& operator=(const geomPartS&) = delete;

  hostIdT sketchXY() { return part.addSketchOnPlane(part.originPlane(2)).value; }

  // A rectangle's profile on a new sketch of the XY plane.
  hostIdT rectangle(hostVec2 a, hostVec2 b) {
    const hostIdT s = sketchXY();
    EXPECT_TRUE(part.addSketchRectangle(s, a, b).ok());
    return part.addProfile(s).value;
  }
  hostIdT circle(hostVec2 c, double r, hostIdT plane = 0) {
    const hostIdT s = plane ? part.addSketchOnPlane(plane).value : sketchXY();
    EXPECT_TRUE(part.addSketchCircle(s, c, r).ok());
    return part.addProfile(s).value;
  }
  hostIdT extrude(hostIdT profile, const char* distance, int32_t operation = hostOperationJoin,
                  int32_t direction = hostDirectionPositive, const char* taper = "") {
    const auto r = part.addExtrude(profile, distance, direction, operation, taper);
    EXPECT_TRUE(r.ok()) << r.message;
    return r.value;
  }
  double volume() {
    const auto m = kernel->massProperties(1.0);
    EXPECT_TRUE(m.ok()) << m.message;
    return m.value.volume;
  }
};

// The surface normal at a face's inner point, through the evaluator.
inline hostVec3 geomNormalAt(hostKernelC& k, hostFaceH face, const hostVec3& p) {
  const auto uv = k.faceParamsAtPoints(face, {p});
  const auto n = k.faceNormalsAtParams(face, uv.value);
  return n.ok() && !n.value.empty() ? n.value[0] : hostVec3{};
}

// A 40 × 20 rectangle extruded 10 with a 5° taper (growing): a frustum of volume h/6 (A0 + 4Am + A1).
inline double geomTaperedBlock(geomPartS& g) {
  g.extrude(g.rectangle({0, 0}, {40, 20}), "100 mm", hostOperationJoin, hostDirectionPositive, "5 deg");
  const double t = 10 * std::tan(5 * std::numbers::pi / 180);
  return 10.0 / 6 * (800 + 4 * (40 + t) * (20 + t) + (40 + 2 * t) * (20 + 2 * t));
}

// A half-disc of radius 5 revolved 90° about its diameter: a quarter ball.
inline double geomQuarterBall(geomPartS& g) {
  const hostIdT s = g.sketchXY();
  g.part.addSketchArcThreePoints(s, {5, 0}, {0, 5}, {-5, 0});
  const hostIdT diameter = g.part.addSketchLine(s, hostVec2{-5, 0}, hostVec2{5, 0}).value;
  const hostIdT profile = g.part.addProfile(s).value;
  const auto r = g.part.addRevolveAngle(profile, {s, diameter, 0}, "90 deg", hostDirectionPositive, hostOperationJoin);
  EXPECT_TRUE(r.ok()) << r.message;
  return std::numbers::pi * 125.0 / 3.0;
}

// A loft from a circle of radius 4 to one of radius 2 at height 10: a cone frustum.
inline double geomLoftFrustum(geomPartS& g) {
  const hostIdT bottom = g.circle({0, 0}, 4);
  const hostIdT plane = g.part.addWorkPlaneOffset(g.part.originPlane(2), "10 cm").value;
  const hostIdT top = g.circle({0, 0}, 2, plane);
  const auto r = g.part.addLoft({{bottom, 0}, {top, 0}}, hostOperationJoin);
  EXPECT_TRUE(r.ok()) << r.message;
  return std::numbers::pi * 10.0 / 3.0 * (16 + 8 + 4);
}

// A 10 × 6 × 2 block with a through hole of radius 1 at (5, 3); returns (block, hole) features.
inline std::pair<hostIdT, hostIdT> geomDrilledBlock(geomPartS& g) {
  const hostIdT block = g.extrude(g.rectangle({0, 0}, {10, 6}), "2 cm");
  const hostIdT hole = g.extrude(g.circle({5, 3}, 1), "10 cm", hostOperationCut, hostDirectionSymmetric);
  return {block, hole};
}

inline void geomExpectNear(const hostVec3& a, const hostVec3& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
