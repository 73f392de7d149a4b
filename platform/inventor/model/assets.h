#pragma once
// Assets: the appearances and materials of a part document (records of its part model,
// kernel/partdata.h), the host's read-only asset libraries (model/assetlibrary.def), asset values,
// colours, and the appearance of a part, its features and faces.
//
// An asset object names a document's asset by id (one object per asset) or a library's by
// position. Values are read and written through value objects (a colour, a float) by value name:
// appearances have "generic_diffuse" and "generic_transparency", materials "structural_Density"
// (g/cm³; MassProperties.Mass uses it). Library assets cannot be changed: CopyTo a document first.
#include "platform/inventor/model/part.h"

struct hostAssetLibraryS {
  std::string name;
  std::vector<hostAssetS> assets;
};
// The libraries in their order (built once from the data file).
const std::vector<hostAssetLibraryS>& hostAssetLibraries();

class hostAssetLibrariesC final : public hostCollectionC {
 public:
  explicit hostAssetLibrariesC(hostApplicationC& app);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

class hostAssetLibraryC final : public hostObjectC {
 public:
  hostAssetLibraryC(hostApplicationC& app, size_t library);
  void getAppearanceAssets(hostCallC& call);
  void getMaterialAssets(hostCallC& call);
  void getDisplayName(hostCallC& call);

 private:
  size_t m_library;
};

// The assets of a document (all, or the materials) or of a library (appearances or materials).
class hostAssetsC final : public hostCollectionC {
 public:
  enum class scopeE { document, documentMaterials, libraryAppearances, libraryMaterials };
  hostAssetsC(hostApplicationC& app, scopeE scope, hostDocumentC* doc, size_t library);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  std::vector<size_t> positions() const;  // document: positions in its asset list; library: in the library
  hostObjectC* objectAt(size_t position);
  scopeE m_scope;
  hostRefT<hostDocumentC> m_doc;
  size_t m_library;
};

// The older colour collection of a part or assembly document: its appearance assets in their
// order, by position or name. Add(name) makes a new appearance of that name (the default grey,
// opaque), as Assets.Add does; an empty or taken name is E_INVALIDARG.
class hostRenderStylesC final : public hostCollectionC {
 public:
  explicit hostRenderStylesC(hostDocumentC& doc);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  std::vector<hostIdT> appearances() const;
  hostRefT<hostDocumentC> m_doc;
};

// An appearance or material asset (class Asset or MaterialAsset), or a material's physical
// properties (class Asset).
class hostAssetC final : public hostCollectionC {
 public:
  // A document's asset (registered in the part's live map unless `physical`).
  hostAssetC(hostDocumentC& doc, hostIdT id, bool physical = false);
  // A library's asset.
  hostAssetC(hostApplicationC& app, size_t library, size_t index, bool physical = false);

  void CopyTo(hostCallC& call);
  void getName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void getAssetType(hostCallC& call);
  void getCategory(hostCallC& call);
  void getAppearanceAsset(hostCallC& call);
  void putAppearanceAsset(hostCallC& call);
  void getPhysicalPropertiesAsset(hostCallC& call);
  void putPhysicalPropertiesAsset(hostCallC& call);

  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

  // The record now (throws as deleted when the document's asset is gone).
  const hostAssetS& record() const;
  // Replaces the record through `change(copy)`; E_FAIL for a library asset.
  template <class F>
  void change(F f) {
    hostAssetS copy = record();
    f(copy);
    commit(copy);
  }
  hostDocumentC* document() const noexcept { return m_doc.get(); }
  hostIdT id() const noexcept { return m_id; }
  bool physical() const noexcept { return m_physical; }

 protected:
  ~hostAssetC() override;
  void checkAlive() const override;

 private:
  void commit(const hostAssetS& changed);
  std::vector<std::string> valueNames() const;
  hostRefT<hostDocumentC> m_doc;
  hostIdT m_id = 0;
  size_t m_library = 0, m_index = 0;
  bool m_physical = false;
};
using hostMaterialAssetC = hostAssetC;

class hostColorAssetValueC final : public hostObjectC {
 public:
  hostColorAssetValueC(hostAssetC& asset, std::string name);
  void getValue(hostCallC& call);
  void putValue(hostCallC& call);

 private:
  hostRefT<hostAssetC> m_asset;
  std::string m_name;
};

class hostFloatAssetValueC final : public hostObjectC {
 public:
  hostFloatAssetValueC(hostAssetC& asset, std::string name);
  void getValue(hostCallC& call);
  void putValue(hostCallC& call);

 private:
  hostRefT<hostAssetC> m_asset;
  std::string m_name;
};

class hostColorC final : public hostObjectC {
 public:
  hostColorC(hostApplicationC& app, hostColorS color);
  void getRed(hostCallC& call) { call.setResult(color.red); }
  void putRed(hostCallC& call) { color.red = component(call); }
  void getGreen(hostCallC& call) { call.setResult(color.green); }
  void putGreen(hostCallC& call) { color.green = component(call); }
  void getBlue(hostCallC& call) { call.setResult(color.blue); }
  void putBlue(hostCallC& call) { color.blue = component(call); }
  void getOpacity(hostCallC& call) { call.setResult(color.opacity); }
  void putOpacity(hostCallC& call) { color.opacity = call.r8(0); }
  hostColorS color;

 private:
  static int32_t component(hostCallC& call);
};

// The object of a document's asset (one per asset).
hostObjectC* hostAssetObject(hostDocumentC& doc, hostIdT id);
// The appearance asset an argument names, which must be an appearance of `doc`.
hostIdT hostAppearanceArg(hostCallC& call, size_t i, hostDocumentC& doc);
// The appearance the part shows where nothing more specific is set: its override, else its
// material's appearance, else "Default".
hostIdT hostPartAppearance(const hostPartModelC& model);
// What the part's STEP file carries: `product` and the colours its appearances give the part and
// its faces (a feature's appearance on the faces it made, a face's own over that).
hostStepLookS hostPartStepLook(hostPartS& part, std::string product);
// The document name a saved document's STEP file names its product after ("Flange" of Flange.ipt):
// the file is <base>.stp, written first as the save's hidden .<base>.stp.<stamp>.tmp.
std::string hostStepProductName(const std::filesystem::path& stepPath);
