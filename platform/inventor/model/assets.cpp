// Assets of part documents and libraries, asset values, colours, and part, feature and face
// appearances.
#include "platform/inventor/model/assets.h"

#include "platform/inventor/model/assembly.h"

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"

extern const hostClassS kHostClass_AssetLibraries;
extern const hostClassS kHostClass_AssetLibrary;
extern const hostClassS kHostClass_Assets;
extern const hostClassS kHostClass_RenderStyles;
extern const hostClassS kHostClass_Asset;
extern const hostClassS kHostClass_MaterialAsset;
extern const hostClassS kHostClass_ColorAssetValue;
extern const hostClassS kHostClass_FloatAssetValue;
extern const hostClassS kHostClass_Color;
extern const hostClassS kHostClass_ObjectCollection;

namespace {

constexpr const char* kDiffuse = "generic_diffuse";
constexpr const char* kTransparency = "generic_transparency";
// Unlike the two names above, this one matches no entry in an asset's `values`: it stands for the
// record's own `density` field, so the code that lists, reads or writes values handles it
// separately.
constexpr const char* kDensity = "structural_Density";

// The appearance a face shows of its own: the face's, else that of the feature that made it; 0 when
// it shows the part's.
hostIdT faceOwnAppearance(const hostPartDataS& d, hostKernelC& kernel, hostFaceH face) {
  // Both lookups also check that the stored id still resolves to an asset. An entry whose asset is
  // gone falls through to the next level, so a dead id is never returned.
  if (const auto it = d.faceAppearances.find(face.key); it != d.faceAppearances.end() && d.asset(it->second))
    return it->second;
  // If the kernel cannot tell which feature made the face, the face counts as having no feature
  // and shows the part's appearance.
  if (const auto feature = kernel.faceFeature(face); feature.ok())
    if (const auto it = d.featureAppearances.find(feature.value); it != d.featureAppearances.end() && d.asset(it->second))
      return it->second;
  return 0;
}

hostAssetS appearanceOf(std::string name, hostColorS color, double transparency) {
  hostAssetS a;
  a.kind = kHostAssetAppearance;
  // The assignment runs right to left: `displayName` takes the moved string and `name` is then
  // copied from it, so both hold the text.
  a.name = a.displayName = std::move(name);
  a.category = "Generic";
  // The order here is the order in which the values are listed: item 1 is the colour and item 2
  // the transparency. Each entry carries both a colour and a number, and the flag says which of
  // them counts.
  a.values = {{kDiffuse, true, color, 0.0}, {kTransparency, false, {}, transparency}};
  return a;
}

// What Add makes of an appearance no value is given for yet.
hostAssetS newAppearance(std::string name) { return appearanceOf(std::move(name), {204, 204, 204, 1.0}, 0.0); }

// A material refers to its appearance by name, not by id, so the link can be resolved again in
// whichever library or document the record is copied to. `values` stays empty because the density
// has a field of its own.
hostAssetS materialOf(std::string name, double density, std::string appearance) {
  hostAssetS a;
  a.kind = kHostAssetMaterial;
  a.name = a.displayName = std::move(name);
  a.category = "Generic";
  a.density = density;
  a.appearance = std::move(appearance);
  return a;
}

// The .def file is included as code inside this function, and each of its macro lines expands to
// one push_back. Assets go to `libs.back()`, so a HOST_LIBRARY line has to come before the assets
// that belong to it.
std::vector<hostAssetLibraryS> buildLibraries() {
  std::vector<hostAssetLibraryS> libs;
#define HOST_LIBRARY(name) libs.push_back({name, {}});
#define HOST_APPEARANCE(name, r, g, b, t) libs.back().assets.push_back(appearanceOf(name, {r, g, b, 1.0}, t));
#define HOST_MATERIAL(name, density, appearance) libs.back().assets.push_back(materialOf(name, density, appearance));
#include "platform/inventor/model/assetlibrary.def"
  return libs;
}

// Gives the part state of a document, or throws when the document is closed or is not a part.
// Several callers ignore the result and call it just for that check.
hostPartS& partOf(hostDocumentC& doc) {
  if (doc.closed() || !doc.partState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *doc.partState();
}

hostAssetC* assetArg(hostCallC& call, size_t i) {
  auto* a = call.object<hostAssetC>(i);
  if (!a) throw hostErrorC(E_INVALIDARG, "An asset is needed");
  return a;
}

// The document asset an argument names: an asset of `doc` of that kind.
hostIdT ownAssetArg(hostCallC& call, size_t i, hostDocumentC& doc, int32_t kind, const char* what) {
  hostAssetC* a = assetArg(call, i);
  // The document is compared by identity, so an asset of another open document is refused as well
  // as a library's. A physical view has the same id and record as its material and would pass the
  // kind test below, so it is turned away here.
  if (a->document() != &doc || a->physical())
    throw hostErrorC(E_INVALIDARG, std::string("The ") + what + " must be an asset of this document (copy it in first)");
  if (a->record().kind != kind) throw hostErrorC(E_INVALIDARG, std::string("The asset is not a ") + what);
  return a->id();
}

}  // namespace

// The list is built on the first call and is const afterwards. Library objects can therefore hold
// plain indices into it instead of copies.
const std::vector<hostAssetLibraryS>& hostAssetLibraries() {
  static const std::vector<hostAssetLibraryS> libs = buildLibraries();
  return libs;
}

hostObjectC* hostAssetObject(hostDocumentC& doc, hostIdT id) {
  // This check has to come before the object is made, because the hostAssetC constructor reads the
  // record's kind without testing for null.
  if (!partOf(doc).model.data().asset(id)) throw hostErrorC(E_FAIL, "The part has no such asset");
  // The object is looked up, or registered, in the part's live table under the element key
  // combined with the asset id. The hostAssetC destructor builds the same key to remove the entry,
  // so the two must stay in step.
  return hostLiveObject(partOf(doc), kHostKeyElement | id, [&] { return new hostAssetC(doc, id); });
}

hostIdT hostAppearanceArg(hostCallC& call, size_t i, hostDocumentC& doc) {
  return ownAssetArg(call, i, doc, kHostAssetAppearance, "appearance");
}

// Finds the appearance the part shows as a whole: the one set on the part, else the one its
// material names, else the default one. A part with no appearance of its own whose material names
// "Steel" gets the id of the appearance "Steel", provided that name belongs to an appearance and
// not to a material. The result is 0 when even the default is absent.
hostIdT hostPartAppearance(const hostPartModelC& model) {
  const hostPartDataS& d = model.data();
  if (d.appearance && d.asset(d.appearance)) return d.appearance;
  if (const hostAssetS* m = d.asset(d.material))
    if (const hostAssetS* a = d.assetByName(m->appearance); a && a->kind == kHostAssetAppearance) return a->id;
  const hostAssetS* def = d.assetByName(kHostDefaultAppearance);
  return def ? def->id : 0;
}

// Gets the product name from the file name, also while the file is written under a temporary name.
// ".bracket.stp.1234.tmp" loses its leading dot and then everything from the last ".stp.", leaving
// "bracket". "bracket.ipt.stp" loses ".stp", and the final stem() removes ".ipt", again leaving
// "bracket".
std::string hostStepProductName(const std::filesystem::path& stepPath) {
  std::string name = stepPath.filename().string();
  if (name.size() > 5 && name.front() == '.' && name.ends_with(".tmp")) {
    name.erase(0, 1);
    if (const size_t at = name.rfind(".stp."); at != std::string::npos) name.erase(at);
  } else if (name.ends_with(".stp")) {
    name.erase(name.size() - 4);
  }
  return std::filesystem::path(name).stem().string();
}

// Collects the colours for a STEP export: one for the part, plus an entry for each face that
// differs from it. Kernel failures do not stop the export: without a body list the part colour
// alone is returned, and a body whose faces cannot be read is skipped.
hostStepLookS hostPartStepLook(hostPartS& part, std::string product) {
  const hostPartDataS& d = part.model.data();
  // Gives no colour when the asset is missing, has no diffuse value, or holds that value as a
  // number.
  const auto diffuse = [&](hostIdT id) -> std::optional<hostColorS> {
    const hostAssetS* a = d.asset(id);
    const hostAssetValueS* v = a ? a->value(kDiffuse) : nullptr;
    if (!v || !v->isColor) return std::nullopt;
    return v->color;
  };
  hostStepLookS look;
  look.product = std::move(product);
  look.color = diffuse(hostPartAppearance(part.model));
  // With no face or feature appearance set, no face can differ from the part, so the walk over all
  // faces is spared.
  if (d.faceAppearances.empty() && d.featureAppearances.empty()) return look;
  const auto bodies = part.kernel->bodies();
  if (!bodies.ok()) return look;
  for (const hostBodyH& body : bodies.value) {
    const auto faces = part.kernel->bodyFaces(body);
    if (!faces.ok()) continue;
    for (const hostFaceH& face : faces.value)
      if (const hostIdT own = faceOwnAppearance(d, *part.kernel, face))
        if (const auto color = diffuse(own); color && !(look.color && *color == *look.color))
          look.faceColors.emplace(face.key, *color);
  }
  return look;
}

// ---- libraries ----

void hostApplicationC::getAssetLibraries(hostCallC& call) { call.setResultObject(new hostAssetLibrariesC(*this)); }

hostAssetLibrariesC::hostAssetLibrariesC(hostApplicationC& app) : hostCollectionC(kHostClass_AssetLibraries, &app) {}
int32_t hostAssetLibrariesC::itemCount() const { return static_cast<int32_t>(hostAssetLibraries().size()); }
// Items count from 1 while the list counts from 0, so item 1 is library 0.
hostObjectC* hostAssetLibrariesC::itemAt(int32_t index) { return new hostAssetLibraryC(app(), static_cast<size_t>(index - 1)); }
hostObjectC* hostAssetLibrariesC::itemByName(const std::u16string& name) {
  const auto& libs = hostAssetLibraries();
  for (size_t i = 0; i < libs.size(); ++i)
    if (hostUtf16(libs[i].name) == name) return new hostAssetLibraryC(app(), i);
  return nullptr;
}

hostAssetLibraryC::hostAssetLibraryC(hostApplicationC& app, size_t library)
    : hostObjectC(kHostClass_AssetLibrary, &app), m_library(library) {}
void hostAssetLibraryC::getAppearanceAssets(hostCallC& call) {
  call.setResultObject(new hostAssetsC(app(), hostAssetsC::scopeE::libraryAppearances, nullptr, m_library));
}
void hostAssetLibraryC::getMaterialAssets(hostCallC& call) {
  call.setResultObject(new hostAssetsC(app(), hostAssetsC::scopeE::libraryMaterials, nullptr, m_library));
}
void hostAssetLibraryC::getDisplayName(hostCallC& call) { call.setResult(hostUtf16(hostAssetLibraries()[m_library].name)); }

// ---- asset collections ----

hostAssetsC::hostAssetsC(hostApplicationC& app, scopeE scope, hostDocumentC* doc, size_t library)
    : hostCollectionC(kHostClass_Assets, &app, doc), m_scope(scope), m_doc(doc), m_library(library) {}

// Only a collection with a document can die. One over a library reads the static list and stays
// usable.
void hostAssetsC::checkAlive() const {
  if (m_doc && (m_doc->closed() || !m_doc->partState())) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Gives the places, in the unfiltered asset list, of the assets this scope shows. For a list of
// appearance, material, appearance, the material scopes give {1}, the library appearance scope {0,
// 2} and the document scope {0, 1, 2}. It is worked out anew on each call, so an asset added in
// the meantime is counted.
std::vector<size_t> hostAssetsC::positions() const {
  const bool materials = m_scope == scopeE::documentMaterials || m_scope == scopeE::libraryMaterials;
  const std::vector<hostAssetS>& list =
      m_doc ? partOf(*m_doc).model.data().assets : hostAssetLibraries()[m_library].assets;
  std::vector<size_t> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const bool isMaterial = list[i].kind == kHostAssetMaterial;
    if (m_scope == scopeE::document || materials == isMaterial) out.push_back(i);
  }
  return out;
}

// Takes a position in the unfiltered list, as positions() gives it, not an item number. A
// document's asset comes from the live table, while a library asset gets a new object on each
// call.
hostObjectC* hostAssetsC::objectAt(size_t position) {
  if (m_doc) return hostAssetObject(*m_doc, partOf(*m_doc).model.data().assets[position].id);
  return new hostAssetC(app(), m_library, position);
}

int32_t hostAssetsC::itemCount() const { return static_cast<int32_t>(positions().size()); }
hostObjectC* hostAssetsC::itemAt(int32_t index) { return objectAt(positions()[static_cast<size_t>(index - 1)]); }

hostObjectC* hostAssetsC::itemByName(const std::u16string& name) {
  const std::string n = hostUtf8(name);
  const std::vector<hostAssetS>& list =
      m_doc ? partOf(*m_doc).model.data().assets : hostAssetLibraries()[m_library].assets;
  const std::vector<size_t> at = positions();
  // All names are tried before any display name. If one asset is displayed as "Steel" and a later
  // one is named "Steel", the later one is returned.
  for (size_t p : at)
    if (list[p].name == n) return objectAt(p);
  for (size_t p : at)
    if (list[p].displayName == n) return objectAt(p);
  return nullptr;
}

// Creates an asset from type, category, name and display name. The arguments are all checked
// before the model is touched, so a refused call leaves the document as it was.
void hostAssetsC::Add(hostCallC& call) {
  if (!m_doc) throw hostErrorC(E_FAIL, "A library's assets cannot be changed");
  const int32_t kind = call.i4(0);
  const std::string category = hostUtf8(call.text(1));
  const std::string name = hostUtf8(call.text(2));
  const std::string display = hostUtf8(call.text(3));
  if (kind != kHostAssetAppearance && kind != kHostAssetMaterial)
    throw hostErrorC(E_INVALIDARG, "Unknown asset type " + std::to_string(kind) + " (99073 appearance, 99074 material)");
  // The document scope takes both kinds; this one would not show an appearance added through it,
  // as positions() filters it out.
  if (m_scope == scopeE::documentMaterials && kind != kHostAssetMaterial)
    throw hostErrorC(E_INVALIDARG, "Only materials can be added to the material assets");
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "An asset needs a name");
  // A new material starts with a density of 1.0 and the name of the default appearance. An empty
  // display name falls back to the name.
  hostAssetS a = kind == kHostAssetAppearance ? newAppearance(name) : materialOf(name, 1.0, kHostDefaultAppearance);
  a.displayName = display.empty() ? name : display;
  a.category = category;
  const hostIdT id = hostCheck(partOf(*m_doc).model.addAsset(a));
  m_doc->markDirty();
  call.setResultObject(hostAssetObject(*m_doc, id));
}

