// The user-interface services: the catalogue message box, the comm service's dialogs and working
// dialog, the parent window and translations, against the engine's own dialog services and against
// scripted ones.
#include <gtest/gtest.h>

#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/tests/commtest.h"

namespace {

using namespace commtest;
using namespace KorvCadComm;
using namespace script_fixture;
using commtest::app;
using commtest::ShownS;

// A scripted service of that name in place of the engine's own.
korvScriptClassH scriptedService(const char* name) {
  // Hiding comes first, as the engine's service and the scripted class share one name and only the
  // scripted one is to answer.
  app().hideComponent(name, 1);
  korvScriptClassH cls = api().defineClass(name);
  // With a shared instance every fetch reaches the same object, so calls made through separate
  // helpers are recorded in one place.
  api().setCreatable(cls, korvSCRIPT_SHARED_INSTANCE);
  return cls;
}

// The names come in the order of the calls, with one entry for each repeated call, so a comparison
// checks both order and number.
std::vector<std::string> calledNames(mzIUnknown* object) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < callCount(object); ++i) out.push_back(callAt(object, i).name);
  return out;
}

using UiServices = commtest::CommTest;

TEST_F(UiServices, MessageBoxStopsAtTheFirstFailedProperty) {
  korvScriptClassH manager = scriptedService("iface.cadassistdlgmgr");
  korvScriptClassH dialogClass = api().defineClass("Test.ConfirmUI");
  // Only "icontype", the fourth property to be set, fails. The handler raises the error and also
  // returns a status other than 0; for all other properties it returns 0.
  addFunction(dialogClass, "SetProperty", korvSCRIPT_CALL, 2, [](korvScriptCallS& call) -> uint32_t {
    const mzComVariantArrayC& arguments = *call.arguments;
    if (arguments[0].asString().toStdString() != "icontype") return 0;
    api().raise(&call, "ConfirmUI", "no icons", 1);
    return 1;
  });
  // The dialog would answer "yes", so the empty result below shows that it was never opened.
  addValue(dialogClass, "ShowModal", korvSCRIPT_CALL, 0, mzComVariantC("yes"));
  const mzIDispatchC dialog = newObject(dialogClass);
  addValue(manager, "HasDialog", korvSCRIPT_CALL, 1, mzComVariantC(1));
  addValue(manager, "CreateDialog", korvSCRIPT_CALL, 1, mzComVariantC(static_cast<mzIDispatch*>(dialog.get())));

  commtest::LogCapture log;
  EXPECT_EQ(showBRXMessageBox(s("Title"), s("Text"), s("yesno"), s("question"), s("info"), s("detail")).toStdString(), "");
  // title, text, dialogtype, then the failing icontype: neither further property nor ShowModal.
  EXPECT_EQ(calledNames(dialog.get()), (std::vector<std::string>(4, "SetProperty")));
  EXPECT_EQ(argumentsAt(dialog.get(), 3)[0].asString().toStdString(), "icontype");
  EXPECT_TRUE(log.has(u"Message Box CAD Dialog Not Available"));
  EXPECT_TRUE(commtest::shownMessages().empty());  // only logged

  // Clears the recorded calls so that the indexes of the second run start at 0 again.
  api().clearCalls();
  // Replaces the failing handler by one that accepts every property, also for the dialog object
  // already handed to the manager.
  addValue(dialogClass, "SetProperty", korvSCRIPT_CALL, 2, mzComVariantC());
  EXPECT_EQ(showBRXMessageBox(s("Title"), s("Text"), s("yesno"), s("question"), s("info"), s("detail")).toStdString(),
            "yes");
  std::vector<std::string> properties;
  // The first six calls set the properties and the seventh, at index 6, opens the dialog. Setting
  // a property after ShowModal would break this order.
  for (uint32_t i = 0; i < 6; ++i) properties.push_back(argumentsAt(dialog.get(), i)[0].asString().toStdString());
  EXPECT_EQ(properties, (std::vector<std::string>{"title", "text", "dialogtype", "icontype", "informativetext",
                                                  "detailedtext"}));
  EXPECT_EQ(argumentsAt(dialog.get(), 3)[1].asString().toStdString(), "question");
  EXPECT_EQ(callAt(dialog.get(), 6).name, std::string("ShowModal"));
}

