// A loft whose point section is a sketch point: the apex follows its sketch's plane.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/testing/part_kit.h"

using namespace hostPartKit;

namespace {

TEST(LoftSketchPoint, TheApexFollowsTheOffsetOfItsPlane) {
  hostFixtureC fx;
  partS p(fx);
  WorkPlanePtr top = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 3.0, true);
  PlanarSketchPtr apexSketch = p.sketch(top);
  ObjectCollectionPtr sections = p.app.TransientObjects().CreateObjectCollection();
  sections.Add(p.circle(p.plane(3), 0, 0, 1));
  sections.Add(apexSketch.SketchPoints().Add(p.tg.CreatePoint2d(0, 0), true));
  LoftFeaturesPtr lofts = p.def.Features().LoftFeatures();
  lofts.Add(lofts.CreateLoftDefinition(sections, kJoin));
  // A cone: pi r^2 h / 3 = pi 1 3 / 3.
  EXPECT_TRUE(nearRel(p.volume(), std::numbers::pi, 1e-9)) << p.volume();

  ParameterPtr(top.Parameters().Item(1)).putExpression(u"6 cm");
  p.doc.Update();
  EXPECT_TRUE(nearRel(p.volume(), 2 * std::numbers::pi, 1e-9)) << p.volume();

  // A point section between two profiles is refused.
  ObjectCollectionPtr middle = p.app.TransientObjects().CreateObjectCollection();
  middle.Add(p.circle(p.plane(3), 5, 0, 1));
  middle.Add(apexSketch.SketchPoints().Add(p.tg.CreatePoint2d(5, 0), true));
  middle.Add(p.circle(p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 9.0), 5, 0, 1));
  _variant_t r;
  EXPECT_EQ(lofts.raw_Add(&r, lofts.CreateLoftDefinition(middle, kJoin)), DISP_E_EXCEPTION);
}

}  // namespace
