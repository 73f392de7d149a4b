// The add-in's host events driven as a user's actions raise them (the host's own firing after its
// calls, and the scripted user's lines), each judged by what the catalogue side receives: the
// "ModelChanged" and "ModelSaved" notices, the menu entries it is asked to run, the calls on the
// application proxy it finds in the engine's object table. Also the refused environment and the
// application proxy's members that reach into the add-in and the host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/tests/fresh_process.h"
#include "hostbridge.h"
#include "ifaces/inventor/apps/interface/tests/addin_fixture.h"
#include "korvcore/components.h"
#include "platform/inventor/model/docevents.h"
#include "platform/inventor/model/panes.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/selection.h"
#include "platform/inventor/model/ui.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/testing/part_kit.h"
#include "win/messagebox.h"
#include "win/window.h"

namespace {

using namespace inventor;
using namespace addin_fixture;
using namespace script_fixture;
namespace fs = std::filesystem;

mzComVariantArrayC argumentList(std::initializer_list<mzComVariantC> values) {
  mzComVariantArrayC out;
  for (const mzComVariantC& v : values) out.append(v);
  return out;
}

std::string textOf(const mzComVariantC& v) {
  mzComStringC s;
  return mzComVariantC(v).toString(s) == 0 ? s.toStdString() : std::string();
}

// The catalogue's side of the add-in's proxies: the script package with its scripting root, an
// event registry that keeps and enables what the add-in registers, and the notices the events
// raise, in order (their "EventName"). `onNotice` runs inside each notice, as a catalogue's
// handler does, while the host's event is still being handled.
class catalogueSideC {
 public:
  catalogueSideC() {
    api().reset();
    components().reset();
    korvScriptClassH options = api().defineClass("test.OptionManager");
    for (const char* m : {"RegisterCadOptions", "UnregisterCadOptions"}) addValue(options, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
    addFunction(options, "GetStringOption", korvSCRIPT_CALL, -1, [](korvScriptCallS& call) {
      const uint32_t n = call.arguments->size();
      *call.result = n >= 3 ? (*call.arguments)[n - 1] : mzComVariantC("");
      return 0u;
    });
    korvScriptClassH events = api().defineClass("test.EventManager");
    for (const char* m : {"RegisterCadOptions", "UnregisterCadOptions"}) addValue(events, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
    addFunction(events, "RegisterEvent", korvSCRIPT_CALL, 2, [this](korvScriptCallS& call) {
      const mzComVariantC event = (*call.arguments)[1];
      m_events[textOf((*call.arguments)[0])] = event;
      mzComVariantC ignored;
      mzComInvokeByName(mzComVariantGetDispatch(event), mzComStringC("Enable"), 1, mzComVariantArrayC(), ignored);
      *call.result = mzComVariantC(1);
      return 0u;
    });
    addFunction(events, "UnregisterEvent", korvSCRIPT_CALL, 1, [this](korvScriptCallS& call) {
      m_events.erase(textOf((*call.arguments)[0]));
      *call.result = mzComVariantC(1);
      return 0u;
    });
    addFunction(events, "GetEvent", korvSCRIPT_CALL, 1, [this](korvScriptCallS& call) {
      const auto found = m_events.find(textOf((*call.arguments)[0]));
      if (found != m_events.end()) *call.result = found->second;
      return 0u;
    });
    korvScriptClassH base = api().defineClass("test.Base");
    for (const char* m : {"ClearResults", "ClearParameters", "NotifyObserver", "SetParameter"})
      addValue(base, m, korvSCRIPT_CALL, -1, mzComVariantC(1));
    addFunction(base, "NotifySubscribers", korvSCRIPT_CALL, 1, [this](korvScriptCallS& call) {
      mzComVariantC name;
      mzComInvokeByName(mzComVariantGetDispatch((*call.arguments)[0]), mzComStringC("Item"), 1,
                        argumentList({mzComVariantC("EventName")}), name);
      notices.push_back(textOf(name));
      if (onNotice) onNotice(notices.back());
      *call.result = mzComVariantC(1);
      return 0u;
    });
    korvScriptClassH factory = api().defineClass("iface.cadobjectfactory");
    api().setCreatable(factory, korvSCRIPT_NEW_PER_CREATION);
    addFunction(factory, "createInProcesObject", korvSCRIPT_CALL, 1, [base](korvScriptCallS& call) {
      *call.result = mzComVariantC(newObject(base).get());
      return 0u;
    });
    korvScriptClassH root = api().defineClass("iface.inventor");
    addValue(root, "GetCadName", korvSCRIPT_CALL, 0, mzComVariantC("INVENTOR"));
    addFunction(root, "GetCommandManager", korvSCRIPT_CALL, 0, [this](korvScriptCallS& call) {
      if (!m_dialog) m_dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
      *call.result = mzComVariantC(m_dialog.get());
      return 0u;
    });
    addValue(root, "GetOptionManager", korvSCRIPT_CALL, 0, mzComVariantC(newObject(options).get()));
    addValue(root, "GetEventManager", korvSCRIPT_CALL, 0, mzComVariantC(newObject(events).get()));
    korvScriptPackageH package = components().definePackage("package.cadproxy.inventor");
    components().addPackageClass(package, "iface.inventor", korvSCRIPT_SHARED_INSTANCE);
  }
  ~catalogueSideC() {
    onNotice = nullptr;
    m_events.clear();
    m_dialog = mzIDispatchC();
    api().reset();
    components().reset();
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const std::string& e : notices) n += e == name;
    return n;
  }

  std::vector<std::string> notices;
  std::function<void(const std::string&)> onNotice;

 private:
  std::map<std::string, mzComVariantC> m_events;
  mzIDispatchC m_dialog;
};

// The application proxy as the catalogue finds it: in the engine's object table.
mzIDispatchC appProxy() {
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return {};
  mzComPtrT<mzIComRemoteApi> table(engine);
  mzIIDS name;
  mzComNameRecord(name, "brxtools.adeskinv2021");
  mzComPtrT<mzIUnknown> found;
  if (!table || table->getRemoteObject(reinterpret_cast<intptr_t>(&name), 0, 0, found.slot()) != 0) return {};
  return mzIDispatchC(found);
}

// A call of the application proxy by name; the status, the result in `result`.
uint32_t callProxy(const char* member, const mzComVariantArrayC& args, mzComVariantC& result) {
  mzComPtrT<mzIException> exception;
  return mzComCallByNameEx(appProxy(), mzComStringC(member), args, result, exception);
}

// The host object behind a scripting proxy's variant (null for none).
DocumentPtr nativeOf(const mzComVariantC& v) {
  IDispatch* object = nullptr;
  KorvCadWin::resolveScriptingProxy(mzComVariantGetDispatch(v), object);
  return DocumentPtr(_variant_t(object, false));
}

std::u16string statusText(const ApplicationPtr& app) {
  const _bstr_t text = app.StatusBarText();
  const char16_t* p = static_cast<const char16_t*>(text);
  return p ? p : u"";
}

// One script line of the scripted user, which must succeed.
void user(hostFixtureC& fx, const std::string& line) {
  std::string message;
  EXPECT_EQ(hostRunScriptLine(fx.host(), line, hostScriptHooksS{}, message), S_OK) << line << ": " << message;
}

int assemblySinks(hostFixtureC& fx) {
  return fx.host().eventState().assemblyEvents().points().connectionCount(IID_hostAssemblyEventsSink);
}

// A host with the catalogue's side, and the add-in activated in it with its proxies started.
class AddinHostEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(addin.activate(), S_OK);
    ASSERT_TRUE(addin->proxiesStarted());
  }
  // A part with one body (made by its feature `boss`), active.
  hostPartKit::partS& part() {
    if (!m_part) {
      m_part = std::make_unique<hostPartKit::partS>(fx);
      boss = m_part->extrude(m_part->rectangle(m_part->plane(3), 0, 0, 4, 3), _variant_t(2.0));
    }
    return *m_part;
  }
  // The part saved and placed once in a new, active assembly.
  ComponentOccurrencePtr placed(AssemblyDocumentPtr& assembly) {
    const fs::path file = fx.target("Block.ipt");
    part().doc.SaveAs(file.u16string(), false);
    assembly = AssemblyDocumentPtr(fx.application().Documents().Add(12291, u"", true));
    return assembly.ComponentDefinition().Occurrences().Add(file.u16string(),
                                                           fx.application().TransientGeometry().CreateMatrix());
  }

