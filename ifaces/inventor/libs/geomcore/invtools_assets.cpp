// Colour appearance assets: one document asset per RGB triple, found by its name or made whole.
#include <cmath>
#include <cstdint>
#include <string>

#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr const char16_t* kColorValueIid = u"{9D7514D7-EA00-4F2D-8F66-0E395B21C284}";
constexpr const char16_t* kFloatValueIid = u"{5F0359BB-A074-4CD1-98EF-F66DAE4649E9}";
constexpr const char16_t* kTransactionName = u"Colour asset";
constexpr int32_t kAssemblyDocumentType = 12291;

// The double truncated towards zero to a 32-bit integer, held at the ends of its range (the plain
// cast of NaN or of a value outside it is undefined).
int32_t truncated(double x) {
  // NaN compares false with both limits below and would otherwise reach the cast.
  if (std::isnan(x)) return 0;
  if (x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  // Only values strictly inside the range arrive here, and the fraction is dropped: 3.9 gives 3
  // and -3.9 gives -3.
  return static_cast<int32_t>(x);
}

mzComStringC unsignedText(double x) {
  // A negative number wraps in the unsigned cast, so -1 would read "4294967295". The functions
  // here that build colour names call requireColour first, which keeps the components out of that
  // case.
  return mzComStringC(std::to_string(static_cast<uint32_t>(truncated(x))).c_str());
}

// Raises the HRESULT with an error object carrying the description.
[[noreturn]] void raise(HRESULT hr, const mzComStringC& description) {
  // Stays null when no error object can be created; the HRESULT is then thrown without a
  // description.
  IErrorInfo* info = nullptr;
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetDescription(description.toBstr());
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    create->Release();
  }
  // _com_error takes over the reference held in info, so it is not released here.
  throw _com_error(hr, info);
}

// Components outside 0..255 are refused rather than wrapped into a byte.
void requireColour(double red, double green, double blue) {
  const struct {
    const char* name;
    double value;
  } components[] = {{"red", red}, {"green", green}, {"blue", blue}};
  // Components are tested in the order red, green, blue, and the first bad one is named in the
  // error. NaN is refused too, because it fails both comparisons in isColourComponent.
  for (const auto& c : components)
    if (!isColourComponent(c.value))
      raise(E_INVALIDARG, mzComStringC("The colour component ") + c.name + " must lie between 0 and 255, not " +
                              mzComStringC(std::to_string(c.value).c_str()));
}

// The object as the interface of that id; E_NOINTERFACE when it does not offer it.
hostPtrC queryAs(const hostPtrC& object, const char16_t* iidText) {
  invtoolsValues::requireObject(object);
  IID iid{};
  IIDFromString(iidText, &iid);
  IDispatch* out = nullptr;
  const HRESULT hr = object.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&out));
  // Success with a null pointer counts as a missing interface, so callers never receive an empty
  // result.
  if (FAILED(hr) || !out) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
  return hostPtrC(out, false);
}

// Steps that fill a new asset: its diffuse colour and its transparency.
void fillAsset(const AssetPtr& asset, const ApplicationPtr& app, double red, double green, double blue,
               double transparency) {
  ColorAssetValuePtr diffuse(queryAs(hostPtrC(asset.Item(_bstr_t(u"generic_diffuse"))), kColorValueIid));
  // Truncates in the same way as the name does: 127.9 is stored as 127 and also named 127. For
  // components already checked to lie in 0..255 the mask changes nothing.
  const auto byte = [](double c) { return static_cast<int32_t>(truncated(c) & 0xFF); };
  ColorPtr colour = app.TransientObjects().CreateColor(byte(red), byte(green), byte(blue), 0.0);
  diffuse.putValue(colour);
  FloatAssetValuePtr transparent(queryAs(hostPtrC(asset.Item(_bstr_t(u"generic_transparency"))), kFloatValueIid));
  transparent.putValue(transparency);
}

}  // namespace

bool isColourComponent(double component) { return component >= 0.0 && component <= 255.0; }

// The name is the key by which colours are found again, so equal truncated components must give
// equal text. 255, 128.7, 0 gives the prefix followed by "255-128-0", and 128.2 in the middle
// gives the same name.
mzComStringC colourName(double red, double green, double blue, double transparency) {
  mzComStringC name = mzComStringC(kColourAssetPrefix) + unsignedText(red) + "-" + unsignedText(green) + "-" +
                      unsignedText(blue);
  // An opaque colour keeps the three-part name. A transparency of 0.25 adds "-25".
  if (transparency > 0) name = name + "-" + unsignedText(transparency * 100);
  return name;
}