TEST_F(UiServices, MessageBoxOfTheEngineIsAnsweredFromTheQueue) {
  // One answer is queued for two dialogs. The first uses it up, so the second falls back to its
  // default button.
  app().queueAnswer("no");
  EXPECT_EQ(showBRXMessageBox(s("Wrong version"), s("Stop?"), s("yesno"), s("critical"), s(""), s("")).toStdString(),
            "no");
  EXPECT_EQ(showBRXMessageBox(s("Wrong version"), s("Stop?"), s("yesno"), s("critical"), s(""), s("")).toStdString(),
            "yes");  // the default button
  EXPECT_EQ(commtest::shownMessages(), (std::vector<ShownS>{{korvAPP_DIALOG, u"Wrong version: Stop?"},
                                                            {korvAPP_DIALOG, u"Wrong version: Stop?"}}));
}

TEST_F(UiServices, MessageBoxWithoutAUsableDialogManager) {
  // In all three setups the caller gets an empty string, and only the log line tells a missing
  // manager from one that gives unusable answers.
  struct CaseS {
    const char* name;
    int setup;  // 1 missing, 2 HasDialog answers no number, 3 CreateDialog answers no object
    const char16_t* logged;
  };
  for (const CaseS& c : {CaseS{"missing", 1, u"FAILED TO RETRIEVE CAD Dialog Manager Object"},
                         CaseS{"no number", 2, u"Message Box CAD Dialog Not Available"},
                         CaseS{"no dialog", 3, u"Message Box CAD Dialog Not Available"}}) {
    SCOPED_TRACE(c.name);
    // Each case starts without the scripted manager and the settings of the one before; otherwise
    // "missing" would hold only as long as it stays first.
    api().reset();
    app().reset();
    app().hideComponent("iface.cadassistdlgmgr", 1);
    if (c.setup > 1) {
      korvScriptClassH manager = scriptedService("iface.cadassistdlgmgr");
      // In setup 2 the text "many" cannot be read as a number and counts as no dialog. In setup 3
      // HasDialog answers 1, and the failure comes from CreateDialog returning the number 7 where
      // an object is needed.
      addValue(manager, "HasDialog", korvSCRIPT_CALL, 1, c.setup == 2 ? mzComVariantC("many") : mzComVariantC(1));
      addValue(manager, "CreateDialog", korvSCRIPT_CALL, 1, mzComVariantC(7));
    }
    commtest::LogCapture log;
    EXPECT_EQ(showBRXMessageBox(s("T"), s("X"), s("ok"), s("warning"), s(""), s("")).toStdString(), "");
    EXPECT_TRUE(log.has(c.logged));
  }
}

