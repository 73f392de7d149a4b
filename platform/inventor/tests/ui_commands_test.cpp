// The user-interface tree, button definitions and their OnExecute, the host's place, insert and
// mass commands with the scripted user's `press` and `place`, browser panes, file locations, the
// template lookup and progress bars, through the client wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "com/picture.h"
#include "inventor/events.h"
#include "platform/inventor/model/panes.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/ui.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/model/uitree.h"
#include "platform/inventor/testing/event_sink.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/part_calls.h"

using namespace inventor;

namespace {

using hostPartKit::errorOf;

// The client id given to everything the tests add. The expected tree and JSON texts repeat it
// literally, which is how they tell added entries from the host's own.
constexpr const char16_t* kClient = u"{357305CF-EEF0-43AA-8383-B71AE33F4280}";
// Written in upper case on purpose for one test: the pane is later added with the same id in lower
// case and must still find its control.
constexpr const char16_t* kPaneClass = u"{C77B4DAF-3992-47FF-A25E-EBA0557E11FF}";

// A sink that counts the events it takes and keeps the first argument of the last one.
class recordingSinkC final : public hostTestSinkBaseC {
 public:
  explicit recordingSinkC(const IID& iid) : hostTestSinkBaseC(iid) {}
  // Every event is accepted, whatever its id, so a test can check both that the right event came
  // and that no other did.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    ids.push_back(id);
    // COM passes arguments in reverse order, so the first one stands at index cArgs - 1. The copy
    // holds its own reference and stays valid after the call. An event without arguments resets
    // the value to empty.
    last = params && params->cArgs ? _variant_t(params->rgvarg[params->cArgs - 1]) : _variant_t();
    return S_OK;
  }
  std::vector<DISPID> ids;
  _variant_t last;
};

// Connects a sink to `source` for its lifetime.
struct adviseS {
  // Follows the usual COM path: ask the source for its container, find the point for the event
  // interface, then advise. The container is released at once, while the point is kept because the
  // destructor needs it.
  adviseS(const hostPtrC& source, const IID& iid) : sink(new recordingSinkC(iid)) {
    IConnectionPointContainer* c = nullptr;
    EXPECT_EQ(source.GetInterfacePtr()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c)), S_OK);
    EXPECT_EQ(c->FindConnectionPoint(iid, &point), S_OK);
    c->Release();
    // The cookie identifies this connection and is the value Unadvise has to be given.
    EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
  }
  // The connection is cut first, while both objects are still held; then the struct gives up its
  // own references. Events fired after this no longer reach the sink.
  ~adviseS() {
    point->Unadvise(cookie);
    point->Release();
    sink->Release();
  }
  recordingSinkC* sink;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
};

// A 1 x 1 bitmap as a picture, the form an add-in loads its icons in.
_variant_t bitmapPicture() {
  const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                               40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
                               0, 0, 255, 0};                                    // one pixel, padded
  // The block must be movable, because CreateStreamOnHGlobal works on a handle of that kind.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof bmp);
  std::memcpy(GlobalLock(block), bmp, sizeof bmp);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE makes the stream the owner of the block, so releasing the stream frees it and no
  // GlobalFree may follow.
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  IDispatch* picture = nullptr;
  EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPictureDisp, reinterpret_cast<void**>(&picture)), S_OK);
  stream->Release();
  // False hands the reference over without adding one, so the variant's destructor does the single
  // release.
  return _variant_t(picture, false);
}

// One catalogue entry as the add-in's menu builder reads it.
struct entryS {
  // The key selects the shared definition and is also written as one character into its internal
  // name, so the keys 0 to 9 give digits.
  int key;
  const char16_t* text;
  const char16_t* parent;  // sub-menu and ribbon panel; "" none
  // Has an effect on top-level entries; build ignores it for an entry inside a sub-menu.
  bool separator;
};

// The add-in's menu build for one environment: a pop-up bar in the host menu bar, a ribbon tab
// with its default panel, one button definition per key (made once), sub-menus and panels by
// parent, a group start before a separated top-level entry.
struct menuBuilderS {
  ApplicationPtr app;
  // Kept across calls of build, so an entry that appears in several environments uses one
  // definition. Making it again would be refused, because its internal name is taken.
  std::map<int, ButtonDefinitionPtr> definitions{};
  // Counts on across environments, since internal bar names must be unique in the whole host. With
  // the test's entries the first build uses 0 for the pop-up and 1 for Tools, and the second
  // starts at 2.
  int nextBar = 0;

  // Adds a bar under the next free internal name; the display name may repeat. The number is
  // written as a single character, so digits last for ten bars.
  CommandBarPtr addBar(const std::u16string& name, int32_t type) {
    CommandBarsPtr bars = app.UserInterfaceManager().CommandBars();
    const std::u16string internal = u"KORV:ADDIN:CMDBAR:" + std::u16string(1, char16_t(u'0' + nextBar++));
    return bars.Add(name, internal, type, kClient);
  }