// ---- render styles ----

hostRenderStylesC::hostRenderStylesC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_RenderStyles, &doc.app(), &doc), m_doc(&doc) {}

void hostRenderStylesC::checkAlive() const { partOf(*m_doc); }

// Render styles are the document's appearance assets seen through another collection. Items are
// the same live hostAssetC objects that the asset collections hand out, so a change made through
// one shows in the other.
std::vector<hostIdT> hostRenderStylesC::appearances() const {
  std::vector<hostIdT> out;
  for (const hostAssetS& a : partOf(*m_doc).model.data().assets)
    if (a.kind == kHostAssetAppearance) out.push_back(a.id);
  return out;
}

int32_t hostRenderStylesC::itemCount() const { return static_cast<int32_t>(appearances().size()); }
hostObjectC* hostRenderStylesC::itemAt(int32_t index) {
  return hostAssetObject(*m_doc, appearances()[static_cast<size_t>(index - 1)]);
}
// Only the internal name is compared, not the display name as hostAssetsC also does. A material of
// that name gives no item.
hostObjectC* hostRenderStylesC::itemByName(const std::u16string& name) {
  const hostAssetS* a = partOf(*m_doc).model.data().assetByName(hostUtf8(name));
  return a && a->kind == kHostAssetAppearance ? hostAssetObject(*m_doc, a->id) : nullptr;
}

