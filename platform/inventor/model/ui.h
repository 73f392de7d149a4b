/*
 * Declares the objects through which callers reach the user interface. Ownership runs downwards
 * through counted references: a bar holds its controls, a ribbon its tabs, a tab its panels and a
 * panel its command controls, while each of these children points back at its owner with a raw
 * pointer. Taking an item out therefore needs two steps, detach() on the child and erasing it from
 * the owner's vector. Methods that take a hostCallC answer outside calls, and the plain accessors
 * serve the host's own C++ code. Collection objects store at most a reference to the parent whose
 * vector they show.
 */
#pragma once
// The user-interface tree: command bars and their controls, ribbons with tabs, panels and command
// controls, environments, and the user-interface events source. The application keeps the tree
// (model/uistate.h); the collections are live views over it. An item taken out (Delete) answers
// E_FAIL "The object has been deleted" afterwards.
#include <string>
#include <vector>

#include "platform/inventor/core/collection.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/uistate.h"

class hostCommandBarControlC;
class hostRibbonTabC;
class hostRibbonPanelC;
class hostCommandControlC;

// Bars are shared: hostUiStateC keeps them in its bars list and a pop-up control can hold one too,
// so there is no single owner to point back at.
class hostCommandBarC final : public hostObjectC {
 public:
  hostCommandBarC(hostApplicationC& app, int32_t type, std::u16string internalName, std::u16string displayName,
                  std::u16string clientId);
  void getType(hostCallC& call);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void putDisplayName(hostCallC& call);
  void getControls(hostCallC& call);
  void getClientId(hostCallC& call);

  int32_t type() const noexcept { return m_type; }
  const std::u16string& internalName() const noexcept { return m_internal; }
  const std::u16string& displayName() const noexcept { return m_display; }
  const std::u16string& clientId() const noexcept { return m_clientId; }
  // Hands out the live vector, not a copy, so hostUiStateC::removeDefinition can erase from it
  // directly. Whoever erases must call detach() on the control first, or a control that someone
  // still holds keeps a raw pointer to this bar.
  std::vector<hostRefT<hostCommandBarControlC>>& controls() noexcept { return m_controls; }
  // Whether this bar shows `bar`, itself or through its pop-ups.
  bool leadsTo(const hostCommandBarC* bar) const;
  // Takes every control out (the state drops the tree).
  void detachAll();

 private:
  int32_t m_type;
  std::u16string m_internal, m_display, m_clientId;
  std::vector<hostRefT<hostCommandBarControlC>> m_controls;
};

class hostCommandBarsC final : public hostCollectionC {
 public:
  explicit hostCommandBarsC(hostApplicationC& app);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

// The one collection here that does not override itemByName; its own lookup is by position only.
class hostCommandBarControlsC final : public hostCollectionC {
 public:
  hostCommandBarControlsC(hostApplicationC& app, hostCommandBarC& bar);
  void AddPopup(hostCallC& call);
  void AddButton(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;

 private:
  hostObjectC* insert(hostCommandBarControlC* control, int32_t before);
  // Counted, so a collection held after the state has dropped its bars still has a bar to read.
  hostRefT<hostCommandBarC> m_bar;
};

// A control of a command bar: a pop-up (leads to a bar) or a button (shows a definition).
class hostCommandBarControlC final : public hostObjectC {
 public:
  hostCommandBarControlC(hostApplicationC& app, hostCommandBarC* owner, hostCommandBarC* popup,
                         hostControlDefinitionC* definition);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void getCommandBar(hostCallC& call);
  void getControlDefinition(hostCallC& call);
  void getGroupStart(hostCallC& call);
  void putGroupStart(hostCallC& call);
  void Delete(hostCallC& call);

  hostCommandBarC* popup() const noexcept { return m_popup.get(); }
  hostControlDefinitionC* definition() const noexcept { return m_definition.get(); }
  bool groupStart() const noexcept { return m_groupStart; }
  // These three return by value because the control has no string fields: the answer has to come
  // from the bar or the definition it holds.
  std::u16string internalName() const;
  std::u16string displayName() const;
  std::u16string clientId() const;
  // Clears the back pointer only. The pop-up and definition references stay, and the caller still
  // has to erase the control from the bar's vector.
  void detach() noexcept { m_owner = nullptr; }

 protected:
  void checkAlive() const override;

 private:
  hostCommandBarC* m_owner;  // weak: cleared when the control is taken out
  // Bars hold their controls by counted reference and this holds a bar the same way, so a bar
  // reachable through its own pop-ups would form a cycle that keeps itself alive until the
  // controls are taken out.
  hostRefT<hostCommandBarC> m_popup;
  hostRefT<hostControlDefinitionC> m_definition;
  bool m_groupStart = false;
};

// Has no Add: the ribbons come from the hostUiStateC constructor.
class hostRibbonsC final : public hostCollectionC {
 public:
  explicit hostRibbonsC(hostApplicationC& app);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

class hostRibbonC final : public hostObjectC {
 public:
  hostRibbonC(hostApplicationC& app, std::u16string name);
  void getInternalName(hostCallC& call);
  void getRibbonTabs(hostCallC& call);

  const std::u16string& name() const noexcept { return m_name; }
  std::vector<hostRefT<hostRibbonTabC>>& tabs() noexcept { return m_tabs; }
  // Has to run before the ribbon goes away, since a tab that outlives it would otherwise keep
  // m_owner pointing at freed memory. The hostUiStateC destructor calls it for each ribbon.
  void detachAll();