  // Builds the menu and the ribbon side by side, so each entry ends up in a command bar and in a
  // panel through the same definition. The named menu bar and the ribbon must already exist in the
  // host, because Item refuses unknown names.
  void build(const char16_t* menuBar, const std::u16string& environment, const std::vector<entryS>& entries) {
    UserInterfaceManagerPtr ui = app.UserInterfaceManager();
    CommandBarPtr popup = addBar(u"Catalogue", 43266);
    // The bar exists on its own first; this adds a control to the host's menu bar that opens it.
    // Position 0 appends at the end.
    CommandBarPtr(ui.CommandBars().Item(menuBar)).Controls().AddPopup(popup, 0);
    RibbonTabPtr tab = RibbonPtr(ui.Ribbons().Item(environment.c_str()))
                           .RibbonTabs()
                           .Add(u"Catalogue", u"KORV:RIBBON:" + environment, kClient, u"", false, false);
    // The default panel has to be added before any sub-menu panel, because the loop finds it as
    // item 1.
    tab.RibbonPanels().Add(u"Catalogue", u"KORV:RIBBON:PANEL" + environment, kClient, u"", false);
    // Local to one build, unlike the definitions: each environment gets sub-menu bars of its own.
    std::map<std::u16string, CommandBarPtr> subMenus;
    for (const entryS& e : entries) {
      // The reference points into the map, where a new key starts as a null pointer. Assigning to
      // it below therefore stores the definition for later builds too.
      ButtonDefinitionPtr& d = definitions[e.key];
      if (!d) {
        const std::u16string internal = u"KORV:CustomUI:CMD:" + std::u16string(1, char16_t(u'0' + e.key));
        // Key 0 gets a real picture and the others a missing argument, so both forms of the icon
        // parameter pass through the call.
        d = app.CommandManager().ControlDefinitions().AddButtonDefinition(
            e.text, internal, 2, kClient, u"help", u"help", e.key == 0 ? bitmapPicture() : hostMissing(), hostMissing(),
            43011);
      }
      const std::u16string parent = e.parent;
      // Top-level entries keep these two defaults, the pop-up bar and the first panel; an entry
      // with a parent replaces both.
      CommandBarPtr target = popup;
      RibbonPanelPtr panel(tab.RibbonPanels().Item(1));
      if (!parent.empty()) {
        // Works like the definitions map: the first entry of a parent makes the sub-menu bar, its
        // pop-up control and its panel, and later ones reuse the bar.
        CommandBarPtr& sub = subMenus[parent];
        if (!sub) {
          sub = addBar(parent, 43269);
          popup.Controls().AddPopup(sub, 0);
          tab.RibbonPanels().Add(parent, u"KORV:RIBBON:PANEL" + parent, kClient, u"", false);
        }
        target = sub;
        // The panel added last is taken as the parent's panel, so entries with the same parent
        // have to stand next to each other in the list.
        panel = RibbonPanelPtr(tab.RibbonPanels().Item(tab.RibbonPanels().Count()));
      }
      CommandBarControlPtr control = target.Controls().AddButton(d, 0);
      // The mark belongs to the control and not to the definition, so the button of the same
      // definition in the ribbon is not affected.
      if (parent.empty() && e.separator) control.putGroupStart(true);
      panel.CommandControls().AddButton(d, false, true, u"", false);
    }
  }
};

// One entry for each path through build: Search goes to the pop-up with an icon, Settings opens
// the sub-menu Tools, and About returns to the pop-up with a group start. The expected texts below
// depend on the order.
const std::vector<entryS> kEntries = {
    {0, u"Search", u"", false}, {1, u"Settings", u"Tools", false}, {2, u"About", u"", true}};

// Collects the host's tree as text or JSON in a string, so a test can compare it without a file.
std::string treeText(hostApplicationC& app, bool json) {
  std::ostringstream out;
  hostWriteUiTree(app, out, json);
  return out.str();
}

