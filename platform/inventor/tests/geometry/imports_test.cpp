// Imports through the client wrappers: bodies read from a saved part's STEP file, moved and added
// to a new part as a base feature; STEP and IGES files opened as parts (Documents.Open and the
// STEP translator); several bodies in one base feature; files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>

#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/model/addins.h"
#include "platform/inventor/testing/inspect_run.h"
#include "platform/inventor/testing/part_kit.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// A 4 x 3 x 2 block with a boss of radius 1 and height 2 standing on its top at (2, 1.5):
// 4 * 3 * 2 + pi * 1^2 * 2 = 24 + 2 pi cm^3, box (0 0 0)-(4 3 4).
const double kSourceVolume = 24.0 + 2.0 * std::numbers::pi;

// Builds the source part, saves it and gives its STEP file.
std::filesystem::path savedSource(const hostFixtureC& fx) {
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 3), 2.0);
  WorkPlanePtr top = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 2.0);
  p.extrude(p.circle(top, 2, 1.5, 1), 2.0);
  const auto file = fx.target("Source.ipt");
  p.doc.SaveAs(file.u16string(), false);
  return fx.target("Source.ipt.stp");
}

void expectBox(const BoxPtr& box, vecS min, vecS max) {
  const vecS lo = vecOf(box.MinPoint()), hi = vecOf(box.MaxPoint());
  EXPECT_NEAR(lo.x, min.x, 1e-6);
  EXPECT_NEAR(lo.y, min.y, 1e-6);
  EXPECT_NEAR(lo.z, min.z, 1e-6);
  EXPECT_NEAR(hi.x, max.x, 1e-6);
  EXPECT_NEAR(hi.y, max.y, 1e-6);
  EXPECT_NEAR(hi.z, max.z, 1e-6);
}

MatrixPtr matrixOf(const partS& p, const double (&m)[3][4]) {
  MatrixPtr x = p.tg.CreateMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) x.SetCell(r + 1, c + 1, m[r][c]);
  return x;
}

// A base feature of the bodies, made as the foreign-feature builder makes it.
PartFeaturePtr addBase(const partS& p, const SurfaceBodiesPtr& bodies) {
  NonParametricBaseFeaturesPtr bases = p.def.Features().NonParametricBaseFeatures();
  NonParametricBaseFeatureDefinitionPtr d = bases.CreateDefinition();
  ObjectCollectionPtr list = p.app.TransientObjects().CreateObjectCollection();
  for (int32_t i = 1; i <= bodies.Count(); ++i) list.Add(bodies.Item(i));
  d.putBRepEntities(list);
  d.putOutputType(90114);
  return bases.AddByDefinition(d);
}

struct importErrorS {
  HRESULT hr = S_OK;
  std::string text;
};
template <class F>
importErrorS importErrorOf(F f) {
  try {
    f();
  } catch (const _com_error& e) {
    return {e.Error(), hostUtf8(e.Description().view())};
  }
  return {};
}

// ---- read, move, add ----

