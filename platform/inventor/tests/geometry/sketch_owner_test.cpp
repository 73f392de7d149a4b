// Sketches are made on this part's own planes and faces: a plane or face of another part, one
// that was closed included, is refused and adds nothing.
#include <gtest/gtest.h>

#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

HRESULT sketchAddError(const PlanarSketchesPtr& sketches, const hostPtrC& on) {
  try {
    sketches.Add(on);
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

TEST(SketchOwner, APlaneOrFaceOfAnotherPartIsRefused) {
  hostFixtureC fx;
  partS other(fx);
  other.extrude(other.rectangle(other.plane(3), 0, 0, 4, 3), 2.0);
  const hostPtrC otherPlane = other.plane(3);
  const hostPtrC otherFace = SurfaceBodyPtr(other.def.SurfaceBodies().Item(1)).Faces().Item(1);
  partS part(fx);
  const PlanarSketchesPtr sketches = part.def.Sketches();
  EXPECT_EQ(sketchAddError(sketches, otherPlane), E_INVALIDARG);
  EXPECT_EQ(sketchAddError(sketches, otherFace), E_INVALIDARG);
  other.doc.Close(false);
  EXPECT_EQ(sketchAddError(sketches, otherPlane), E_INVALIDARG);
  EXPECT_EQ(sketches.Count(), 0);
  EXPECT_EQ(sketchAddError(sketches, part.plane(3)), S_OK);  // its own XY plane
}

}  // namespace
