// The user-interface tree: command bars, controls, ribbons, tabs, panels, command controls,
// environments and the user-interface events source.
#include "platform/inventor/model/ui.h"

#include <algorithm>

#include "inventor/dispids.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/commands.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/session.h"

// Builds and edits a tree of user-interface items that scripts walk and change through collection
// objects. The application's UI state owns the roots: command bars with their controls, ribbons
// with tabs, panels and controls, and environments. Collection objects are made anew per request
// and read the owner's list directly, so they hold no copies. An Add checks its arguments, inserts
// the item into the owner's list and returns it; a Delete takes it out and clears its owner, which
// is how an object still held by a script is known to be deleted. The reset at the end removes
// add-in items by their client id.
extern const hostClassS kHostClass_CommandBars;
extern const hostClassS kHostClass_CommandBar;
extern const hostClassS kHostClass_CommandBarControls;
extern const hostClassS kHostClass_CommandBarControl;
extern const hostClassS kHostClass_Ribbons;
extern const hostClassS kHostClass_Ribbon;
extern const hostClassS kHostClass_RibbonTabs;
extern const hostClassS kHostClass_RibbonTab;
extern const hostClassS kHostClass_RibbonPanels;
extern const hostClassS kHostClass_RibbonPanel;
extern const hostClassS kHostClass_CommandControls;
extern const hostClassS kHostClass_CommandControl;
extern const hostClassS kHostClass_Environments;
extern const hostClassS kHostClass_Environment;
extern const hostClassS kHostClass_UserInterfaceEvents;

namespace {

// For objects that already have an owner: the call result takes over a reference, so one is added
// for it. A null pointer passes through as an empty result. Objects fresh from `new` already bring
// their reference and go to the call without this.
template <class T>
hostObjectC* withRef(T* object) {
  if (object) object->AddRef();
  return object;
}

// Indexes count from 1 and are not tested here: the caller must pass 1 to the size of the list.
template <class T>
hostObjectC* itemOf(const std::vector<hostRefT<T>>& list, int32_t index) {
  return withRef(list[static_cast<size_t>(index - 1)].get());
}

void needName(const std::u16string& name, const char* what) {
  if (name.empty()) throw hostErrorC(E_INVALIDARG, std::string("The ") + what + " needs an internal name");
}

// The definition a control is to show: one of this host's, still defined.
hostControlDefinitionC* definitionArg(hostCallC& call, size_t i) {
  auto* d = call.object<hostControlDefinitionC>(i);
  if (!d) throw hostErrorC(E_INVALIDARG, "A control definition is needed");
  // A script can still hold a definition after it was deleted, so having the object is not enough;
  // it must also be in the application's list, compared by address.
  auto& defs = call.app().ui().definitions;
  if (std::none_of(defs.begin(), defs.end(), [&](const auto& x) { return x.get() == d; }))
    throw hostErrorC(E_INVALIDARG, "The control definition has been deleted");
  return d;
}

// Where an item goes in a list: the position of the target named `target` (before it, or after it),
// or with no target the end (or, before, the start). An unknown target is E_INVALIDARG.
template <class T, class NameF>
size_t placeFor(const std::vector<hostRefT<T>>& list, const std::u16string& target, bool before, NameF name) {
  // With A, B, C in the list and B as the target, `before` gives 1 and otherwise 2. With no target
  // the results are 0 and 3.
  if (target.empty()) return before ? 0 : list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (name(*list[i]) == target) return before ? i : i + 1;
  throw hostErrorC(E_INVALIDARG, "No item named \"" + hostUtf8(target) + "\" to place it by");
}

template <class T, class NameF>
void refuseTaken(const std::vector<hostRefT<T>>& list, const std::u16string& internalName, NameF name) {
  // Looks through the one list it is given, so the same internal name can be used again under
  // another owner, such as a tab on a second ribbon.
  for (const auto& x : list)
    if (name(*x) == internalName)
      throw hostErrorC(E_INVALIDARG, "The internal name \"" + hostUtf8(internalName) + "\" is already in use");
}

template <class T>
void takeOut(std::vector<hostRefT<T>>& list, const T* item) {
  // Matches by address, and an item not in the list changes nothing. The list's reference is
  // released here, so a caller working on itself must hold another one first.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& x) { return x.get() == item; }), list.end());
}

// Takes out of the list the items an add-in made, each detached; the host's own stay.
template <class T>
void takeOutAddInItems(std::vector<hostRefT<T>>& list) {
  // The test also does the detaching, which works because it is applied exactly once to each item.
  // The client id is read first, while the item is still attached.
  std::erase_if(list, [](const hostRefT<T>& item) {
    if (item->clientId() == kHostOwnClientId) return false;
    item->detach();
    return true;
  });
}

}  // namespace

