#pragma once
// The host application: the root of the object model and the owner of the host's state (documents,
// settings, fault rules, the call log, the running-object registration).
//
// One application per host; it lives until shutdown() (which closes its documents and revokes its
// registrations) and the last reference goes. Every object of the host holds a reference to it.
// Single-threaded: its thread is the one that created it (see hostObjectC).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/inventor/core/faults.h"
#include "platform/inventor/core/hostobject.h"
#include "platform/inventor/model/session.h"

class hostDocumentC;
class hostApplicationEventsC;
class hostApplicationAddInC;
class hostTransactionC;
class hostWindowsC;
class hostUiStateC;
struct hostFileLocationS;
class hostEventStateC;

// How a host is set up.
struct hostOptionsS {
  int release = 2021;                 // major version = release - 1996
  int readyAfter = 0;                 // Ready reads false this many times first
  std::filesystem::path templatesDir; // Standard.ipt/.iam/.idw in the save form; empty: built-in
  std::string faults;                 // fault rules (see faults.h)
  bool registerRunning = true;        // register "Inventor.Application" and the running object
  size_t callLogCapacity = 4096;
  bool geometry = true;               // part documents compute geometry (false: the geometry-less kernel)
  // User interface and commands: the two named lists of FileLocations (workgroups, libraries).
  std::vector<std::pair<std::u16string, std::u16string>> workgroupLocations, libraryLocations;
};

// The hooks through which the geometry kernel takes part in a save (none in a geometry-less host).
struct hostSaveHooksS {
  // Writes the document's solid to `stepPath` and fills the XML geometry summary; false (with a
  // text) when the geometry cannot be evaluated.
  std::function<bool(hostDocumentC& doc, const std::filesystem::path& stepPath, std::string& summaryXml,
                     std::string& error)>
      writeGeometry;
  // The host program's record of saves: told of every committed save (its target file; `kind` as
  // hostSaveDocument got it, null for a document's own save).
  std::function<void(hostDocumentC& doc, const std::filesystem::path& target, const char* kind)> saved;
};

class hostApplicationC final : public hostObjectC {
 public:
  // A new application (one reference, the caller's). Throws hostErrorC for bad fault rules.
  static hostRefT<hostApplicationC> create(const hostOptionsS& options);

  // ---- handlers ----
  void getActiveDocument(hostCallC& call);
  void getDocuments(hostCallC& call);
  void getApplicationAddIns(hostCallC& call);
  void getTransactionManager(hostCallC& call);
  void getSilentOperation(hostCallC& call);
  void putSilentOperation(hostCallC& call);
  void getActiveEditObject(hostCallC& call);
  void getTransientGeometry(hostCallC& call);
  void getTransientObjects(hostCallC& call);
  void getStatusBarText(hostCallC& call);
  void putStatusBarText(hostCallC& call);
  void getReady(hostCallC& call);
  void getErrorManager(hostCallC& call);
  void getSoftwareVersion(hostCallC& call);
  void getApplicationEvents(hostCallC& call);
  void getCaption(hostCallC& call);
  void getMeasureTools(hostCallC& call);
  // imports (model/imports.cpp)
  void getTransientBRep(hostCallC& call);
  void getImportOptions(hostCallC& call);
  void getThreadTools(hostCallC& call);  // model/holes.cpp
  void getAssetLibraries(hostCallC& call);  // model/assets.cpp
  // Input settings and the user-interface manager over the session state (model/session.cpp).
  void getInputSettings(hostCallC& call);
  void getUserInterfaceManager(hostCallC& call);
  // The main frame and the active view (model/windows.cpp).
  void getMainFrameHWND(hostCallC& call);
  void getActiveView(hostCallC& call);
  // Assembly options (model/constraints.cpp).
  void getAssemblyOptions(hostCallC& call);
  // User interface and commands (model/commands.cpp, model/panes.cpp).
  void getCommandManager(hostCallC& call);
  void getFileLocations(hostCallC& call);
  void getFileManager(hostCallC& call);
  void CreateProgressBar(hostCallC& call);
  // ---- events and selection (model/docevents.cpp, model/selection.cpp) ----
  void getAssemblyEvents(hostCallC& call);
  // The event sources beside the application's own, the in-place edit, the running interaction
  // and what the running call changed.
  hostEventStateC& eventState();

  // ---- state ----
  std::thread::id threadId() const noexcept { return m_thread; }
  hostFaultsC& faults() noexcept { return m_faults; }
  hostCallLogC& callLog() noexcept { return m_log; }
  const hostOptionsS& options() const noexcept { return m_options; }
  int release() const noexcept { return m_options.release; }
  int majorVersion() const noexcept { return m_options.release - 1996; }
  hostSaveHooksS& saveHooks() noexcept { return m_saveHooks; }

  // The last handler failure (what Invoke reports as the exception's scode).
  void setLastError(HRESULT hr, const std::string& text) {
    m_lastHr = hr;
    m_lastText = text;
  }
  HRESULT lastErrorHr() const noexcept { return m_lastHr; }