  catalogueSideC catalogue;
  hostFixtureC fx;
  addinC addin{fx};
  PartFeaturePtr boss;

 private:
  std::unique_ptr<hostPartKit::partS> m_part;
};

// The change's name and reasons decide, through the host's own changes and the user's commands;
// a composite change looks at its listed commands in order.
TEST_F(AddinHostEvents, ModelChangedFollowsTheChangesNamesAndReasons) {
  hostPartKit::partS& p = part();  // its extrusion made the first body: one notice
  EXPECT_EQ(catalogue.notices, std::vector<std::string>{"ModelChanged"});
  // A new sketch ("Create Sketch") fires; a sketch circle, its dimension, the dimension's value
  // ("EditDimension") and a property edit (reasons 4) fire nothing.
  PlanarSketchPtr sketch = p.sketch(p.plane(3));
  EXPECT_EQ(catalogue.count("ModelChanged"), 2u);
  SketchCirclePtr circle = sketch.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(1, 1), 0.5);
  ParameterPtr diameter = sketch.DimensionConstraints().AddDiameter(circle, p.tg.CreatePoint2d(2, 2)).Parameter();
  diameter.putValue(_variant_t(0.8));
  PropertySetPtr(p.doc.PropertySets().Item(u"Design Tracking Properties")).ItemByPropId(5).putValue(u"KORV-1");
  EXPECT_EQ(catalogue.count("ModelChanged"), 2u);
  // A new feature, a feature's depth edited ("Edit Parameter") and a feature deleted (a composite
  // change listing "Delete Feature") each fire.
  PartFeaturePtr boss = p.extrude(sketch.Profiles().AddForSolid(), _variant_t(1.0));
  EXPECT_EQ(catalogue.count("ModelChanged"), 3u);
  ParameterPtr(boss.Parameters().Item(1)).putExpression(u"3 cm");
  EXPECT_EQ(catalogue.count("ModelChanged"), 4u);
  boss.Delete();
  EXPECT_EQ(catalogue.count("ModelChanged"), 5u);

  catalogue.notices.clear();
  const struct {
    const char* line;
    size_t fired;
  } cases[] = {
      {"change 1 \"Edit Feature\"", 1},
      {"change 1 CreateExtrude", 1},
      {"change 2 \"T-Spline Edit\"", 1},
      {"change 17 \"Detach Sketch\"", 1},
      {"change 1 EditDimension", 0},
      {"change 1 CreateSketchCircleBy3Geoms", 0},
      {"change 1 \"edit Feature\"", 0},
      {"change 1 \"Place Component\"", 0},
      {"change 18 \"Edit Feature\"", 0},
      {"change 4 \"Edit Feature\"", 0},
      {"change 18 CreateExtrude", 0},
      {"change 17 CompositeChange \"Delete Feature\"", 1},
      {"change 17 CompositeChange \"Delete Sketch\"", 0},
      {"change 17 CompositeChange \"Delete Feature\" AMxBeginEditComponent", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    catalogue.notices.clear();
    user(fx, c.line);
    EXPECT_EQ(catalogue.notices.size(), c.fired);
    EXPECT_EQ(assemblySinks(fx), 0);
  }
  // "AMxBeginEditComponent" before "Delete Feature" watches the assembly events and fires nothing;
  // the edit's stop command lets them go.
  catalogue.notices.clear();
  user(fx, "change 17 CompositeChange AMxBeginEditComponent \"Delete Feature\"");
  EXPECT_TRUE(catalogue.notices.empty());
  EXPECT_EQ(assemblySinks(fx), 1);
  user(fx, "change 2 AMxStopEditComponent");
  EXPECT_EQ(assemblySinks(fx), 0);
  EXPECT_TRUE(catalogue.notices.empty());
}