// ---- the user-interface manager's tree ----

void hostUserInterfaceManagerC::getCommandBars(hostCallC& call) { call.setResultObject(new hostCommandBarsC(app())); }
void hostUserInterfaceManagerC::getRibbons(hostCallC& call) { call.setResultObject(new hostRibbonsC(app())); }
void hostUserInterfaceManagerC::getEnvironments(hostCallC& call) { call.setResultObject(new hostEnvironmentsC(app())); }
// Unlike the collections, this is one shared object, the same one the reset event is fired from,
// so a handler connected through it is reached.
void hostUserInterfaceManagerC::getUserInterfaceEvents(hostCallC& call) {
  call.setResultObject(withRef(app().ui().events.get()));
}
void hostUserInterfaceManagerC::getActiveEnvironment(hostCallC& call) {
  // The session gives the active environment by name; the object is looked up here. If no
  // environment has that name, the result is empty.
  const std::u16string name = hostActiveEnvironment(app());
  for (const auto& e : app().ui().environments)
    if (e->internalName() == name) {
      call.setResultObject(withRef(e.get()));
      return;
    }
  call.setResultObject(nullptr);
}
void hostUserInterfaceManagerC::getShowBrowser(hostCallC& call) { call.setResult(app().ui().showBrowser); }
void hostUserInterfaceManagerC::putShowBrowser(hostCallC& call) { app().ui().showBrowser = call.flag(0); }

// ---- command bars ----

hostCommandBarC::hostCommandBarC(hostApplicationC& app, int32_t type, std::u16string internalName,
                                 std::u16string displayName, std::u16string clientId)
    : hostObjectC(kHostClass_CommandBar, &app),
      m_type(type),
      m_internal(std::move(internalName)),
      m_display(std::move(displayName)),
      m_clientId(std::move(clientId)) {}

void hostCommandBarC::getType(hostCallC& call) { call.setResult(m_type); }
void hostCommandBarC::getInternalName(hostCallC& call) { call.setResult(m_internal); }
void hostCommandBarC::getDisplayName(hostCallC& call) { call.setResult(m_display); }
void hostCommandBarC::putDisplayName(hostCallC& call) { m_display = call.text(0); }
// The new collection refers to this bar and works on its list, so two collections of one bar show
// the same controls.
void hostCommandBarC::getControls(hostCallC& call) { call.setResultObject(new hostCommandBarControlsC(app(), *this)); }
void hostCommandBarC::getClientId(hostCallC& call) { call.setResult(m_clientId); }

// Tells whether `bar` is this bar or can be reached through its popups at any depth. If A shows B
// and B shows C, then A leads to C. The recursion ends because AddPopup refuses a popup that would
// close a loop.
bool hostCommandBarC::leadsTo(const hostCommandBarC* bar) const {
  if (bar == this) return true;
  for (const auto& c : m_controls)
    if (c->popup() && c->popup()->leadsTo(bar)) return true;
  return false;
}

// Each control is detached before the list lets go of it, so that one still held outside reports
// itself as deleted.
void hostCommandBarC::detachAll() {
  for (const auto& c : m_controls) c->detach();
  m_controls.clear();
}

