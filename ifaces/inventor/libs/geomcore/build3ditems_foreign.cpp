// The foreign feature handler of a part build: a file of another exchange format embedded in the
// part, written to the temporary folder, brought into the host by its extension and removed again.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvMetaApi/model3d/m3dforeign.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

namespace {

constexpr const char16_t* kStepTranslatorId = u"{90AF7F40-0C01-11D5-8E83-0010B541CD80}";
// The host's translation context of a STEP open and the output kind of a base feature of bodies.
constexpr int32_t kStepOpenContext = 13058;
constexpr int32_t kBaseFeatureOutput = 90114;

const char* const kExportFailed = "foreign feature export failed";

void trace(const mzComStringC& text) { MZ_LOG(mzComLogLevel, mzLOG_TRACE, text.toStdString().c_str()); }

void warn(const char* source, const mzComStringC& message) {
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMajor, mzComStringC(source), message, mzComStringC(),
                                       __FILE__, __func__, __LINE__);
}

bool isOneOf(const mzComStringC& extension, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (extension.compare(mzComStringC(n), false) == 0) return true;
  return false;
}

// The extension of a plain file name (behind its last dot), empty without one.
mzComStringC extensionOf(const mzComStringC& name) {
  const int dot = name.lastIndexOf(mzComStringC("."), -1, true);
  return dot < 0 ? mzComStringC() : name.right(name.length() - dot - 1);
}

// The temporary copy of the embedded file. Its name is a new one in the temporary folder, made from
// the plain file name ("<name>-<unique>.<extension>") and reserved when it is made, so neither a
// folder part of the stored name nor a file already there is ever written; the copy is removed
// when it goes out of scope, whatever way the import ended.
class foreignFileC {
 public:
  explicit foreignFileC(const mzComStringC& plainName) {
    if (plainName.length() == 0) return;
    m_extension = extensionOf(plainName);
    const mzComStringC stem =
        m_extension.length() > 0 ? plainName.left(plainName.length() - m_extension.length() - 1) : plainName;
    mzComPathC path;
    path.setTempFolder();
    if (path.makeTempName(stem + "-", m_extension)) m_path = path.toString();
  }
  ~foreignFileC() {
    if (m_path.length() > 0) KorvCadSystem::deleteFile(m_path);
  }
  foreignFileC(const foreignFileC&) = delete;
  foreignFileC& operator=(const foreignFileC&) = delete;

  // The reserved name; empty when none could be made.
  const mzComStringC& path() const noexcept { return m_path; }
  const mzComStringC& extension() const noexcept { return m_extension; }

 private:
  mzComStringC m_path, m_extension;
};

// Sets the application's silent switch for the scope and clears it again, also when the open fails.
class silentOpenC {
 public:
  explicit silentOpenC(ApplicationPtr app) : m_app(std::move(app)) { m_app.putSilentOperation(true); }
  ~silentOpenC() { m_app.raw_putSilentOperation(false); }
  silentOpenC(const silentOpenC&) = delete;
  silentOpenC& operator=(const silentOpenC&) = delete;

 private:
  ApplicationPtr m_app;
};

// The opened document becomes the part of the build.
void continueIn(invPartC& part, const DocumentPtr& opened) {
  if (!opened) _com_issue_error(E_POINTER);
  part.continueInDocument(PartDocumentPtr(opened));
}

// IGES, and STEP without the translator: the part being built closed, the file opened in its place.
void openAsDocument(invPartC& part, const ApplicationPtr& app, const mzComStringC& path, bool silent) {
  part.partDocument.Close(false);
  std::optional<silentOpenC> quiet;
  if (silent) quiet.emplace(app);
  const DocumentPtr opened = app.Documents().Open(path.toBstr(), true);
  quiet.reset();
  continueIn(part, opened);
}

// The host's STEP translator; empty when the host has none (its lookup fails).
TranslatorAddInPtr stepTranslator(const ApplicationPtr& app) {
  VARIANT found;
  VariantInit(&found);
  if (FAILED(app.ApplicationAddIns().raw_ItemById(&found, kStepTranslatorId))) return TranslatorAddInPtr();
  return TranslatorAddInPtr(_variant_t(found, false));
}