// Neither event fires for a document without content; an assembly with an occurrence is saved
// with one "ModelSaved", raised after the file is written.
TEST_F(AddinHostEvents, EmptyDocumentsFireNothingAndASavedAssemblyOneModelSaved) {
  for (int32_t type : {12290, 12291}) {
    SCOPED_TRACE(type);
    fx.application().Documents().Add(type, u"", true);
    user(fx, "change 1 \"Edit Feature\"");
    user(fx, "save " + fx.target(type == 12290 ? "Empty.ipt" : "Empty.iam").string());
    EXPECT_TRUE(catalogue.notices.empty());
  }
  AssemblyDocumentPtr assembly;
  placed(assembly);
  catalogue.notices.clear();
  const fs::path file = fx.target("Mount.iam");
  bool written = false;
  catalogue.onNotice = [&](const std::string&) { written = fs::exists(file); };
  user(fx, "save " + file.string());
  EXPECT_EQ(catalogue.notices, std::vector<std::string>{"ModelSaved"});
  EXPECT_TRUE(written);
}

// An in-place edit: its begin watches the assembly events, every change of the edited part is a
// notice, and the catalogue's current document is the one of the last assembly event; its end (by
// its command, or by the edited occurrence going away) stops watching.
TEST_F(AddinHostEvents, InPlaceEditsReportTheEditedPartsChangesUntilTheyEnd) {
  AssemblyDocumentPtr assembly;
  ComponentOccurrencePtr occurrence = placed(assembly);
  PropertySetPtr tracking(part().doc.PropertySets().Item(u"Design Tracking Properties"));
  const auto currentDocument = [&] {
    mzComVariantC doc;
    EXPECT_EQ(callProxy("GetActiveDocument", {}, doc), 0u);
    return nativeOf(doc);
  };
  catalogue.notices.clear();
  occurrence.Edit();
  EXPECT_EQ(assemblySinks(fx), 1);
  EXPECT_TRUE(catalogue.notices.empty());
  tracking.ItemByPropId(5).putValue(u"KORV-2");
  EXPECT_EQ(catalogue.notices, std::vector<std::string>{"ModelChanged"});
  EXPECT_TRUE(currentDocument() == assembly);
  occurrence.ExitEdit();
  EXPECT_EQ(assemblySinks(fx), 0);
  tracking.ItemByPropId(5).putValue(u"KORV-3");
  EXPECT_EQ(catalogue.notices.size(), 1u);

  // An edit that ends without its command: the first assembly event after it stops the watch.
  occurrence.Edit();
  tracking.ItemByPropId(5).putValue(u"KORV-4");
  EXPECT_EQ(catalogue.notices.size(), 2u);
  occurrence.Delete();
  EXPECT_EQ(assemblySinks(fx), 0);
  EXPECT_EQ(catalogue.notices.size(), 2u);
  EXPECT_TRUE(currentDocument() == assembly);
  // No document: no current document.
  assembly.Close(true);
  part().doc.Close(true);
  mzComVariantC none;
  EXPECT_EQ(callProxy("GetActiveDocument", {}, none), 0u);
  EXPECT_TRUE(none.isNull());
}