hostCommandBarsC::hostCommandBarsC(hostApplicationC& app) : hostCollectionC(kHostClass_CommandBars, &app) {}
int32_t hostCommandBarsC::itemCount() const { return static_cast<int32_t>(app().ui().bars.size()); }
hostObjectC* hostCommandBarsC::itemAt(int32_t index) { return itemOf(app().ui().bars, index); }
hostObjectC* hostCommandBarsC::itemByName(const std::u16string& name) { return withRef(app().ui().barByName(name)); }

void hostCommandBarsC::Add(hostCallC& call) {
  const std::u16string display = call.text(0), internal = call.text(1);
  const int32_t type = call.i4(2);
  needName(internal, "command bar");
  // Scripts can add popup bars and submenus; other types, such as the context menu type used by
  // hostNewContextMenu, are refused.
  if (type != kHostPopupBarType && type != kHostSubMenuBarType)
    throw hostErrorC(E_INVALIDARG, "Command bar type " + std::to_string(type) + " cannot be added");
  auto& ui = app().ui();
  // Checked before the bar is built, so a refused name leaves the list as it was. Bars share one
  // list, which makes their internal names unique in the application.
  refuseTaken(ui.bars, internal, [](const hostCommandBarC& b) { return b.internalName(); });
  auto* bar = new hostCommandBarC(app(), type, internal, display, call.text(3));
  // The list takes the reference the object was created with; withRef adds a second one for the
  // caller.
  ui.bars.push_back(hostRefT<hostCommandBarC>::adopt(bar));
  call.setResultObject(withRef(bar));
}

hostCommandBarControlsC::hostCommandBarControlsC(hostApplicationC& app, hostCommandBarC& bar)
    : hostCollectionC(kHostClass_CommandBarControls, &app), m_bar(&bar) {}
int32_t hostCommandBarControlsC::itemCount() const { return static_cast<int32_t>(m_bar->controls().size()); }
hostObjectC* hostCommandBarControlsC::itemAt(int32_t index) { return itemOf(m_bar->controls(), index); }

// Places a new control and returns it with a reference for the caller. `before` is a position
// counted from 1, or 0 for the end.
hostObjectC* hostCommandBarControlsC::insert(hostCommandBarControlC* control, int32_t before) {
  // Taken over before the position is checked, so the control is released if the check throws.
  auto adopted = hostRefT<hostCommandBarControlC>::adopt(control);
  auto& list = m_bar->controls();
  // One past the end is allowed and means the end. With three controls, 0 and 4 both append, 1
  // puts the control first, and 5 or -1 is refused.
  if (before < 0 || before > static_cast<int32_t>(list.size()) + 1)
    throw hostErrorC(E_INVALIDARG, "Position " + std::to_string(before) + " is outside the command bar");
  const size_t at = before == 0 ? list.size() : static_cast<size_t>(before - 1);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), adopted);
  return withRef(control);
}

void hostCommandBarControlsC::AddPopup(hostCallC& call) {
  auto* popup = call.object<hostCommandBarC>(0);
  if (!popup) throw hostErrorC(E_INVALIDARG, "A command bar is needed");
  // Asks whether the popup already leads to this bar, which also covers the bar itself. With A
  // showing B, adding A to B is refused; otherwise leadsTo would never end.
  if (popup->leadsTo(m_bar.get()))
    throw hostErrorC(E_INVALIDARG, "A command bar cannot be shown inside itself");
  call.setResultObject(insert(new hostCommandBarControlC(app(), m_bar.get(), popup, nullptr), call.i4(1)));
}

void hostCommandBarControlsC::AddButton(hostCallC& call) {
  // The position is checked later, in insert(), so an unsuitable definition is reported first.
  hostControlDefinitionC* d = definitionArg(call, 0);
  call.setResultObject(insert(new hostCommandBarControlC(app(), m_bar.get(), nullptr, d), call.i4(1)));
}