TEST(UiCommands, MenusAndRibbonAsTheAddInBuildsThem) {
  hostFixtureC fx;
  // Printing an untouched host shows its own tree and keeps nothing.
  EXPECT_EQ(treeText(fx.host(), false).rfind("command bars\n  bar AppMenuBar \"Application menu\"", 0), 0u);
  EXPECT_FALSE(fx.host().hasUi());
  menuBuilderS b{fx.application()};
  b.build(u"AppMenuBar", u"ZeroDoc", kEntries);
  // A list with About alone makes pop-up bar 2 and no sub-menu, so the Assembly ribbon has one
  // added panel.
  b.build(u"AssemblyMenuBar", u"Assembly", {kEntries[2]});  // the key's definition is reused

  UserInterfaceManagerPtr ui = fx.application().UserInterfaceManager();
  CommandBarPtr app(ui.CommandBars().Item(u"AppMenuBar"));
  ASSERT_EQ(app.Controls().Count(), 1);
  CommandBarControlPtr popupControl(app.Controls().Item(1));
  CommandBarPtr popup = popupControl.CommandBar();
  // Asking through the control and through the collection must give the same object; otherwise
  // changes made through one would not show in the other.
  EXPECT_TRUE(popup == CommandBarPtr(ui.CommandBars().Item(u"KORV:ADDIN:CMDBAR:0")));  // one object per bar
  EXPECT_EQ(popup.Type(), 43266);
  EXPECT_EQ(std::u16string(popupControl.InternalName().view()), u"KORV:ADDIN:CMDBAR:0");
  // Three keys give three definitions, although About was built into two environments.
  EXPECT_EQ(fx.application().CommandManager().ControlDefinitions().Count(), 3 + 3);  // the host's three

  const std::string text = treeText(fx.host(), false);
  // The whole text is compared, so order counts as well: the host's bars come first, then the
  // added ones in the order of their creation. Bar 1 has its own entry and also appears as a
  // pop-up inside bar 0. A new host bar, tab or environment needs a change here.
  EXPECT_EQ(text,
            "command bars\n"
            "  bar AppMenuBar \"Application menu\" client {4B4F5256-0000-4000-8000-417070486F73} type 43265\n"
            "    popup KORV:ADDIN:CMDBAR:0 \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "  bar PartMenuBar \"Part menu\" client {4B4F5256-0000-4000-8000-417070486F73} type 43265\n"
            "  bar AssemblyMenuBar \"Assembly menu\" client {4B4F5256-0000-4000-8000-417070486F73} type 43265\n"
            "    popup KORV:ADDIN:CMDBAR:2 \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "  bar DrawingMangerMenuBar \"Drawing menu\" client {4B4F5256-0000-4000-8000-417070486F73} type 43265\n"
            "  bar iFeatureMenuBar \"iFeature menu\" client {4B4F5256-0000-4000-8000-417070486F73} type 43265\n"
            "  bar KORV:ADDIN:CMDBAR:0 \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} type 43266\n"
            "    button KORV:CustomUI:CMD:0 \"Search\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "    popup KORV:ADDIN:CMDBAR:1 \"Tools\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "    button KORV:CustomUI:CMD:2 \"About\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} group\n"
            "  bar KORV:ADDIN:CMDBAR:1 \"Tools\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} type 43269\n"
            "    button KORV:CustomUI:CMD:1 \"Settings\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "  bar KORV:ADDIN:CMDBAR:2 \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} type 43266\n"
            "    button KORV:CustomUI:CMD:2 \"About\" client {357305CF-EEF0-43AA-8383-B71AE33F4280} group\n"
            "ribbons\n"
            "  ribbon ZeroDoc\n"
            "    tab HostToolsTab \"Tools\" client {4B4F5256-0000-4000-8000-417070486F73}\n"
            "    tab KORV:RIBBON:ZeroDoc \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "      panel KORV:RIBBON:PANELZeroDoc \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "        button KORV:CustomUI:CMD:0 \"Search\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "        button KORV:CustomUI:CMD:2 \"About\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "      panel KORV:RIBBON:PANELTools \"Tools\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "        button KORV:CustomUI:CMD:1 \"Settings\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "  ribbon Part\n"
            "    tab HostToolsTab \"Tools\" client {4B4F5256-0000-4000-8000-417070486F73}\n"
            "  ribbon Assembly\n"
            "    tab HostToolsTab \"Tools\" client {4B4F5256-0000-4000-8000-417070486F73}\n"
            "    tab KORV:RIBBON:Assembly \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "      panel KORV:RIBBON:PANELAssembly \"Catalogue\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "        button KORV:CustomUI:CMD:2 \"About\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"
            "  ribbon Drawing\n"
            "    tab HostToolsTab \"Tools\" client {4B4F5256-0000-4000-8000-417070486F73}\n"
            "  ribbon iFeatures\n"
            "    tab HostToolsTab \"Tools\" client {4B4F5256-0000-4000-8000-417070486F73}\n"
            "environments\n"
            "  environment PMxNoDocumentEnvironment \"No document\" menu bar AppMenuBar\n"
            "  environment PMxPartEnvironment \"Part\" menu bar PartMenuBar\n"
            "  environment PMxPartSketchEnvironment \"Part sketch\" menu bar PartMenuBar\n"
            "  environment AMxAssemblyEnvironment \"Assembly\" menu bar AssemblyMenuBar\n"
            "  environment PMxDrawingEnvironment \"Drawing\" menu bar DrawingMangerMenuBar\n");

  const std::string json = treeText(fx.host(), true);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');
  // Fragments are enough here, since the full structure is already fixed by the text form. The
  // first covers a complete bar with its button, the others the start of the ribbon and
  // environment lists.
  for (const char* part :
       {"{\"kind\":\"bar\",\"internalName\":\"KORV:ADDIN:CMDBAR:1\",\"displayName\":\"Tools\",\"clientId\":"
        "\"{357305CF-EEF0-43AA-8383-B71AE33F4280}\",\"type\":43269,\"controls\":[{\"kind\":\"button\",\"internalName\":"
        "\"KORV:CustomUI:CMD:1\",\"displayName\":\"Settings\",\"clientId\":\"{357305CF-EEF0-43AA-8383-B71AE33F4280}\","
        "\"groupStart\":false}]}",
        "{\"internalName\":\"iFeatures\",\"tabs\":[{\"kind\":\"tab\",\"internalName\":\"HostToolsTab\"",
        "\"environments\":[{\"internalName\":\"PMxNoDocumentEnvironment\""})
    EXPECT_NE(json.find(part), std::string::npos) << part;

  // The cleanup's removals: a tab between others goes alone, a deleted control leaves its bar and
  // answers "deleted" afterwards; display names can be emptied for reuse.
  RibbonTabsPtr tabs = RibbonPtr(ui.Ribbons().Item(u"ZeroDoc")).RibbonTabs();
  // This puts the add-in's tab in the middle: the host's tab is 1, ours 2 and the new one 3. After
  // the deletion item 2 must be the new one.
  tabs.Add(u"Other", u"OtherAddIn", u"{00000000-0000-0000-0000-000000000001}", u"", false, false);
  RibbonTabPtr ours(tabs.Item(2));
  ours.Delete();
  ASSERT_EQ(tabs.Count(), 2);
  EXPECT_EQ(std::u16string(RibbonTabPtr(tabs.Item(2)).InternalName().view()), u"OtherAddIn");
  // The wrapper still holds the deleted object, so the call reaches it and gets an error, not a
  // dangling pointer.
  EXPECT_EQ(errorOf([&] { ours.ClientId(); }), E_FAIL);
  // This removes the control from the menu bar. The bar it opened lives on, which is why its
  // display name can still be changed below.
  popupControl.Delete();
  EXPECT_EQ(app.Controls().Count(), 0);
  EXPECT_EQ(errorOf([&] { popupControl.InternalName(); }), E_FAIL);
  popup.putDisplayName(u"");
  EXPECT_EQ(std::u16string(popup.DisplayName().view()), u"");
}