// A change raised while the catalogue still handles the notice of the first is ignored; the next
// one after it is heard again.
TEST_F(AddinHostEvents, AChangeDuringTheFirstOnesNoticeIsIgnored) {
  part();
  catalogue.notices.clear();
  std::vector<std::string> inner;
  catalogue.onNotice = [&](const std::string&) {
    if (catalogue.notices.size() > 1) return;
    std::string message;
    hostRunScriptLine(fx.host(), "change 1 \"Edit Feature\"", hostScriptHooksS{}, message);
    inner.push_back(message);
    PropertySetPtr(part().doc.PropertySets().Item(u"Design Tracking Properties")).ItemByPropId(5).putValue(u"Edit");
    part().extrude(part().rectangle(part().plane(3), 0, 0, 1, 1), _variant_t(1.0));
  };
  user(fx, "change 1 \"Edit Feature\"");
  EXPECT_EQ(catalogue.notices.size(), 1u);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].rfind("changed ", 0), 0u) << inner[0];
  user(fx, "change 1 CreateFillet");
  EXPECT_EQ(catalogue.notices.size(), 2u);
}

// The notice runs in a busy period of its own; inside the catalogue's own (begun through the
// application proxy) it leaves the host locked until the outermost one ends.
TEST_F(AddinHostEvents, BusyPeriodsOfANoticeNestInsideTheCataloguesOwn) {
  part();
  ApplicationPtr app = fx.application();
  UserInterfaceManagerPtr ui = app.UserInterfaceManager();
  app.putStatusBarText(u"Ready");
  std::vector<std::pair<bool, std::u16string>> during;
  catalogue.onNotice = [&](const std::string&) { during.emplace_back(ui.UserInteractionDisabled(), statusText(app)); };
  user(fx, "change 1 \"Edit Feature\"");
  EXPECT_FALSE(ui.UserInteractionDisabled());
  EXPECT_EQ(statusText(app), u"Ready");

  mzComVariantC depth;
  ASSERT_EQ(callProxy("DisableUserInteraction", argumentList({mzComVariantC("Loading")}), depth), 0u);
  EXPECT_EQ(textOf(depth), "1");
  user(fx, "change 1 \"Edit Feature\"");
  EXPECT_TRUE(ui.UserInteractionDisabled());  // the catalogue's period goes on
  ASSERT_EQ(callProxy("EnableUserInteraction", {}, depth), 0u);
  EXPECT_EQ(textOf(depth), "0");
  EXPECT_FALSE(ui.UserInteractionDisabled());
  EXPECT_EQ(statusText(app), u"Ready");
  const std::pair<bool, std::u16string> busy{true, u"Starting Geosearch..."};
  EXPECT_EQ(during, (std::vector<std::pair<bool, std::u16string>>{busy, busy}));
}