TEST(Imports, BodiesOfAStepFileMoveAndBecomeABaseFeatureOfTheirVolume) {
  hostFixtureC fx;
  const auto step = savedSource(fx);
  partS p(fx);
  TransientBRepPtr brep = p.app.TransientBRep();
  SurfaceBodiesPtr bodies = brep.ReadFromFile(step.u16string());
  ASSERT_EQ(bodies.Count(), 1);
  TransientBodyPtr body(bodies.Item(1));
  // The file is in millimetres; the body is in cm.
  expectBox(body.RangeBox(), {0, 0, 0}, {4, 3, 4});

  // A quarter turn about z, then (10, 20, 30): x' = 10 - y, y' = 20 + x, z' = 30 + z.
  brep.Transform(body, matrixOf(p, {{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 1, 30}}));
  expectBox(body.RangeBox(), {7, 20, 30}, {10, 24, 34});

  PartFeaturePtr base = addBase(p, bodies);
  EXPECT_EQ(base.Name().view(), u"Base1");
  EXPECT_EQ(base.HealthStatus(), 0x2E02);
  EXPECT_TRUE(nearRel(p.volume(), kSourceVolume, 1e-9)) << p.volume();
  expectBox(p.def.RangeBox(), {7, 20, 30}, {10, 24, 34});
  // Every face of the body is the base feature's: 6 of the block (its top split by the boss is one
  // face with a hole) + the boss's side and top.
  FacesPtr faces = SurfaceBodyPtr(p.def.SurfaceBodies().Item(1)).Faces();
  EXPECT_EQ(faces.Count(), 8);
  EXPECT_EQ(base.Faces().Count(), faces.Count());
  for (int32_t i = 1; i <= faces.Count(); ++i) EXPECT_TRUE(FacePtr(faces.Item(i)).CreatedByFeature() == base);

  // A feature on top of the imported body joins it: a 1 x 1 x 1 block on the boss's top (z 34)
  // inside its circle adds 1 cm^3.
  WorkPlanePtr top = p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 34.0);
  p.extrude(p.rectangle(top, 8, 21.5, 9, 22.5), 1.0);
  EXPECT_TRUE(nearRel(p.volume(), kSourceVolume + 1, 1e-9)) << p.volume();

  const auto file = fx.target("Imported.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 2);
  ASSERT_EQ(saved.doc().baseFeatures.size(), 1u);
  EXPECT_EQ(saved.doc().baseFeatures[0].index, 1);
  EXPECT_EQ(saved.doc().baseFeatures[0].name, "Base1");
  EXPECT_EQ(saved.doc().baseFeatures[0].bodies, 1);
  EXPECT_EQ(saved.doc().baseFeatures[0].outputType, 90114);
  const inspectS inspect = inspectSaved(KORV_TEST_KORVHOST, file);
  ASSERT_TRUE(inspect.ran);
  EXPECT_NE(inspect.output.find("base feature 1: Base1 (1 bodies)"), std::string::npos) << inspect.output;
  const auto again = saved.stepSummary();
  ASSERT_TRUE(again.ok()) << again.message;
  EXPECT_TRUE(nearRel(again.value.volume, kSourceVolume + 1, 1e-9)) << again.value.volume;
  EXPECT_NEAR(again.value.box.min.x, 7, 1e-7);
  EXPECT_NEAR(again.value.box.max.z, 35, 1e-7);
}

// ---- opening exchange files as parts ----

TEST(Imports, StepAndIgesFilesOpenAsPartsWithOneBaseFeature) {
  hostFixtureC fx;
  const auto step = savedSource(fx);
  // An IGES file of the same solid (trimmed faces, millimetres), and the STEP file under an
  // upper-case extension.
  const auto read = hostReadShapes(step.string());
  ASSERT_TRUE(read.ok()) << read.message;
  const auto iges = fx.target("Source.igs");
  ASSERT_TRUE(hostWriteShapes(read.value, iges.string(), hostShapeFormatE::iges).ok());
  const auto upper = fx.target("housing.STEP");
  std::filesystem::copy_file(step, upper);

  ApplicationPtr app = fx.application();
  TransientObjectsPtr to = app.TransientObjects();
  TranslatorAddInPtr translator(app.ApplicationAddIns().ItemById(u"{90AF7F40-0C01-11D5-8E83-0010B541CD80}"));
  struct wayS {
    const char* name;
    std::filesystem::path file;
    std::function<DocumentPtr()> open;
  };
  const wayS ways[] = {
      {"Documents.Open STEP", step, [&] { return app.Documents().Open(step.u16string(), true); }},
      {"Documents.Open IGES", iges, [&] { return app.Documents().Open(iges.u16string(), true); }},
      {"Documents.Open .STEP", upper, [&] { return app.Documents().Open(upper.u16string(), true); }},
      {"STEP translator", step,
       [&] {
         DataMediumPtr medium = to.CreateDataMedium();
         medium.putFileName(step.u16string());
         TranslationContextPtr context = to.CreateTranslationContext();
         context.putType(13058);
         NameValueMapPtr options = to.CreateNameValueMap();
         options.Add(u"ImportAASP", 1);
         options.Add(u"ImportAASPIndex", 0);
         app.ImportOptions().putUseTranslatorAddIn(true);
         VARIANT out;
         VariantInit(&out);
         translator.Open(medium, context, options, &out);
         return DocumentPtr(_variant_t(out, false));
       }},
  };
  for (const wayS& w : ways) {
    SCOPED_TRACE(w.name);
    const int32_t before = app.Documents().Count();
    DocumentPtr doc = w.open();
    EXPECT_EQ(app.Documents().Count(), before + 1);
    EXPECT_TRUE(app.ActiveDocument() == doc);
    EXPECT_EQ(doc.DocumentType(), kPart);
    EXPECT_EQ(doc.DisplayName().view(), w.file.filename().u16string());
    PartComponentDefinitionPtr def = PartDocumentPtr(doc).ComponentDefinition();
    EXPECT_EQ(def.Features().Count(), 1);
    EXPECT_EQ(def.Features().NonParametricBaseFeatures().Count(), 1);
    EXPECT_TRUE(nearRel(def.MassProperties().Volume(), kSourceVolume, 1e-9)) << def.MassProperties().Volume();
    expectBox(def.RangeBox(), {0, 0, 0}, {4, 3, 4});
  }
  // The translator recorded what the caller set.
  auto* recorded = dynamic_cast<hostTranslatorAddInC*>(fx.host().addIns()[0].get());
  ASSERT_TRUE(recorded);
  ASSERT_EQ(recorded->opened.size(), 1u);
  EXPECT_EQ(recorded->opened[0].contextType, 13058);
  ASSERT_EQ(recorded->opened[0].options.size(), 2u);
  EXPECT_EQ(recorded->opened[0].options[0].first, u"ImportAASP");
  EXPECT_EQ(static_cast<LONG>(recorded->opened[0].options[0].second), 1);
  EXPECT_TRUE(app.ImportOptions().UseTranslatorAddIn());
}

