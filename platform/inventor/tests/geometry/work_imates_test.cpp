// Work geometry in the save form (names, visibility, frames in creation order) and an assembly's
// iMates on its occurrences' faces and edges: recorded with the native entity's key and the
// occurrence, and refused for entities that are not seen through one of its occurrences.
#include <gtest/gtest.h>

#include <functional>

#include "platform/inventor/store/worksave.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

TEST(WorkGeometry, IsSavedInCreationOrderWithNameVisibilityAndFrame) {
  hostFixtureC fx;
  partS p(fx);
  const PointPtr at = p.tg.CreatePoint(1, 2, 3);
  WorkAxisPtr axis = p.def.WorkAxes().AddFixed(at, p.tg.CreateUnitVector(0, 0, 2), false);
  axis.putName(u"A_Z");
  axis.putVisible(false);
  WorkPlanePtr plane = p.def.WorkPlanes().AddFixed(at, p.tg.CreateUnitVector(0, 1, 0), p.tg.CreateUnitVector(0, 0, 1), false);
  plane.putName(u"A_YZ");
  p.def.WorkPoints().AddFixed(at, false).putName(u"A_Center");
  p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 2.0);
  const auto file = fx.target("Work.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::vector<hostSavedWorkS> work = hostParseWorkGeometry(saved.doc().workGeometryXml);
  // The seven origin elements first, then the four made here.
  ASSERT_EQ(work.size(), 11u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(work[i].definition, "origin") << i;
  EXPECT_EQ(work[7].kind, "axis");
  EXPECT_EQ(work[7].name, "A_Z");
  EXPECT_FALSE(work[7].visible);
  EXPECT_EQ(work[7].definition, "fixed");
  EXPECT_EQ(work[7].direction.z, 1.0);  // a unit direction
  EXPECT_EQ(work[8].kind, "plane");
  EXPECT_EQ(work[8].name, "A_YZ");
  EXPECT_TRUE(work[8].visible);
  EXPECT_EQ(work[8].origin.y, 2.0);
  EXPECT_EQ(work[8].xAxis.y, 1.0);
  EXPECT_EQ(work[8].yAxis.z, 1.0);
  EXPECT_EQ(work[9].kind, "point");
  EXPECT_EQ(work[9].origin.z, 3.0);
  EXPECT_EQ(work[10].definition, "derived");
  EXPECT_EQ(work[10].origin.z, 2.0);  // the offset plane where it lies

  // Reopened, the part has its own elements again where they were, fixed, by name.
  p.doc.Close(true);
  DocumentPtr reopened = p.app.Documents().Open(file.u16string(), false);
  EXPECT_EQ(std::u16string(WorkPlanePtr(PartDocumentPtr(reopened).ComponentDefinition().WorkPlanes().Item(u"A_YZ")).Name()),
            u"A_YZ");
  reopened.SaveAs(fx.target("Again.ipt").u16string(), false);
  savedDocC again(fx.target("Again.ipt"));
  ASSERT_TRUE(again.ok()) << again.error();
  const std::vector<hostSavedWorkS> back = hostParseWorkGeometry(again.doc().workGeometryXml);
  ASSERT_EQ(back.size(), work.size());
  for (size_t i = 7; i < work.size(); ++i) {
    EXPECT_EQ(back[i].kind, work[i].kind) << i;
    EXPECT_EQ(back[i].name, work[i].name) << i;
    EXPECT_EQ(back[i].visible, work[i].visible) << i;
    EXPECT_EQ(back[i].definition, "fixed") << i;
    EXPECT_EQ(back[i].origin.z, work[i].origin.z) << i;
  }
}

// A block [0,4] x [0,2] x [0,1] with a bore of radius 0.5 about (2, 1), placed in a new assembly
// moved by (10, 0, 0).
struct placedS {
  partS p;
  AssemblyDocumentPtr assembly;
  ComponentOccurrencePtr occurrence;
  explicit placedS(const hostFixtureC& fx, const char* name = "Block.ipt") : p(fx) {
    p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
    p.extrude(p.circle(p.plane(3), 2, 1, 0.5), 1.0, kCut);
    const std::u16string file = fx.target(name).u16string();
    p.doc.SaveAs(file, false);
    assembly = AssemblyDocumentPtr(p.app.Documents().Add(kAssembly, u"", true));
    MatrixPtr m = p.tg.CreateMatrix();
    m.SetCell(1, 4, 10.0);
    occurrence = assembly.ComponentDefinition().Occurrences().Add(file, m);
  }
  hostPtrC proxy(const hostPtrC& native) const {
    VARIANT out;
    VariantInit(&out);
    occurrence.CreateGeometryProxy(native, &out);
    return hostPtrC(_variant_t(out, false));
  }
  iMateDefinitionsPtr imates() const {
    return AssemblyComponentDefinitionPtr(assembly.ComponentDefinition()).iMateDefinitions();
  }
};

EdgePtr edgeOfType(const FacePtr& face, int32_t type) {
  for (int i = 1; i <= face.Edges().Count(); ++i)
    if (EdgePtr(face.Edges().Item(i)).CurveType() == type) return EdgePtr(face.Edges().Item(i));
  return EdgePtr();
}

TEST(AssemblyImates, OnOccurrenceGeometryKeepTheNativeKeyAndTheOccurrence) {
  hostFixtureC fx;
  placedS s(fx);
  const FacePtr top = FacePtr(s.proxy(s.p.faceBelow(0.5, 0.5, 10)));
  ASSERT_TRUE(top);
  const EdgePtr rim = edgeOfType(top, 5124);
  const EdgePtr straight = edgeOfType(top, 5126);
  ASSERT_TRUE(rim && straight);
  iMateDefinitionsPtr imates = s.imates();
  imates.AddMateiMateDefinition(top, 0.0, top.PointOnFace(), u"Face");
  imates.AddInsertiMateDefinition(rim, true, 0.0, rim.PointOnEdge(), u"Bore");

  // Refused, nothing added: the part's own face (not seen through the occurrence), a straight edge
  // for an insert, a proxy of another assembly's occurrence.
  placedS other(fx, "Other.ipt");
  const struct {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"native face", [&] { imates.AddMateiMateDefinition(s.p.faceBelow(0.5, 0.5, 10), 0.0, hostMissing(), u"N"); }},
      {"straight edge", [&] { imates.AddInsertiMateDefinition(straight, true, 0.0, hostMissing(), u"S"); }},
      {"other assembly", [&] {
         imates.AddMateiMateDefinition(other.proxy(other.p.faceBelow(0.5, 0.5, 10)), 0.0, hostMissing(), u"O");
       }},
  };
  for (const auto& c : refused) EXPECT_EQ(errorOf(c.call), E_INVALIDARG) << c.what;
  EXPECT_EQ(imates.Count(), 2);

  const auto file = fx.target("Rack.iam");
  s.assembly.SaveAs(file.u16string(), false);
  const auto data = savedDocC(file).partData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->imates.size(), 2u);
  EXPECT_EQ(data->imates[0].entity, "face");
  EXPECT_EQ(data->imates[0].key, static_cast<uint32_t>(s.p.faceBelow(0.5, 0.5, 10).TransientKey()));
  EXPECT_EQ(data->imates[0].occurrence, "Block:1");
  EXPECT_EQ(data->imates[1].kind, "insert");
  EXPECT_EQ(data->imates[1].occurrence, "Block:1");
}

}  // namespace
