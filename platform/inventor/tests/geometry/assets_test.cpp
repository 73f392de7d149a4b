// Materials and appearances through the client wrappers, called as the part builders call them: a
// library material copied into the part drives Mass, a new material takes its density, a colour
// appearance made by name is set on a face and a feature, and all of it is found in the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "platform/inventor/tests/geometry/stepread.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

// The first library holding a material of that name, as the material builder searches them.
AssetPtr libraryMaterial(const partS& p, const char16_t* name) {
  AssetLibrariesPtr libraries = p.app.AssetLibraries();
  for (int i = 1; i <= libraries.Count(); ++i) {
    VARIANT r;
    VariantInit(&r);
    if (SUCCEEDED(AssetLibraryPtr(libraries.Item(i)).MaterialAssets().raw_Item(&r, name)))
      return AssetPtr(_variant_t(r, false));
  }
  return AssetPtr();
}

TEST(PartAssets, ALibraryMaterialDrivesMassAndIsSaved) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);  // 8 cm³
  // Before any material: the part's "Generic" of 1 g/cm³, 8 g.
  EXPECT_EQ(AssetPtr(p.doc.ActiveMaterial()).Name().view(), u"Generic");
  EXPECT_TRUE(nearRel(p.def.MassProperties().Mass(), 0.008, 1e-9));

  // Not in the document: copied from the first library that has it ("Steel" is in both, 7.85 and
  // 7.80 g/cm³).
  EXPECT_EQ(errorOf([&] { p.doc.MaterialAssets().Item(u"Steel"); }), E_INVALIDARG);
  AssetPtr steel = libraryMaterial(p, u"Steel");
  ASSERT_TRUE(steel);
  MaterialAssetPtr copy(steel.CopyTo(p.doc, true));
  p.doc.putActiveMaterial(copy);
  EXPECT_TRUE(MaterialAssetPtr(p.doc.MaterialAssets().Item(u"Steel")) == copy);
  // Mass = 8 cm³ × 7.85 g/cm³ = 62.8 g.
  EXPECT_TRUE(nearRel(p.def.MassProperties().Mass(), 0.0628, 1e-9)) << p.def.MassProperties().Mass();
  // The material brought its appearance along, which the part now shows.
  EXPECT_EQ(AssetPtr(copy.AppearanceAsset()).Name().view(), u"Steel - Satin");
  EXPECT_EQ(AssetPtr(p.doc.ActiveAppearance()).Name().view(), u"Steel - Satin");

  // An appearance by name from the libraries, copied in and given to the material, is what the
  // part shows; the application is reached through the document's definitions.
  AssetLibraryPtr looks(p.doc.ComponentDefinitions().Application().AssetLibraries().Item(2));
  AssetPtr red = AssetPtr(looks.AppearanceAssets().Item(u"Red")).CopyTo(p.doc, true);
  MaterialAssetPtr(p.doc.ActiveMaterial()).putAppearanceAsset(red);
  EXPECT_TRUE(AssetPtr(p.doc.ActiveAppearance()) == red);

  // Its density, written through its physical properties, changes the mass: 8 × 2.5 = 20 g.
  FloatAssetValuePtr density(AssetPtr(copy.PhysicalPropertiesAsset()).Item(u"structural_Density"));
  density.putValue(2.5);
  EXPECT_TRUE(nearRel(p.def.MassProperties().Mass(), 0.020, 1e-9));

  const auto file = fx.target("Steel.ipt");
  p.doc.SaveAs(file.u16string(), false);
  const auto data = savedDocC(file).partData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->material, "Steel");
  const auto* saved = data->asset("Steel");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->kind, "material");
  EXPECT_EQ(saved->density, 2.5);
  EXPECT_EQ(saved->appearance, "Red");
  EXPECT_TRUE(data->asset("Steel - Satin"));
}

