// Part materials against a running host: found in the document, copied from the first asset
// library that has them, or made with the catalogue's density and colour; their appearance by
// name or colour; the saved part read back, its mass against a hand value; refused input.
#include <cmath>
#include <limits>
#include <string>

#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;
using hostTools::treeC;
using savedAssetT = hostSavedPartDataS::assetS;

namespace {

class Materials : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

constexpr int32_t kAssetLibraries = 0x03000195;

// A part builder over the part text, building into a new host part.
struct materialBuilderS {
  hostPartKit::partS p;
  treeC tree;
  invPartC part;
  materialBuilderS(const hostFixtureC& fx, const std::string& text = "PART { }") : p(fx), tree(text), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
  }
  hostSavedPartDataS saved(const hostFixtureC& fx, const std::string& file) const {
    p.doc.SaveAs(fx.target(file).u16string(), false);
    savedDocC doc(fx.target(file));
    EXPECT_TRUE(doc.ok()) << doc.error();
    const auto data = doc.ok() ? doc.partData() : std::nullopt;
    EXPECT_TRUE(data);
    return data ? *data : hostSavedPartDataS{};
  }
};

int calls(const hostFixtureC& fx, int32_t id) {
  int n = 0;
  for (const hostCallEntryS& e : fx.host().callLog().entries()) n += e.id == id ? 1 : 0;
  return n;
}

double densityOf(const MaterialAssetPtr& m) {
  return FloatAssetValuePtr(m.PhysicalPropertiesAsset().Item(u"structural_Density")).Value();
}

std::string nameOf(const AssetPtr& a) { return hostUtf8(std::u16string(a.Name())); }

TEST_F(Materials, AMaterialOfTheDocumentIsUsedAsItStands) {
  hostFixtureC fx;
  materialBuilderS b(fx);
  // An earlier build brought "Steel" from the second library (7.80 g/cm³, the first has 7.85).
  AssetLibraryPtr second(b.p.app.AssetLibraries().Item(2));
  AssetPtr(second.MaterialAssets().Item(u"Steel")).CopyTo(b.p.doc, true);
  fx.host().callLog().clear();

  bool created = true;
  const MaterialAssetPtr m = b.part.createMaterial(mzComStringC("Steel"), 1.5, created);
  EXPECT_FALSE(created);
  EXPECT_EQ(nameOf(m), "Steel");
  EXPECT_EQ(densityOf(m), 7.80);
  EXPECT_EQ(calls(fx, kAssetLibraries), 0);  // no library was searched
}

TEST_F(Materials, AMaterialOfTwoLibrariesIsCopiedFromTheFirstWithItsAppearance) {
  hostFixtureC fx;
  materialBuilderS b(fx, "PART { MATERIAL { RGBCOLOR { 1 0 0 } } }");
  EXPECT_EQ(b.part.setMaterial(mzComStringC("Steel"), 1.5, mzComStringC("")), 1);

  const hostSavedPartDataS data = b.saved(fx, "Steel.ipt");
  EXPECT_EQ(data.material, "Steel");
  const savedAssetT* steel = data.asset("Steel");
  ASSERT_TRUE(steel);
  EXPECT_EQ(steel->density, 7.85);               // the first library's, not the caller's
  EXPECT_EQ(steel->appearance, "Steel - Satin");  // its own, not the part's red
  const savedAssetT* look = data.asset("Steel - Satin");
  ASSERT_TRUE(look);
  ASSERT_TRUE(look->diffuse);
  EXPECT_EQ(*look->diffuse, (hostColorS{166, 170, 175, 1.0}));  // the first library's colour
  for (const savedAssetT& a : data.assets) EXPECT_NE(a.name.rfind("KORVRGB-", 0), 0u) << a.name;
}

