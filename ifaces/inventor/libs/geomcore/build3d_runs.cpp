// The build runs: a whole meta document built into host documents, and the items of a negative
// part built into an existing host part; the handler table of each.
#include <memory>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/build3dassembly.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/build3dmates.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"

using namespace inventor;

namespace {

// The name this add-in's creation options are prepared for.
constexpr const char* kAddinName = "hostbridge";
// The only document type buildNegativ3d accepts as its target.
constexpr int32_t kPartDocumentType = 12290;

mzComStringC setting(mDocumentCreationOptionsC& options, const char* key) {
  return options.getSetting(mzComStringC(key), false).getValue();
}

// Environment variables in the setting are resolved on every read, so two results can be compared
// as plain text, as updateRenamedResult does.
mzComStringC poolPathOf(mDocumentCreationOptionsC& options) {
  return KorvCadSystem::resolveEnvironment(setting(options, "poolPath"));
}

// A node without creation options gets an empty set here, so callers always have a node to read
// from. The 0 leaves the node owned by its tree.
mDocumentCreationOptionsC creationOptionsOf(metaTreePtrT node) {
  return mDocumentCreationOptionsC(metaObjectC(node, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
}

}  // namespace

// A failure is shown as a creation warning and then thrown with a fixed text; what exp holds is
// not passed on.
void prepareCreationOptions(metaTreePtrT node) {
  mzComPtrT<mzIException> exp;
  if (KorvCadXchg::setupMetaCreationOptions(node, mzComStringC(kAddinName), exp)) return;
  KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnInfo, mzComStringC("ERROR"),
                                       mzComStringC("setupMetaCreationOptions failed"), KorvCadComm::getContextName(),
                                       __FILE__, __PRETTY_FUNCTION__, __LINE__);
  throw errorC(mzComStringC("setupMetaCreationOptions failed"));
}

// The script is the option setting named by point. A failed callback leaves in one of two ways:
// with the exception the engine filled in, or, when there is none, as an errorC carrying stopText.
void runDocumentCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node,
                         const mzIDispatchC& sysObj, mzComVariantC& result, const mzComStringC& stopText) {
  mzComPtrT<mzIException> exp;
  if (KorvCadXchg::executeCallback(setting(options, point), node, sysObj, result, mzComVariantC(), exp)) return;
  if (exp) throw exp;  // the callback's own error, source and code as the engine gave them
  throw errorC(stopText);
}

// For the two callbacks around the whole run: there is no host document to pass, and the script's
// answer is dropped. A failure without an exception of its own reads, for example, "Stop in
// AppBeforeCreate".
void runCreationCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node) {
  mzComVariantC value;
  runDocumentCallback(options, point, node, mzIDispatchC(), value, mzComStringC("Stop in ") + mzComStringC(point));
}

// Tries integer, then floating point, then text, and takes the first reading that succeeds; an
// answer with none of them, such as an empty one, counts as 0.
int32_t callbackAnswerInt(const mzComVariantC& answer) {
  int i = 0;
  if (answer.getInt(i) == 0) return i;
  // The limits are exclusive because the cast cuts off the fraction: -2147483648.5 still becomes
  // -2147483648, while 2147483648.0 would not fit and gives 0. NaN fails both comparisons and
  // gives 0 too.
  double d = 0;
  // A number outside the integers converts to none.
  if (answer.getDouble(d) == 0) return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0;
  mzComStringC s;
  if (answer.getString(s) == 0) return s.trimmed().toInt();
  return 0;
}

