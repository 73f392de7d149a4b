#pragma once
// Document, assembly and user-input event sources, what fires them, and the in-place edit of an
// occurrence.
//
// - Change events: every call that succeeds and changed documents (each marked changed through
//   hostDocumentC::markDirty or noteChange while it ran) fires OnChange once on each of them, after
//   the call (timing 4098), with the reasons and the command name of the host's fixed table
//   (hostChangeNameOf; README "Change events"). A call that fails, or that a fault rule answers,
//   fires nothing. One hook in the dispatcher does it (hostChangeScopeC), not the handlers.
// - Assembly events: an occurrence added, deleted or changed fires OnNewOccurrence,
//   OnDeleteOccurrence or OnOccurrenceChange (assembly document, occurrence, 4098) after the call;
//   while a component is edited in place, every change of the edited definition fires
//   OnOccurrenceChange for that occurrence.
// - OnSave fires before (4097) and after (4098) Save and SaveAs (after only when the save worked);
//   OnActivateDocument before and after a shown document becomes the active one.
// - Nothing fires once the application shuts down.
#include <string>
#include <vector>

#include "platform/inventor/model/events.h"

class hostDocumentC;
class hostInteractionEventsC;

class hostDocumentEventsC final : public hostEventSourceC {
 public:
  explicit hostDocumentEventsC(hostApplicationC& app);
};

class hostAssemblyEventsC final : public hostEventSourceC {
 public:
  explicit hostAssemblyEventsC(hostApplicationC& app);
};

class hostUserInputEventsC final : public hostEventSourceC {
 public:
  explicit hostUserInputEventsC(hostApplicationC& app);
};

// The application's event state beside its own events source.
class hostEventStateC {
 public:
  explicit hostEventStateC(hostApplicationC& app);
  ~hostEventStateC();
  hostEventStateC(const hostEventStateC&) = delete;
  hostEventStateC& operator=(const hostEventStateC&) = delete;

  hostAssemblyEventsC& assemblyEvents();
  hostUserInputEventsC& userInputEvents();

  // The documents the running call changed (hostChangeScopeC keeps one list per call).
  std::vector<hostRefT<hostDocumentC>>& changed() noexcept { return m_changed; }
  // Calls running now (only their changes are recorded).
  int& callDepth() noexcept { return m_depth; }

  // The in-place edit: the top assembly and the path of the occurrence; null when none runs (or
  // the assembly closed, or the occurrence went).
  hostDocumentC* editTop();
  const std::vector<uint64_t>& editPath() const noexcept { return m_editPath; }
  void beginEdit(hostDocumentC& top, std::vector<uint64_t> path);
  void endEdit();

  // The interaction that runs now (one at a time), or null.
  hostInteractionEventsC* running() const noexcept { return m_running.get(); }
  void setRunning(hostInteractionEventsC* interaction);

  // True once the application shuts down: nothing fires any more.
  bool quiet() const noexcept { return m_quiet; }
  // Drops the sources' sinks, the edit and the interaction.
  void shutdown();

 private:
  hostApplicationC& m_app;
  hostAssemblyEventsC* m_assemblyEvents = nullptr;   // owned reference
  hostUserInputEventsC* m_userInputEvents = nullptr; // owned reference
  std::vector<hostRefT<hostDocumentC>> m_changed;
  hostRefT<hostDocumentC> m_editTop;
  std::vector<uint64_t> m_editPath;
  hostRefT<hostInteractionEventsC> m_running;
  bool m_quiet = false;
  int m_depth = 0;
};

// The change record of one call: made before its handler runs (the calls it makes itself get
// records of their own), fired by fire() after the call succeeded, dropped when it failed.
class hostChangeScopeC {
 public:
  explicit hostChangeScopeC(hostApplicationC& app);
  ~hostChangeScopeC();
  hostChangeScopeC(const hostChangeScopeC&) = delete;
  hostChangeScopeC& operator=(const hostChangeScopeC&) = delete;
  // `self` answered `member` (a put when `put`) with `result`.
  void fire(hostObjectC& self, const hostMemberS& member, bool put, const VARIANT& result);

 private:
  hostApplicationC& m_app;
  std::vector<hostRefT<hostDocumentC>> m_outer;
};

// How a modifying call is reported: its command name, the names a composite change lists, the
// reasons.
struct hostChangeNameS {
  std::u16string name;
  std::vector<std::u16string> list;  // a composite change's commands; else the name alone
  int32_t reasons = 0;
};
hostChangeNameS hostChangeNameOf(hostObjectC& self, const hostMemberS& member);

// OnActivateDocument(doc, timing, context, handling) to the application's sinks.
void hostFireActivateDocument(hostApplicationC& app, hostDocumentC& doc, int32_t timing);
// A change the user made with a command of the host's own (not through a call): the document is
// marked changed and OnChange fires once on its sinks with the change's reasons and names.
void hostFireUserChange(hostDocumentC& doc, const hostChangeNameS& change);
// OnSave(timing, context with "FileName", handling) to the document's sinks.
void hostFireSave(hostDocumentC& doc, int32_t timing, const std::u16string& file);

// The definition document of the occurrence edited in place, or null.
hostDocumentC* hostInPlaceEditDocument(hostApplicationC& app);