// The document events follow the active document: a change of another open one is not heard.
TEST_F(AddinHostEvents, TheDocumentEventsFollowTheActiveDocument) {
  part();
  hostPartKit::partS second(fx);
  second.extrude(second.rectangle(second.plane(3), 0, 0, 1, 1), _variant_t(1.0));
  catalogue.notices.clear();
  ParameterPtr depth(boss.Parameters().Item(1));
  depth.putExpression(u"3 cm");
  EXPECT_TRUE(catalogue.notices.empty());
  user(fx, "activate \"" + hostUtf8(fx.host().documents().front()->displayName()) + "\"");
  depth.putExpression(u"4 cm");
  EXPECT_EQ(catalogue.notices.size(), 1u);
}

// The assembly context menu gets the enabled context entries in the catalogue's order, a part's
// none; a reset of the user interface builds the menus again, each button once.
TEST(AddinUserInterface, ContextMenusByEnvironmentAndAReset) {
  menuFolderC menu(
      "[Entry]\nKey = 7\nDisplayText = Seventh\nEnvironments = context, part\n\n"
      "[Entry]\nKey = 3\nDisplayText = Third\nEnvironments = context\n\n"
      "[Entry]\nKey = 4\nDisplayText = Off\nEnvironments = context\nDisabled = context\n\n"
      "[Entry]\nKey = 5\nDisplayText = Fifth\nEnvironments = context\n\n");
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  const auto contextMenu = [&] {
    std::vector<std::u16string> names;
    hostRefT<hostCommandBarC> bar = hostFireContextMenu(fx.host(), kSelectionDeviceGraphics);
    CommandBarControlsPtr controls = CommandBarPtr(static_cast<IDispatch*>(bar.get())).Controls();
    for (int i = 1; i <= controls.Count(); ++i)
      names.emplace_back(static_cast<const char16_t*>(CommandBarControlPtr(controls.Item(i)).InternalName()));
    return names;
  };
  fx.application().Documents().Add(12290, u"", true);
  EXPECT_TRUE(contextMenu().empty());
  fx.application().Documents().Add(12291, u"", true);
  EXPECT_EQ(contextMenu(), (std::vector<std::u16string>{u"KORV:CustomUI:CMD:7", u"KORV:CustomUI:CMD:3",
                                                        u"KORV:CustomUI:CMD:5"}));
  EXPECT_TRUE(addin->handler(5)->definition().Enabled());

  const std::string before = uiTree(fx);
  user(fx, "resetui");
  const std::string after = uiTree(fx);
  EXPECT_EQ(occurrences(after, "tab KORV:RIBBON:Part "), 1u) << after;
  EXPECT_EQ(occurrences(after, "button KORV:CustomUI:CMD:7 "), occurrences(before, "button KORV:CustomUI:CMD:7 "));
}