AssetPtr getColorAsset(const mzComStringC& argColorName, const AssetsPtr& argAssets) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "getColorAsset(argColorName,argAssets)", getColorAsset(argColorName, argAssets));
  _variant_t item;
  // A missing collection and a failed lookup both give an empty pointer. The raw_ call matters
  // here: a name not yet present is an ordinary result for getOrCreateColorAsset, not an
  // exception.
  if (!argAssets || FAILED(argAssets.raw_Item(&item, argColorName.toBstr()))) return AssetPtr();
  return AssetPtr(hostPtrC(item));
}

AssetPtr getOrCreateColorAsset(const AssetsPtr& assets, const hostPtrC& hostObject, double red, double green,
                               double blue, double transparency) {
  invtoolsValues::requireObject(assets);
  invtoolsValues::requireObject(hostObject);
  // Checked before the name is built and before anything is added, so a bad component leaves the
  // document unchanged.
  requireColour(red, green, blue);
  const mzComStringC name = colourName(red, green, blue, 0);
  if (AssetPtr found = getColorAsset(name, assets)) return found;

  // hostObject serves only to reach the application; the document for the transaction comes from
  // the asset collection itself.
  const ApplicationPtr app = ObjectPtr(hostObject).Application();
  const DocumentPtr document(assets.Parent());
  // Opened before Add so that creating and filling the asset form one unit, which is either ended
  // as a whole or aborted.
  TransactionPtr transaction = app.TransactionManager().StartTransaction(document, _bstr_t(kTransactionName));
  try {
    AssetPtr asset = assets.Add(kAppearanceAssetKind, _bstr_t(u"Generic"), name.toBstr(), name.toBstr());
    fillAsset(asset, app, red, green, blue, transparency);
    transaction.End();
    return asset;
  } catch (const _com_error&) {
    // The raw_ form reports failure as an HRESULT, so a failing abort cannot replace the error
    // being rethrown.
    transaction.raw_Abort(nullptr);  // takes the added asset back; the step's error is the one raised
    throw;
  }
}

// Looks up the render style by a name that includes the transparency, and adds one if there is
// none. A new style is returned with only its name set; the colour values are not written to it
// here.
hostPtrC getOrAddColourItem(double red, double green, double blue, double transparency,
                            const RenderStylesPtr& collection) {
  invtoolsValues::requireObject(collection);
  requireColour(red, green, blue);
  const mzComStringC name = colourName(red, green, blue, transparency);
  _variant_t item;
  if (SUCCEEDED(collection.raw_Item(&item, name.toBstr())))
    if (hostPtrC found(item); found) return found;
  return collection.Add(name.toBstr());
}

AssetPtr getColorAssetForDocument(const DocumentPtr& document, double red, double green, double blue,
                                  double transparency) {
  invtoolsValues::requireObject(document);
  // Part and assembly documents offer their assets through different interfaces, so the type
  // decides the conversion. Every type other than an assembly is handled as a part.
  if (document.DocumentType() == kAssemblyDocumentType) {
    AssemblyDocumentPtr assembly(document);
    return getOrCreateColorAsset(assembly.Assets(), assembly.ComponentDefinitions(), red, green, blue, transparency);
  }
  PartDocumentPtr part(document);
  return getOrCreateColorAsset(part.Assets(), part.ComponentDefinitions(), red, green, blue, transparency);
}

bool applyFeatureFaceColor(m3dFeatGenC& feature, const PartFeaturePtr& hostFeature, const DocumentPtr& document) {
  double rgb[3] = {0, 0, 0};
  // Without a face colour of its own the feature is left as it is: no asset is created and the
  // host feature is not touched.
  if (!feature.getFaceColor(rgb)) return false;
  // The feature gives its colour as fractions, while the asset functions expect 0 to 255. A
  // fraction of 0.5 becomes 127.5 and is stored as 127; one above 1 goes past 255 and is refused
  // with an error. The transparency is always 0 here.
  AssetPtr asset = getColorAssetForDocument(document, rgb[0] * 255, rgb[1] * 255, rgb[2] * 255, 0.0);
  hostFeature.putAppearance(asset);
  return true;
}