TEST(PartAssets, ANewMaterialTakesItsDensityAndUnknownOnesAreRefused) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.circle(p.plane(3), 0, 0, 1), 2.0);  // 2π cm³
  // A material no library holds is added with the catalogue's density, as given (g/cm³).
  EXPECT_FALSE(libraryMaterial(p, u"Korvalloy"));
  MaterialAssetPtr made(p.doc.Assets().Add(99074, u"Korvalloy", u"Korvalloy", u"Korvalloy"));
  FloatAssetValuePtr(AssetPtr(made.PhysicalPropertiesAsset()).Item(u"structural_Density")).putValue(3.0);
  p.doc.putActiveMaterial(made);
  EXPECT_TRUE(nearRel(p.def.MassProperties().Mass(), 2 * std::numbers::pi * 3.0 / 1000, 1e-9));

  // Refused, the material unchanged: a name taken, an unknown kind, an appearance as material, a
  // library asset not copied in, an unknown value name, a density of 0, a library asset changed.
  AssetPtr libraryGlass = libraryMaterial(p, u"Glass");
  ASSERT_TRUE(libraryGlass);
  const struct {
    const char* what;
    HRESULT hr;
    std::function<void()> call;
  } refused[] = {
      {"taken name", E_INVALIDARG, [&] { p.doc.Assets().Add(99074, u"Korvalloy", u"Korvalloy", u"Korvalloy"); }},
      {"unknown kind", E_INVALIDARG, [&] { p.doc.Assets().Add(12345, u"Generic", u"Odd", u"Odd"); }},
      {"appearance as material", E_INVALIDARG, [&] { p.doc.putActiveMaterial(p.doc.ActiveAppearance()); }},
      {"library material", E_INVALIDARG, [&] { p.doc.putActiveMaterial(libraryGlass); }},
      {"unknown value", E_INVALIDARG, [&] { made.Item(u"structural_Hardness"); }},
      {"zero density", E_INVALIDARG,
       [&] { FloatAssetValuePtr(AssetPtr(made.PhysicalPropertiesAsset()).Item(u"structural_Density")).putValue(0.0); }},
      {"library change", E_FAIL,
       [&] { FloatAssetValuePtr(AssetPtr(MaterialAssetPtr(libraryGlass).PhysicalPropertiesAsset()).Item(u"structural_Density")).putValue(1.0); }},
      {"copy over", E_INVALIDARG, [&] { libraryGlass.CopyTo(p.doc, false); libraryGlass.CopyTo(p.doc, false); }},
  };
  for (const auto& c : refused) EXPECT_EQ(errorOf(c.call), c.hr) << c.what;
  EXPECT_EQ(AssetPtr(p.doc.ActiveMaterial()).Name().view(), u"Korvalloy");
  EXPECT_TRUE(nearRel(p.def.MassProperties().Mass(), 2 * std::numbers::pi * 3.0 / 1000, 1e-9));

  // Assets and the material are part of what an aborted transaction restores.
  TransactionPtr t = p.app.TransactionManager().StartTransaction(p.doc, u"Material");
  AssetPtr(libraryMaterial(p, u"Oak")).CopyTo(p.doc, true);
  p.doc.putActiveMaterial(p.doc.MaterialAssets().Item(u"Oak"));
  t.Abort();
  EXPECT_EQ(AssetPtr(p.doc.ActiveMaterial()).Name().view(), u"Korvalloy");
  EXPECT_EQ(errorOf([&] { p.doc.MaterialAssets().Item(u"Oak"); }), E_INVALIDARG);
}

// The colour appearance a builder makes for (r, g, b): found by name, else added and filled.
AssetPtr colourAppearance(const partS& p, const char16_t* name, int r, int g, int b, double transparency) {
  AssetsPtr assets = p.doc.Assets();
  VARIANT found;
  VariantInit(&found);
  if (SUCCEEDED(assets.raw_Item(&found, name))) return AssetPtr(_variant_t(found, false));
  AssetPtr look = assets.Add(99073, u"Generic", name, name);
  ObjectPtr diffuse = look.Item(u"generic_diffuse");
  // The value offers the colour-value interface the builders query for.
  IUnknown* colourValue = nullptr;
  EXPECT_EQ(diffuse.GetInterfacePtr()->QueryInterface(korvGuid("{9D7514D7-EA00-4F2D-8F66-0E395B21C284}"),
                                                      reinterpret_cast<void**>(&colourValue)),
            S_OK);
  if (colourValue) colourValue->Release();
  VARIANT red, green, blue;
  for (auto [v, x] : {std::pair{&red, r}, std::pair{&green, g}, std::pair{&blue, b}}) {
    VariantInit(v);
    v->vt = VT_UI1;
    v->bVal = static_cast<uint8_t>(x);
  }
  ColorAssetValuePtr(diffuse).putValue(
      p.app.TransientObjects().CreateColor(_variant_t(red), _variant_t(green), _variant_t(blue), 0.0));
  FloatAssetValuePtr(look.Item(u"generic_transparency")).putValue(transparency);
  return look;
}