 private:
  std::u16string m_name;
  std::vector<hostRefT<hostRibbonTabC>> m_tabs;
};

class hostRibbonTabsC final : public hostCollectionC {
 public:
  hostRibbonTabsC(hostApplicationC& app, hostRibbonC& ribbon);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 private:
  hostRefT<hostRibbonC> m_ribbon;
};

// What a tab, a panel and a command control share: internal and display name, client id, the
// owner's list it is in (weak), Delete.
class hostRibbonTabC final : public hostObjectC {
 public:
  // The ribbon must exist first, as its address is stored. Constructing a tab does not list it:
  // the caller also pushes it onto the ribbon's tabs(), as the hostUiStateC constructor does.
  hostRibbonTabC(hostApplicationC& app, hostRibbonC* owner, std::u16string internalName, std::u16string displayName,
                 std::u16string clientId, bool contextual);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void putDisplayName(hostCallC& call);
  void getClientId(hostCallC& call);
  void getRibbonPanels(hostCallC& call);
  void getContextual(hostCallC& call);
  void Delete(hostCallC& call);

  const std::u16string& internalName() const noexcept { return m_internal; }
  const std::u16string& displayName() const noexcept { return m_display; }
  const std::u16string& clientId() const noexcept { return m_clientId; }
  bool contextual() const noexcept { return m_contextual; }
  std::vector<hostRefT<hostRibbonPanelC>>& panels() noexcept { return m_panels; }
  void detach();

 protected:
  void checkAlive() const override;

 private:
  // A counted reference here would form a cycle with the ribbon's m_tabs, and neither object would
  // be freed.
  hostRibbonC* m_owner;
  std::u16string m_internal, m_display, m_clientId;
  bool m_contextual;
  std::vector<hostRefT<hostRibbonPanelC>> m_panels;
};

class hostRibbonPanelsC final : public hostCollectionC {
 public:
  hostRibbonPanelsC(hostApplicationC& app, hostRibbonTabC& tab);
  void Add(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 private:
  hostRefT<hostRibbonTabC> m_tab;
};

class hostRibbonPanelC final : public hostObjectC {
 public:
  hostRibbonPanelC(hostApplicationC& app, hostRibbonTabC* owner, std::u16string internalName, std::u16string displayName,
                   std::u16string clientId);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void putDisplayName(hostCallC& call);
  void getClientId(hostCallC& call);
  void getCommandControls(hostCallC& call);
  void Delete(hostCallC& call);

  const std::u16string& internalName() const noexcept { return m_internal; }
  const std::u16string& displayName() const noexcept { return m_display; }
  const std::u16string& clientId() const noexcept { return m_clientId; }
  std::vector<hostRefT<hostCommandControlC>>& controls() noexcept { return m_controls; }
  void detach();

 protected:
  void checkAlive() const override;

 private:
  hostRibbonTabC* m_owner;
  std::u16string m_internal, m_display, m_clientId;
  // hostUiStateC::removeDefinition reaches this list by walking ribbon, tab and panel in turn, so
  // a control kept anywhere else would be missed.
  std::vector<hostRefT<hostCommandControlC>> m_controls;
};

class hostCommandControlsC final : public hostCollectionC {
 public:
  hostCommandControlsC(hostApplicationC& app, hostRibbonPanelC& panel);
  void AddButton(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 private:
  hostRefT<hostRibbonPanelC> m_panel;
};

// Places a definition in a panel. Icon size and text display belong to the placement, not the
// definition, so one definition can be shown in two panels with different settings.
class hostCommandControlC final : public hostObjectC {
 public:
  hostCommandControlC(hostApplicationC& app, hostRibbonPanelC* owner, hostControlDefinitionC* definition, bool large,
                      bool showText);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void getControlDefinition(hostCallC& call);
  void getUseLargeIcon(hostCallC& call);
  void getShowText(hostCallC& call);
  void Delete(hostCallC& call);

  hostControlDefinitionC* definition() const noexcept { return m_definition.get(); }
  bool large() const noexcept { return m_large; }
  bool showText() const noexcept { return m_showText; }
  void detach() noexcept { m_owner = nullptr; }

 protected:
  void checkAlive() const override;

 private:
  hostRibbonPanelC* m_owner;
  // Counted, so taking a definition off the state's list does not free it while a control still
  // shows it; the control has to be removed as well.
  hostRefT<hostControlDefinitionC> m_definition;
  bool m_large, m_showText;
};

class hostEnvironmentsC final : public hostCollectionC {
 public:
  explicit hostEnvironmentsC(hostApplicationC& app);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

class hostEnvironmentC final : public hostObjectC {
 public:
  hostEnvironmentC(hostApplicationC& app, std::u16string internalName, std::u16string displayName,
                   std::u16string menuBar);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void getDefaultMenuBar(hostCallC& call);

  const std::u16string& internalName() const noexcept { return m_internal; }
  const std::u16string& displayName() const noexcept { return m_display; }
  // The bar's internal name, not a pointer to it. Two environments may give the same name: both
  // the part and the sketch environment start with PartMenuBar.
  const std::u16string& menuBar() const noexcept { return m_menuBar; }

 private:
  std::u16string m_internal, m_display, m_menuBar;
};

// The state makes one of these in its constructor and disconnects its sinks in its destructor.
class hostUserInterfaceEventsC final : public hostEventSourceC {
 public:
  explicit hostUserInterfaceEventsC(hostApplicationC& app);
};