// A button's OnExecute reaches its sinks with a context, from the user's press and from Execute;
// a disabled or deleted button does not run.
TEST(UiCommands, PressedButtonReachesItsSink) {
  // One button goes through its whole life here: pressed, executed, disabled, enabled and deleted.
  // The sink's event count is checked after each stage, so an event too many shows as clearly as a
  // missing one.
  hostFixtureC fx;
  ControlDefinitionsPtr defs = fx.application().CommandManager().ControlDefinitions();
  ButtonDefinitionPtr d = defs.AddButtonDefinition(u"Search", u"KORV:CustomUI:CMD:0", 2, kClient, u"", u"",
                                                   bitmapPicture(), bitmapPicture(), 43011);
  EXPECT_TRUE(d.HasStandardIcon());
  EXPECT_TRUE(ButtonDefinitionPtr(defs.Item(u"KORV:CustomUI:CMD:0")) == d);
  // Places the button in a bar, so the deletion further down has a control to take away with it.
  CommandBarPtr(fx.application().UserInterfaceManager().CommandBars().Item(u"PartMenuBar")).Controls().AddButton(d, 0);

  // Stays connected until the test ends, also past the deletion of the button, so a late event
  // would still be counted.
  adviseS one(d, IID_hostButtonDefinitionEventsSink);
  std::string message;
  ASSERT_EQ(hostUserPress(fx.host(), {"KORV:CustomUI:CMD:0"}, message), S_OK) << message;
  ASSERT_EQ(one.sink->ids.size(), 1u);
  EXPECT_EQ(one.sink->ids[0], hostid::ButtonDefinitionSink_OnExecute);
  // Fatal, because the next line treats the argument as an object. The context is a name-value map
  // that is present but empty.
  ASSERT_EQ(one.sink->last.vt, VT_DISPATCH);
  EXPECT_EQ(NameValueMapPtr(one.sink->last).Count(), 0);
  d.Execute(true);
  EXPECT_EQ(one.sink->ids.size(), 2u);

  // The context menu's buttons go in front (position 1).
  auto menu = hostRefT<hostCommandBarC>::adopt(hostNewContextMenu(fx.host(), u"PartContextMenu"));
  CommandBarPtr context(static_cast<IDispatch*>(menu.get()));
  context.Controls().AddButton(ControlDefinitionPtr(defs.Item(u"AppUpdateMassPropertiesCmd")), 0);
  // Position 1 inserts before the mass command that was added first, while position 0 above
  // appended.
  context.Controls().AddButton(d, 1);
  EXPECT_EQ(std::u16string(CommandBarControlPtr(context.Controls().Item(1)).InternalName().view()),
            u"KORV:CustomUI:CMD:0");

  d.putEnabled(false);
  // A disabled button is found but refuses to run, hence E_FAIL. After its deletion below the name
  // is unknown, hence E_INVALIDARG.
  EXPECT_EQ(hostUserPress(fx.host(), {"KORV:CustomUI:CMD:0"}, message), E_FAIL);
  EXPECT_EQ(errorOf([&] { d.Execute(true); }), E_FAIL);
  EXPECT_EQ(one.sink->ids.size(), 2u);
  d.putEnabled(true);

  d.Delete();
  EXPECT_EQ(hostUserPress(fx.host(), {"KORV:CustomUI:CMD:0"}, message), E_INVALIDARG);
  // Deleting the definition also removes the controls that show it.
  EXPECT_EQ(CommandBarPtr(fx.application().UserInterfaceManager().CommandBars().Item(u"PartMenuBar")).Controls().Count(), 0);
  EXPECT_EQ(errorOf([&] { d.InternalName(); }), E_FAIL);
  EXPECT_EQ(one.sink->ids.size(), 2u);
  // The host's own commands stay.
  EXPECT_EQ(errorOf([&] { ControlDefinitionPtr(defs.Item(u"AppUpdateMassPropertiesCmd")).Delete(); }), E_FAIL);
}

