// The add-in object against a host of the test process and the engine of the build's install tree:
// activation and its refusals, the menus, command bars and ribbon it builds from the catalogue's
// menu description, a button press, the event handlers' decisions and busy periods, and what
// deactivation leaves behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/mzengine.h"
#include "hostbridge.h"
#include "ifaces/inventor/apps/interface/tests/addin_fixture.h"
#include "platform/inventor/core/hostobject.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/model/uitree.h"
#include "platform/inventor/testing/host_fixture.h"
#include "win/cursor.h"
#include "win/messagebox.h"

namespace {

using namespace inventor;
using namespace addin_fixture;

// The lines of one command bar's block in the tree text.
std::string barBlock(const std::string& tree, const std::string& bar) {
  const size_t start = tree.find("  bar " + bar + " ");
  if (start == std::string::npos) return {};
  const size_t end = tree.find("\n  bar ", start + 1);
  return tree.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Addin, ActivatesOnlyOnTheHostReleaseOfItsBuild) {
  const struct {
    int release;
    HRESULT expected;
  } cases[] = {{2021, S_OK}, {2020, E_ABORT}, {2022, E_ABORT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    hostOptionsS options;
    options.release = c.release;
    hostFixtureC fx(options);
    addinC addin(fx);
    korvResetMessageBoxes();
    EXPECT_EQ(addin.activate(), c.expected);
    const std::string tree = uiTree(fx);
    if (c.expected == S_OK) {
      EXPECT_NE(addin->objectTableRegistration(), 0u);
      EXPECT_EQ(mzComEngineStartCount(), 1);
      EXPECT_NE(tree.find("tab KORV:RIBBON:Part \"KORVA\""), std::string::npos);
    } else {
      // Refused: the catalogue's message, and nothing stays started, registered or built.
      bool shown = false;
      for (const auto& m : commtest::shownMessages()) shown |= m.text.find(u"Wrong Interface Version registered") != std::u16string::npos;
      EXPECT_TRUE(shown);
      EXPECT_EQ(addin->objectTableRegistration(), 0u);
      EXPECT_EQ(mzComEngineStartCount(), 0);
      EXPECT_EQ(tree.find("KORV"), std::string::npos);
      EXPECT_EQ(addin->Deactivate(), S_OK);
      EXPECT_EQ(mzComEngineStartCount(), 0);
    }
  }
}

// Without the catalogue's script packages the proxies cannot start: the ready event and a button
// press each try, the failure is logged, and neither the host nor the catalogue entry sees it.
TEST(Addin, AFailedStartOfTheProxiesIsRetriedAndNeverReachesTheHost) {
  hostOptionsS options;
  options.readyAfter = 5;
  hostFixtureC fx(options);
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  commtest::LogCapture log;
  auto failures = [&] {
    int n = 0;
    for (const std::u16string& t : log.texts()) n += t == u"the catalogue proxies could not be started";
    return n;
  };
  EXPECT_EQ(failures(), 0);  // not ready at activation: no start yet
  LONG handling = 0;
  EXPECT_EQ(addin->OnReady(kEventBefore, nullptr, &handling), S_OK);
  EXPECT_EQ(failures(), 0);
  EXPECT_EQ(addin->OnReady(kEventAfter, nullptr, &handling), S_OK);
  EXPECT_EQ(failures(), 1);
  hostScriptHooksS hooks;
  std::string message;
  EXPECT_EQ(hostRunScriptLine(fx.host(), "press KORV:CustomUI:CMD:2", hooks, message), S_OK) << message;
  EXPECT_EQ(failures(), 2);
  EXPECT_FALSE(addin->proxiesStarted());
  bool ran = false;
  for (const auto& m : commtest::shownMessages()) ran |= m.text == u"Menu 2: Seamless dialog";
  EXPECT_TRUE(ran);
}

TEST(Addin, EntryPointsOfTheServerInterface) {
  hostFixtureC fx;
  addinC addin(fx);
  EXPECT_EQ(addin->Activate(nullptr, VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(addin->get_Automation(nullptr), E_POINTER);
  IDispatch* automation = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(addin->get_Automation(&automation), E_NOTIMPL);
  EXPECT_EQ(automation, nullptr);
  EXPECT_EQ(addin->ExecuteCommand(7), S_OK);
  // The class factory makes the add-in class only.
  IClassFactory* factory = nullptr;
  EXPECT_EQ(hostbridgeDllGetClassObject(CLSID_SelectEventHandler, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(hostbridgeDllGetClassObject(CLSID_KorvAdeskinvAddin, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
  IDispatch* made = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(hostbridgeDllCanUnloadNow(), S_FALSE);
  made->Release();
  factory->Release();
}

// The menu description of these tests: two top-level entries with a separator, two entries of
// one sub-menu, a context entry, and keys the handler table has no slot for.
const char* const kMenu =
    "[Entry]\nKey = 1\nDisplayText = Catalogue\n\n"
    "[Entry]\nKey = 2\nDisplayText = Second\nSeparator = true\n\n"
    "[Entry]\nKey = 5\nDisplayText = In sub\nParent = Tools\nSeparator = true\n\n"
    "[Entry]\nKey = 6\nDisplayText = Also in sub\nParent = Tools\nEnvironments = part\n\n"
    "[Entry]\nKey = 40\nDisplayText = Too far\n\n"
    "[Entry]\nKey = -1\nDisplayText = Negative\n\n"
    "[Entry]\nKey = 9\nDisplayText = Context\nEnvironments = context\n\n";

TEST(AddinMenus, BuildsPopupsSubMenusTabsAndPanelsFromTheCatalogue) {
  menuFolderC menu(kMenu);
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  const std::string tree = uiTree(fx);

  // One pop-up per environment's menu bar, each a bar of its own.
  for (const char* bar : {"AppMenuBar", "PartMenuBar", "AssemblyMenuBar", "DrawingMangerMenuBar", "iFeatureMenuBar"})
    EXPECT_EQ(occurrences(barBlock(tree, bar), "popup KORV:ADDIN:CMDBAR:"), 1u) << bar;
  // The part pop-up: entries 1 and 2 (2 starts a group), the sub-menu "Tools" with 5 and 6 (no
  // group start inside it); the keys 40 and -1 are left out.
  const std::string partBar = barBlock(tree, "KORV:ADDIN:CMDBAR:2");
  EXPECT_NE(partBar.find("button KORV:CustomUI:CMD:1 \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"),
            std::string::npos);
  EXPECT_NE(partBar.find("button KORV:CustomUI:CMD:2 \"Second\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} group"),
            std::string::npos);
  EXPECT_EQ(occurrences(partBar, "popup KORV:ADDIN:CMDBAR:3 \"Tools\""), 1u);
  const std::string toolsBar = barBlock(tree, "KORV:ADDIN:CMDBAR:3");
  EXPECT_EQ(occurrences(toolsBar, "button "), 2u);
  EXPECT_EQ(toolsBar.find(" group"), std::string::npos);
  EXPECT_EQ(tree.find("CMD:40"), std::string::npos);
  EXPECT_EQ(tree.find("CMD:-1"), std::string::npos);
  // The ribbon: the environment's panel and a panel per parent, each button once.
  EXPECT_NE(tree.find("tab KORV:RIBBON:Part \"KORVA\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
                      "      panel KORV:RIBBON:PANELPart \"KORVA\""),
            std::string::npos);
  EXPECT_NE(tree.find("panel KORV:RIBBON:PANELTools \"Tools\""), std::string::npos);
  // The context entry has a handler but no control.
  ASSERT_NE(addin->handler(9), nullptr);
  EXPECT_EQ(tree.find("CMD:9"), std::string::npos);
  EXPECT_EQ(addin->handler(40), nullptr);
}

TEST(AddinMenus, NewBarsTakeTheFirstFreeNumberAndOddNumbersAreIgnored) {
  menuFolderC menu("[Entry]\nKey = 1\nDisplayText = One\nEnvironments = app\n\n");
  hostFixtureC fx;
  // Bars of the add-in's prefix that a pop-up cannot reuse (sub-menu type), and "KORV" names whose
  // numbers lie outside the counter table.
  CommandBarsPtr bars = fx.application().UserInterfaceManager().CommandBars();
  bars.Add(u"Zero", u"KORV:ADDIN:CMDBAR:0", 43269, kAddinClientId);
  bars.Add(u"Two", u"KORV:ADDIN:CMDBAR:2", 43269, kAddinClientId);
  bars.Add(u"Far", u"KORV:OTHER:250", 43269, u"{00000000-0000-0000-0000-000000000001}");
  bars.Add(u"Huge", u"KORV:OTHER:99999999999", 43269, u"{00000000-0000-0000-0000-000000000001}");
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  EXPECT_EQ(occurrences(barBlock(uiTree(fx), "AppMenuBar"), "popup KORV:ADDIN:CMDBAR:1 \"KORVA\""), 1u);
}

TEST(AddinMenus, DeactivationEmptiesTheBarsAndASecondActivationReusesThem) {
  menuFolderC menu(kMenu);
  hostFixtureC fx;
  {
    addinC addin(fx);
    ASSERT_EQ(addin.activate(), S_OK);
    const uint32_t registration = addin->objectTableRegistration();
    EXPECT_NE(registration, 0u);
    ASSERT_EQ(addin->Deactivate(), S_OK);
    EXPECT_EQ(addin->objectTableRegistration(), 0u);
    EXPECT_EQ(mzComEngineStartCount(), 0);
    const std::string tree = uiTree(fx);
    EXPECT_EQ(tree.find("KORV:RIBBON"), std::string::npos);
    EXPECT_EQ(tree.find("popup KORV"), std::string::npos);
    EXPECT_EQ(tree.find("button KORV"), std::string::npos);
    EXPECT_NE(tree.find("bar KORV:ADDIN:CMDBAR:0 \"\""), std::string::npos);  // kept, emptied
  }
  addinC again(fx);
  ASSERT_EQ(again.activate(), S_OK);
  const std::string tree = uiTree(fx);
  EXPECT_EQ(occurrences(tree, "tab KORV:RIBBON:Part "), 1u);
  EXPECT_EQ(occurrences(barBlock(tree, "PartMenuBar"), "popup KORV"), 1u);
  EXPECT_EQ(tree.find("KORV:ADDIN:CMDBAR:10"), std::string::npos);  // the ten bars of the first run reused
  // The buttons of the first run are the add-in's own: pressed, they reach the new handlers.
  hostScriptHooksS hooks;
  std::string message;
  EXPECT_EQ(hostRunScriptLine(fx.host(), "press KORV:CustomUI:CMD:1", hooks, message), S_OK) << message;
  bool ran = false;
  for (const auto& m : commtest::shownMessages()) ran |= m.text == u"Menu 1: Catalogue";
  EXPECT_TRUE(ran);
}

TEST(AddinEvents, DocumentChangeDecisions) {
  using D = changeDecisionE;
  const struct {
    const char16_t* name;
    std::vector<std::u16string> names;
    D expected;
  } cases[] = {
      {u"Edit Feature", {}, D::fire},
      {u"CreateExtrude", {}, D::fire},
      {u"T-Spline Edit", {}, D::fire},
      {u"Detach Sketch", {}, D::fire},
      {u"EditDimension", {}, D::none},
      {u"CreateSketchCircleBy3Geoms", {}, D::none},
      {u"edit Feature", {}, D::none},
      {u"Place Component", {}, D::none},
      {u"AMxStopEditComponent", {}, D::endEdit},
      {u"CompositeChange", {u"Delete Feature"}, D::fire},
      {u"CompositeChange", {u"AMxBeginEditComponent", u"Delete Feature"}, D::beginEdit},
      {u"CompositeChange", {u"Delete Feature", u"AMxBeginEditComponent"}, D::fire},
      {u"CompositeChange", {u"Delete Sketch"}, D::none},
  };
  for (const auto& c : cases) EXPECT_EQ(decideDocumentChange(c.name, c.names), c.expected);
}

// Nested busy periods: only the outermost touches the interaction lock, cursor and status text,
// also when the period began under no cursor at all.
TEST(AddinEvents, NestedBusyPeriodsRestoreAtTheOuterEnd) {
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  ApplicationPtr app = fx.application();
  UserInterfaceManagerPtr ui = app.UserInterfaceManager();
  app.putStatusBarText(u"before");
  SetCursor(nullptr);
  EXPECT_EQ(addin->beginBusyStatus(_bstr_t(u"one")), 1);
  EXPECT_EQ(addin->beginBusyStatus(_bstr_t(u"two")), 2);
  EXPECT_TRUE(ui.UserInteractionDisabled());
  EXPECT_EQ(korvCursorId(GetCursor()), 32514u);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(app.StatusBarText())), u"two");
  EXPECT_EQ(addin->endBusyStatus(), 1);
  EXPECT_TRUE(ui.UserInteractionDisabled());
  EXPECT_EQ(addin->endBusyStatus(), 0);
  EXPECT_FALSE(ui.UserInteractionDisabled());
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(app.StatusBarText())), u"before");
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(addin->endBusyStatus(), 0);
  EXPECT_FALSE(ui.UserInteractionDisabled());
}

TEST(AddinEvents, ContextMenuEntriesOnlyInTheAssemblyEnvironment) {
  menuFolderC menu(kMenu);
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  ApplicationPtr app = fx.application();
  hostScriptHooksS hooks;
  std::string message;
  app.Documents().Add(12290, u"", true);
  ASSERT_EQ(hostRunScriptLine(fx.host(), "contextmenu", hooks, message), S_OK) << message;
  EXPECT_EQ(message, "PartContextMenu: 0 buttons");
  app.Documents().Add(12291, u"", true);
  ASSERT_EQ(hostRunScriptLine(fx.host(), "contextmenu", hooks, message), S_OK) << message;
  // Keys 1 (in every environment) and 9; the separator 5 and the keys without a handler are not.
  EXPECT_EQ(message, "AssemblyContextMenu: 2 buttons");
  EXPECT_TRUE(addin->handler(9)->definition().Enabled());
}

TEST(AddinEvents, DocumentActivationMovesTheDropTargetAndChecksItsArguments) {
  hostFixtureC fx;
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  EXPECT_EQ(addin->dropHandler(), nullptr);  // no document at activation
  ApplicationPtr app = fx.application();
  DocumentPtr doc = app.Documents().Add(12290, u"", true);
  EXPECT_NE(addin->dropHandler(), nullptr);
  LONG handling = 0;
  EXPECT_EQ(addin->onDocumentActivated(doc.GetInterfacePtr(), kEventBefore, nullptr, &handling), E_NOTIMPL);
  EXPECT_EQ(addin->onDocumentActivated(doc.GetInterfacePtr(), kEventAfter, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(addin->OnReady(kEventAfter, nullptr, nullptr), E_POINTER);
}

// Only the control of the pane named like the catalogue menu hears which document is active.
TEST(AddinEvents, DocumentActivationTellsOnlyTheCataloguePane) {
  hostFixtureC fx;
  const std::u16string control = u"{C77B4DAF-3992-47FF-A25E-EBA0557E11FF}";
  hostRegisterPaneControl(fx.host(), control, {{u"setActiveWindowForCad", [](const std::vector<_variant_t>&) {
                                                  return _variant_t(1);
                                                }}});
  addinC addin(fx);
  ASSERT_EQ(addin.activate(), S_OK);
  ApplicationPtr app = fx.application();
  DocumentPtr first = app.Documents().Add(12290, u"", true);
  first.BrowserPanes().Add(u"Other", control.c_str());
  first.BrowserPanes().Add(u"KORVA", control.c_str());
  DocumentPtr second = app.Documents().Add(12290, u"", true);
  fx.host().ui().paneCalls.clear();
  first.Activate();
  EXPECT_EQ(fx.host().ui().paneCalls, (std::vector<std::u16string>{control + u".setActiveWindowForCad"}));
}

}  // namespace
