#pragma once
// Helpers for tests that build parts through the client wrappers: host codes, SAFEARRAY values, a
// part document with the handles builders use, relative comparison.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/inventor/testing/host_fixture.h"

namespace hostPartKit {

using namespace inventor;

inline constexpr int32_t kPart = 12290;
inline constexpr int32_t kAssembly = 12291;
inline constexpr int32_t kJoin = 20481;
inline constexpr int32_t kCut = 20482;
inline constexpr int32_t kPositive = 20993;
inline constexpr int32_t kSymmetric = 20995;
// feature patterns: spacing, compute and orientation codes
inline constexpr int32_t kSpacingDefault = 33537;
inline constexpr int32_t kComputeOptimized = 47361;
inline constexpr int32_t kOrientationIdentical = 33793;

// A host text as a UTF-16 string, for comparisons.
inline std::u16string str(const _bstr_t& b) { return std::u16string(b.view()); }
inline bool nearRel(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b)); }

inline _variant_t doubles(std::initializer_list<double> values) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  LONG i = 0;
  for (double d : values) {
    SafeArrayPutElement(sa, &i, &d);
    ++i;
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = sa;
  _variant_t out;
  out.Attach(v);
  return out;
}

template <class T>
std::vector<T> arrayOf(const VARIANT& v) {
  std::vector<T> out;
  if (!(v.vt & VT_ARRAY) || !v.parray) return out;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    T x{};
    SafeArrayGetElement(v.parray, &i, &x);
    out.push_back(x);
  }
  return out;
}

struct vecS {
  double x, y, z;
};
inline vecS vecOf(const PointPtr& p) { return {p.X(), p.Y(), p.Z()}; }
inline vecS vecOf(const UnitVectorPtr& v) { return {v.X(), v.Y(), v.Z()}; }

// A part document with the handles the builders use.
struct partS {
  ApplicationPtr app;
  PartDocumentPtr doc;
  PartComponentDefinitionPtr def;
  TransientGeometryPtr tg;

  explicit partS(const hostFixtureC& fx)
      : app(fx.application()),
        doc(app.Documents().Add(kPart, u"", true)),
        def(doc.ComponentDefinition()),
        tg(app.TransientGeometry()) {}

  WorkPlanePtr plane(int index) const { return WorkPlanePtr(def.WorkPlanes().Item(index)); }  // 1 YZ, 2 XZ, 3 XY
  PlanarSketchPtr sketch(const hostPtrC& on) const { return def.Sketches().Add(on); }
  ProfilePtr rectangle(const hostPtrC& on, double x0, double y0, double x1, double y1) const {
    PlanarSketchPtr s = sketch(on);
    s.SketchLines().AddAsTwoPointRectangle(tg.CreatePoint2d(x0, y0), tg.CreatePoint2d(x1, y1));
    return s.Profiles().AddForSolid();
  }
  ProfilePtr circle(const hostPtrC& on, double x, double y, double r) const {
    PlanarSketchPtr s = sketch(on);
    s.SketchCircles().AddByCenterRadius(tg.CreatePoint2d(x, y), r);
    return s.Profiles().AddForSolid();
  }
  PartFeaturePtr extrude(const ProfilePtr& p, const _variant_t& distance, int32_t operation = kJoin,
                         int32_t direction = kPositive) const {
    return def.Features().ExtrudeFeatures().AddByDistanceExtent(p, distance, direction, operation);
  }
  double volume() const { return def.MassProperties().Volume(); }

  // The face the ray from `origin` down -z meets first.
  FacePtr faceBelow(double x, double y, double z) const { return firstHit({x, y, z}, {0, 0, -1}); }
  // The first face a ray from `from` along `dir` meets; empty when it meets none.
  FacePtr firstHit(vecS from, vecS dir) const {
    VARIANT found, points;
    VariantInit(&found);
    VariantInit(&points);
    def.FindUsingRay(tg.CreatePoint(from.x, from.y, from.z), tg.CreateUnitVector(dir.x, dir.y, dir.z), 0.001, &found,
                     &points, true);
    VariantClear(&points);
    ObjectCollectionPtr hits(_variant_t(found, false));
    return hits.Count() ? FacePtr(hits.Item(1)) : FacePtr();
  }
};

}  // namespace hostPartKit
