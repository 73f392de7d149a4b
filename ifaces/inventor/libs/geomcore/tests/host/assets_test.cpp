// Colour appearance assets against a running host: one asset per RGB triple, read back from the
// saved part; a failed step leaves no asset behind; components outside 0..255 are refused.
#include <limits>
#include <optional>
#include <string>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;

namespace {

using hostPartKit::partS;
using savedAssetT = hostSavedPartDataS::assetS;

// Checks the functions that find or create a colour appearance, both through live objects and by
// reopening the part they were saved in. A test makes its own fixture and part, then requests
// colours and looks at names, stored values and the host's call log. The log is cleared after the
// part is set up and before the requests, so the counts cover only the calls under test. What
// reached the file is read through savedColourAssets, or directly through savedDocC where colour
// items are involved.
class ColourAssets : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// Saves the part and returns its saved assets whose names begin with "KORVRGB-".
std::vector<savedAssetT> savedColourAssets(const hostFixtureC& fx, const partS& p, const std::string& file) {
  p.doc.SaveAs(fx.target(file).u16string(), false);
  savedDocC saved(fx.target(file));
  EXPECT_TRUE(saved.ok()) << saved.error();
  std::vector<savedAssetT> out;
  // An unreadable file yields an empty list, but the failed expectation above still marks the
  // test, so a caller expecting no assets cannot pass by accident.
  const std::optional<hostSavedPartDataS> data = saved.ok() ? saved.partData() : std::nullopt;
  if (!data) return out;
  for (const savedAssetT& a : data->assets)
    if (a.name.rfind("KORVRGB-", 0) == 0) out.push_back(a);
  return out;
}

// Calls the host logged for that member id and call kind.
int loggedCalls(const hostFixtureC& fx, int32_t id, uint16_t kind) {
  int n = 0;
  // The conditional covers the whole && expression, so an entry adds 1 only if both id and kind
  // match. The object that received the call is not compared.
  for (const hostCallEntryS& e : fx.host().callLog().entries()) n += e.id == id && e.kind == kind ? 1 : 0;
  return n;
}

// These ids must equal the ones the host logs: with a wrong id, an expectation of zero calls would
// pass without testing anything.
constexpr int32_t kAssetsAdd = 0x0301C701;
constexpr int32_t kRenderStylesAdd = 0x03006B01;
constexpr int32_t kFloatValue = 0x0301CF07;

TEST_F(ColourAssets, OneTripleGivesOneAssetWhateverTheTransparency) {
  hostFixtureC fx;
  partS p(fx);
  fx.host().callLog().clear();
  AssetPtr first = getColorAssetForDocument(p.doc, 12.9, 0, 255, 0.4);
  // Both 12.9 and 12.1 truncate to 12, and the transparency is not part of the name, so this
  // request finds the first asset although it asks for 0.8 instead of 0.4.
  AssetPtr second = getOrCreateColorAsset(p.doc.Assets(), p.doc.ComponentDefinitions(), 12.1, 0, 255, 0.8);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Name(), second.Name());
  EXPECT_EQ(std::u16string(first.Name()), u"KORVRGB-12-0-255");
  EXPECT_EQ(first.DisplayName(), first.Name());
  EXPECT_EQ(loggedCalls(fx, kAssetsAdd, DISPATCH_METHOD), 1);
  // A single write means the second request did not store its 0.8 over the first value.
  EXPECT_EQ(loggedCalls(fx, kFloatValue, DISPATCH_PROPERTYPUT), 1);
  EXPECT_TRUE(fx.host().openTransactions().empty());

  p.doc.putActiveAppearance(second);
  const auto assets = savedColourAssets(fx, p, "Colour.ipt");
  ASSERT_EQ(assets.size(), 1u);
  ASSERT_TRUE(assets[0].diffuse);
  EXPECT_EQ(*assets[0].diffuse, (hostColorS{12, 0, 255, 0.0}));  // bytes 12.9 -> 12, opacity argument 0
  EXPECT_EQ(assets[0].transparency, 0.4);                        // the first request's, stored unchanged
}

