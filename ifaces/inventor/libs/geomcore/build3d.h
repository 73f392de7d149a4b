#pragma once
// The host creation context of a 3D build (the attachment to the running host), the per-run data
// with its global transaction, and the document tools of the build driver: the open-document test
// and the DWF export.
#include <cstdint>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/docnumbers.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "inventor/wrappers.h"

// The watchdog object of a conversion request, kept alive by "ping".
class PWatchDogPollObj {
 public:
  PWatchDogPollObj() = default;
  explicit PWatchDogPollObj(mzIDispatchC object) : m_object(std::move(object)) {}
  // The object's "ping" by name (its integer result, 0 when it gives none); 0 and no call without
  // an object.
  int ping();
  const mzIDispatchC& object() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return static_cast<bool>(m_object); }

 private:
  mzIDispatchC m_object;
};

// Number of readiness checks before the context gives up.
inline constexpr int kHostReadyChecks = 10;
// The name of the build's global transaction.
inline constexpr const char16_t* kGlobalTransactionName = u"KORVExport";
// The state of an open host transaction.
inline constexpr int32_t kTransactionOpen = 36865;

struct invCreation3dS {
  PWatchDogPollObj watchdog;
  inventor::ApplicationPtr application;  // empty when no ready host was found
  pageMemC<mzComStringC> builtFiles;     // full names of the documents built, in order
  m3dDocumentC document;                 // the root document of the build
  mzComStringC message;
  // What the user should know of a build that succeeded (an existing file kept, a part left
  // without a solid); handed back with the result.
  pageMemC<mzComStringC> warnings;

  // A document found saved before the build is taken as it is: counted as built and, unless this
  // build saved it itself (a part that two members share), named in the warnings; `kind` is
  // "part" or "assembly".
  void keepExisting(const mzComStringC& file, const char* kind) {
    bool ours = false;
    for (int32_t i = 0; i < builtFiles.count() && !ours; ++i) ours = builtFiles[i] == file;
    builtFiles.add(file);
    if (!ours) warnings.add(mzComStringC("kept the existing ") + file + ": the " + kind + " was not built again");
  }

  // Attaches to the running host ("Inventor.Application" in the running-object table; the host is
  // never started here) and waits until it is ready: up to ten checks, with `wait` tenths of a
  // second of event processing after each negative one. No running host: an empty context at once;
  // a host that stays not ready: an empty context after the tenth pause. A running object that is
  // no host application leaves the application empty, so its first use fails with E_POINTER. A
  // failed query other than "no such interface" raises that host error.
  static invCreation3dS createForLocal(int wait);
};

// The data a 3D build run hands to its handlers: the run's global transaction.
class invLocalData3dC {
 public:
  invLocalData3dC() = default;
  explicit invLocalData3dC(invCreation3dS* creation) : context(creation) {}
  // Ends a transaction still open (state 36865); errors of the host are not raised here.
  ~invLocalData3dC();
  invLocalData3dC(const invLocalData3dC&) = delete;
  invLocalData3dC& operator=(const invLocalData3dC&) = delete;

  // Permits a global transaction in the document (held in place of the previous one).
  void allowGlobalTransaction(const inventor::DocumentPtr& doc);
  // Starts "KORVExport" in the permitted document unless one is open or none is permitted; host
  // errors pass to the caller.
  void startGlobalTransaction();
  // Ends the open transaction (if any) and withdraws the permission.
  void endGlobalTransaction();

  inventor::TransactionPtr transaction;
  bool allowed = false;
  inventor::DocumentPtr document;
  invCreation3dS* context = nullptr;
  int32_t counter = 0;
  // Known as the document walk's data while it lives: no item builds into it.
  invOwnerScopeC ownerScope{this, invOwnerKindE::run};
};

// 1 when the host has the file open (looked up by full name), else 0; never fails.
int IsDocLoaded(const inventor::DocumentsPtr& docs, const mzComStringC& fullName);

// Writes the document as a DWF file: through the host's DWF translator add-in when there is one
// (nothing is written when it offers no save-copy-as options for the document), else as a copy
// through the document's own save. A host failure of the export itself is reported as a creation
// warning "Save as DWF" and gives false, so the caller knows that no DWF was written; failures
// while finding or activating the add-in pass to the caller as host errors.
bool saveAsDWF(const mzComStringC& fileName, const inventor::DocumentPtr& doc, const inventor::ApplicationPtr& app);

// Refuses (errorC) a document's file name that is empty, absolute, names a drive (any ":") or climbs
// with "..", and a pool folder that is empty or climbs with "..": the saved file would leave its pool
// folder, or land in whatever the working folder is.
// `what` names the document ("part", "assembly").
void checkDocumentPath(const mzComStringC& poolFolder, const mzComStringC& fileName, const mzComStringC& what);

// ---- the build runs (build3d_runs.cpp) ----
#include "KorvMetaApi/metaread/reader.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"

// Lets the engine's option service prepare the node's creation options for this add-in; a failure
// is a creation warning (level 0, "ERROR") and errorC "setupMetaCreationOptions failed".
void prepareCreationOptions(metaTreePtrT node);
// Runs the callback of `point` from the options through the exchange service, handing it `sysObj`
// (may be empty) and leaving its answer in `result`. A false answer stops the build: the
// callback's own engine exception (mzComPtrT<mzIException>) is thrown unchanged when the call
// holds one, else errorC `stopText`.
void runDocumentCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node,
                         const mzIDispatchC& sysObj, mzComVariantC& result, const mzComStringC& stopText);