// Compares the name and folder taken before the run with the options as the callbacks left them,
// and corrects the recorded result when a script has renamed it.
void updateRenamedResult(invCreation3dS& context, mDocumentCreationOptionsC& options, const mzComStringC& fileName,
                         const mzComStringC& poolPath) {
  const mzComStringC newFileName = setting(options, "FileName");
  const mzComStringC newPoolPath = poolPathOf(options);
  if (newPoolPath == poolPath && newFileName == fileName) return;
  // The renamed result is outside input like the first name: it must stay inside its pool folder.
  checkDocumentPath(newPoolPath, newFileName, mzComStringC("renamed document"));
  const mzComStringC poolFolder = mzComPathC(newPoolPath).toString();
  if (mzComLogAdmits(&mzComLogLevel, 5000))
    mzComLogWrite(&mzComLogLevel, 5000, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                  "pname=" + newFileName + "  pool = " + poolFolder);
  const mzComPathC full = mzComPathC(poolFolder).join(newFileName);
  if (!full.exists()) {
    // Reporting a name that names nothing would hand the caller a document that is not there.
    KorvCadXchg::displayCreationWarningI(
        KorvCadXchg::warnMinor, mzComStringC("AppAfterCreate"),
        mzComStringC("The renamed document does not exist and is not reported: ") + full.toString(),
        KorvCadComm::getContextName(), __FILE__, __PRETTY_FUNCTION__, __LINE__);
    return;
  }
  // The root document is recorded after its members, so the last entry is the one to replace. With
  // no entry yet, the renamed file becomes the result, and callers that test builtFiles see a
  // successful build.
  if (context.builtFiles.isEmpty())
    context.builtFiles.add(full.toString());
  else
    context.builtFiles.last() = full.toString();
}

interactionLockC::interactionLockC(const ApplicationPtr& app) : m_settings(app.InputSettings()) {
  m_settings.putInteractionOff(true);
}

// Acts only when restore() was not reached, which means an exception is passing through. Another
// one leaving the destructor would end the process, so it is swallowed.
interactionLockC::~interactionLockC() {
  if (m_restored) return;
  try {
    m_settings.putInteractionOff(false);
  } catch (...) {
    // The build's own error is the one reported.
  }
}

// The flag is set before the host call: if that call throws, the error reaches the caller and the
// destructor does not try a second time.
void interactionLockC::restore() {
  m_restored = true;
  m_settings.putInteractionOff(false);
}

namespace {

// The body features, in their lookup order; both runs register them alike.
void registerBodyFeatureHandlers(metaReaderC& reader) {
  reader.registerHandler(new meta3dComFeatBaseC);
  reader.registerHandler(new meta3dComFeatCutC);
  reader.registerHandler(new meta3dComFeatSweepC);
  reader.registerHandler(new meta3dComFeatPatC);
}

// Foreign features, drillings, annotations and blends, after the body features and what a
// document build adds between them.
void registerFeatureDetailHandlers(metaReaderC& reader) {
  reader.registerHandler(new meta3dComFeatForeignC);
  reader.registerHandler(new meta3dComFeatDrillingC);
  reader.registerHandler(new meta3dComFeatDrillingHistoryC);
  reader.registerHandler(new meta3dComAnnotationSetsC);
  reader.registerHandler(new meta3dComFeatBlendC);
  registerCustomDimensionHandler(reader);
}

}  // namespace

// The full table for a document build. Connections and mates sit between the body features and the
// detail handlers, so the two shared groups are registered separately.
void registerBuild3dHandlers(metaReaderC& reader) {
  reader.registerHandler(new meta3dComAssC);
  reader.registerHandler(new meta3dComPartC);
  reader.registerHandler(new meta3dComPartItemsC);
  reader.registerHandler(new meta3dComPlaneC);
  reader.registerHandler(new meta3dComSketchC);
  reader.registerHandler(new meta3dComLoopC);
  registerBodyFeatureHandlers(reader);
  reader.registerHandler(new meta3dComConnectC);
  reader.registerHandler(new meta3dComMatesC);
  registerFeatureDetailHandlers(reader);
}

// The host part already exists, so there are no handlers for assemblies, parts, planes,
// connections or mates, and sketches go to meta3dComNegSketchC instead of meta3dComSketchC.
void registerNegativeBuild3dHandlers(metaReaderC& reader) {
  reader.registerHandler(new meta3dComPartItemsC);
  reader.registerHandler(new meta3dComNegSketchC);
  reader.registerHandler(new meta3dComLoopC);
  registerBodyFeatureHandlers(reader);
  registerFeatureDetailHandlers(reader);
}