// The manual placement: the file goes to the command manager as private event 6657, the place
// command takes it, the user places it at a point.
TEST(UiCommands, PlaceCommandInsertsThePostedFileAtThePoint) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  const std::u16string pin = fx.target("Pin.ipt").u16string();
  // Makes a real part file for the placement; the document variable is not needed afterwards.
  app.Documents().Add(12290, u"", true).SaveAs(pin, false);
  // The new assembly becomes the active document, and the active environment and its default menu
  // bar follow from that.
  AssemblyDocumentPtr assembly(app.Documents().Add(12291, u"", true));
  EXPECT_EQ(std::u16string(app.UserInterfaceManager().ActiveEnvironmentName().view()), u"AMxAssemblyEnvironment");
  EXPECT_EQ(std::u16string(app.UserInterfaceManager().ActiveEnvironment().DefaultMenuBar().InternalName().view()),
            u"AssemblyMenuBar");

  CommandManagerPtr cm = app.CommandManager();
  ControlDefinitionPtr place(cm.ControlDefinitions().Item(u"AssemblyPlaceComponentCmd"));
  std::string message;
  // Execute needs a posted file and the user's place needs a running command. Both are tried
  // before either condition is met.
  EXPECT_EQ(errorOf([&] { place.Execute(true); }), E_FAIL);  // nothing posted
  EXPECT_EQ(hostUserPlace(fx.host(), {}, message), E_FAIL);    // nothing running

  // This file does not exist. If the second run kept it instead of the later one, the placement
  // below would fail.
  cm.PostPrivateEvent(6657, _variant_t(u"elsewhere.ipt"));
  place.Execute(true);
  cm.PostPrivateEvent(6657, _variant_t(pin.c_str()));
  place.Execute(true);  // a new run takes the latest file
  // Execute has already taken the file over, so clearing the posted events must not disturb the
  // running command.
  cm.ClearPrivateEvents();  // the strategy's end: the running command keeps its file
  // The three texts are the x, y and z of the insertion point.
  ASSERT_EQ(hostUserPlace(fx.host(), {"1.5", "-2", "3"}, message), S_OK) << message;
  EXPECT_EQ(hostUserPlace(fx.host(), {}, message), E_FAIL);  // finished

  ComponentOccurrencesPtr occurrences = assembly.ComponentDefinition().Occurrences();
  ASSERT_EQ(occurrences.Count(), 1);
  // Cell counts rows and columns from 1, and column 4 holds the translation. The 1 in the first
  // cell stands for an unrotated placement.
  MatrixPtr m = ComponentOccurrencePtr(occurrences.Item(1)).Transformation();
  EXPECT_DOUBLE_EQ(m.Cell(1, 4), 1.5);
  EXPECT_DOUBLE_EQ(m.Cell(2, 4), -2.0);
  EXPECT_DOUBLE_EQ(m.Cell(3, 4), 3.0);
  EXPECT_DOUBLE_EQ(m.Cell(1, 1), 1.0);

  const auto file = fx.target("Frame.iam");
  assembly.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_EQ(saved.doc().occurrences.size(), 1u);
  // The occurrence is named after the file without its extension, followed by a running number.
  EXPECT_EQ(saved.doc().occurrences[0].name, u"Pin:1");
  EXPECT_EQ(saved.doc().occurrences[0].file, std::filesystem::absolute(fx.target("Pin.ipt")).u16string());
  // The rows are written out in order, so 1.5, -2 and 3 stand at their row ends, the same numbers
  // as in the cells read above.
  const hostMatrixT expected{{{1, 0, 0, 1.5}, {0, 1, 0, -2}, {0, 0, 1, 3}, {0, 0, 0, 1}}};
  EXPECT_EQ(saved.doc().occurrences[0].matrix, expected);

  // A missing file fails the placement and leaves the assembly as it was; the user's escape ends a
  // running command.
  cm.PostPrivateEvent(6657, _variant_t(u"missing.ipt"));
  // The command starts although the file does not exist; the error comes when the user places it.
  place.Execute(true);
  EXPECT_NE(hostUserPlace(fx.host(), {}, message), S_OK);
  EXPECT_EQ(occurrences.Count(), 1);
  // Nothing is posted again: the earlier event was not cleared, so the command can start a second
  // time with the same file.
  place.Execute(true);
  EXPECT_EQ(hostUserEscape(fx.host(), {}, message), S_OK);
  EXPECT_EQ(message, "command ended");
  EXPECT_EQ(hostUserPlace(fx.host(), {}, message), E_FAIL);
  // The escape has already ended the command, so a second one finds nothing to end.
  EXPECT_EQ(hostUserEscape(fx.host(), {}, message), E_FAIL);

  // The mass command updates the active document; the iFeature insert is recorded in a part.
  ControlDefinitionPtr(cm.ControlDefinitions().Item(u"AppUpdateMassPropertiesCmd")).Execute(true);
  // The assembly is the active document at this point, so its file name is the one recorded.
  ASSERT_EQ(fx.host().ui().massUpdates.size(), 1u);
  EXPECT_EQ(fx.host().ui().massUpdates[0], u"Frame.iam");
  ControlDefinitionPtr insert(cm.ControlDefinitions().Item(u"PartiFeatureInsertCmd"));
  cm.PostPrivateEvent(6657, _variant_t(u"bore.ide"));
  // The file is already posted, so the failure comes from the active document's type and not from
  // a missing event.
  EXPECT_EQ(errorOf([&] { insert.Execute(true); }), E_FAIL);  // an assembly is active
  app.Documents().Add(12290, u"", true);
  // Works without a new post: the refused attempt left the posted file in place, and a part is
  // active now.
  insert.Execute(true);
  // Pressing another button while the insert is running must not end it, as the successful
  // placement on the next line shows.
  ASSERT_EQ(hostUserPress(fx.host(), {"AppUpdateMassPropertiesCmd"}, message), S_OK);
  ASSERT_EQ(hostUserPlace(fx.host(), {"0", "0", "2"}, message), S_OK) << message;
  ASSERT_EQ(fx.host().ui().iFeatureInserts.size(), 1u);
  EXPECT_EQ(fx.host().ui().iFeatureInserts[0].file, u"bore.ide");
  EXPECT_EQ(fx.host().ui().iFeatureInserts[0].z, 2.0);
}