// ---- the ACIS road: bodies read, each moved, one base feature, Update ----

TEST(Imports, SeveralBodiesMakeOneBaseFeatureThatSavesWithItsBodyCount) {
  hostFixtureC fx;
  const auto step = savedSource(fx);
  // Three copies of the source 10 cm apart along x, as BRep text under an ACIS name: read by its
  // content.
  const auto read = hostReadShapes(step.string());
  ASSERT_TRUE(read.ok()) << read.message;
  std::vector<hostShapeT> three;
  for (int i = 0; i < 3; ++i) {
    hostMatrixT m{{{1, 0, 0, 10.0 * i}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    three.push_back(hostTransformShape(read.value[0], m).value);
  }
  const auto sat = fx.target("three.sat");
  ASSERT_TRUE(hostWriteShapes(three, sat.string(), hostShapeFormatE::brep).ok());

  partS p(fx);
  TransientBRepPtr brep = p.app.TransientBRep();
  SurfaceBodiesPtr bodies = brep.ReadFromFile(sat.u16string());
  ASSERT_EQ(bodies.Count(), 3);
  // The identity matrix the builder uses moves nothing.
  for (int32_t i = 1; i <= 3; ++i) brep.Transform(bodies.Item(i), p.tg.CreateMatrix());
  PartFeaturePtr base = addBase(p, bodies);
  p.doc.Update();
  EXPECT_EQ(p.def.Features().Count(), 1);
  EXPECT_EQ(p.def.SurfaceBodies().Count(), 3);
  EXPECT_TRUE(nearRel(p.volume(), 3 * kSourceVolume, 1e-9)) << p.volume();
  expectBox(p.def.RangeBox(), {0, 0, 0}, {24, 3, 4});

  const auto file = fx.target("Three.ipt");
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().baseFeatures.size(), 1u);
  EXPECT_EQ(saved.doc().baseFeatures[0].bodies, 3);
  const auto again = saved.stepSummary();
  ASSERT_TRUE(again.ok()) << again.message;
  EXPECT_EQ(again.value.solids, 3);
  EXPECT_TRUE(nearRel(again.value.volume, 3 * kSourceVolume, 1e-9)) << again.value.volume;

  // Its STEP file opens as a part whose one base feature holds the three solids.
  PartDocumentPtr opened(p.app.Documents().Open(fx.target("Three.ipt.stp").u16string(), true));
  PartComponentDefinitionPtr def = opened.ComponentDefinition();
  EXPECT_EQ(def.Features().Count(), 1);
  EXPECT_EQ(def.SurfaceBodies().Count(), 3);
  EXPECT_TRUE(nearRel(def.MassProperties().Volume(), 3 * kSourceVolume, 1e-9)) << def.MassProperties().Volume();
}

// ---- what cannot be read or used ----

TEST(Imports, UnreadableFilesAndBadInputFailAndChangeNothing) {
  hostFixtureC fx;
  const auto step = savedSource(fx);
  auto write = [&](const char* name, const char* text) {
    std::ofstream(fx.target(name), std::ios::binary) << text;
    return fx.target(name);
  };
  const std::filesystem::path files[] = {
      write("bracket.sat", "700 0 1 0\n@7 unknown 12 ACIS 7.0 NT 24 Mon Jan 01 00:00:00 2001\n"),
      write("bracket.sab", "ACIS BinaryFile"),
      write("plan.dwg", "AC1027"),
      write("broken.stp", "ISO-10303-21;\nHEADER;\nnonsense\n"),
      fx.target("missing.stp"),
  };
  partS p(fx);
  TransientBRepPtr brep = p.app.TransientBRep();
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const int32_t documents = p.app.Documents().Count();
    for (const importErrorS& e : {importErrorOf([&] { brep.ReadFromFile(file.u16string()); }),
                            importErrorOf([&] { p.app.Documents().Open(file.u16string(), true); })}) {
      EXPECT_EQ(e.hr, E_FAIL);
      EXPECT_NE(e.text.find("cannot read " + file.filename().string()), std::string::npos) << e.text;
    }
    EXPECT_EQ(p.app.Documents().Count(), documents);
    EXPECT_TRUE(p.app.ActiveDocument() == p.doc);
  }
  // The STEP translator opens STEP files only.
  DataMediumPtr medium = p.app.TransientObjects().CreateDataMedium();
  medium.putFileName(files[0].u16string());
  VARIANT out;
  VariantInit(&out);
  TranslatorAddInPtr translator(p.app.ApplicationAddIns().ItemById(u"{90AF7F40-0C01-11D5-8E83-0010B541CD80}"));
  const importErrorS notStep = importErrorOf([&] {
    translator.Open(medium, p.app.TransientObjects().CreateTranslationContext(), p.app.TransientObjects().CreateNameValueMap(), &out);
  });
  EXPECT_EQ(notStep.hr, E_FAIL);
  EXPECT_NE(notStep.text.find("cannot read bracket.sat"), std::string::npos) << notStep.text;

  // A matrix that is not a rigid motion leaves the body where it was; a definition without bodies,
  // or with something else than a transient body, adds nothing.
  SurfaceBodiesPtr bodies = brep.ReadFromFile(step.u16string());
  TransientBodyPtr body(bodies.Item(1));
  MatrixPtr stretch = p.tg.CreateMatrix();
  stretch.SetCell(1, 1, 2.0);
  EXPECT_EQ(importErrorOf([&] { brep.Transform(body, stretch); }).hr, E_INVALIDARG);
  expectBox(body.RangeBox(), {0, 0, 0}, {4, 3, 4});

  p.extrude(p.rectangle(p.plane(3), 0, 0, 1, 1), 1.0);
  NonParametricBaseFeaturesPtr bases = p.def.Features().NonParametricBaseFeatures();
  NonParametricBaseFeatureDefinitionPtr empty = bases.CreateDefinition();
  empty.putBRepEntities(p.app.TransientObjects().CreateObjectCollection());
  NonParametricBaseFeatureDefinitionPtr faces = bases.CreateDefinition();
  ObjectCollectionPtr notBodies = p.app.TransientObjects().CreateObjectCollection();
  notBodies.Add(p.def.SurfaceBodies().Item(1));
  faces.putBRepEntities(notBodies);
  for (const NonParametricBaseFeatureDefinitionPtr& d : {bases.CreateDefinition(), empty, faces})
    EXPECT_EQ(importErrorOf([&] { bases.AddByDefinition(d); }).hr, E_INVALIDARG);
  // A definition of another part is refused as well.
  partS other(fx);
  NonParametricBaseFeatureDefinitionPtr foreign = other.def.Features().NonParametricBaseFeatures().CreateDefinition();
  ObjectCollectionPtr list = p.app.TransientObjects().CreateObjectCollection();
  list.Add(body);
  foreign.putBRepEntities(list);
  EXPECT_EQ(importErrorOf([&] { bases.AddByDefinition(foreign); }).hr, E_INVALIDARG);
  EXPECT_EQ(p.def.Features().Count(), 1);
  EXPECT_TRUE(nearRel(p.volume(), 1.0, 1e-9));
}

}  // namespace

// ---- the calls before a replacing import ----

TEST(Imports, CloseWithoutSkipSaveKeepsTheChangesOfADocumentThatHasAFile) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  const auto file = fx.target("Kept.ipt");
  for (const bool skipSave : {false, true}) {
    SCOPED_TRACE(skipSave);
    partS p(fx);
    p.doc.SaveAs(file.u16string(), false);
    p.doc.putMarkerText(u"changed");
    p.doc.Close(skipSave);
    savedDocC saved(file);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.doc().marker, skipSave ? u"" : u"changed");
  }
  // A part never saved has nowhere to go: it closes as it is.
  partS fresh(fx);
  const int32_t open = app.Documents().Count();
  fresh.doc.Close(false);
  EXPECT_EQ(app.Documents().Count(), open - 1);
  EXPECT_EQ(fx.targetFiles(), std::vector<std::string>{"Kept.ipt"});
}