// The creation callback of `point` ("AppBeforeCreate", "AppAfterCreate") without a system object;
// the stop text is "Stop in <point>".
void runCreationCallback(mDocumentCreationOptionsC& options, const char* point, metaTreePtrT node);
// A callback's answer as an integer: a number, or a text holding one; 0 for anything else. A
// "DocOnSave" answer other than 0 takes the save over.
int32_t callbackAnswerInt(const mzComVariantC& answer);
// After "AppAfterCreate": when the callback changed "FileName" or "poolPath" (the values read
// before are given), the last built file becomes the new pool folder joined with the new name
// (appended when none was built). The new name is checked as every document's is, and a file that
// does not exist is not reported: a level-25 warning says so and the list stays as it was.
void updateRenamedResult(invCreation3dS& context, mDocumentCreationOptionsC& options, const mzComStringC& fileName,
                         const mzComStringC& poolPath);

// The host's user interaction off for the scope, on again however the scope ends.
class interactionLockC {
 public:
  explicit interactionLockC(const inventor::ApplicationPtr& app);
  ~interactionLockC();
  interactionLockC(const interactionLockC&) = delete;
  interactionLockC& operator=(const interactionLockC&) = delete;
  // On again now; a host error here is the caller's.
  void restore();

 private:
  inventor::InputSettingsPtr m_settings;
  bool m_restored = false;
};

// The handlers of a document build in their lookup order: assemblies, parts and every item of a
// part (the custom dimensions only where the build's release offers them).
void registerBuild3dHandlers(metaReaderC& reader);
// The handlers of a negative build: the items of one part built into an existing host part.
void registerNegativeBuild3dHandlers(metaReaderC& reader);

// Builds the meta document `root` (a part or an assembly with its members) into host documents:
// creation options prepared, units converted to centimetres, "AppBeforeCreate", the walk with
// user interaction off, "AppAfterCreate", the renamed result. 1 when the run completed; failures
// are exceptions (host errors, errorC), after which the run's own objects are gone.
int build3d(metaTreePtrT root, invCreation3dS& ctx);
// Builds the items of the negative part into the host part document `doc`, placed by `matrix`,
// inside the document's global transaction. E_POINTER when `doc` is no part document. The form
// without a context attaches to the running host.
int buildNegativ3d(const m3dPartC& part, const inventor::DocumentPtr& doc, const matrixC4x4<double>& matrix);
int buildNegativ3d(invCreation3dS& ctx, const m3dPartC& part, const inventor::DocumentPtr& doc,
                   const matrixC4x4<double>& matrix);
// The same for one build of a run into one part: `known` keeps the part's work planes between the
// builds (empty at the run's start), so that each build reads only the planes the one before added.
struct invTargetPlanesS;
int buildNegativ3d(invCreation3dS& ctx, const m3dPartC& part, const inventor::DocumentPtr& doc,
                   const matrixC4x4<double>& matrix, invTargetPlanesS& known);
// ---- end of the build runs ----

// ---- the conversion entry (build3d_start.cpp) ----
// The host's model events ("ModelChanged", "ModelSaved") that a conversion holds back while it
// builds. The add-in's event manager provides them once it exists; until then none are held.
class conversionEventsI {
 public:
  // Each enabled event off and marked for resumption; a disabled one is left alone.
  virtual void suspend() = 0;
  // The marked events on again.
  virtual void resume() = 0;

 protected:
  ~conversionEventsI() = default;
};
// The provider of the events (null: none). Not owned.
void setConversionEvents(conversionEventsI* events);
conversionEventsI* conversionEvents();

// The conversion entry: a catalogue request (a "scripting.dictionary" of "command", "source",
// "target", "mode", "batched", "watchdog") turned into host documents. Results go back into the
// request ("targetfilename", "adjustedmetadocument"); failures are thrown to the caller
// (proxyExecuteExceptionC, the engine's exception) or, with "mode" "offline", written as
// "errormessage". A host that is not attached is the host error E_POINTER on every road. Whatever
// the outcome, the model events, the numeric locale, the host's user interaction and the
// process-wide settings of a batched run are as they were before.
class BuildStarter {
 public:
  static int Start(mzComVariantC& args, invCreation3dS& ctrl, metaTreePtrT& node);
  // A 3D meta file built into host part or assembly documents saved in `targetDir` (every
  // document's pool folder when given). 1 on success; 0 with `argErrorMsg` when nothing was built
  // or the file cannot be read.
  static int ConvertMeta(mzComStringC sourceFile, mzComStringC targetDir, int mode, PWatchDogPollObj& watchdog,
                         mzComVariantC& args, mzComStringC& argErrorMsg);
  // The same for a parametric description.
  static int ConvertParametric(mzComStringC sourceFile, mzComStringC targetDir, int mode,
                               PWatchDogPollObj& watchdog, mzComVariantC& args, mzComStringC& argErrorMsg);
  // A 2D meta file ("DRAWING", "FIGURE") drawn into the host's active drawing. 1 when it was
  // drawn; 0 with `argErrorMsg` when the file cannot be read, is no drawing, or no drawing is active.
  static int ConvertDrawing(mzComStringC sourceFile, mzComStringC targetDir, int mode, PWatchDogPollObj& watchdog,
                            mzComVariantC& args, mzComStringC& argErrorMsg);

  // The batched clean-up of the request's target folder (the folder itself, or the folder of the
  // file it names): "lockfile.lck" and "OldVersions" directly inside it are deleted, never
  // through a link (a target that is a link, or an empty target, is left alone). Failures are
  // ignored.
  static void cleanUpTarget(const mzComStringC& target);
};
// ---- end of the conversion entry ----