TEST(UiCommands, RefusesBadArguments) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  UserInterfaceManagerPtr ui = app.UserInterfaceManager();
  CommandBarsPtr bars = ui.CommandBars();
  // The setup takes each name once, so the cases below can collide with it. It also fixes the
  // counts that are checked at the end.
  CommandBarPtr bar = bars.Add(u"Catalogue", u"KORV:ADDIN:CMDBAR:0", 43266, kClient);
  CommandBarPtr sub = bars.Add(u"Tools", u"KORV:ADDIN:CMDBAR:1", 43269, kClient);
  // With this control in place, adding bar to sub would close a circle: bar opens sub and sub
  // opens bar.
  bar.Controls().AddPopup(sub, 0);
  ControlDefinitionsPtr defs = app.CommandManager().ControlDefinitions();
  ButtonDefinitionPtr d = defs.AddButtonDefinition(u"Search", u"KORV:CustomUI:CMD:0", 2, kClient);
  RibbonTabsPtr tabs = RibbonPtr(ui.Ribbons().Item(u"Part")).RibbonTabs();
  RibbonTabPtr tab = tabs.Add(u"Catalogue", u"KORV:RIBBON:Part", kClient, u"", false, false);
  tab.RibbonPanels().Add(u"Catalogue", u"KORV:RIBBON:PANELPart", kClient, u"", false);
  // The part also becomes the active document, which the case of a place command in a part relies
  // on.
  DocumentPtr doc = app.Documents().Add(12290, u"", true);
  std::string message;

  const struct {
    const char* what;
    // The calls are stored here and run in the loop below. They capture the local objects by
    // reference, so they must not outlive this test.
    std::function<void()> call;
    HRESULT hr;
  } cases[] = {
      {"a command bar name taken", [&] { bars.Add(u"Again", u"KORV:ADDIN:CMDBAR:0", 43266, kClient); }, E_INVALIDARG},
      {"a host menu bar name", [&] { bars.Add(u"Menu", u"AppMenuBar", 43266, kClient); }, E_INVALIDARG},
      {"a bar type the host does not add", [&] { bars.Add(u"Bar", u"KORV:X", 12, kClient); }, E_INVALIDARG},
      {"a bar without internal name", [&] { bars.Add(u"Bar", u"", 43266, kClient); }, E_INVALIDARG},
      {"an unknown bar", [&] { bars.Item(u"NoSuchBar"); }, E_INVALIDARG},
      {"a bar inside itself", [&] { sub.Controls().AddPopup(bar, 0); }, E_INVALIDARG},
      {"a position past the end", [&] { bar.Controls().AddButton(d, 3); }, E_INVALIDARG},
      {"a definition name taken",
       [&] { defs.AddButtonDefinition(u"Again", u"KORV:CustomUI:CMD:0", 2, kClient); }, E_INVALIDARG},
      {"a host command's name", [&] { defs.AddButtonDefinition(u"P", u"AssemblyPlaceComponentCmd", 2, kClient); },
       E_INVALIDARG},
      {"an icon that is no picture",
       [&] { defs.AddButtonDefinition(u"I", u"KORV:I", 2, kClient, u"", u"", _variant_t(u"icon.ico")); }, E_INVALIDARG},
      {"a definition without client id", [&] { defs.AddButtonDefinition(u"C", u"KORV:C", 2, u""); }, E_INVALIDARG},
      {"a tab name taken", [&] { tabs.Add(u"Again", u"KORV:RIBBON:Part", kClient, u"", false, false); }, E_INVALIDARG},
      {"an unknown target tab", [&] { tabs.Add(u"T", u"KORV:T", kClient, u"NoSuchTab", true, false); }, E_INVALIDARG},
      {"a panel name taken",
       [&] { tab.RibbonPanels().Add(u"Again", u"KORV:RIBBON:PANELPart", kClient, u"", false); }, E_INVALIDARG},
      {"an unknown ribbon", [&] { ui.Ribbons().Item(u"Sketch"); }, E_INVALIDARG},
      {"a pane without a class id", [&] { doc.BrowserPanes().Add(u"Pane", u"not a class id"); }, E_INVALIDARG},
      {"a pane name taken", [&] { doc.BrowserPanes().Add(u"Model", kPaneClass); }, E_INVALIDARG},
      {"a template of no document type", [&] { app.FileManager().GetTemplateFile(99, 8195, 9729); }, E_INVALIDARG},
      {"a progress bar of no steps", [&] { app.CreateProgressBar(true, 0, u"Partconnection", false, 0); }, E_INVALIDARG},
      {"a place file that is no text", [&] { app.CommandManager().PostPrivateEvent(6657, 12); }, E_INVALIDARG},
      {"a place command in a part",
       [&] {
         // The file is posted first, so the refusal can come from the active part alone and not
         // from a missing file.
         app.CommandManager().PostPrivateEvent(6657, _variant_t(u"pin.ipt"));
         ControlDefinitionPtr(defs.Item(u"AssemblyPlaceComponentCmd")).Execute(true);
       },
       E_FAIL},
      {"press of no button", [&] { throw _com_error(hostUserPress(fx.host(), {"KORV:None"}, message)); }, E_INVALIDARG},
      {"press without a name", [&] { throw _com_error(hostUserPress(fx.host(), {}, message)); }, E_INVALIDARG},
      {"place at two numbers", [&] { throw _com_error(hostUserPlace(fx.host(), {"1", "2"}, message)); }, E_INVALIDARG},
      {"place at a word", [&] { throw _com_error(hostUserPlace(fx.host(), {"1", "2", "z"}, message)); }, E_INVALIDARG},
  };
  // All cases share one host, so a call that half succeeded would also show up in the counts that
  // follow.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.hr) << c.what;
  // Nothing refused was added.
  EXPECT_EQ(bars.Count(), 5 + 2);
  // The host's three commands and the one definition of the setup.
  EXPECT_EQ(defs.Count(), 3 + 1);
  // The host's own tab and the one added in the setup.
  EXPECT_EQ(tabs.Count(), 2);
  // The pop-up alone: the button at position 3 was refused, since a bar with one control has no
  // such place.
  EXPECT_EQ(bar.Controls().Count(), 1);
  // A new document starts with its Model pane, and neither refused pane joined it.
  EXPECT_EQ(doc.BrowserPanes().Count(), 1);
}