// A menu of one entry served by the catalogue's menu service of the test, whose entry runs
// `onRun`; the keys it ran, in order.
class scriptedMenuC {
 public:
  scriptedMenuC() {
    api().reset();
    korvScriptClassH entry = api().defineClass("test.MenuEntry");
    api().addProperty(entry, "Key", mzComVariantC(1).handle());
    api().addProperty(entry, "DisplayText", mzComVariantC("Catalogue").handle());
    korvScriptClassH menu = api().defineClass("test.Menu");
    const mzIDispatchC item = newObject(entry);
    addValue(menu, "Open", korvSCRIPT_CALL, 0, mzComVariantC(1));
    addValue(menu, "GetMenuName", korvSCRIPT_CALL, 0, mzComVariantC("KORVA"));
    addValue(menu, "Count", korvSCRIPT_ANY, 0, mzComVariantC(1));
    addValue(menu, "Item", korvSCRIPT_CALL, 1, mzComVariantC(item.get()));
    addValue(menu, "TestMenu", korvSCRIPT_CALL, 2, mzComVariantC(false));
    addFunction(menu, "GetMenuListForEnvironment", korvSCRIPT_CALL, 1, [](korvScriptCallS& call) {
      *call.result = mzComVariantC(asDispatch(call.object));
      return 0u;
    });
    addFunction(menu, "ExecuteMenu", korvSCRIPT_CALL, 1, [this](korvScriptCallS& call) {
      ran.push_back(textOf((*call.arguments)[0]));
      if (onRun) return onRun(call);
      return 0u;
    });
    const mzIDispatchC opened = newObject(menu);
    korvScriptClassH service = api().defineClass("iface.menuservice");
    api().setCreatable(service, korvSCRIPT_NEW_PER_CREATION);
    addValue(service, "GetMenu", korvSCRIPT_CALL, 0, mzComVariantC(opened.get()));
  }
  ~scriptedMenuC() {
    onRun = nullptr;
    api().reset();
  }
  std::vector<std::string> ran;
  std::function<uint32_t(korvScriptCallS&)> onRun;
};

// A button pressed while the catalogue still runs an entry is ignored, also after an entry that
// failed.
TEST(AddinUserInterface, APressDuringARunningEntryIsIgnored) {
  scriptedMenuC menu;
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  std::string inner;
  menu.onRun = [&](korvScriptCallS&) {
    if (menu.ran.size() == 1) hostRunScriptLine(fx.host(), "press KORV:CustomUI:CMD:1", hostScriptHooksS{}, inner);
    return 0u;
  };
  user(fx, "press KORV:CustomUI:CMD:1");
  EXPECT_EQ(menu.ran, std::vector<std::string>{"1"});
  EXPECT_EQ(inner, "pressed KORV:CustomUI:CMD:1 (1 handlers)");
  menu.onRun = [&](korvScriptCallS& call) {
    api().raise(&call, "ExecuteMenu", "entry failed", 1);
    return 1u;
  };
  user(fx, "press KORV:CustomUI:CMD:1");
  menu.onRun = nullptr;
  user(fx, "press KORV:CustomUI:CMD:1");
  EXPECT_EQ(menu.ran, (std::vector<std::string>{"1", "1", "1"}));
}