TEST_F(ColourAssets, AnAssetMadeEarlierIsReturnedUnchanged) {
  hostFixtureC fx;
  partS p(fx);
  // Added directly under the name that the triple 255, 0, 0 produces, so the request below has to
  // find it by name.
  AssetPtr earlier = p.doc.Assets().Add(kAppearanceAssetKind, u"Generic", u"KORVRGB-255-0-0", u"KORVRGB-255-0-0");
  FloatAssetValuePtr(earlier.Item(u"generic_transparency")).putValue(0.7);  // another build's choice
  fx.host().callLog().clear();
  AssetPtr got = getColorAssetForDocument(p.doc, 255, 0, 0, 0);
  EXPECT_EQ(got.Name(), earlier.Name());
  EXPECT_EQ(loggedCalls(fx, kAssetsAdd, DISPATCH_METHOD), 0);
  EXPECT_EQ(loggedCalls(fx, kFloatValue, DISPATCH_PROPERTYPUT), 0);
  const auto assets = savedColourAssets(fx, p, "Earlier.ipt");
  ASSERT_EQ(assets.size(), 1u);
  // The request asked for 0, so 0.7 in the file shows that finding an asset does not rewrite it.
  EXPECT_EQ(assets[0].transparency, 0.7);
}

TEST_F(ColourAssets, AFailedStepLeavesNoAssetToBeFoundLater) {
  // Each entry breaks a different step: writing the colour, writing the number, creating the
  // transient colour, and getting the interface of the float value.
  const char* faults[] = {
      "ColorAssetValue.Value#1=E_FAIL \"refused\"",
      "FloatAssetValue.Value#1=E_FAIL \"refused\"",
      "TransientObjects.CreateColor#1=E_FAIL \"refused\"",
      "QI:FloatAssetValue:{5F0359BB-A074-4CD1-98EF-F66DAE4649E9}#1=noint",
  };
  for (const char* fault : faults) {
    // A fresh fixture per fault keeps one round's fault and assets out of the next.
    hostFixtureC fx;
    partS p(fx);
    ASSERT_TRUE(fx.host().faults().add(fault)) << fault;
    EXPECT_THROW(getColorAssetForDocument(p.doc, 10, 20, 30, 0.5), _com_error) << fault;
    // Assets are found by name, so a half-made one left here would be returned by later requests
    // without its colour or transparency.
    EXPECT_FALSE(getColorAsset(mzComStringC("KORVRGB-10-20-30"), p.doc.Assets())) << fault;
    EXPECT_TRUE(fx.host().openTransactions().empty()) << fault;

    // The next request makes the asset whole.
    fx.host().faults().clear();
    AssetPtr asset = getColorAssetForDocument(p.doc, 10, 20, 30, 0.5);
    p.doc.putActiveAppearance(asset);
    const auto assets = savedColourAssets(fx, p, "Retry.ipt");
    ASSERT_EQ(assets.size(), 1u) << fault;
    ASSERT_TRUE(assets[0].diffuse) << fault;
    EXPECT_EQ(*assets[0].diffuse, (hostColorS{10, 20, 30, 0.0})) << fault;
    EXPECT_EQ(assets[0].transparency, 0.5) << fault;
  }
}

TEST_F(ColourAssets, ComponentsOutsideTheByteRangeAreRefusedNotWrapped) {
  hostFixtureC fx;
  partS p(fx);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Just above the range; a negative that truncation would turn into 0; NaN, for which comparisons
  // with either bound are false; and a value too large for a 32-bit int.
  const struct {
    double r, g, b;
  } cases[] = {{256, 0, 0}, {0, -0.5, 0}, {0, 0, nan}, {0, 3e9, 0}};
  for (const auto& c : cases) {
    try {
      getColorAssetForDocument(p.doc, c.r, c.g, c.b, 0);
      ADD_FAILURE() << "accepted " << c.r << " " << c.g << " " << c.b;
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_INVALIDARG);
      // The text ties the error to the range check, as E_INVALIDARG alone could come from another
      // cause.
      EXPECT_NE(std::u16string(e.Description()).find(u"between 0 and 255"), std::u16string::npos);
    }
  }
  EXPECT_TRUE(savedColourAssets(fx, p, "Refused.ipt").empty());  // 256 would have been KORVRGB-256-0-0 as byte 0
  // The triple 1, 2, 3 is valid, so the null collection, and in the next line the null
  // definitions, must cause the error.
  EXPECT_THROW(getOrCreateColorAsset(AssetsPtr(), p.doc.ComponentDefinitions(), 1, 2, 3, 0), _com_error);
  EXPECT_THROW(getOrCreateColorAsset(p.doc.Assets(), hostPtrC(), 1, 2, 3, 0), _com_error);
}