TEST(PartAssets, ColourAppearanceOnAFaceAndAFeatureIsReadBackAndSaved) {
  hostFixtureC fx;
  partS p(fx);
  PartFeaturePtr base = p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
  PartFeaturePtr boss = p.extrude(p.circle(p.plane(3), 2, 1, 0.5), 3.0);
  AssetPtr red = colourAppearance(p, u"KORVRGB-255-0-0", 255, 0, 0, 0.4);
  // Asked again (with another transparency) it is found unchanged.
  EXPECT_TRUE(colourAppearance(p, u"KORVRGB-255-0-0", 255, 0, 0, 0.0) == red);
  AssetPtr blue = colourAppearance(p, u"KORVRGB-0-0-255", 0, 0, 255, 0.0);
  ColorPtr colour = ColorAssetValuePtr(red.Item(u"generic_diffuse")).Value();
  EXPECT_EQ(colour.Red(), 255);
  EXPECT_EQ(colour.Green(), 0);
  EXPECT_EQ(FloatAssetValuePtr(red.Item(u"generic_transparency")).Value(), 0.4);

  FacePtr top = p.faceBelow(0.5, 0.5, 10);    // the block's top, made by the base
  FacePtr bossTop = p.faceBelow(2, 1, 10);    // made by the boss
  base.putAppearance(blue);
  top.putAppearance(red);
  // A face shows its own, else its feature's, else the part's.
  EXPECT_TRUE(AssetPtr(top.Appearance()) == red);
  FacesPtr baseFaces = base.Faces();
  for (int i = 1; i <= baseFaces.Count(); ++i) {
    FacePtr f(baseFaces.Item(i));
    if (!(f == top)) {
      EXPECT_TRUE(AssetPtr(f.Appearance()) == blue) << "face " << i;
    }
  }
  EXPECT_TRUE(AssetPtr(bossTop.Appearance()) == AssetPtr(p.doc.ActiveAppearance()));
  EXPECT_TRUE(AssetPtr(base.Appearance()) == blue);
  EXPECT_EQ(AssetPtr(boss.Appearance()).Name().view(), u"Default");

  // Only an appearance of this document can be set.
  AssetLibraryPtr looks(p.app.AssetLibraries().Item(u"Korv Appearance Library"));
  EXPECT_EQ(errorOf([&] { top.putAppearance(looks.AppearanceAssets().Item(u"Green")); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { base.putAppearance(p.doc.ActiveMaterial()); }), E_INVALIDARG);
  EXPECT_EQ(errorOf([&] { looks.AppearanceAssets().Item(u"Mauve"); }), E_INVALIDARG);

  // A face a later cut removes takes its appearance along: the boss cut down to z = 2.
  bossTop.putAppearance(blue);
  const uint32_t bossKey = static_cast<uint32_t>(bossTop.TransientKey());
  p.extrude(p.rectangle(p.def.WorkPlanes().AddByPlaneAndOffset(p.plane(3), 2.0), 1, 0, 3, 2), 5.0, kCut);

  const auto file = fx.target("Coloured.ipt");
  p.doc.SaveAs(file.u16string(), false);
  const auto data = savedDocC(file).partData();
  ASSERT_TRUE(data);
  const auto* saved = data->asset("KORVRGB-255-0-0");
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->diffuse);
  EXPECT_EQ(*saved->diffuse, (hostColorS{255, 0, 0, 0.0}));
  EXPECT_EQ(saved->transparency, 0.4);
  EXPECT_EQ(data->faceAppearances.at(static_cast<uint32_t>(top.TransientKey())), "KORVRGB-255-0-0");
  EXPECT_EQ(data->featureAppearances.at(hostUtf8(base.Name().view())), "KORVRGB-0-0-255");
  EXPECT_EQ(data->faceAppearances.size(), 1u);
  EXPECT_EQ(data->faceAppearances.count(bossKey), 0u);
}

// The saved part's STEP file as a viewer reads it: its product named after the document, its solid
// in the part's colour, a feature's colour on the faces the feature made and a face's own on it.
TEST(PartAssets, TheStepFileNamesThePartAndCarriesItsColours) {
  hostFixtureC fx;
  partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 2), 1.0);
  PartFeaturePtr boss = p.extrude(p.circle(p.plane(3), 2, 1, 0.5), 3.0);
  p.doc.putActiveAppearance(colourAppearance(p, u"KORVRGB-0-128-0", 0, 128, 0, 0.0));
  boss.putAppearance(colourAppearance(p, u"KORVRGB-0-0-255", 0, 0, 255, 0.0));
  p.faceBelow(0.5, 0.5, 10).putAppearance(colourAppearance(p, u"KORVRGB-255-0-0", 255, 0, 0, 0.0));
  const int bossFaces = boss.Faces().Count();

  const auto file = fx.target("Flange.ipt");
  p.doc.SaveAs(file.u16string(), false);
  const savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto step = stepread::read(file.parent_path() / saved.doc().stepName);
  ASSERT_TRUE(step.read);
  EXPECT_EQ(step.name, "Flange");
  EXPECT_EQ(step.solidColors, (std::vector<stepread::rgbT>{{0, 128, 0}}));
  std::map<stepread::rgbT, int> faces;
  for (const auto& c : step.faceColors) ++faces[c];
  EXPECT_EQ(faces, (std::map<stepread::rgbT, int>{{{0, 0, 255}, bossFaces}, {{255, 0, 0}, 1}}));
}

}  // namespace
