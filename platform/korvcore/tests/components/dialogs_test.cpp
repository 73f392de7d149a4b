// The engine's own comm service and dialog manager: default answers, the answer queue and what a
// dialog shows.
#include "component_fixture.h"
#include "korvcore/application.h"

namespace {

using component_fixture::app;

// Message boxes and dialogs are answered without a user: from the queue if an answer waits there,
// otherwise with the default of the button set. What was shown is read back through the
// application record.
class Dialogs : public component_fixture::ComponentTest {
 protected:
  // The base fixture does not reset the application record, so it is done here. Otherwise answers
  // and messages from an earlier test would upset the message count and the lookup of message 0.
  void SetUp() override {
    ComponentTest::SetUp();
    app().reset();
  }
  static mzIDispatchC create(const char* name) {
    mzComPtrT<mzIUnknown> object;
    EXPECT_EQ(mzComCreateInstanceEx(name, IID_mzIUnknown(), 0, object.slot(), 0), 0);
    return mzIDispatchC(object);
  }
};

// Each case shows one box and compares the returned button name.
TEST_F(Dialogs, DefaultButtonsAndQueuedAnswers) {
  const mzIDispatchC comm = create("iface.commservice");
  struct CaseS {
    const char* buttons;
    const char* answer;
  };
  // The default is the first button named in the set, returned in lower case even for
  // "YesNoCancel"; an empty set counts as a plain ok.
  for (const CaseS& c : {CaseS{"okcancel", "ok"}, CaseS{"YesNoCancel", "yes"}, CaseS{"retrycancel", "retry"},
                         CaseS{"yesno", "yes"}, CaseS{"discard", "discard"}, CaseS{"", "ok"}}) {
    mzComVariantC result;
    ASSERT_EQ(call(comm, "ShowMessageBox", args("T", "X", c.buttons, "warning"), result), 0u);
    EXPECT_EQ(result.asString().toStdString(), c.answer) << c.buttons;
  }
  // A queued answer takes the place of the default, so the same "okcancel" box that gave "ok" now
  // gives "cancel".
  app().queueAnswer("cancel");
  mzComVariantC result;
  ASSERT_EQ(call(comm, "ShowMessageBox", args("T", "X", "okcancel", "warning"), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "cancel");
  // Six boxes from the table and one with the queued answer.
  EXPECT_EQ(app().messageCount(), 7u);
}

// ConfirmUI is the known dialog here; HasDialog answers "0" for another name, while CreateDialog
// fails the call.
TEST_F(Dialogs, ConfirmDialogKeepsItsPropertiesAndShowsTitleAndText) {
  const mzIDispatchC manager = create("iface.cadassistdlgmgr");
  mzComVariantC result;
  ASSERT_EQ(call(manager, "HasDialog", args("ConfirmUI"), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "1");
  ASSERT_EQ(call(manager, "HasDialog", args("Other"), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "0");
  EXPECT_EQ(call(manager, "CreateDialog", args("Other"), result), 1u);
  ASSERT_EQ(call(manager, "CreateDialog", args("ConfirmUI"), result), 0u);
  const mzIDispatchC dialog = mzComVariantGetDispatch(result);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(call(dialog, "SetProperty", args("Title", "Saved"), result), 0u);
  ASSERT_EQ(call(dialog, "SetProperty", args("text", "Done"), result), 0u);
  ASSERT_EQ(call(dialog, "SetProperty", args("dialogtype", "okcancel"), result), 0u);
  // Property names ignore letter case: set as "Title", read as "TITLE".
  ASSERT_EQ(call(dialog, "GetProperty", args("TITLE"), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "Saved");
  // The queue is empty, so the "okcancel" type set above decides the answer.
  ASSERT_EQ(call(dialog, "ShowModal", args(), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "ok");
  int32_t kind = -1;
  const char16_t* text = nullptr;
  ASSERT_EQ(app().messageAt(0, &kind, &text), 0);
  EXPECT_EQ(kind, korvAPP_DIALOG);
  // Title and text are recorded as one message, joined by a colon and a space.
  EXPECT_EQ(std::u16string(text), u"Saved: Done");

  // The handle to the comm service is temporary; the working dialog is used after that handle is
  // gone.
  const mzIDispatchC working = [&] {
    mzComVariantC made;
    EXPECT_EQ(call(create("iface.commservice"), "GetWorkingDialog", args(), made), 0u);
    return mzComVariantGetDispatch(made);
  }();
  ASSERT_EQ(call(working, "Show", args("Building"), result), 0u);
  // Compared with the text of a true value, so the test does not depend on how a boolean is
  // spelled.
  EXPECT_EQ(working.getProperty(mzComStringC("Visible")).asString().toStdString(),
            mzComVariantC(true).asString().toStdString());
}

}  // namespace
