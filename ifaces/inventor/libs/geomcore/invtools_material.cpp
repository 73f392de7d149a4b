// The material of a host part and its appearance: found in the document or the host's asset
// libraries by name, or made from the catalogue part's density and colour.
#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr int32_t kMaterialAssetKind = 99074;
constexpr const char16_t* kDensityName = u"structural_Density";
constexpr const char16_t* kFloatValueIid = u"{5F0359BB-A074-4CD1-98EF-F66DAE4649E9}";
constexpr const char16_t* kTransactionName = u"Material";

// The asset of that name in the collection; empty when the lookup fails.
AssetPtr assetByName(const AssetsPtr& assets, const mzComStringC& name) {
  _variant_t item;
  if (!assets || FAILED(assets.raw_Item(&item, name.toBstr()))) return AssetPtr();
  return AssetPtr(hostPtrC(item));
}

// The first library's asset of that name, in library order; which of a library's collections is
// searched is `pick`'s choice. Empty when no library has it.
template <class Pick>
AssetPtr libraryAsset(const ApplicationPtr& app, const mzComStringC& name, Pick pick) {
  const AssetLibrariesPtr libraries = app.AssetLibraries();
  invtoolsValues::requireObject(libraries);
  const int32_t n = libraries.Count();
  for (int32_t i = 1; i <= n; ++i) {
    const AssetLibraryPtr library(libraries.Item(_variant_t(i)));
    AssetsPtr assets;
    try {
      assets = pick(library);
    } catch (const _com_error&) {
      continue;
    }
    if (AssetPtr found = assetByName(assets, name)) return found;
  }
  return AssetPtr();
}

ApplicationPtr applicationOf(const PartDocumentPtr& doc) {
  const ApplicationPtr app = ObjectPtr(doc.ComponentDefinitions()).Application();
  invtoolsValues::requireObject(app);
  return app;
}

// The material's "structural_Density" as the floating-point value the host hands out.
FloatAssetValuePtr densityValue(const MaterialAssetPtr& material) {
  const AssetPtr physical = material.PhysicalPropertiesAsset();
  invtoolsValues::requireObject(physical);
  const hostPtrC value(physical.Item(_bstr_t(kDensityName)));
  invtoolsValues::requireObject(value);
  IID iid{};
  IIDFromString(kFloatValueIid, &iid);
  IDispatch* out = nullptr;
  const HRESULT hr = value.GetInterfacePtr()->QueryInterface(iid, reinterpret_cast<void**>(&out));
  if (FAILED(hr) || !out) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
  return FloatAssetValuePtr(hostPtrC(out, false));
}

MaterialAssetPtr documentMaterial(const PartDocumentPtr& doc) {
  const MaterialAssetPtr material(doc.ActiveMaterial());
  invtoolsValues::requireObject(material);
  return material;
}

const PartDocumentPtr& requireDocument(const PartDocumentPtr& doc) {
  invtoolsValues::requireObject(doc);
  return doc;
}

}  // namespace

MaterialAssetPtr invPartC::createMaterial(const mzComStringC& name, double density, bool& created) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createMaterial(name,density,created)", createMaterial(name, density, created));
  created = false;
  const PartDocumentPtr& doc = requireDocument(partDocument);
  if (AssetPtr found = assetByName(doc.MaterialAssets(), name)) return MaterialAssetPtr(found);

  const ApplicationPtr app = applicationOf(doc);
  if (AssetPtr found = libraryAsset(app, name, [](const AssetLibraryPtr& l) { return l.MaterialAssets(); }))
    return MaterialAssetPtr(found.CopyTo(doc, true));

  // A new material is made whole or not at all: one the host refuses the density of would
  // otherwise be found by its name in every later build.
  TransactionPtr transaction = app.TransactionManager().StartTransaction(doc, _bstr_t(kTransactionName));
  try {
    const _bstr_t text = name.toBstr();
    const MaterialAssetPtr material(doc.Assets().Add(kMaterialAssetKind, text, text, text));
    densityValue(material).putValue(density);
    transaction.End();
    created = true;
    return material;
  } catch (const _com_error&) {
    transaction.raw_Abort(nullptr);  // the step's error is the one raised
    throw;
  }
}

int invPartC::setMaterial(const mzComStringC& name, double density, const mzComStringC& appearanceName) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "setMaterial(name,density,appearanceName)",
            setMaterial(name, density, appearanceName));
  bool created = false;
  const MaterialAssetPtr material = createMaterial(name, density, created);
  partDocument.putActiveMaterial(AssetPtr(material));
  if (!appearanceName.isEmpty()) return setAppearanceByName(appearanceName);
  if (!created) return 1;

  vectorC3d<double> rgb{0, 0, 0};
  double transparency = 0;
  if (const metaTreePtrT materialNode = metaObjectC(getNode(), 0).findChild(mzComStringC("MATERIAL"))) {
    const metaObjectC view(materialNode, 0);
    int32_t ok = 0;
    if (const metaTreePtrT colour = view.findChild(mzComStringC("RGBCOLOR"))) metaObjPoint3dC(colour, 0).getPoint(rgb, ok);
    if (const metaTreePtrT t = view.findChild(mzComStringC("MATTRANSPARENCY"))) transparency = metaObjDoubleC(t, 0).get();
  }
  return setAppearanceByColor(rgb.x * 255, rgb.y * 255, rgb.z * 255, transparency);
}

int invPartC::setAppearanceByName(const mzComStringC& appearanceName) {
  const PartDocumentPtr& doc = requireDocument(partDocument);
  const AssetPtr found =
      libraryAsset(applicationOf(doc), appearanceName, [](const AssetLibraryPtr& l) { return l.AppearanceAssets(); });
  if (!found) throw errorC(mzComStringC("Appearance was not found"));
  const AssetPtr copy = found.CopyTo(doc, true);
  documentMaterial(doc).putAppearanceAsset(copy);
  return 1;
}

int invPartC::setAppearanceByColor(double red, double green, double blue, double transparency) {
  const PartDocumentPtr& doc = requireDocument(partDocument);
  const AssetPtr appearance = getColorAssetForDocument(doc, red, green, blue, transparency);
  documentMaterial(doc).putAppearanceAsset(appearance);
  return 1;
}

void invPartC::setDensity(double density) {
  densityValue(documentMaterial(requireDocument(partDocument))).putValue(density);
}