// A control shows either a bar or a definition: AddPopup passes a null definition, AddButton a
// null popup. The name methods below test the popup and take the definition for granted when it is
// null.
hostCommandBarControlC::hostCommandBarControlC(hostApplicationC& app, hostCommandBarC* owner, hostCommandBarC* popup,
                                               hostControlDefinitionC* definition)
    : hostObjectC(kHostClass_CommandBarControl, &app), m_owner(owner), m_popup(popup), m_definition(definition) {}

// An empty owner is the mark of a deleted control.
void hostCommandBarControlC::checkAlive() const {
  if (!m_owner) throw hostErrorC(E_FAIL, kHostDeletedText);
}
// Names and client id are read from what the control shows, not stored, so renaming a popup bar
// renames its control too.
std::u16string hostCommandBarControlC::internalName() const {
  return m_popup ? m_popup->internalName() : m_definition->info().internalName;
}
std::u16string hostCommandBarControlC::displayName() const {
  return m_popup ? m_popup->displayName() : m_definition->info().displayName;
}
std::u16string hostCommandBarControlC::clientId() const {
  return m_popup ? m_popup->clientId() : m_definition->info().clientId;
}
void hostCommandBarControlC::getInternalName(hostCallC& call) { call.setResult(internalName()); }
void hostCommandBarControlC::getDisplayName(hostCallC& call) { call.setResult(displayName()); }
// Empty for a button, just as getControlDefinition is empty for a popup; a caller can tell the two
// kinds apart by this.
void hostCommandBarControlC::getCommandBar(hostCallC& call) { call.setResultObject(withRef(m_popup.get())); }
void hostCommandBarControlC::getControlDefinition(hostCallC& call) { call.setResultObject(withRef(m_definition.get())); }
void hostCommandBarControlC::getGroupStart(hostCallC& call) { call.setResult(m_groupStart); }
void hostCommandBarControlC::putGroupStart(hostCallC& call) { m_groupStart = call.flag(0); }
void hostCommandBarControlC::Delete(hostCallC&) {
  // The bar's list may hold the last reference. Without this one, takeOut could destroy the
  // control before m_owner is cleared.
  hostRefT<hostCommandBarControlC> keep(this);
  takeOut(m_owner->controls(), this);
  m_owner = nullptr;
}

// The menu is not entered in the application's bars, so it cannot be found by name there. The
// caller receives the reference it was created with. Its client id marks it as the host's own.
hostCommandBarC* hostNewContextMenu(hostApplicationC& app, const std::u16string& internalName) {
  return new hostCommandBarC(app, kHostContextMenuType, internalName, u"", kHostOwnClientId);
}

// ---- ribbons ----

hostRibbonsC::hostRibbonsC(hostApplicationC& app) : hostCollectionC(kHostClass_Ribbons, &app) {}
int32_t hostRibbonsC::itemCount() const { return static_cast<int32_t>(app().ui().ribbons.size()); }
hostObjectC* hostRibbonsC::itemAt(int32_t index) { return itemOf(app().ui().ribbons, index); }
hostObjectC* hostRibbonsC::itemByName(const std::u16string& name) {
  for (const auto& r : app().ui().ribbons)
    if (r->name() == name) return withRef(r.get());
  return nullptr;
}

hostRibbonC::hostRibbonC(hostApplicationC& app, std::u16string name)
    : hostObjectC(kHostClass_Ribbon, &app), m_name(std::move(name)) {}
void hostRibbonC::getInternalName(hostCallC& call) { call.setResult(m_name); }
void hostRibbonC::getRibbonTabs(hostCallC& call) { call.setResultObject(new hostRibbonTabsC(app(), *this)); }
// Works down the tree: each tab detaches its panels, and each panel its controls, before the lists
// are emptied.
void hostRibbonC::detachAll() {
  for (const auto& t : m_tabs) t->detach();
  m_tabs.clear();
}

hostRibbonTabsC::hostRibbonTabsC(hostApplicationC& app, hostRibbonC& ribbon)
    : hostCollectionC(kHostClass_RibbonTabs, &app), m_ribbon(&ribbon) {}
