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
// with "..", and a pool folder that climbs with "..": the saved file would leave its pool folder.
// `what` names the document ("part", "assembly").
void checkDocumentPath(const mzComStringC& poolFolder, const mzComStringC& fileName, const mzComStringC& what);