void hostRenderStylesC::Add(hostCallC& call) {
  const hostIdT id = hostCheck(partOf(*m_doc).model.addAsset(newAppearance(hostUtf8(call.text(0)))));
  m_doc->markDirty();
  call.setResultObject(hostAssetObject(*m_doc, id));
}

// ---- assets ----

hostAssetC::hostAssetC(hostDocumentC& doc, hostIdT id, bool physical)
    : hostCollectionC(physical ? kHostClass_Asset
                               : (partOf(doc).model.data().asset(id)->kind == kHostAssetMaterial ? kHostClass_MaterialAsset
                                                                                                : kHostClass_Asset),
                      &doc.app(), &doc),
      m_doc(&doc),
      m_id(id),
      m_physical(physical) {}

// An asset made here has no document, and the other methods take a missing m_doc to mean a library
// asset found by its two indices. A physical view reports the plain asset class even though its
// record is a material.
hostAssetC::hostAssetC(hostApplicationC& app, size_t library, size_t index, bool physical)
    : hostCollectionC(physical || hostAssetLibraries()[library].assets[index].kind != kHostAssetMaterial
                          ? kHostClass_Asset
                          : kHostClass_MaterialAsset,
                      &app),
      m_library(library),
      m_index(index),
      m_physical(physical) {}

