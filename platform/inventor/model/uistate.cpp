// The application's user-interface and command state: what the host starts with, and how it goes.
#include "platform/inventor/model/uistate.h"

#include <algorithm>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/commands.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/panes.h"
#include "platform/inventor/model/session.h"
#include "platform/inventor/model/ui.h"

namespace {

// The host's menu bars and the environments that show them.
struct environmentRowS {
  const char16_t* internalName;
  const char16_t* displayName;
  const char16_t* menuBar;
};
// Each menuBar text has to match a first column of kMenuBars exactly, because bars are found by
// plain string comparison.
constexpr environmentRowS kEnvironments[] = {
    {kHostNoDocumentEnvironment, u"No document", u"AppMenuBar"},
    {kHostPartEnvironment, u"Part", u"PartMenuBar"},
    {kHostSketchEnvironment, u"Part sketch", u"PartMenuBar"},
    {kHostAssemblyEnvironment, u"Assembly", u"AssemblyMenuBar"},
    {kHostDrawingEnvironment, u"Drawing", u"DrawingMangerMenuBar"},
};
// Each pair is the internal name, then the display name.
constexpr const char16_t* kMenuBars[][2] = {
    {u"AppMenuBar", u"Application menu"},     {u"PartMenuBar", u"Part menu"},
    {u"AssemblyMenuBar", u"Assembly menu"},   {u"DrawingMangerMenuBar", u"Drawing menu"},
    {u"iFeatureMenuBar", u"iFeature menu"},
};
constexpr const char16_t* kRibbons[] = {u"ZeroDoc", u"Part", u"Assembly", u"Drawing", u"iFeatures"};

}  // namespace

hostUiStateC::hostUiStateC(hostApplicationC& app) {
  for (const auto& b : kMenuBars)
    bars.push_back(hostRefT<hostCommandBarC>::adopt(new hostCommandBarC(app, kHostMenuBarType, b[0], b[1], kHostOwnClientId)));
  for (const char16_t* r : kRibbons) {
    auto ribbon = hostRefT<hostRibbonC>::adopt(new hostRibbonC(app, r));
    // Each ribbon starts with the host's own tools tab.
    ribbon->tabs().push_back(hostRefT<hostRibbonTabC>::adopt(
        new hostRibbonTabC(app, ribbon.get(), u"HostToolsTab", u"Tools", kHostOwnClientId, false)));
    // Moving hands over the reference, not the ribbon itself, so the owner address given to the
    // tab stays valid. The local is empty afterwards, which is why the tab is added first.
    ribbons.push_back(std::move(ribbon));
  }
  for (const auto& e : kEnvironments)
    environments.push_back(
        hostRefT<hostEnvironmentC>::adopt(new hostEnvironmentC(app, e.internalName, e.displayName, e.menuBar)));
  hostAddHostCommands(app, definitions);
  events = hostRefT<hostUserInterfaceEventsC>::adopt(new hostUserInterfaceEventsC(app));
  for (const auto& w : app.options().workgroupLocations) workgroups.push_back({w.first, w.second});
  for (const auto& l : app.options().libraryLocations) libraries.push_back({l.first, l.second});
}

// Runs while the lists are still intact, so children lose their raw owner pointers before the
// members release the owners.
hostUiStateC::~hostUiStateC() {
  // Objects the add-in still holds answer "deleted"; sinks are let go so nothing keeps a cycle.
  for (const auto& b : bars) b->detachAll();
  for (const auto& r : ribbons) r->detachAll();
  for (const auto& d : definitions) {
    d->points().disconnectAll();
    d->markDeleted();
  }
  if (events) events->points().disconnectAll();
}

// Case-sensitive, first match wins, null when there is none. The pointer carries no reference of
// its own.
hostCommandBarC* hostUiStateC::barByName(const std::u16string& internalName) const {
  for (const auto& b : bars)
    if (b->internalName() == internalName) return b.get();
  return nullptr;
}

hostControlDefinitionC* hostUiStateC::definitionByName(const std::u16string& internalName) const {
  for (const auto& d : definitions)
    if (d->info().internalName == internalName) return d.get();
  return nullptr;
}

// Searches from the back, so with two pending events of type 6657 the later one is returned. The
// pointer goes into the vector and is invalid once privateEvents grows or is erased from.
const hostPrivateEventS* hostUiStateC::pendingEvent(int32_t type) const {
  for (auto it = privateEvents.rbegin(); it != privateEvents.rend(); ++it)
    if (it->type == type) return &*it;
  return nullptr;
}

// The first call for a document creates its entry with one active Model pane; later calls return
// the list as it stands. The entry also holds a reference to the document, so the address used as
// key cannot be reused by another document meanwhile.
std::vector<hostRefT<hostBrowserPaneC>>& hostUiStateC::panesOf(hostDocumentC& doc) {
  auto it = m_panes.find(&doc);
  if (it == m_panes.end()) {
    it = m_panes.emplace(&doc, std::make_pair(hostRefT<hostDocumentC>(&doc), std::vector<hostRefT<hostBrowserPaneC>>{}))
             .first;
    auto model = hostRefT<hostBrowserPaneC>::adopt(new hostBrowserPaneC(doc, u"Model", u"", nullptr));
    model->setActive(true);
    it->second.second.push_back(std::move(model));
  }
  return it->second.second;
}

void hostUiStateC::removeDefinition(hostControlDefinitionC* definition) {
  // The erasures below may drop the last other reference, yet the definition is still used at the
  // end.
  hostRefT<hostControlDefinitionC> keep(definition);
  for (const auto& b : bars) {
    auto& list = b->controls();
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->definition() == definition) {
        (*it)->detach();
        // Continues from the iterator erase returns: in a list A, X, X, B both X go, where
        // stepping on after an erase would skip the second.
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& r : ribbons)
    for (const auto& t : r->tabs())
      for (const auto& p : t->panels()) {
        // Only the innermost list shrinks, so the range loops over tabs and panels around it stay
        // valid.
        auto& list = p->controls();
        for (auto it = list.begin(); it != list.end();) {
          if ((*it)->definition() == definition) {
            (*it)->detach();
            it = list.erase(it);
          } else {
            ++it;
          }
        }
      }
  definitions.erase(std::remove_if(definitions.begin(), definitions.end(),
                                   [&](const auto& d) { return d.get() == definition; }),
                    definitions.end());
  // Same two steps as in the destructor: sinks are let go, then holders find the definition
  // deleted.
  definition->points().disconnectAll();
  definition->markDeleted();
}

// Reads the kind before the reset wipes it. During a placeComponent command the first call returns
// true and a second returns false. The file name is cleared too, but pending private events stay.
bool hostCancelRunningCommand(hostApplicationC& app) {
  auto& running = app.ui().running;
  const bool was = running.kind != hostRunningCommandS::kindE::none;
  running = {};
  return was;
}