// Returns 1 whenever it returns at all. Whether something was built shows only in ctx.builtFiles,
// which the callers test; failures leave as exceptions.
int build3d(metaTreePtrT root, invCreation3dS& ctx) {
  MZ_LOG(mzComLogLevel, 5000, "build3d()");
  if (!ctx.application) throw _com_error(E_POINTER);
  // These two checks see the tree as it was delivered, before anything is written to it;
  // checkDocumentSizes waits until the units are converted.
  checkDocumentNesting(root);
  checkDocumentNumbers(root);
  invLocalData3dC local(&ctx);
  // The reader keeps a pointer to buildData, and buildData one to local, so both are declared
  // before the reader and outlive it. Handlers find the creation context along this path.
  invReaderDataS buildData;
  buildData.watchdog = ctx.watchdog.object();
  buildData.localData = &local;

  interactionLockC lock(ctx.application);
  invReader3dC reader;
  reader.setBuildData(&buildData);

  prepareCreationOptions(root);
  ctx.document = m3dDocumentC(root, 0);
  ctx.document.convertUnitBase(10.0, true);
  checkDocumentSizes(root);

  // Read before the first callback, so a new name set by any script during the run differs from
  // these values and is noticed by updateRenamedResult.
  mDocumentCreationOptionsC options = creationOptionsOf(root);
  const mzComStringC fileName = setting(options, "FileName");
  const mzComStringC poolPath = poolPathOf(options);

  runCreationCallback(options, "AppBeforeCreate", root);
  registerBuild3dHandlers(reader);
  reader.execute(root, &local);
  runCreationCallback(options, "AppAfterCreate", root);
  updateRenamedResult(ctx, options, fileName, poolPath);

  // Called explicitly so that a host refusing to turn interaction on again is reported; the
  // destructor would hide it.
  lock.restore();
  return 1;
}

// For a single call: the work planes collected in once are dropped on return. Callers with several
// negative parts for one document pass their own store to the overload below.
int buildNegativ3d(invCreation3dS& ctx, const m3dPartC& part, const DocumentPtr& doc,
                   const matrixC4x4<double>& matrix) {
  invTargetPlanesS once;
  return buildNegativ3d(ctx, part, doc, matrix, once);
}

int buildNegativ3d(invCreation3dS& ctx, const m3dPartC& part, const DocumentPtr& doc,
                   const matrixC4x4<double>& matrix, invTargetPlanesS& known) {
  MZ_LOG(mzComLogLevel, 5000, "buildNegativ3d");
  invLocalData3dC local(&ctx);
  invReaderDataS buildData;
  buildData.watchdog = ctx.watchdog.object();
  buildData.localData = &local;
  invReader3dC reader;
  reader.setBuildData(&buildData);

  if (!doc) throw _com_error(E_POINTER);
  if (doc.DocumentType() != kPartDocumentType) throw _com_error(E_POINTER);

  // The target combines two sources: its items come from the negative part's node, while
  // everything built from them goes into the existing host document.
  invPartC target(part.getNode());
  target.partDocument = PartDocumentPtr(doc);
  if (!target.partDocument) throw _com_error(E_POINTER);
  target.componentDefinition = target.partDocument.ComponentDefinition();
  target.sketchMatrix = matrix;
  target.sketchMatrixValid = 1;
  // The known planes belong to one document. A different document empties the store first, so
  // planes of another part are never reused.
  if (!(known.document == doc)) known = invTargetPlanesS{doc, {}};
  target.registerWorkPlanes(known);

  m3dPartItemsC items = target.getItems();
  prepareCreationOptions(part.getNode());
  local.allowGlobalTransaction(doc);
  registerNegativeBuild3dHandlers(reader);
  // The handlers receive the prepared target as their data, where build3d passes its local data,
  // because no part handler runs here to create one.
  reader.execute(items.getNode(), &target);
  local.endGlobalTransaction();
  return 1;
}

// Attaches to the host with a context of its own, which ends with the call along with any files
// and messages recorded in it.
int buildNegativ3d(const m3dPartC& part, const DocumentPtr& doc, const matrixC4x4<double>& matrix) {
  invCreation3dS ctx = invCreation3dS::createForLocal(120);
  return buildNegativ3d(ctx, part, doc, matrix);
}