// The catalogue's pane, the project lists, the default template, the measuring prompt's progress
// bar, and the user-interface reset.
TEST(UiCommands, PanesLocationsTemplatesAndProgressAreRecorded) {
  // The project lists are part of the host's options, so they are filled before the fixture starts
  // the host.
  hostOptionsS options;
  options.workgroupLocations = {{u"Shop", u"/work/shop"}};
  options.libraryLocations = {{u"Norms", u"/lib/norms"}, {u"Parts", u"/lib/parts"}};
  hostFixtureC fx(options);
  ApplicationPtr app = fx.application();
  // Registers a table of members for the class id. A pane of this class then offers a control that
  // answers by name; the second member returns the number of its arguments.
  hostRegisterPaneControl(fx.host(), kPaneClass,
                          {{u"checkSeamlessRunning", [](const std::vector<_variant_t>&) { return _variant_t(1L); }},
                           {u"setActiveWindowForCad", [](const std::vector<_variant_t>& a) {
                              return _variant_t(static_cast<LONG>(a.size()));
                            }}});
  DocumentPtr doc = app.Documents().Add(12291, u"", true);
  BrowserPanesPtr panes = doc.BrowserPanes();
  ASSERT_EQ(panes.Count(), 1);
  BrowserPanePtr model(panes.Item(1));
  EXPECT_EQ(std::u16string(model.Name().view()), u"Model");
  // The host's own pane has no control, so code walking over all panes must expect a null one.
  EXPECT_FALSE(model.Control());

  // The id differs from the registered one in upper and lower case alone and must still lead to
  // the same control.
  BrowserPanePtr pane = panes.Add(u"Catalogue", u"{c77b4daf-3992-47ff-a25e-eba0557e11ff}");
  EXPECT_TRUE(BrowserPanePtr(panes.Item(u"Catalogue")) == pane);
  ObjectPtr control = pane.Control();
  ASSERT_TRUE(control);
  // The control is reached by late binding: a name is turned into a dispatch id, and the id is
  // then called. An unknown name gives DISPID_UNKNOWN, not an exception.
  const DISPID id = hostIdOfName(control.GetInterfacePtr(), u"checkSeamlessRunning");
  ASSERT_NE(id, DISPID_UNKNOWN);
  EXPECT_EQ(static_cast<LONG>(hostCall(control.GetInterfacePtr(), id, hostKindMethod)), 1);
  EXPECT_EQ(hostIdOfName(control.GetInterfacePtr(), u"noSuchMember"), DISPID_UNKNOWN);
  // One entry although two names were looked up: the call is recorded, the lookups are not. The
  // entry joins the registered class id and the member name with a dot.
  ASSERT_EQ(fx.host().ui().paneCalls.size(), 1u);
  EXPECT_EQ(fx.host().ui().paneCalls[0], std::u16string(kPaneClass) + u".checkSeamlessRunning");
  pane.Activate();
  EXPECT_TRUE(pane.Active());
  // Activating one pane takes the active state away from the other.
  EXPECT_FALSE(model.Active());
  EXPECT_FALSE(panes.Add(u"Other", u"{00000000-0000-0000-0000-0000000000AA}").Control());  // no table: no control
  app.UserInterfaceManager().putShowBrowser(true);
  EXPECT_TRUE(fx.host().ui().showBrowser);

  VARIANT count, names, paths;
  // The three variants are output parameters and need a defined empty state before the call.
  VariantInit(&count);
  VariantInit(&names);
  VariantInit(&paths);
  app.FileLocations().Libraries(&count, &names, &paths);
  EXPECT_EQ(count.lVal, 2);
  ASSERT_EQ(names.vt, VT_ARRAY | VT_BSTR);
  // The arrays start at 0, so index 1 reads the second library of the options.
  LONG i = 1;
  BSTR text = nullptr;
  SafeArrayGetElement(paths.parray, &i, &text);
  EXPECT_EQ(std::u16string(text), u"/lib/parts");
  // SafeArrayGetElement returned a copy of the string, which has to be freed apart from the array.
  SysFreeString(text);
  // The arrays are released before the variants serve the next call. The count is a plain number
  // and owns nothing.
  VariantClear(&names);
  VariantClear(&paths);
  app.FileLocations().Workgroups(&count, &names, &paths);
  EXPECT_EQ(count.lVal, 1);
  VariantClear(&names);
  VariantClear(&paths);

  // The template is chosen by document type: 12291 gives the assembly template from the host's
  // templates folder.
  EXPECT_EQ(std::u16string(app.FileManager().GetTemplateFile(12291, 8195, 9729, hostMissing()).view()),
            (fx.templatesDir() / "Standard.iam").u16string());

  ProgressBarPtr bar = app.CreateProgressBar(true, 50, u"Partconnection", false, 0);
  bar.putMessage(u"Select the parts");
  bar.UpdateProgress();
  bar.putMessage(u"Select again");
  bar.UpdateProgress();
  bar.Close();
  // A closed bar refuses further steps, and the refused one must not count: the record below still
  // shows 2 updates.
  EXPECT_EQ(errorOf([&] { bar.UpdateProgress(); }), E_FAIL);
  ASSERT_EQ(fx.host().ui().progressBars.size(), 1u);
  // The host keeps the bar's record after Close, so what the user would have seen can be checked
  // afterwards.
  const hostProgressBarC& recorded = *fx.host().ui().progressBars[0];
  EXPECT_EQ(recorded.title(), u"Partconnection");
  EXPECT_EQ(recorded.steps(), 50);
  EXPECT_EQ(recorded.updates(), 2);
  EXPECT_EQ(recorded.messages(), (std::vector<std::u16string>{u"Select the parts", u"Select again"}));
  EXPECT_TRUE(recorded.closed());

  // The sink has to be connected before the reset is fired, because events that came earlier are
  // not delivered later.
  adviseS reset(app.UserInterfaceManager().UserInterfaceEvents(), IID_hostUserInterfaceEventsSink);
  EXPECT_EQ(hostFireUserInterfaceReset(fx.host()), 1);
  ASSERT_EQ(reset.sink->ids.size(), 1u);
  EXPECT_EQ(reset.sink->ids[0], hostid::UserInterfaceEvents_OnResetUserInterface);

  // A closed document's panes answer "deleted".
  doc.Close(true);
  // The test still holds the pane, so this reaches the object itself and shows that closing the
  // document marked it as deleted.
  EXPECT_EQ(errorOf([&] { pane.Name(); }), E_FAIL);
}

}  // namespace