int32_t hostRibbonTabsC::itemCount() const { return static_cast<int32_t>(m_ribbon->tabs().size()); }
hostObjectC* hostRibbonTabsC::itemAt(int32_t index) { return itemOf(m_ribbon->tabs(), index); }
// A search by internal name, not by display name; an unknown name gives null and no exception.
hostObjectC* hostRibbonTabsC::itemByName(const std::u16string& name) {
  for (const auto& t : m_ribbon->tabs())
    if (t->internalName() == name) return withRef(t.get());
  return nullptr;
}

// The arguments are display name, internal name, client id, target tab, the before flag and the
// contextual flag. The checks come before the tab is built, so a refused call leaves the ribbon
// unchanged.
void hostRibbonTabsC::Add(hostCallC& call) {
  const std::u16string internal = call.text(1);
  needName(internal, "ribbon tab");
  auto name = [](const hostRibbonTabC& t) { return t.internalName(); };
  auto& tabs = m_ribbon->tabs();
  refuseTaken(tabs, internal, name);
  // Worked out against the list as it stands, and still right below because nothing is inserted in
  // between.
  const size_t at = placeFor(tabs, call.text(3), call.flag(4), name);
  auto* tab = new hostRibbonTabC(app(), m_ribbon.get(), internal, call.text(0), call.text(2), call.flag(5));
  tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(at), hostRefT<hostRibbonTabC>::adopt(tab));
  call.setResultObject(withRef(tab));
}

hostRibbonTabC::hostRibbonTabC(hostApplicationC& app, hostRibbonC* owner, std::u16string internalName,
                               std::u16string displayName, std::u16string clientId, bool contextual)
    : hostObjectC(kHostClass_RibbonTab, &app),
      m_owner(owner),
      m_internal(std::move(internalName)),
      m_display(std::move(displayName)),
      m_clientId(std::move(clientId)),
      m_contextual(contextual) {}
// Both ways of removing a tab, its own Delete and a detach from above, clear m_owner and so lead
// here.
void hostRibbonTabC::checkAlive() const {
  if (!m_owner) throw hostErrorC(E_FAIL, kHostDeletedText);
}
void hostRibbonTabC::getInternalName(hostCallC& call) { call.setResult(m_internal); }
void hostRibbonTabC::getDisplayName(hostCallC& call) { call.setResult(m_display); }
void hostRibbonTabC::putDisplayName(hostCallC& call) { m_display = call.text(0); }
void hostRibbonTabC::getClientId(hostCallC& call) { call.setResult(m_clientId); }
void hostRibbonTabC::getRibbonPanels(hostCallC& call) { call.setResultObject(new hostRibbonPanelsC(app(), *this)); }
void hostRibbonTabC::getContextual(hostCallC& call) { call.setResult(m_contextual); }
// Panels first, then the tab itself. A script holding a panel or control of a removed tab then
// gets the deleted error from that object too.
void hostRibbonTabC::detach() {
  for (const auto& p : m_panels) p->detach();
  m_panels.clear();
  m_owner = nullptr;
}
void hostRibbonTabC::Delete(hostCallC&) {
  // Keeps the tab alive after the ribbon has let go of it, since detach() still works on its
  // members.
  hostRefT<hostRibbonTabC> keep(this);
  takeOut(m_owner->tabs(), this);
  detach();
}

// Refers to the tab, not to its list of panels, so the panels are looked up afresh on each access.
hostRibbonPanelsC::hostRibbonPanelsC(hostApplicationC& app, hostRibbonTabC& tab)
    : hostCollectionC(kHostClass_RibbonPanels, &app), m_tab(&tab) {}
int32_t hostRibbonPanelsC::itemCount() const { return static_cast<int32_t>(m_tab->panels().size()); }
hostObjectC* hostRibbonPanelsC::itemAt(int32_t index) { return itemOf(m_tab->panels(), index); }
hostObjectC* hostRibbonPanelsC::itemByName(const std::u16string& name) {
  for (const auto& p : m_tab->panels())
    if (p->internalName() == name) return withRef(p.get());
  return nullptr;
}