// Without the catalogue's configuration service the environment is missing: the add-in says so,
// answers S_FALSE and starts, registers and builds nothing.
TEST(AddinUserInterface, AMissingEnvironmentLeavesTheAddinInactive) {
  catalogueSideC catalogue;
  hostFixtureC fx;
  addinC addin(fx);
  korvResetMessageBoxes();
  commtest::app().hideComponent("iface.configservice", 1);
  EXPECT_EQ(addin.activate(), S_FALSE);
  commtest::app().hideComponent("iface.configservice", 0);
  const std::vector<korvMessageBoxRecordS> boxes = korvTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"KORVAsuite");
  EXPECT_EQ(boxes[0].text, u"KORVAsuite Umgebung ist nicht vorhanden, Schnittstelle deaktiviert.");
  EXPECT_EQ(mzComEngineStartCount(), 0);
  EXPECT_EQ(addin->objectTableRegistration(), 0u);
  EXPECT_FALSE(addin->proxiesStarted());
  EXPECT_EQ(uiTree(fx).find("KORV"), std::string::npos);
  EXPECT_EQ(fx.host().events().points().connectionCount(IID_hostApplicationEventsSink), 0);
  // A document opened and changed reaches nothing; deactivating is harmless.
  hostPartKit::partS part(fx);
  part.extrude(part.rectangle(part.plane(3), 0, 0, 1, 1), _variant_t(1.0));
  EXPECT_EQ(addin->dropHandler(), nullptr);
  EXPECT_TRUE(catalogue.notices.empty());
  EXPECT_EQ(addin->Deactivate(), S_OK);
  EXPECT_EQ(mzComEngineStartCount(), 0);
}

// The default templates come from the host's file manager; raising the main window brings the
// host's frame to the front.
TEST_F(AddinHostEvents, DefaultTemplatesAndTheMainWindow) {
  mzComVariantC file;
  ASSERT_EQ(callProxy("GetDefaultTemplate", argumentList({mzComVariantC(12290), mzComVariantC(8324)}), file), 0u);
  EXPECT_EQ(fs::path(textOf(file)), fx.templatesDir() / "Standard.ipt");
  ASSERT_EQ(callProxy("GetDefaultTemplate", argumentList({mzComVariantC(12291), mzComVariantC(8323)}), file), 0u);
  EXPECT_EQ(fs::path(textOf(file)), fx.templatesDir() / "Standard.iam");
  EXPECT_NE(callProxy("GetDefaultTemplate", argumentList({mzComVariantC(1), mzComVariantC(8323)}), file), 0u);

  const HWND frame = reinterpret_cast<HWND>(static_cast<intptr_t>(fx.application().MainFrameHWND()));
  mzComVariantC raised;
  ASSERT_EQ(callProxy("RaiseMainInvWindow", {}, raised), 0u);
  EXPECT_EQ(textOf(raised), "1");
  EXPECT_EQ(GetForegroundWindow(), frame);
}

// The catalogue's dialog inside the host: without the pane setting (or without a document) the
// exchange service starts it; a second start while one runs does nothing.
TEST_F(AddinHostEvents, TheSeamlessDialogStartsOnceAtATime) {
  korvScriptClassH service = api().defineClass("iface.xchgservice");
  api().setCreatable(service, korvSCRIPT_NEW_PER_CREATION);
  std::vector<std::string> requests;
  uint32_t inner = 1;
  addFunction(service, "StartSeamlessDialog", korvSCRIPT_CALL, 0, [&](korvScriptCallS& call) {
    requests.emplace_back(call.name);
    mzComVariantC ignored;
    if (requests.size() == 1) inner = callProxy("startSeamless", {}, ignored);
    *call.result = mzComVariantC(1);
    return 0u;
  });
  mzComVariantC started;
  ASSERT_EQ(callProxy("startSeamless", {}, started), 0u);
  EXPECT_EQ(textOf(started), "1");
  EXPECT_EQ(inner, 0u);
  EXPECT_EQ(requests, std::vector<std::string>{"StartSeamlessDialog"});
  const int panes = part().doc.BrowserPanes().Count();
  ASSERT_EQ(callProxy("startSeamless", {}, started), 0u);  // a document: without the setting still the dialog
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(part().doc.BrowserPanes().Count(), panes);
}

}  // namespace