  // This object's IDispatch with a new reference.
  hostObjectC* dispatchObject() {
    AddRef();
    return this;
  }

  // Open documents in opening order.
  const std::vector<hostRefT<hostDocumentC>>& documents() const noexcept { return m_documents; }
  hostDocumentC* activeDocument() const noexcept { return m_active; }
  void addDocument(hostDocumentC* doc, bool activate);
  // Takes a closed document out of the list (the active one moves to the last remaining).
  void removeDocument(hostDocumentC* doc);
  void activate(hostDocumentC* doc);

  // Status text, silent flag, error report.
  const std::u16string& statusText() const noexcept { return m_status; }
  bool silent() const noexcept { return m_silent; }
  std::u16string& errorReport() noexcept { return m_errorReport; }
  // Adds a failed operation's text to the error report (<Errors><Error Message="..."/>...</Errors>),
  // as the host's error manager collects them until a caller clears LastMessage; the first
  // kErrorReportEntries are kept. Failures a fault rule injects are reported; a lookup that finds
  // nothing is not an operation the host failed.
  void reportError(const std::u16string& text);
  static constexpr int kErrorReportEntries = 32;
  // The import options' translator switch (recorded).
  bool& importUsesTranslator() noexcept { return m_importUsesTranslator; }
  // Assembly options: constraints are recorded without moving anything while updates are deferred.
  bool deferAssemblyUpdates = false;

  // Whether Ready has been true once; the number of polls so far.
  bool isReady() const noexcept { return m_readyPolls >= m_options.readyAfter; }
  // Makes the host ready at once.
  void makeReady() { m_readyPolls = m_options.readyAfter; }

  // The event sources.
  hostApplicationEventsC& events();
  // Fires OnReady (timing 4098, "after") to every application-events sink; the number of sinks that
  // took it (answered S_OK).
  int fireOnReady();

  // The add-ins the host knows (the translator shells); ApplicationAddIns lists them.
  const std::vector<hostRefT<hostApplicationAddInC>>& addIns() const noexcept { return m_addIns; }
  void addAddIn(hostApplicationAddInC* addIn);

  // Transactions open now, oldest first.
  std::vector<hostRefT<hostTransactionC>>& openTransactions() noexcept { return m_transactions; }
  // Transactions committed outermost, oldest first: what TransactionManager.UndoTransaction undoes.
  std::vector<hostRefT<hostTransactionC>>& committedTransactions() noexcept { return m_committed; }

  // What a build switches and must switch back (interaction, the user-interface lock), and the
  // sketch in edit.
  hostSessionS& session() noexcept { return m_session; }

  // The host's windows (model/windows.h): made when first asked for.
  hostWindowsC& windows();

  // User interface and commands (model/uistate.h): made when first asked for, dropped by shutdown.
  hostUiStateC& ui();
  bool hasUi() const noexcept { return m_ui != nullptr; }

  // A unique number for temporary names and keys.
  uint64_t nextSerial() noexcept { return ++m_serial; }

  // Closes every document, drops the add-ins and event sinks, revokes the registrations. The
  // application answers calls afterwards, but has nothing open.
  void shutdown();

 private:
  explicit hostApplicationC(const hostOptionsS& options);
  ~hostApplicationC() override;
  void registerRunning();

  hostOptionsS m_options;
  std::thread::id m_thread;
  hostFaultsC m_faults;
  hostCallLogC m_log;
  hostSaveHooksS m_saveHooks;
  HRESULT m_lastHr = S_OK;
  std::string m_lastText;
  std::vector<hostRefT<hostDocumentC>> m_documents;
  hostDocumentC* m_active = nullptr;
  std::u16string m_status;
  std::u16string m_errorReport;
  bool m_silent = false;
  bool m_importUsesTranslator = false;
  int m_readyPolls = 0;
  uint64_t m_serial = 0;
  hostApplicationEventsC* m_events = nullptr;  // owned reference
  std::vector<hostRefT<hostApplicationAddInC>> m_addIns;
  std::vector<hostRefT<hostTransactionC>> m_transactions;
  std::vector<hostRefT<hostTransactionC>> m_committed;  // undo
  DWORD m_rotCookie = 0;
  bool m_progIdRegistered = false;
  hostSessionS m_session;
  // The host's windows.
  std::unique_ptr<hostWindowsC> m_windows;
  // User interface and commands.
  std::unique_ptr<hostUiStateC> m_ui;
  // ---- events and selection ----
  // Makes `doc` the active document; OnActivateDocument fires around it when a shown document
  // becomes active.
  void setActive(hostDocumentC* doc);
  std::unique_ptr<hostEventStateC> m_eventState;
};

// The CLSID under which the host registers "Inventor.Application" (ours).
inline constexpr CLSID CLSID_hostApplication = korvGuid("{4B4F5256-0000-4000-8000-417070486F73}");