// Takes its arguments in the same order as adding a tab, without the contextual flag. The internal
// name has to be unique among the panels of this tab alone.
void hostRibbonPanelsC::Add(hostCallC& call) {
  const std::u16string internal = call.text(1);
  needName(internal, "ribbon panel");
  auto name = [](const hostRibbonPanelC& p) { return p.internalName(); };
  auto& panels = m_tab->panels();
  refuseTaken(panels, internal, name);
  const size_t at = placeFor(panels, call.text(3), call.flag(4), name);
  auto* panel = new hostRibbonPanelC(app(), m_tab.get(), internal, call.text(0), call.text(2));
  panels.insert(panels.begin() + static_cast<std::ptrdiff_t>(at), hostRefT<hostRibbonPanelC>::adopt(panel));
  call.setResultObject(withRef(panel));
}

hostRibbonPanelC::hostRibbonPanelC(hostApplicationC& app, hostRibbonTabC* owner, std::u16string internalName,
                                   std::u16string displayName, std::u16string clientId)
    : hostObjectC(kHostClass_RibbonPanel, &app),
      m_owner(owner),
      m_internal(std::move(internalName)),
      m_display(std::move(displayName)),
      m_clientId(std::move(clientId)) {}
void hostRibbonPanelC::checkAlive() const {
  if (!m_owner) throw hostErrorC(E_FAIL, kHostDeletedText);
}
void hostRibbonPanelC::getInternalName(hostCallC& call) { call.setResult(m_internal); }
void hostRibbonPanelC::getDisplayName(hostCallC& call) { call.setResult(m_display); }
void hostRibbonPanelC::putDisplayName(hostCallC& call) { m_display = call.text(0); }
void hostRibbonPanelC::getClientId(hostCallC& call) { call.setResult(m_clientId); }
void hostRibbonPanelC::getCommandControls(hostCallC& call) {
  call.setResultObject(new hostCommandControlsC(app(), *this));
}
// The middle step of the cascade: called by the tab above for each of its panels, and by Delete
// below for a single one.
void hostRibbonPanelC::detach() {
  for (const auto& c : m_controls) c->detach();
  m_controls.clear();
  m_owner = nullptr;
}
void hostRibbonPanelC::Delete(hostCallC&) {
  hostRefT<hostRibbonPanelC> keep(this);
  // Needs m_owner still set, so it must come before detach(), which clears it.
  takeOut(m_owner->panels(), this);
  detach();
}

hostCommandControlsC::hostCommandControlsC(hostApplicationC& app, hostRibbonPanelC& panel)
    : hostCollectionC(kHostClass_CommandControls, &app), m_panel(&panel) {}
int32_t hostCommandControlsC::itemCount() const { return static_cast<int32_t>(m_panel->controls().size()); }
hostObjectC* hostCommandControlsC::itemAt(int32_t index) { return itemOf(m_panel->controls(), index); }
// Controls have no name of their own; the definition's internal name stands for it. If two
// controls show the same definition, the first is returned.
hostObjectC* hostCommandControlsC::itemByName(const std::u16string& name) {
  for (const auto& c : m_panel->controls())
    if (c->definition()->info().internalName == name) return withRef(c.get());
  return nullptr;
}

// There is no check for a name in use, so a definition can appear more than once in a panel. The
// arguments are the definition, large icon, show text, target and the before flag.
void hostCommandControlsC::AddButton(hostCallC& call) {
  hostControlDefinitionC* d = definitionArg(call, 0);
  auto& controls = m_panel->controls();
  // The target is named by its definition's internal name. Where several controls share it, the
  // first one decides the place.
  const size_t at = placeFor(controls, call.text(3), call.flag(4),
                             [](const hostCommandControlC& c) { return c.definition()->info().internalName; });
  auto* c = new hostCommandControlC(app(), m_panel.get(), d, call.flag(1), call.flag(2));
  controls.insert(controls.begin() + static_cast<std::ptrdiff_t>(at), hostRefT<hostCommandControlC>::adopt(c));
  call.setResultObject(withRef(c));
}

