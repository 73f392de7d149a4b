// Coordinate systems, iMate definitions and model annotations through the client wrappers: where a
// coordinate system puts its geometry and how its parameters move it (and what is sketched on it),
// iMates and annotations recorded, counted, refused and found in the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

void expectNear(const vecS& a, const vecS& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A quarter turn about z at (1, 2, 3): the x axis goes to (0, 1, 0), y to (-1, 0, 0).
MatrixPtr quarterTurn(const partS& p) {
  MatrixPtr m = p.tg.CreateMatrix();
  const double cells[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.SetCell(r + 1, c + 1, cells[r][c]);
  return m;
}

TEST(PartData, CoordinateSystemFromAMatrixPlacesAndMovesItsGeometry) {
  hostFixtureC fx;
  partS p(fx);
  UserCoordinateSystemsPtr all = p.def.UserCoordinateSystems();
  UserCoordinateSystemDefinitionPtr d = all.CreateDefinition();
  d.putTransformation(quarterTurn(p));
  UserCoordinateSystemPtr ucs = all.Add(d);
  EXPECT_EQ(all.Count(), 1);
  EXPECT_TRUE(UserCoordinateSystemPtr(all.Item(1)) == ucs);
  EXPECT_EQ(p.def.WorkPlanes().Count(), 3);  // its planes are not the part's work planes

  // Planes span (x, y), (z, x), (y, z) of the system as the part's own do: the normals are its
  // z, y and x axes.
  const struct {
    WorkPlanePtr plane;
    vecS normal;
  } planes[] = {{ucs.XYPlane(), {0, 0, 1}}, {ucs.XZPlane(), {-1, 0, 0}}, {ucs.YZPlane(), {0, 1, 0}}};
  for (const auto& c : planes) {
    expectNear(vecOf(c.plane.Plane().RootPoint()), {1, 2, 3});
    expectNear(vecOf(c.plane.Plane().Normal()), c.normal);
  }
  expectNear(vecOf(WorkAxisPtr(ucs.XAxis()).Line().Direction()), {0, 1, 0});
  expectNear(vecOf(WorkPointPtr(ucs.Origin()).Point()), {1, 2, 3});
  EXPECT_NEAR(ParameterPtr(ucs.XOffset()).Value().dblVal, 1.0, 1e-12);
  EXPECT_NEAR(ParameterPtr(ucs.ZAngle()).Value().dblVal, std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(ParameterPtr(ucs.XAngle()).Value().dblVal, 0.0, 1e-12);

  // A 4 x 2 x 1 block on its XY plane: sketch x runs along world y, sketch y along world -x, so it
  // spans x [1 - 2, 1], y [2, 2 + 4], z [3, 4].
  p.extrude(p.rectangle(ucs.XYPlane(), 0, 0, 4, 2), 1.0);
  expectNear(vecOf(p.def.RangeBox().MinPoint()), {-1, 2, 3});
  expectNear(vecOf(p.def.RangeBox().MaxPoint()), {1, 6, 4});

  // Its x offset is a model parameter: 5 cm moves the system, its planes and the block by 4 in x.
  ParameterPtr(ucs.XOffset()).putValue(5.0);
  expectNear(vecOf(WorkPointPtr(ucs.Origin()).Point()), {5, 2, 3});
  expectNear(vecOf(p.def.RangeBox().MinPoint()), {3, 2, 3});
  EXPECT_TRUE(nearRel(p.volume(), 8.0, 1e-9));
  EXPECT_NEAR(ucs.Transformation().Cell(1, 4), 5.0, 1e-12);

  // What is sketched on it keeps it.
  EXPECT_EQ(errorOf([&] { ucs.Delete(false, false); }), E_INVALIDARG);
  EXPECT_EQ(all.Count(), 1);

  const auto file = fx.target("Placed.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto data = saved.partData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->ucs.size(), 1u);
  EXPECT_EQ(data->ucs[0].name, "UCS1");
  EXPECT_NEAR(data->ucs[0].values[0], 5.0, 1e-12);
  EXPECT_NEAR(data->ucs[0].values[5], std::numbers::pi / 2, 1e-12);
  ASSERT_EQ(data->ucs[0].parameters.size(), 6u);
  EXPECT_EQ(data->ucs[0].parameters[0], hostUtf8(ParameterPtr(ucs.XOffset()).Name().view()));
}

TEST(PartData, TransformationPutSetsTheAnglesAndATemporarySystemIsRemoved) {
  hostFixtureC fx;
  partS p(fx);
  UserCoordinateSystemsPtr all = p.def.UserCoordinateSystems();
  UserCoordinateSystemDefinitionPtr d = all.CreateDefinition();
  EXPECT_TRUE(d.Transformation().IsIdentity());
  UserCoordinateSystemPtr ucs = all.Add(d);
  expectNear(vecOf(WorkPointPtr(ucs.Origin()).Point()), {0, 0, 0});
  // The angles of a written transformation are read back in degrees by the table writers.
  ucs.putTransformation(quarterTurn(p));
  EXPECT_NEAR(ParameterPtr(ucs.ZAngle()).Value().dblVal * 180 / std::numbers::pi, 90.0, 1e-9);
  EXPECT_NEAR(ParameterPtr(ucs.YOffset()).Value().dblVal, 2.0, 1e-12);
  const int32_t parameters = p.def.Parameters().Count();
  ucs.Delete(false, false);
  EXPECT_EQ(all.Count(), 0);
  EXPECT_EQ(p.def.Parameters().Count(), parameters - 6);
  EXPECT_EQ(errorOf([&] { ucs.XYPlane(); }), E_FAIL);

  // A matrix without a usable x or y axis is refused and changes nothing.
  MatrixPtr flat = p.tg.CreateMatrix();
  flat.SetCell(1, 1, 0.0);
  flat.SetCell(2, 2, 0.0);
  EXPECT_EQ(errorOf([&] { d.putTransformation(flat); }), E_INVALIDARG);
  EXPECT_TRUE(d.Transformation().IsIdentity());
}

// A 4 x 2 x 1 block with a through hole of radius 0.5 at (2, 1).
void blockWithBore(partS& p) {
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
  p.extrude(p.circle(p.plane(3), 2, 1, 0.5), 1.0, kCut);
}

EdgePtr circularEdge(const FacePtr& face) {
  EdgesPtr edges = face.Edges();
  for (int i = 1; i <= edges.Count(); ++i) {
    EdgePtr e(edges.Item(i));
    if (e.CurveType() == 5124) return e;
  }
  return EdgePtr();
}

TEST(PartData, ImatesAreRecordedCountedAndSaved) {
  hostFixtureC fx;
  partS p(fx);
  blockWithBore(p);
  FacePtr top = p.faceBelow(0.5, 0.5, 10);
  EdgePtr rim = circularEdge(top);
  ASSERT_TRUE(rim);
  iMateDefinitionsPtr imates = p.def.iMateDefinitions();

  // The two forms the builders call: a face with a VT_INT offset, a circular edge with VT_R8.
  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_INT;
  zero.intVal = 0;
  iMateDefinitionPtr onFace(imates.AddMateiMateDefinition(top, _variant_t(zero), top.PointOnFace(), u"Flange", hostMissing()));
  iMateDefinitionPtr onEdge(imates.AddInsertiMateDefinition(rim, true, 0.0, rim.PointOnEdge(), u"Bore", _variant_t()));
  EXPECT_EQ(imates.Count(), 2);
  EXPECT_TRUE(iMateDefinitionPtr(imates.Item(u"Bore")) == onEdge);
  EXPECT_EQ(onFace.Name().view(), u"Flange");

  // Refused, with nothing added: a taken name, an insert on a straight edge, a work plane.
  EdgePtr straight;
  for (int i = 1; i <= top.Edges().Count(); ++i)
    if (EdgePtr(top.Edges().Item(i)).CurveType() == 5126) straight = EdgePtr(top.Edges().Item(i));
  const struct {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"taken name", [&] { imates.AddMateiMateDefinition(top, 0.0, hostMissing(), u"Flange"); }},
      {"straight edge", [&] { imates.AddInsertiMateDefinition(straight, true, 0.0, hostMissing(), u"Pin"); }},
      {"work plane", [&] { imates.AddMateiMateDefinition(p.plane(3), 0.0, hostMissing(), u"Plane"); }},
      {"text offset", [&] { imates.AddMateiMateDefinition(top, u"1 mm", hostMissing(), u"Text"); }},
  };
  for (const auto& c : refused) EXPECT_EQ(errorOf(c.call), E_INVALIDARG) << c.what;
  EXPECT_EQ(imates.Count(), 2);

  const auto file = fx.target("Mated.ipt");
  p.doc.SaveAs(file.u16string(), false);
  const auto data = savedDocC(file).partData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->imates.size(), 2u);
  EXPECT_EQ(data->imates[0].name, "Flange");
  EXPECT_EQ(data->imates[0].kind, "mate");
  EXPECT_EQ(data->imates[0].entity, "face");
  EXPECT_EQ(data->imates[0].key, static_cast<uint32_t>(top.TransientKey()));
  EXPECT_EQ(data->imates[1].kind, "insert");
  EXPECT_EQ(data->imates[1].entity, "edge");
  EXPECT_EQ(data->imates[1].key, static_cast<uint32_t>(rim.TransientKey()));
}

TEST(PartData, ModelDimensionsAndLeaderNotesAreRecordedAndSaved) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
  WorkPointsPtr points = p.def.WorkPoints();
  WorkPointPtr a = points.AddFixed(p.tg.CreatePoint(0, 0, 1), true);
  WorkPointPtr b = points.AddFixed(p.tg.CreatePoint(4, 0, 1), true);
  ModelAnnotationsPtr annotations = p.def.ModelAnnotations();
  ObjectPtr plane = annotations.CreateAnnotationPlaneDefinition(p.plane(3), hostMissing());
  LinearModelDimensionsPtr linear = annotations.ModelDimensions().LinearModelDimensions();

  // A horizontal dimension showing the catalogue's text, and an aligned one showing its value.
  LinearModelDimensionDefinitionPtr shown = linear.CreateDefinition(
      p.def.CreateGeometryIntent(a, hostMissing()), p.def.CreateGeometryIntent(b, hostMissing()), plane,
      p.tg.CreatePoint(2, -1, 1), 0xEB02);
  shown.putHideValue(true);
  shown.Text().putFormattedText(u"12 mm");
  EXPECT_EQ(shown.Text().FormattedText().view(), u"12 mm");
  linear.Add(shown);
  linear.Add(linear.CreateDefinition(p.def.CreateGeometryIntent(a, hostMissing()),
                                     p.def.CreateGeometryIntent(b, hostMissing()), plane, p.tg.CreatePoint(2, -2, 1)));
  EXPECT_EQ(linear.Count(), 2);

  // A leader note from a point (where the text goes) to a work point.
  ModelLeaderNotesPtr notes = annotations.ModelLeaderNotes();
  ObjectCollectionPtr leader = p.app.TransientObjects().CreateObjectCollection();
  leader.Add(p.tg.CreatePoint(0, 0, 3.4));
  leader.Add(p.def.CreateGeometryIntent(a, hostMissing()));
  notes.Add(notes.CreateDefinition(leader, u"Seal here", plane));
  EXPECT_EQ(notes.Count(), 1);

  // Refused: a face for a plane, an unknown type, an empty point list.
  FacePtr top = p.faceBelow(1, 1, 10);
  ObjectPtr intentA = p.def.CreateGeometryIntent(a, hostMissing());
  EXPECT_EQ(errorOf([&] { annotations.CreateAnnotationPlaneDefinition(top, hostMissing()); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { linear.CreateDefinition(intentA, intentA, plane, p.tg.CreatePoint(0, 0, 0), 5); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { linear.CreateDefinition(plane, intentA, plane, p.tg.CreatePoint(0, 0, 0)); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { notes.CreateDefinition(p.app.TransientObjects().CreateObjectCollection(), u"x", plane); }),
            E_INVALIDARG);
  EXPECT_EQ(linear.Count(), 2);
  EXPECT_EQ(notes.Count(), 1);

  const auto file = fx.target("Annotated.ipt");
  p.doc.SaveAs(file.u16string(), false);
  const auto data = savedDocC(file).partData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->dimensions.size(), 2u);
  EXPECT_EQ(data->dimensions[0].type, 0xEB02);
  EXPECT_TRUE(data->dimensions[0].hideValue);
  EXPECT_EQ(data->dimensions[0].text, "12 mm");
  EXPECT_EQ(data->dimensions[0].plane, "XY Plane");
  EXPECT_NEAR(data->dimensions[0].textPoint.y, -1.0, 1e-12);
  ASSERT_EQ(data->dimensions[0].intents.size(), 2u);
  EXPECT_EQ(data->dimensions[0].intents[1].entity, "workPoint");
  EXPECT_EQ(data->dimensions[0].intents[1].ref, hostUtf8(b.Name().view()));
  EXPECT_EQ(data->dimensions[1].type, 0xEB01);
  EXPECT_FALSE(data->dimensions[1].hideValue);
  ASSERT_EQ(data->leaderNotes.size(), 1u);
  EXPECT_EQ(data->leaderNotes[0].text, "Seal here");
  ASSERT_EQ(data->leaderNotes[0].points.size(), 2u);
  EXPECT_EQ(data->leaderNotes[0].points[0].entity, "point");
  EXPECT_EQ(data->leaderNotes[0].points[1].ref, hostUtf8(a.Name().view()));
}

}  // namespace