TEST_F(Materials, ANewMaterialGetsTheDensityAndThePartsColourAndTheSavedMassFollows) {
  hostFixtureC fx;
  materialBuilderS b(fx, "PART { MATERIAL { RGBCOLOR { 1 0 0.5 } MATTRANSPARENCY { 0.25 } } }");
  // A block of 2 x 3 x 4 cm.
  b.p.extrude(b.p.rectangle(b.p.plane(3), 0, 0, 2, 3), 4.0);
  EXPECT_EQ(b.part.setMaterial(mzComStringC("Korvium"), 2.5, mzComStringC("")), 1);

  const hostSavedPartDataS data = b.saved(fx, "Korvium.ipt");
  EXPECT_EQ(data.material, "Korvium");
  const savedAssetT* m = data.asset("Korvium");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, "material");
  EXPECT_EQ(m->density, 2.5);
  // 0.5 x 255 = 127.5 is cut to 127; the asset's name carries no transparency, its value does.
  EXPECT_EQ(m->appearance, "KORVRGB-255-0-127");
  const savedAssetT* look = data.asset("KORVRGB-255-0-127");
  ASSERT_TRUE(look);
  ASSERT_TRUE(look->diffuse);
  EXPECT_EQ(look->diffuse->red, 255);
  EXPECT_EQ(look->diffuse->blue, 127);
  EXPECT_EQ(look->transparency, 0.25);

  // 24 cm³ x 2.5 g/cm³ = 60 g = 0.06 kg: the host's mass, and the saved volume (the STEP file
  // read back) times the saved material's density.
  EXPECT_NEAR(b.p.def.MassProperties().Mass(), 0.06, 1e-12);
  savedDocC doc(fx.target("Korvium.ipt"));
  ASSERT_TRUE(doc.ok()) << doc.error();
  const auto step = doc.stepSummary();
  ASSERT_TRUE(step.ok()) << step.message;
  EXPECT_NEAR(step.value.volume * m->density / 1000, 0.06, 1e-9);

  // setDensity changes the material in place: 24 x 5 g = 0.12 kg.
  b.part.setDensity(5.0);
  EXPECT_EQ(b.saved(fx, "Denser.ipt").asset("Korvium")->density, 5.0);
  EXPECT_NEAR(b.p.def.MassProperties().Mass(), 0.12, 1e-12);
}

TEST_F(Materials, AnAppearanceByNameComesFromTheFirstLibraryThatHasIt) {
  hostFixtureC fx;
  materialBuilderS b(fx);
  EXPECT_EQ(b.part.setMaterial(mzComStringC("Oak"), 0.9, mzComStringC("Red")), 1);
  const hostSavedPartDataS data = b.saved(fx, "Red.ipt");
  EXPECT_EQ(data.material, "Oak");
  ASSERT_TRUE(data.asset("Oak"));
  EXPECT_EQ(data.asset("Oak")->appearance, "Red");
  ASSERT_TRUE(data.asset("Red"));
  EXPECT_EQ(*data.asset("Red")->diffuse, (hostColorS{255, 0, 0, 1.0}));
}

TEST_F(Materials, AnUnknownAppearanceIsReportedAfterTheMaterialWasAssigned) {
  hostFixtureC fx;
  materialBuilderS b(fx);
  try {
    b.part.setMaterial(mzComStringC("Brass"), 8.0, mzComStringC("No Such Look"));
    ADD_FAILURE() << "no error";
  } catch (const errorC& e) {
    EXPECT_EQ(e.text(), mzComStringC("Appearance was not found"));
  }
  EXPECT_EQ(nameOf(b.p.doc.ActiveMaterial()), "Brass");
  // The material keeps the appearance it came with.
  EXPECT_EQ(b.saved(fx, "Brass.ipt").asset("Brass")->appearance, "Brass - Polished");
}

TEST_F(Materials, ARefusedDensityLeavesNoHalfMadeMaterialBehind) {
  hostFixtureC fx;
  materialBuilderS b(fx);
  const double refused[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
  for (double density : refused) {
    bool created = true;
    EXPECT_THROW(b.part.createMaterial(mzComStringC("Korvium"), density, created), _com_error) << density;
    EXPECT_FALSE(created);
    _variant_t item;
    EXPECT_TRUE(FAILED(b.p.doc.MaterialAssets().raw_Item(&item, u"Korvium"))) << density;
    EXPECT_TRUE(fx.host().openTransactions().empty());
  }
  // The next request makes it whole.
  bool created = false;
  const MaterialAssetPtr m = b.part.createMaterial(mzComStringC("Korvium"), 3.25, created);
  EXPECT_TRUE(created);
  EXPECT_EQ(densityOf(m), 3.25);
}

TEST_F(Materials, WithoutAHostPartEveryOperationGivesThePointerError) {
  hostFixtureC fx;
  treeC tree("PART { }");
  invPartC part(tree.node());
  bool created = false;
  const auto pointerError = [](auto&& call) {
    try {
      call();
      return false;
    } catch (const _com_error& e) {
      return e.Error() == E_POINTER;
    }
  };
  EXPECT_TRUE(pointerError([&] { part.createMaterial(mzComStringC("Steel"), 1, created); }));
  EXPECT_TRUE(pointerError([&] { part.setMaterial(mzComStringC("Steel"), 1, mzComStringC("")); }));
  EXPECT_TRUE(pointerError([&] { part.setAppearanceByName(mzComStringC("Red")); }));
  EXPECT_TRUE(pointerError([&] { part.setAppearanceByColor(1, 2, 3, 0); }));
  EXPECT_TRUE(pointerError([&] { part.setDensity(2); }));
}

}  // namespace
