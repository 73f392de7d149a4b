#pragma once
// Selection and user input: the command manager's interactions with their select events, a
// document's select set and selection priority, and the context-menu event.
//
// One interaction runs at a time: Start ends another running one (its OnTerminate fires first).
// The scripted user's pick (model/scripted_selection.cpp) selects on the running interaction:
// OnSelect fires with the picked entity and the point; escape ends it (OnTerminate, then stopped).
// Selection filters and the selection priority are recorded: picks are not filtered by them.
#include <string>
#include <vector>

#include "platform/inventor/core/collection.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/ui.h"

class hostDocumentC;

class hostSelectEventsC final : public hostEventSourceC {
 public:
  explicit hostSelectEventsC(hostApplicationC& app);
  void AddSelectionFilter(hostCallC& call);
  void ClearSelectionFilter(hostCallC& call);
  void ResetSelections(hostCallC& call);
  void getSelectedEntities(hostCallC& call);

  const std::vector<int32_t>& filters() const noexcept { return m_filters; }
  const std::vector<hostRefT<hostObjectC>>& selected() const noexcept { return m_selected; }
  // Selects `entity` picked at `point` (cm): it joins the selected entities and OnSelect fires
  // (just-selected entities, device, model position). The number of sinks that took it.
  int select(hostObjectC& entity, int32_t device, double x, double y, double z);

 private:
  std::vector<int32_t> m_filters;
  std::vector<hostRefT<hostObjectC>> m_selected;
};

class hostInteractionEventsC final : public hostEventSourceC {
 public:
  explicit hostInteractionEventsC(hostApplicationC& app);
  void Start(hostCallC& call);
  void Stop(hostCallC& call);
  void getSelectionActive(hostCallC& call);
  void putSelectionActive(hostCallC& call);
  void getSelectEvents(hostCallC& call);
  void getRunning(hostCallC& call);

  bool running() const noexcept { return m_running; }
  bool selectionActive() const noexcept { return m_selectionActive; }
  hostSelectEventsC& selectEvents() const noexcept { return *m_select; }
  // Ends the interaction as the host does (the user's escape, another interaction started):
  // OnTerminate fires, then it is stopped.
  void terminate();

 private:
  void stop();
  bool m_running = false;
  bool m_selectionActive = false;
  hostRefT<hostSelectEventsC> m_select;
};

class hostSelectSetC final : public hostCollectionC {
 public:
  explicit hostSelectSetC(hostDocumentC& doc);
  void Select(hostCallC& call);
  void Clear(hostCallC& call);
  void Remove(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
};

// Fires OnContextMenu (device, information, the menu: a command bar of its own) to the user-input
// sinks; the menu as the
// sinks left it (a new reference). Its internal name follows the active document:
// "PartContextMenu", "AssemblyContextMenu", "DrawingContextMenu", "ZeroDocContextMenu".
hostRefT<hostCommandBarC> hostFireContextMenu(hostApplicationC& app, int32_t device);
