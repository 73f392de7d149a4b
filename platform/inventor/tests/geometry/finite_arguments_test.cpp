// Host calls whose geometry arguments are not finite numbers fail with a host error and change
// nothing, so no NaN or infinity reaches the kernel (a ray search from such a point never ends);
// nor does a transform whose result leaves the range of doubles.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// The call's host error: its code and description (S_OK and nothing when it succeeded).
std::pair<HRESULT, std::u16string> hostFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const _com_error& e) {
    const _bstr_t text = e.Description();
    return {e.Error(), text.length() ? std::u16string(text.view()) : std::u16string()};
  }
  return {S_OK, {}};
}

TEST(FiniteArguments, AGeometryArgumentThatIsNotFiniteFailsTheCall) {
  hostFixtureC fx;
  partS p(fx);
  PartFeaturePtr block = p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 3.0);
  const double volume = p.volume();
  PointPtr point = p.tg.CreatePoint(1, 2, 3);
  MatrixPtr matrix = p.tg.CreateMatrix();

  const struct {
    const char* name;
    std::function<void(double)> call;
  } calls[] = {
      {"CreatePoint", [&](double v) { p.tg.CreatePoint(1, v, 3); }},
      {"CreatePoint2d", [&](double v) { p.tg.CreatePoint2d(v, 0); }},
      {"CreateVector", [&](double v) { p.tg.CreateVector(0, 0, v); }},
      {"CreateUnitVector", [&](double v) { p.tg.CreateUnitVector(v, 1, 0); }},
      {"Point.X", [&](double v) { point.putX(v); }},
      {"Matrix.SetCell", [&](double v) { matrix.SetCell(2, 4, v); }},
      {"extrusion distance", [&](double v) { p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), v); }},
      {"work plane offset", [&](double v) { p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), v); }},
      {"ray tolerance",
       [&](double v) {
         _variant_t found, points;
         p.def.FindUsingRay(p.tg.CreatePoint(1, 1, 10), p.tg.CreateUnitVector(0, 0, -1), v, &found.GetVARIANT(),
                            &points.GetVARIANT(), false);
       }},
  };
  const int32_t features = p.def.Features().Count();
  const int32_t planes = p.def.WorkPlanes().Count();
  for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    for (const auto& c : calls) {
      SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(v));
      const auto [hr, text] = hostFailure([&] { c.call(v); });
      EXPECT_EQ(hr, E_INVALIDARG);
      EXPECT_NE(text.find(u"is not a finite number"), std::u16string::npos) << hostUtf8(text);
    }
  }
  EXPECT_EQ((std::array{point.X(), point.Y(), point.Z()}), (std::array{1.0, 2.0, 3.0}));
  EXPECT_EQ(matrix.Cell(2, 4), 0.0);
  EXPECT_EQ(p.def.Features().Count(), features);
  EXPECT_EQ(p.def.WorkPlanes().Count(), planes);
  EXPECT_EQ(p.volume(), volume);
  EXPECT_EQ(block.HealthStatus(), 0x2E02);

  // Finite values beyond the range of doubles once multiplied: refused, the value kept.
  matrix.SetCell(1, 1, 1e300);
  PointPtr far = p.tg.CreatePoint(1e300, 0, 0);
  EXPECT_EQ(hostFailure([&] { far.TransformBy(matrix); }).first, E_INVALIDARG);
  EXPECT_EQ(far.X(), 1e300);
  VectorPtr along = p.tg.CreateVector(1e300, 0, 0);
  EXPECT_EQ(hostFailure([&] { along.TransformBy(matrix); }).first, E_INVALIDARG);
  EXPECT_EQ(along.X(), 1e300);
  MatrixPtr twice = p.tg.CreateMatrix();
  twice.SetCell(1, 1, 1e300);
  EXPECT_EQ(hostFailure([&] { twice.TransformBy(matrix); }).first, E_INVALIDARG);
  EXPECT_EQ(twice.Cell(1, 1), 1e300);
  MatrixPtr steep = p.tg.CreateMatrix();
  steep.SetCell(1, 1, 1e-13);
  steep.SetCell(1, 4, 1e300);
  EXPECT_EQ(hostFailure([&] { steep.Invert(); }).first, E_INVALIDARG);  // its inverse moves by 1e313
  EXPECT_EQ(steep.Cell(1, 4), 1e300);
}

}  // namespace
