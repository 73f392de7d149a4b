#pragma once
// What the application keeps of its user interface and commands: the command bars, ribbons and
// environments, the control definitions, the pending private events and the running command,
// the documents' browser panes, the controls a pane can host, the file locations and the progress
// bars. hostApplicationC::ui() makes it on first use; shutdown() drops it (and every sink).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/inventor/core/hostobject.h"

class hostCommandBarC;
class hostRibbonC;
class hostEnvironmentC;
class hostControlDefinitionC;
class hostUserInterfaceEventsC;
class hostBrowserPaneC;
class hostProgressBarC;
class hostDocumentC;

// The internal names of the host's own commands.
inline constexpr const char16_t* kHostPlaceComponentCmd = u"AssemblyPlaceComponentCmd";
inline constexpr const char16_t* kHostInsertIFeatureCmd = u"PartiFeatureInsertCmd";
inline constexpr const char16_t* kHostUpdateMassCmd = u"AppUpdateMassPropertiesCmd";
// The private event whose text names the file the next place command takes.
inline constexpr int32_t kHostPrivateEventFile = 6657;
// Command bar types: the host's menu bars, an add-in's pop-up bar and a sub-menu bar.
inline constexpr int32_t kHostMenuBarType = 43265;
inline constexpr int32_t kHostPopupBarType = 43266;
inline constexpr int32_t kHostSubMenuBarType = 43269;
inline constexpr int32_t kHostContextMenuType = 43270;  // ours: the menu a context-menu event carries
// The client id of what the host itself shows.
inline constexpr const char16_t* kHostOwnClientId = u"{4B4F5256-0000-4000-8000-417070486F73}";

struct hostPrivateEventS {
  int32_t type = 0;
  _variant_t value;
};

// A command the host is running and the user has yet to finish (`place`).
struct hostRunningCommandS {
  enum class kindE { none, placeComponent, insertIFeature };
  kindE kind = kindE::none;
  std::u16string file;  // the file it took from the private event
};

// An iFeature insertion as the stand-in records it (it has no iFeature format).
struct hostIFeatureInsertS {
  std::u16string document;  // the part's display name
  std::u16string file;
  double x = 0, y = 0, z = 0;
};

// A named location of the host configuration.
struct hostFileLocationS {
  std::u16string name;
  std::u16string path;
};

// What a hosted pane control answers: one function per member name.
using hostPaneMemberT = std::function<_variant_t(const std::vector<_variant_t>& args)>;
using hostPaneControlTableT = std::map<std::u16string, hostPaneMemberT>;

class hostUiStateC {
 public:
  explicit hostUiStateC(hostApplicationC& app);
  ~hostUiStateC();
  hostUiStateC(const hostUiStateC&) = delete;
  hostUiStateC& operator=(const hostUiStateC&) = delete;

  hostCommandBarC* barByName(const std::u16string& internalName) const;
  hostControlDefinitionC* definitionByName(const std::u16string& internalName) const;
  // The last pending private event of `type`, or null.
  const hostPrivateEventS* pendingEvent(int32_t type) const;
  // The document's panes (the host's "Model" pane first).
  std::vector<hostRefT<hostBrowserPaneC>>& panesOf(hostDocumentC& doc);
  // Takes a definition out: off the list and out of every bar and panel that shows it.
  void removeDefinition(hostControlDefinitionC* definition);

  std::vector<hostRefT<hostCommandBarC>> bars;
  std::vector<hostRefT<hostRibbonC>> ribbons;
  std::vector<hostRefT<hostEnvironmentC>> environments;
  std::vector<hostRefT<hostControlDefinitionC>> definitions;
  hostRefT<hostUserInterfaceEventsC> events;
  bool showBrowser = false;

  std::vector<hostPrivateEventS> privateEvents;
  hostRunningCommandS running;
  std::vector<hostIFeatureInsertS> iFeatureInserts;
  std::vector<std::u16string> massUpdates;  // display names of the documents updated

  // Pane controls by class id (upper case, with braces); the calls they took ("class id.name").
  std::map<std::u16string, hostPaneControlTableT> paneControls;
  std::vector<std::u16string> paneCalls;
  std::vector<hostRefT<hostProgressBarC>> progressBars;
  std::vector<hostFileLocationS> workgroups, libraries;

 private:
  std::map<hostDocumentC*, std::pair<hostRefT<hostDocumentC>, std::vector<hostRefT<hostBrowserPaneC>>>> m_panes;
};

// Test and host hooks.
// The host's own user interface again, as a user's reset leaves it: the ribbon tabs and the
// command bar controls of add-ins (any client id but the host's) are taken out; their command bars
// and button definitions stay.
void hostResetUserInterface(hostApplicationC& app);
// Fires the user-interface reset to every user-interface events sink; the number that took it.
int hostFireUserInterfaceReset(hostApplicationC& app);
// Makes the controls of panes with class id `classId` answer the members of `table`.
void hostRegisterPaneControl(hostApplicationC& app, const std::u16string& classId, hostPaneControlTableT table);
// A new, empty context menu named `internalName` (not among the command bars), with one
// reference, for the user-input events' context-menu event to hand to its sinks.
hostCommandBarC* hostNewContextMenu(hostApplicationC& app, const std::u16string& internalName);
// Ends the running command without finishing it (the user's escape); false when none ran.
bool hostCancelRunningCommand(hostApplicationC& app);
