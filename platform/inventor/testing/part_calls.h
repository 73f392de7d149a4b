#pragma once
// Helpers for part tests around single calls: the error a call raises, the hole builder's
// placement on a face found by a ray.
#include <string>

#include <gtest/gtest.h>

#include "platform/inventor/testing/part_kit.h"

namespace hostPartKit {

// The HRESULT of the COM error `call` raises (S_OK when it raises none); its description in `text`.
template <class F>
HRESULT errorOf(F call, std::u16string* text = nullptr) {
  try {
    call();
  } catch (const _com_error& e) {
    if (text) *text = std::u16string(e.Description().view());
    return e.Error();
  }
  return S_OK;
}

// The hole builder's placement: a sketch on the face a ray from above (x, y) meets first, holding
// the hole centre's sketch point (at height `top`) in a new collection.
struct holePlacementS {
  FacePtr face;
  PlanarSketchPtr sketch;
  ObjectCollectionPtr points;
};
inline holePlacementS holePlacementAt(const partS& p, double x, double y, double top) {
  holePlacementS at;
  at.face = p.faceBelow(x, y, top + 10);
  EXPECT_TRUE(at.face);
  at.sketch = p.def.Sketches().Add(at.face, true);
  SketchPointPtr centre = at.sketch.SketchPoints().Add(at.sketch.ModelToSketchSpace(p.tg.CreatePoint(x, y, top)), true);
  at.points = p.app.TransientObjects().CreateObjectCollection();
  at.points.Add(centre);
  return at;
}

}  // namespace hostPartKit