TEST_F(UiServices, CommServiceDialogs) {
  EXPECT_TRUE(showHelp(s("placement")));
  EXPECT_TRUE(showAbout());
  // Again a single answer for two dialogs: with the queue empty, the second file dialog counts as
  // cancelled and returns an empty string.
  app().queueAnswer("/parts/m8.ipt");
  EXPECT_EQ(openFileDialog(s("Open part"), s("*.ipt"), s("/parts")).toStdString(), "/parts/m8.ipt");
  EXPECT_EQ(openFileDialog(s("Open part"), s("*.ipt"), s("/parts")).toStdString(), "");  // cancelled
  showMessageBox(s("Title"), s("Saved"), s("ok"), s("information"));
  // The cancelled dialog is listed too, since the entry is made when the dialog is shown. The comm
  // service's message box appears as korvAPP_MESSAGE, unlike the catalogue's own box, which
  // appears as korvAPP_DIALOG.
  EXPECT_EQ(commtest::shownMessages(),
            (std::vector<ShownS>{{korvAPP_HELP, u"Help: placement"}, {korvAPP_HELP, u"About"},
                                 {korvAPP_FILE_DIALOG, u"Open part"}, {korvAPP_FILE_DIALOG, u"Open part"},
                                 {korvAPP_MESSAGE, u"Title: Saved"}}));

  // A failing call is shown; a missing service is only logged.
  app().reset();
  korvScriptClassH comm = scriptedService("iface.commservice");
  api().addFailure(comm, "ShowHelp", korvSCRIPT_CALL, 1, 1, "help", "no help file", 1);
  EXPECT_FALSE(showHelp(s("placement")));
  EXPECT_EQ(commtest::shownMessages(), (std::vector<ShownS>{{korvAPP_EXCEPTION, u"help: no help file"}}));
  // Drops the scripted service as well, so that hiding the engine's own one leaves nobody to
  // answer.
  api().reset();
  app().reset();
  app().hideComponent("iface.commservice", 1);
  commtest::LogCapture log;
  EXPECT_FALSE(showAbout());
  // A missing service gives the same empty string as a cancelled dialog, so the caller cannot tell
  // the two apart from the result.
  EXPECT_EQ(openFileDialog(s("a"), s("b"), s("c")).toStdString(), "");
  showMessageBox(s("Title"), s("Lost"), s("ok"), s("warning"));
  EXPECT_TRUE(log.has(u"failed to retrieve iface.commservice"));
  EXPECT_TRUE(commtest::shownMessages().empty());
}

TEST_F(UiServices, WorkingDialogHidesWhenItGoes) {
  {
    // The inner block ends the dialog's life before the check. One status entry is expected, so
    // hiding adds none of its own.
    workingDialogC dialog;
    dialog.show(s("Building part"));
  }
  EXPECT_EQ(commtest::shownMessages(), (std::vector<ShownS>{{korvAPP_STATUS, u"Building part"}}));

  korvScriptClassH comm = scriptedService("iface.commservice");
  korvScriptClassH working = api().defineClass("Test.Working");
  // "Hide" is the only member defined, as the second dialog is never shown.
  addValue(working, "Hide", korvSCRIPT_CALL, 0, mzComVariantC());
  const mzIDispatchC object = newObject(working);
  addValue(comm, "GetWorkingDialog", korvSCRIPT_CALL, 0, mzComVariantC(static_cast<mzIDispatch*>(object.get())));
  { workingDialogC unused; }
  // Exactly one "Hide" is expected although show was never called: the destructor hides in any
  // case.
  EXPECT_EQ(calledNames(object.get()), std::vector<std::string>{"Hide"});
}

TEST_F(UiServices, ParentWindowAndTranslations) {
  EXPECT_TRUE(setUIParentWindow(0x4711));
  EXPECT_EQ(commtest::appState().parentWindow, 0x4711);
  // Without the application manager the window cannot be passed on, and the result is false.
  app().fail(korvAPP_FAIL_MANAGER, 1);
  EXPECT_FALSE(setUIParentWindow(1));

  // Without a menu service there is no translation.
  app().hideComponent("iface.menuservice", 1);
  // The result is an empty string and not the key, so a caller that wants a fallback text has to
  // supply it.
  EXPECT_EQ(translateResourceText(s("Msg_placement_001"), s("hostbridge")).toStdString(), "");
  korvScriptClassH menu = api().defineClass("iface.menuservice");
  api().setCreatable(menu, korvSCRIPT_SHARED_INSTANCE);
  // The handler joins its two arguments with "@", so the expected string shows that the text key
  // is passed first and the application name second.
  addFunction(menu, "TranslateResourceText", korvSCRIPT_CALL, 2, [](korvScriptCallS& call) -> uint32_t {
    const mzComVariantArrayC& arguments = *call.arguments;
    *call.result = arguments[0].asString() + "@" + arguments[1].asString();
    return 0;
  });
  EXPECT_EQ(translateResourceText(s("Msg_placement_001"), s("hostbridge")).toStdString(),
            "Msg_placement_001@hostbridge");
}

}  // namespace