namespace {

// With the pane setting (read once a process, hence a fresh one) and a document: the catalogue's
// pane, named like its menu, is made once with the control's class id, hears
// "checkSeamlessRunning", and is shown and activated; a failing host call is the catalogue's
// warning and leaves the next start free.
TEST(AddinSeamless, ThePaneSettingMakesTheCataloguePaneOnce) {
  runInFreshProcess([] {
    menuFolderC menu("[Entry]\nKey = 1\nDisplayText = One\n\n", "[UI]\nUseActiveXSeamless = \"1\"\n");
    hostFixtureC fx;
    const std::u16string control = u"{C77B4DAF-3992-47FF-A25E-EBA0557E11FF}";
    hostRegisterPaneControl(fx.host(), control, {{u"checkSeamlessRunning", [](const std::vector<_variant_t>&) {
                                                    return _variant_t(1);
                                                  }}});
    addinC addin(fx);
    CHILD_CHECK(addin.activate() == S_OK);
    korvScriptClassH service = api().defineClass("iface.xchgservice");
    api().setCreatable(service, korvSCRIPT_NEW_PER_CREATION);
    std::vector<std::string> requests;
    for (const char* m : {"StartSeamlessDialog", "CloseSeamlessDialog"})
      addFunction(service, m, korvSCRIPT_CALL, 0, [&requests](korvScriptCallS& call) {
        requests.emplace_back(call.name);
        *call.result = mzComVariantC(1);
        return 0u;
      });
    hostPartKit::partS part(fx);
    hostDocumentC& doc = *fx.host().activeDocument();
    const size_t panes = fx.host().ui().panesOf(doc).size();
    const auto cataloguePanes = [&] {
      std::vector<hostBrowserPaneC*> out;
      for (const auto& p : fx.host().ui().panesOf(doc))
        if (p->name() == u"KORVA") out.push_back(p.get());
      return out;
    };
    mzComVariantC started;
    for (int run = 1; run <= 2; ++run) {
      CHILD_CHECK(callProxy("startSeamless", {}, started) == 0 && textOf(started) == "1");
      CHILD_CHECK(fx.host().ui().panesOf(doc).size() == panes + 1);
      CHILD_CHECK(cataloguePanes().size() == 1 && cataloguePanes()[0]->classId() == control);
      CHILD_CHECK(cataloguePanes()[0]->active() && fx.host().ui().showBrowser);
      CHILD_CHECK(fx.host().ui().paneCalls.size() == size_t(run) &&
                  fx.host().ui().paneCalls.back() == control + u".checkSeamlessRunning");
    }
    CHILD_CHECK(requests == (std::vector<std::string>{"CloseSeamlessDialog", "CloseSeamlessDialog"}));

    CHILD_CHECK(fx.host().faults().add("BrowserPanes.Count#1=E_FAIL"));
    CHILD_CHECK(callProxy("startSeamless", {}, started) == 0 && textOf(started) == "1");
    bool warned = false;
    for (const auto& m : commtest::shownMessages())
      warned |= m.text.find(u"Msg_Seamless_001\nMsg_Seamless_002\nMsg_Seamless_003") != std::u16string::npos;
    CHILD_CHECK(warned);
    CHILD_CHECK(callProxy("startSeamless", {}, started) == 0);
    CHILD_CHECK(fx.host().ui().paneCalls.size() == 3);
  });
}

}  // namespace