TEST_F(ColourAssets, AFeatureGetsTheAppearanceOfItsFaceColour) {
  hostFixtureC fx;
  partS p(fx);
  PartFeaturePtr feature = p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 1), 1.0);
  hostTools::treeC plain("BASE { NAME { \"Base\" } }");
  m3dFeatGenC withoutColour(plain.node(), 0);
  EXPECT_FALSE(applyFeatureFaceColor(withoutColour, feature, p.doc));
  EXPECT_TRUE(savedColourAssets(fx, p, "Plain.ipt").empty());

  hostTools::treeC coloured("BASE { NAME { \"Base\" } }");
  m3dFeatGenC view(coloured.node(), 0);
  // Face colours run from 0 to 1 and are scaled by 255, so 0.5 becomes 127.5 and then 127.
  const double rgb[3] = {0.5, 0, 1};
  view.setFaceColor(rgb);
  EXPECT_TRUE(applyFeatureFaceColor(view, feature, p.doc));
  EXPECT_EQ(std::u16string(feature.Appearance().Name()), u"KORVRGB-127-0-255");  // 127.5 truncated
  const auto assets = savedColourAssets(fx, p, "Coloured.ipt");
  ASSERT_EQ(assets.size(), 1u);
  EXPECT_EQ(*assets[0].diffuse, (hostColorS{127, 0, 255, 0.0}));
  EXPECT_EQ(assets[0].transparency, 0.0);
}

// The document's older colour collection: the item of a colour (named with its transparency) is
// added once and found again unchanged; its items are the document's appearances, so the asset
// made for an opaque triple is found rather than added, and an item applied shows in the saved part.
TEST_F(ColourAssets, AColourItemIsAddedOnceAndFoundAgain) {
  hostFixtureC fx;
  partS p(fx);
  const RenderStylesPtr styles = p.doc.RenderStyles();
  // Later counts are relative to this one, so the test does not depend on what a new part already
  // holds.
  const int32_t before = styles.Count();
  fx.host().callLog().clear();
  const AssetPtr first(getOrAddColourItem(12.7, 0, 255, 0.25, styles));
  ASSERT_TRUE(first);
  // The transparency 0.25 appears as the suffix 25, so the same triple with another transparency
  // can be a separate item.
  EXPECT_EQ(std::u16string(first.Name()), u"KORVRGB-12-0-255-25");
  EXPECT_EQ(styles.Count(), before + 1);
  // The caller colours the new item; the second request finds it as it was left.
  ColorAssetValuePtr(first.Item(u"generic_diffuse")).putValue(p.app.TransientObjects().CreateColor(12, 0, 255, 0.0));
  const AssetPtr again(getOrAddColourItem(12.1, 0, 255, 0.25, styles));
  EXPECT_TRUE(again == first);
  const ColorPtr colour = ColorAssetValuePtr(again.Item(u"generic_diffuse")).Value();
  EXPECT_EQ(colour.Red(), 12);
  EXPECT_EQ(colour.Green(), 0);
  EXPECT_EQ(colour.Blue(), 255);
  EXPECT_EQ(loggedCalls(fx, kRenderStylesAdd, DISPATCH_METHOD), 1);

  const AssetPtr opaque = getColorAssetForDocument(p.doc, 40, 50, 60, 0.3);
  // With transparency 0 the name has no suffix: 40.5 truncates to 40, giving the name of the asset
  // above, whose own 0.3 is not in its name.
  EXPECT_TRUE(AssetPtr(getOrAddColourItem(40.5, 50, 60, 0, styles)) == opaque);
  EXPECT_EQ(loggedCalls(fx, kRenderStylesAdd, DISPATCH_METHOD), 1);
  // One item came from the style collection's Add and the other from the asset request, yet both
  // count here.
  EXPECT_EQ(styles.Count(), before + 2);

  p.doc.putActiveAppearance(again);
  p.doc.SaveAs(fx.target("Styles.ipt").u16string(), false);
  savedDocC saved(fx.target("Styles.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::optional<hostSavedPartDataS> data = saved.partData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->appearance, "KORVRGB-12-0-255-25");
  // Counted by name because the part also holds the asset for 40, 50, 60.
  int found = 0;
  for (const savedAssetT& a : data->assets)
    if (a.name == "KORVRGB-12-0-255-25") {
      ++found;
      ASSERT_TRUE(a.diffuse);
      EXPECT_EQ(*a.diffuse, (hostColorS{12, 0, 255, 0.0}));
    }
  EXPECT_EQ(found, 1);

  EXPECT_THROW(getOrAddColourItem(256, 0, 0, 0, styles), _com_error);
  EXPECT_THROW(getOrAddColourItem(1, 2, 3, 0, RenderStylesPtr()), _com_error);
  // The refused requests added nothing.
  EXPECT_EQ(styles.Count(), before + 2);
}

}  // namespace
