// Host feature patterns of recognised catalogue patterns: a circular pattern about a fixed work
// axis, a rectangular one along two fixed work axes.
//
// Both try the host's compute types in turn. What a failure leaves: a pattern the host made is
// deleted again (an unhealthy one, or one whose finishing failed), while the work axes stay; the
// work axes are deleted only when an error came before any pattern was made. A circular pattern's
// creation error is such an error; a rectangular one's counts as a refusal of that compute type,
// and three refusals of either kind keep the axes.
#include <cmath>
#include <numbers>
#include <vector>

#include "KorvMetaApi/model3d/m3dpatterndetect.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// The compute types, in the order they are tried.
constexpr int32_t kComputeTypes[] = {47361, 47362, 47363};
constexpr int32_t kSpacingDefault = 0x8301;
constexpr int32_t kOrientationIdentical = 0x8401;
constexpr int32_t kHealthy = 0x2E02;

// What one creation made so far. `discard` after an error deletes the pattern when there is
// one, else the work axes.
struct madeS {
  std::vector<WorkAxisPtr> axes;
  PartFeaturePtr feature;
  void discard() noexcept {
    if (feature) {
      try {
        feature.Delete(false, false, false);
      } catch (const _com_error&) {
      }
      return;
    }
    for (const WorkAxisPtr& a : axes) {
      try {
        a.Delete(false);
      } catch (const _com_error&) {
      }
    }
  }
};

// A fixed work axis through p along d (normalised here; a zero direction is the host's to refuse).
WorkAxisPtr fixedAxis(const PartComponentDefinitionPtr& def, const TransientGeometryPtr& tg,
                      const vectorC3d<double>& p, vectorC3d<double> d, madeS& made) {
  if (d.length() > 0) d = d.normalized();
  WorkAxisPtr axis = def.WorkAxes().AddFixed(tg.CreatePoint(p.x, p.y, p.z), tg.CreateUnitVector(d.x, d.y, d.z), true);
  if (!axis) _com_issue_error(E_POINTER);
  made.axes.push_back(axis);
  return axis;
}

// Calls `add` with each compute type until the host gives a feature; empty when none did. With
// `errorRefuses` an error of the host counts as a refusal, else it passes to the caller.
template <class A>
PartFeaturePtr firstAccepted(bool errorRefuses, const A& add) {
  for (int32_t type : kComputeTypes) {
    try {
      PartFeaturePtr f = add(type);
      if (f) return f;
    } catch (const _com_error&) {
      if (!errorRefuses) throw;
    }
  }
  return PartFeaturePtr();
}

// Colour, elements and health of a new pattern. False when it is unhealthy (it is deleted then).
template <class P>
bool finish(m3dFeatGenC& pattern, const P& feature, const ObjectCollectionPtr& parents,
            const PartComponentDefinitionPtr& def, FeaturePatternElementsPtr& out, madeS& made) {
  // Without a colour of its own the pattern looks like what it repeats.
  if (!applyFeatureFaceColor(pattern, feature, DocumentPtr(def.Document()))) {
    const PartFeaturePtr first(parents.Item(1));
    if (!first) _com_issue_error(E_POINTER);
    feature.putAppearance(first.Appearance());
  }
  FeaturePatternElementsPtr elements = feature.PatternElements();
  if (feature.HealthStatus() != kHealthy) {
    made.discard();
    return false;
  }
  out = elements;
  return true;
}

// The end of a creation: finished when the host made a pattern, false when it refused every
// compute type (the axes stay).
template <class P>
bool finishMade(m3dFeatGenC& pattern, const ObjectCollectionPtr& parents, const PartComponentDefinitionPtr& def,
                FeaturePatternElementsPtr& out, madeS& made) {
  return made.feature && finish(pattern, P(made.feature), parents, def, out, made);
}

}  // namespace

bool createCircularPattern(m3dFeatGenC& pattern, featPatternGeomCircleC& circle, const matrixC4x4<double>& m,
                           const ObjectCollectionPtr& parents, const PartComponentDefinitionPtr& def,
                           const TransientGeometryPtr& tg, FeaturePatternElementsPtr& out) {
  const int32_t count = circle.getPositionCount();
  const double angle = circle.valid ? circle.angularStep * std::numbers::pi / 180.0 : 0.0;
  const vectorC3d<double> centre = m.mapPoint({circle.centre.x, circle.centre.y, 0.0});
  madeS made;
  try {
    const WorkAxisPtr axis = fixedAxis(def, tg, centre, {m[8], m[9], m[10]}, made);
    const CircularPatternFeaturesPtr patterns = def.Features().CircularPatternFeatures();
    const bool natural = circle.counterClockwise != 0;
    made.feature = firstAccepted(false, [&](int32_t type) {
      return PartFeaturePtr(patterns.Add(parents, axis, natural, _variant_t(static_cast<LONG>(count)),
                                         _variant_t(angle), false, type));
    });
    return finishMade<CircularPatternFeaturePtr>(pattern, parents, def, out, made);
  } catch (const _com_error&) {
    made.discard();
    return false;
  }
}

bool createRectangularPattern(m3dFeatGenC& pattern, featPatternGeomLinearC& linear, const matrixC4x4<double>& m,
                              const ObjectCollectionPtr& parents, const PartComponentDefinitionPtr& def,
                              const TransientGeometryPtr& tg, FeaturePatternElementsPtr& out) {
  const vectorC2d first = linear.points.count() > 0 ? linear.points[0] : vectorC2d{};
  const vectorC3d<double> start = m.mapPoint({first.x, first.y, 0.0});
  madeS made;
  try {
    const WorkAxisPtr axis1 =
        fixedAxis(def, tg, start, mapPlanarVector(m, linear.direction1.x, linear.direction1.y), made);
    const WorkAxisPtr axis2 =
        fixedAxis(def, tg, start, mapPlanarVector(m, linear.direction2.x, linear.direction2.y), made);
    const RectangularPatternFeaturesPtr patterns = def.Features().RectangularPatternFeatures();
    made.feature = firstAccepted(true, [&](int32_t type) {
      return PartFeaturePtr(patterns.Add(parents, axis1, true, _variant_t(static_cast<LONG>(linear.count1)),
                                         _variant_t(linear.step1), kSpacingDefault, hostMissing(), axis2, true,
                                         _variant_t(static_cast<LONG>(linear.count2)), _variant_t(linear.step2),
                                         kSpacingDefault, hostMissing(), type, kOrientationIdentical));
    });
    return finishMade<RectangularPatternFeaturePtr>(pattern, parents, def, out, made);
  } catch (const _com_error&) {
    made.discard();
    return false;
  }
}