hostCommandControlC::hostCommandControlC(hostApplicationC& app, hostRibbonPanelC* owner,
                                         hostControlDefinitionC* definition, bool large, bool showText)
    : hostObjectC(kHostClass_CommandControl, &app),
      m_owner(owner),
      m_definition(definition),
      m_large(large),
      m_showText(showText) {}
void hostCommandControlC::checkAlive() const {
  if (!m_owner) throw hostErrorC(E_FAIL, kHostDeletedText);
}
// Read from the definition at each call, so a change to its names shows in the control at once.
void hostCommandControlC::getInternalName(hostCallC& call) { call.setResult(m_definition->info().internalName); }
void hostCommandControlC::getDisplayName(hostCallC& call) { call.setResult(m_definition->info().displayName); }
void hostCommandControlC::getControlDefinition(hostCallC& call) { call.setResultObject(withRef(m_definition.get())); }
void hostCommandControlC::getUseLargeIcon(hostCallC& call) { call.setResult(m_large); }
void hostCommandControlC::getShowText(hostCallC& call) { call.setResult(m_showText); }
void hostCommandControlC::Delete(hostCallC&) {
  // As for tabs and panels, guards against the list holding the last reference while the method
  // still has m_owner to clear.
  hostRefT<hostCommandControlC> keep(this);
  takeOut(m_owner->controls(), this);
  m_owner = nullptr;
}

// ---- environments ----

hostEnvironmentsC::hostEnvironmentsC(hostApplicationC& app) : hostCollectionC(kHostClass_Environments, &app) {}
int32_t hostEnvironmentsC::itemCount() const { return static_cast<int32_t>(app().ui().environments.size()); }
hostObjectC* hostEnvironmentsC::itemAt(int32_t index) { return itemOf(app().ui().environments, index); }
hostObjectC* hostEnvironmentsC::itemByName(const std::u16string& name) {
  for (const auto& e : app().ui().environments)
    if (e->internalName() == name) return withRef(e.get());
  return nullptr;
}

// The menu bar is given by internal name and not as an object, so the bar need not exist yet when
// the environment is made.
hostEnvironmentC::hostEnvironmentC(hostApplicationC& app, std::u16string internalName, std::u16string displayName,
                                   std::u16string menuBar)
    : hostObjectC(kHostClass_Environment, &app),
      m_internal(std::move(internalName)),
      m_display(std::move(displayName)),
      m_menuBar(std::move(menuBar)) {}
void hostEnvironmentC::getInternalName(hostCallC& call) { call.setResult(m_internal); }
void hostEnvironmentC::getDisplayName(hostCallC& call) { call.setResult(m_display); }
// Looked up at each call; the result is empty as long as no command bar has that name.
void hostEnvironmentC::getDefaultMenuBar(hostCallC& call) { call.setResultObject(withRef(app().ui().barByName(m_menuBar))); }

// ---- events ----

hostUserInterfaceEventsC::hostUserInterfaceEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_UserInterfaceEvents, app, {IID_hostUserInterfaceEventsSink}) {}

// Add-in tabs go together with their panels and controls, since detach works downwards. A control
// on a command bar is judged by the client id of the popup or definition it shows. The bars and
// ribbons themselves stay.
void hostResetUserInterface(hostApplicationC& app) {
  hostUiStateC& ui = app.ui();
  for (const auto& ribbon : ui.ribbons) takeOutAddInItems(ribbon->tabs());
  for (const auto& bar : ui.bars) takeOutAddInItems(bar->controls());
}

int hostFireUserInterfaceReset(hostApplicationC& app) {
  // While events are quiet no handler is called, and the count of 0 says so.
  if (app.eventState().quiet()) return 0;  // shut down
  // A reference of its own keeps the event source alive while handlers run, whatever they do to
  // the UI state.
  hostRefT<hostUserInterfaceEventsC> source = app.ui().events;
  return source->fire(IID_hostUserInterfaceEventsSink, "OnResetUserInterface",
                      hostid::UserInterfaceEvents_OnResetUserInterface, {}, -1);
}