void openStep(invPartC& part, const ApplicationPtr& app, const mzComStringC& path) {
  const TranslatorAddInPtr translator = stepTranslator(app);
  if (!translator) {
    trace(mzComStringC("Export without STP translator Add-In"));
    openAsDocument(part, app, path, true);
    return;
  }
  trace(mzComStringC("Export using STP translator Add-In"));
  app.ImportOptions().putUseTranslatorAddIn(true);
  const TransientObjectsPtr objects = app.TransientObjects();
  DataMediumPtr medium = objects.CreateDataMedium();
  medium.putFileName(path.toBstr());
  TranslationContextPtr context = objects.CreateTranslationContext();
  context.putType(kStepOpenContext);
  NameValueMapPtr options = objects.CreateNameValueMap();
  options.Add(u"ImportAASP", 1);
  options.Add(u"ImportAASPIndex", 0);
  VARIANT out;
  VariantInit(&out);
  translator.Open(medium, context, options, &out);
  const DocumentPtr opened{_variant_t(out, false)};
  if (!opened) _com_issue_error(E_POINTER);
  // The replaced part is closed as on the other roads, once the opened one is there.
  part.partDocument.Close(false);
  continueIn(part, opened);
}

// ACIS and DWG: the file's bodies, each moved by the identity, as one base feature of the part.
void addBodies(invPartC& part, m3dFeatGenC& feature, const ApplicationPtr& app, const mzComStringC& path) {
  TransientBRepPtr brep = app.TransientBRep();
  SurfaceBodiesPtr bodies = brep.ReadFromFile(path.toBstr());
  MatrixPtr identity = app.TransientGeometry().CreateMatrix();
  ObjectCollectionPtr list = app.TransientObjects().CreateObjectCollection();
  const int32_t n = bodies.Count();
  for (int32_t i = 1; i <= n; ++i) {
    const hostPtrC body(bodies.Item(i));
    brep.Transform(body, identity);
    list.Add(body);
  }
  NonParametricBaseFeaturesPtr bases = part.partDocument.ComponentDefinition().Features().NonParametricBaseFeatures();
  NonParametricBaseFeatureDefinitionPtr definition = bases.CreateDefinition();
  definition.putBRepEntities(list);
  definition.putOutputType(kBaseFeatureOutput);
  const PartFeaturePtr made = bases.AddByDefinition(definition);
  // The colour goes to the feature itself: the definition does not hand it on.
  applyFeatureFaceColor(feature, made, DocumentPtr(part.partDocument));
  part.partDocument.Update();
}

// The import by the file's extension; false for an extension no import takes.
bool importFile(invPartC& part, m3dFeatGenC& feature, const mzComStringC& path, const mzComStringC& extension) {
  invtoolsValues::requireObject(part.componentDefinition);
  const ApplicationPtr app = part.componentDefinition.Application();
  if (isOneOf(extension, {"igs"})) {
    openAsDocument(part, app, path, false);
  } else if (isOneOf(extension, {"stp", "ste", "step"})) {
    openStep(part, app, path);
  } else if (isOneOf(extension, {"sat", "dwg", "sab"})) {
    addBodies(part, feature, app, path);
  } else {
    return false;
  }
  return true;
}

mzComStringC descriptionOf(const _com_error& e) {
  const _bstr_t d = e.Description();
  return mzComStringC(d.view().data(), static_cast<int>(d.view().size()));
}

[[noreturn]] void importFailed(const mzComStringC& why) {
  trace("foreign feature import failed: " + why);
  warn("Exception", mzComStringC(kExportFailed));
  throw errorC(mzComStringC("Exception ") + kExportFailed);
}

}  // namespace

void invPartC::continueInDocument(const PartDocumentPtr& document) {
  partDocument = document;
  componentDefinition = document.ComponentDefinition();
  currentSketch = PlanarSketchPtr();
  namedPlanes.clear();
  namedSketches.clear();
  namedFeatures.clear();
  m_planeIndex.clear();
  m_sketchIndex.clear();
  m_featureIndex.clear();
  registerWorkPlanes();
}

void meta3dComFeatForeignC::execute(metaReaderC*, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "FOEFEAT");
  m3dFeatForeignC feature(node ? metaObjectC(node, 0).getParentNode() : nullptr, 0);
  const mzComStringC name = node ? feature.getInfo().getPlainFileName() : mzComStringC();
  const foreignFileC file(name);
  if (file.path().length() == 0 || feature.writeDataToFile(file.path()) != 1) {
    warn("Error", mzComStringC(kExportFailed));
    throw errorC(mzComStringC("Error ") + kExportFailed);
  }
  trace("foreign feature export " + file.path());
  bool known = false;
  try {
    known = importFile(part, feature, file.path(), file.extension());
  } catch (const _com_error& e) {
    importFailed(descriptionOf(e));
  } catch (const std::exception& e) {
    importFailed(mzComStringC(e.what()));
  } catch (...) {
    importFailed(mzComStringC("an unknown exception"));
  }
  if (!known) warn("Error", mzComStringC(kExportFailed) + ", unknown format file");
}