// Takes the object out of the live table so that no later lookup finds a destroyed one. Physical
// views are not registered there but share their material's id, so without the m_physical test
// they could remove the material's entry. The comparison with `this` likewise spares an entry that
// belongs to another object.
hostAssetC::~hostAssetC() {
  if (m_doc && !m_physical && m_doc->partState()) {
    auto& live = m_doc->partState()->live;
    auto it = live.find(kHostKeyElement | m_id);
    if (it != live.end() && it->second == this) live.erase(it);
  }
}

// A document's asset object also dies when its asset is removed from the model, even though the
// document is still open.
void hostAssetC::checkAlive() const {
  if (m_doc && (m_doc->closed() || !m_doc->partState() || !m_doc->partState()->model.data().asset(m_id)))
    throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Looks the record up by id on each call instead of caching it, so the object sees changes made
// through other objects. The reference leads into the model's own data, so don't hold it across a
// change to the model.
const hostAssetS& hostAssetC::record() const {
  if (!m_doc) return hostAssetLibraries()[m_library].assets[m_index];
  const hostAssetS* a = partOf(*m_doc).model.data().asset(m_id);
  if (!a) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *a;
}

// Writes back a whole changed record. The library list is shared by all library objects and is
// const, so an asset without a document is refused.
void hostAssetC::commit(const hostAssetS& changed) {
  if (!m_doc) throw hostErrorC(E_FAIL, "A library asset cannot be changed; copy it into a document first");
  hostCheck(partOf(*m_doc).model.replaceAsset(changed));
  m_doc->markDirty();
}

std::vector<std::string> hostAssetC::valueNames() const {
  const hostAssetS& a = record();
  // A material, or its physical view, shows exactly one value, the density, which is not in
  // `values`. An appearance lists what its record holds.
  if (m_physical || a.kind == kHostAssetMaterial) return {kDensity};
  std::vector<std::string> out;
  for (const hostAssetValueS& v : a.values) out.push_back(v.name);
  return out;
}

int32_t hostAssetC::itemCount() const { return static_cast<int32_t>(valueNames().size()); }
hostObjectC* hostAssetC::itemAt(int32_t index) { return itemByName(hostUtf16(valueNames()[static_cast<size_t>(index - 1)])); }

// The value objects keep this asset and the value's name, not the value itself. They read the
// record again on each access and so follow later changes.
hostObjectC* hostAssetC::itemByName(const std::u16string& name) {
  const std::string n = hostUtf8(name);
  const hostAssetS& a = record();
  if (m_physical || a.kind == kHostAssetMaterial) return n == kDensity ? new hostFloatAssetValueC(*this, n) : nullptr;
  const hostAssetValueS* v = a.value(n);
  if (!v) return nullptr;
  if (v->isColor) return new hostColorAssetValueC(*this, n);
  return new hostFloatAssetValueC(*this, n);
}

void hostAssetC::getName(hostCallC& call) { call.setResult(hostUtf16(record().name)); }
void hostAssetC::getDisplayName(hostCallC& call) { call.setResult(hostUtf16(record().displayName)); }
void hostAssetC::getAssetType(hostCallC& call) { call.setResult(record().kind); }
void hostAssetC::getCategory(hostCallC& call) { call.setResult(hostUtf16(record().category)); }

// Copies the asset into another part document, matching by name. An existing asset of that name is
// an error unless the second argument asks for replacement, and even then the kinds must agree.
void hostAssetC::CopyTo(hostCallC& call) {
  auto* target = call.object<hostDocumentC>(0);
  if (!target || !target->partState() || target->closed())
    throw hostErrorC(E_INVALIDARG, "Assets can be copied into open part documents only");
  if (m_physical) throw hostErrorC(E_INVALIDARG, "Physical properties are copied with their material");
  const bool replace = call.flag(1);
  hostPartModelC& model = target->partState()->model;
  // The copy can take two steps, the material's appearance and then the material. If the second
  // fails, for example because the material's name is taken and replacing was not asked for, the
  // handler below restores this snapshot so that the appearance does not stay behind.
  const hostPartModelC before = model;
  auto put = [&](const hostAssetS& source) -> hostIdT {
    hostAssetS copy = source;
    if (const hostAssetS* old = model.data().assetByName(source.name)) {
      if (!replace) throw hostErrorC(E_INVALIDARG, "The document already has an asset named \"" + source.name + "\"");
      if (old->kind != source.kind) throw hostErrorC(E_INVALIDARG, "The document's asset \"" + source.name + "\" is of another kind");
      // Keeping the old id means that whatever refers to the replaced asset by id, such as the
      // part's material or a face's appearance, now shows the new content.
      copy.id = old->id;
      hostCheck(model.replaceAsset(copy));
      return copy.id;
    }
    return hostCheck(model.addAsset(copy));
  };
  hostIdT id = 0;
  try {
    const hostAssetS& source = record();
    // A material brings its appearance along when the document lacks one of that name.
    if (source.kind == kHostAssetMaterial && !source.appearance.empty() && !model.data().assetByName(source.appearance)) {
      // The appearance is searched for where the material itself lives, its own document or
      // library, because the name has its meaning there. If it isn't found, the material is copied
      // without it and no error is raised.
      const std::vector<hostAssetS>& from = m_doc ? partOf(*m_doc).model.data().assets : hostAssetLibraries()[m_library].assets;
      for (const hostAssetS& a : from)
        if (a.name == source.appearance && a.kind == kHostAssetAppearance) {
          hostCheck(model.addAsset(a));
          break;
        }
    }
    id = put(source);
  } catch (...) {
    model = before;
    throw;
  }
  // The receiving document is the one that changed; the source asset's document is not marked.
  target->markDirty();
  call.setResultObject(hostAssetObject(*target, id));
}

void hostAssetC::getAppearanceAsset(hostCallC& call) {
  const hostAssetS& a = record();
  if (!m_doc) {
    const auto& lib = hostAssetLibraries()[m_library].assets;
    // A library material's appearance is looked for in the same library only, and has to be an
    // appearance, not a material of that name.
    for (size_t i = 0; i < lib.size(); ++i)
      if (lib[i].name == a.appearance && lib[i].kind == kHostAssetAppearance) {
        call.setResultObject(new hostAssetC(app(), m_library, i));
        return;
      }
    throw hostErrorC(E_FAIL, "The material has no appearance");
  }
  const hostAssetS* look = partOf(*m_doc).model.data().assetByName(a.appearance);
  if (!look || look->kind != kHostAssetAppearance) throw hostErrorC(E_FAIL, "The material has no appearance in this document");
  call.setResultObject(hostAssetObject(*m_doc, look->id));
}

void hostAssetC::putAppearanceAsset(hostCallC& call) {
  // This test must precede the argument check, which needs a document to compare the appearance
  // with.
  if (!m_doc) throw hostErrorC(E_FAIL, "A library asset cannot be changed; copy it into a document first");
  const hostIdT look = hostAppearanceArg(call, 0, *m_doc);
  // The name is copied into a string of its own because the change below replaces a record in the
  // same model.
  const std::string name = partOf(*m_doc).model.data().asset(look)->name;
  change([&](hostAssetS& a) { a.appearance = name; });
}

// The view shares the asset's id or indices and differs only in its flag. It is created directly,
// not through the live table, where it would clash with the material's own object.
void hostAssetC::getPhysicalPropertiesAsset(hostCallC& call) {
  if (m_doc) call.setResultObject(new hostAssetC(*m_doc, m_id, true));
  else call.setResultObject(new hostAssetC(app(), m_library, m_index, true));
}

// Takes over only the density, as a number. The source may be a library's material or another
// document's, since no link to it is kept.
void hostAssetC::putPhysicalPropertiesAsset(hostCallC& call) {
  hostAssetC* from = assetArg(call, 0);
  const hostAssetS& source = from->record();
  if (source.kind != kHostAssetMaterial) throw hostErrorC(E_INVALIDARG, "Physical properties come from a material");
  const double density = source.density;
  change([&](hostAssetS& a) { a.density = density; });
}

// ---- values ----

hostColorAssetValueC::hostColorAssetValueC(hostAssetC& asset, std::string name)
    : hostObjectC(kHostClass_ColorAssetValue, &asset.app(), &asset), m_asset(&asset), m_name(std::move(name)) {}

// Hands out a colour object holding a copy. Changing that object does not alter the asset until it
// is assigned back through putValue.
void hostColorAssetValueC::getValue(hostCallC& call) {
  const hostAssetValueS* v = m_asset->record().value(m_name);
  if (!v) throw hostErrorC(E_FAIL, kHostDeletedText);
  call.setResultObject(new hostColorC(app(), v->color));
}

void hostColorAssetValueC::putValue(hostCallC& call) {
  auto* c = call.object<hostColorC>(0);
  if (!c) throw hostErrorC(E_INVALIDARG, "A colour is needed");
  const hostColorS color = c->color;
  m_asset->change([&](hostAssetS& a) {
    for (hostAssetValueS& v : a.values)
      if (v.name == m_name) v.color = color;
  });
}

hostFloatAssetValueC::hostFloatAssetValueC(hostAssetC& asset, std::string name)
    : hostObjectC(kHostClass_FloatAssetValue, &asset.app(), &asset), m_asset(&asset), m_name(std::move(name)) {}

void hostFloatAssetValueC::getValue(hostCallC& call) {
  const hostAssetS& a = m_asset->record();
  // The density is answered from the record's field before the search in `values`, where it would
  // not be found.
  if (m_name == kDensity) {
    call.setResult(a.density);
    return;
  }
  const hostAssetValueS* v = a.value(m_name);
  if (!v) throw hostErrorC(E_FAIL, kHostDeletedText);
  call.setResult(v->number);
}

void hostFloatAssetValueC::putValue(hostCallC& call) {
  const double x = call.r8(0);
  if (m_name == kDensity) {
    // Written as a negated comparison so that NaN is refused too; `x <= 0` would let it through.
    if (!(x > 0)) throw hostErrorC(E_INVALIDARG, "A density must be greater than 0 (g/cm³)");
    m_asset->change([&](hostAssetS& a) { a.density = x; });
    return;
  }
  // Both ends are allowed: 0 and 1 pass, 1.5 is refused. The limit applies to this value name
  // alone.
  if (m_name == kTransparency && (x < 0 || x > 1)) throw hostErrorC(E_INVALIDARG, "A transparency lies between 0 and 1");
  m_asset->change([&](hostAssetS& a) {
    for (hostAssetValueS& v : a.values)
      if (v.name == m_name) v.number = x;
  });
}

// ---- colours ----

hostColorC::hostColorC(hostApplicationC& app, hostColorS c) : hostObjectC(kHostClass_Color, &app), color(c) {}

// Reads the call's first argument as a colour component and throws outside 0 to 255, so a caller
// can store the result directly.
int32_t hostColorC::component(hostCallC& call) {
  const int32_t v = call.i4(0);
  if (v < 0 || v > 255) throw hostErrorC(E_INVALIDARG, "A colour component lies between 0 and 255");
  return v;
}

void hostTransientObjectsC::CreateColor(hostCallC& call) {
  hostColorS c;
  // Pointers to the three fields let one loop read and check arguments 0 to 2 in the order red,
  // green, blue. The opacity follows as argument 3, a real number.
  int32_t* parts[3] = {&c.red, &c.green, &c.blue};
  for (size_t i = 0; i < 3; ++i) {
    const int32_t v = call.i4(i);
    if (v < 0 || v > 255) throw hostErrorC(E_INVALIDARG, "A colour component lies between 0 and 255");
    *parts[i] = v;
  }
  c.opacity = call.r8(3);
  call.setResultObject(new hostColorC(app(), c));
}

// ---- the part document's assets, material and appearance ----

void hostDocumentC::getComponentDefinitions(hostCallC& call) {
  // The one definition of a part document, in a list.
  hostPartS& part = partOf(*this);
  auto* list = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // A part's definition is taken from the live table under key 1, so repeated calls give the same
  // object while it lives.
  hostObjectC* def = assemblyState() ? hostAssemblyDefinitionObject(*this)
                                     : hostLiveObject(part, 1, [&] { return new hostPartComponentDefinitionC(*this); });
  list->append(def);
  // The list holds the definition from here on, so the reference obtained above is given up;
  // keeping it would leave the definition alive after the list is gone.
  def->Release();
  call.setResultObject(list);
}

void hostDocumentC::getAssets(hostCallC& call) {
  // Called for its check alone: a closed document or one that is not a part fails here, before a
  // collection is made.
  partOf(*this);
  call.setResultObject(new hostAssetsC(app(), hostAssetsC::scopeE::document, this, 0));
}

void hostDocumentC::getRenderStyles(hostCallC& call) {
  partOf(*this);
  call.setResultObject(new hostRenderStylesC(*this));
}

void hostDocumentC::getMaterialAssets(hostCallC& call) {
  partOf(*this);
  call.setResultObject(new hostAssetsC(app(), hostAssetsC::scopeE::documentMaterials, this, 0));
}

void hostDocumentC::getActiveMaterial(hostCallC& call) {
  call.setResultObject(hostAssetObject(*this, partOf(*this).model.data().material));
}

void hostDocumentC::putActiveMaterial(hostCallC& call) {
  // A library material has to be copied into this document first, because the model stores the id
  // of one of its own assets.
  const hostIdT id = ownAssetArg(call, 0, *this, kHostAssetMaterial, "material");
  hostCheck(partOf(*this).model.setMaterial(id));
  markDirty();
}

// Returns the appearance the part effectively shows. If none was set on the part, this is the
// material's or the default one.
void hostDocumentC::getActiveAppearance(hostCallC& call) {
  call.setResultObject(hostAssetObject(*this, hostPartAppearance(partOf(*this).model)));
}

// Sets the part's own appearance, which hostPartAppearance prefers to the material's. A later
// change of material therefore does not alter what the part shows.
void hostDocumentC::putActiveAppearance(hostCallC& call) {
  const hostIdT id = hostAppearanceArg(call, 0, *this);
  hostCheck(partOf(*this).model.setPartAppearance(id));
  markDirty();
}

// ---- feature and face appearances ----

void hostPartFeatureC::getAppearance(hostCallC& call) {
  const hostPartDataS& d = model().data();
  const auto it = d.featureAppearances.find(id());
  // A feature without an appearance, or with one whose asset is gone, shows the part's.
  const hostIdT look = it != d.featureAppearances.end() && d.asset(it->second) ? it->second : hostPartAppearance(model());
  call.setResultObject(hostAssetObject(doc(), look));
}

void hostPartFeatureC::putAppearance(hostCallC& call) {
  hostCheck(model().setFeatureAppearance(id(), hostAppearanceArg(call, 0, doc())));
  doc().markDirty();
}

void hostFaceC::getAppearance(hostCallC& call) {
  // The nearest setting wins: the face's own, then that of the feature that made it, then the
  // part's. On a part shown in grey, a face of a red feature gives red until the face gets an
  // appearance itself.
  hostIdT look = faceOwnAppearance(model().data(), kernel(), handle());
  if (!look) look = hostPartAppearance(model());
  call.setResultObject(hostAssetObject(doc(), look));
}

void hostFaceC::putAppearance(hostCallC& call) {
  const hostFaceH face = handle();
  // Stored under the face's key, the same key that faceOwnAppearance looks up, so getAppearance
  // and the STEP colours both pick it up.
  hostCheck(model().setFaceAppearance(face.key, hostAppearanceArg(call, 0, doc())));
  doc().markDirty();
}
