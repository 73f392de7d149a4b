// Access to the catalogue application and the exports from it, against a scripted catalogue.
#include <gtest/gtest.h>

#include "KorvCadXchg/korvadesk.h"
#include "KorvCadXchg/korvadeskexport.h"
#include "KorvCadXchg/tests/xchgtest.h"
#include "KorvCore/loader/tests/test_env.h"

namespace {

using namespace xchgtest;
using namespace KorvCadXchg;
using namespace script_fixture;
using xchgtest::FakeCatalogue;

// "Korvadesk.application" with its main window, its widget and answers a test sets.
struct FakeApplication {
  // The fields are initialised before the constructor body runs, so window and widget exist before
  // their classes get members. The body defines the same class names again to reach those classes,
  // and the members added then work on the objects already made.
  korvScriptClassH cls = api().defineClass("Korvadesk.application");
  mzIDispatchC window = newObject(api().defineClass("Test.MainWindow"));
  mzIDispatchC widget = newObject(api().defineClass("Test.Widget"));
  FakeApplication() {
    korvScriptClassH windowClass = api().defineClass("Test.MainWindow");
    addValue(windowClass, "RaiseWindow", korvSCRIPT_CALL, 0, mzComVariantC());
    // Hands out the one widget kept in the field, so a test can read from that field which calls
    // the code under test made.
    addValue(windowClass, "Widget", korvSCRIPT_GET, 0, mzComVariantC(static_cast<mzIDispatch*>(widget.get())));
    addValue(api().defineClass("Test.Widget"), "lower", korvSCRIPT_CALL, 0, mzComVariantC());
    addValue(cls, "MainWindow", korvSCRIPT_GET, 0, mzComVariantC(static_cast<mzIDispatch*>(window.get())));
    // As a shared instance, the application is the same object for the code under test and for
    // object(), so calls made by one can be seen through the other. Until this line has run, the
    // catalogue counts as not running.
    api().setCreatable(cls, korvSCRIPT_SHARED_INSTANCE);
  }
  // Sets the answer for a member with this number of arguments; a later call for the same member
  // takes over, as the loop over the cases relies on. It can be const because it changes the
  // engine's class, not this struct.
  void answer(const char* member, int arguments, const mzComVariantC& value) const {
    addValue(cls, member, korvSCRIPT_CALL, arguments, value);
  }
  mzIDispatchC object() const { return mzIDispatchC::createObject("Korvadesk.application"); }
};

using KorvaDeskAccess = commtest::CommTest;

TEST_F(KorvaDeskAccess, WindowCalls) {
  EXPECT_FALSE(getKorvaDesk(1));  // not running
  EXPECT_FALSE(lowerKorvaDesk());
  EXPECT_FALSE(raiseKorvaDesk());
  EXPECT_FALSE(openKorvaDeskProjectByMIdent(s("M8x40"), 1));
  FakeApplication app;
  // With 0 the application is only looked up and its window stays untouched; with 1 the window is
  // raised as well.
  EXPECT_TRUE(getKorvaDesk(0));
  EXPECT_EQ(callCount(app.window.get()), 0u);
  EXPECT_TRUE(getKorvaDesk(1));
  EXPECT_EQ(xchgtest::calledNames(app.window.get()), std::vector<std::string>{"RaiseWindow"});
  EXPECT_TRUE(lowerKorvaDesk());
  EXPECT_EQ(xchgtest::calledNames(app.widget.get()), std::vector<std::string>{"lower"});
  EXPECT_TRUE(raiseKorvaDesk());
  EXPECT_EQ(callCount(app.window.get()), 3u);  // RaiseWindow, Widget, RaiseWindow
  // A catalogue that is not running is an ordinary answer: the four failed calls at the start must
  // not have shown the user a message either.
  EXPECT_TRUE(commtest::shownMessages().empty());
}

TEST_F(KorvaDeskAccess, ProjectsByPartIdentifier) {
  FakeApplication app;
  const korvaDeskApiPtrC pointer(app.object());
  struct CaseS {
    mzComVariantC answer;
    bool opened, openedByPointer;  // strict integer read / converting read
  };
  // The function takes any non-zero integer, so 2 opens, but the text "1" is no integer and does
  // not. The pointer's method converts first, so "1" opens, while 2 does not count as success.
  for (const CaseS& c : {CaseS{mzComVariantC(1), true, true}, CaseS{mzComVariantC(2), true, false},
                         CaseS{mzComVariantC(0), false, false}, CaseS{mzComVariantC("1"), false, true}}) {
    SCOPED_TRACE(c.answer.literalText().toStdString());
    app.answer("OpenProjectFileByMident", 1, c.answer);
    EXPECT_EQ(openKorvaDeskProjectByMIdent(s("M8x40"), 0), c.opened);
    EXPECT_EQ(pointer.openProjectFileByMident(s("M8x40"), 0), c.openedByPointer);
  }
  // With activation: "activateApplication" first, then the project.
  app.answer("activateApplication", 0, mzComVariantC(1));
  // Forgets the calls made in the loop, so the list compared below holds only the two calls of
  // this one opening, in their order.
  api().clearCalls();
  EXPECT_TRUE(pointer.openProjectFileByMident(s("M8x40"), 1));
  EXPECT_EQ(xchgtest::calledNames(pointer.get().get()),
            (std::vector<std::string>{"activateApplication", "OpenProjectFileByMident"}));
  // An answer that is no integer is shown as a conversion error; a failed call is shown.
  commtest::app().reset();
  app.answer("activateApplication", 0, mzComVariantC("yes"));
  EXPECT_FALSE(pointer.activateApplication());
  api().addFailure(app.cls, "ExportFile", korvSCRIPT_CALL, 3, 1, "catalogue", "no part", 1);
  EXPECT_FALSE(pointer.exportFile(s("a"), s("b"), s("c")));
  // One message is for the answer "yes", which does not convert, and one for the failed
  // "ExportFile" call. The successful export below comes after this count.
  EXPECT_EQ(commtest::shownMessages().size(), 2u);
  app.answer("ExportFile", 3, mzComVariantC(1));
  EXPECT_TRUE(pointer.exportFile(s("a"), s("b"), s("c")));
}

using KorvaDeskExport = commtest::CommTest;

// The catalogue's connection object and the owner the CAD side handed it.
mzIDispatchC catalogueOwner() {
  // Creating the component again gives the connection the CAD side already set up, which is how
  // its "Owner" can be read here. This must run during the wait, because the connection is cut off
  // afterwards.
  const mzIDispatchC connection = mzIDispatchC::createObject("brxtools.remotecadconn");
  return connection.getPropertyObject(mzComStringC("Owner"));
}

// One complete scene for a direct export: application, catalogue and a target in a temporary
// folder of its own. Each failure case builds a new one, so no answers or files carry over.
struct DirectExportS {
  FakeApplication app;
  FakeCatalogue catalogue;
  TempDir folder;
  std::string target = folder / "part.stp";
  // The user acts (insert or cancel) while the CAD side waits.
  void userDoes(const char* handler) {
    // Each "ServerCount" query marks one more look at the connection. On the third the handler
    // call is posted, not made on the spot, so it arrives through event processing once the query
    // has returned. The other queries post an empty event so that the wait has something to
    // process. The lambdas keep this, so the scene must outlive the wait.
    catalogue.onServerCount = [this, handler](int call) {
      if (call == 3)
        xchgtest::postToSelf([this, handler] { xchgtest::callHandler(catalogueOwner(), handler, catalogue.newItem()); });
      else
        xchgtest::postToSelf([] {});
    };
  }
  bool run() { return exportFileFromKorvaDeskDirect(s("Host 2021"), s("STEP"), s("AP214"), s(target)); }
};

TEST_F(KorvaDeskExport, DirectExportWritesTheInsertedPart) {
  DirectExportS e;
  e.userDoes("InsertHandler");
  EXPECT_TRUE(e.run());
  EXPECT_TRUE(std::filesystem::exists(e.target));
  ASSERT_EQ(e.catalogue.exports.size(), 1u);
  // The export received the connection object, listed as "<object>", and then the file name; the
  // form with two further texts was not used.
  EXPECT_EQ(e.catalogue.exports[0], (std::vector<std::string>{"<object>", e.target}));
  // The connection was set up with the description as CAD name and ended after the wait.
  const mzIDispatchC connection = mzIDispatchC::createObject("brxtools.remotecadconn");
  // "Remove" has to be the last call, so the export itself ran while the connection was still
  // registered.
  EXPECT_EQ(xchgtest::calledNames(connection.get()).back(), "Remove");
  EXPECT_EQ(connection.getProperty(mzComStringC("CadName")).asString().toStdString(), "Host 2021");
}

TEST_F(KorvaDeskExport, DirectExportFailures) {
  {
    DirectExportS e;  // success reported, but no file
    e.catalogue.writeFile = false;
    e.userDoes("InsertHandler");
    EXPECT_FALSE(e.run());
  }
  // The scene's block ends before the reset, so its objects are gone when the scripted classes are
  // cleared for the next case.
  api().reset();
  {
    DirectExportS e;  // an old target is removed first, so only a new file counts
    // The temporary stream closes at the end of this statement, so the old file is complete on
    // disk before the export starts.
    std::ofstream(e.target) << "old";
    e.catalogue.writeFile = false;
    e.userDoes("InsertHandler");
    EXPECT_FALSE(e.run());
    EXPECT_FALSE(std::filesystem::exists(e.target));
  }
  api().reset();
  {
    DirectExportS e;  // cancelled
    e.userDoes("CancelHandler");
    EXPECT_FALSE(e.run());
    EXPECT_FALSE(std::filesystem::exists(e.target));
    EXPECT_TRUE(e.catalogue.exports.empty());
  }
  api().reset();
  {
    DirectExportS e;  // no catalogue instance connected: no blocking
    // No user action is posted here: with a count of 0 the wait must give up by itself, and a loop
    // that kept waiting would hang the test.
    e.catalogue.serverCount = 0;
    EXPECT_FALSE(e.run());
  }
  api().reset();
  TempDir folder;
  EXPECT_FALSE(exportFileFromKorvaDeskDirect(s("Host"), s("STEP"), s("AP214"), s(folder / "x.stp")));  // no catalogue
}

TEST_F(KorvaDeskExport, ExportThroughTheExchangeServiceAndTheCurrentDocument) {
  korvScriptClassH service = api().defineClass("iface.xchgservice");
  api().setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
  addValue(service, "ExportFileFromKorvaDesk", korvSCRIPT_CALL, 4, mzComVariantC(true));
  EXPECT_TRUE(exportFileFromKorvaDesk(s("Host"), s("STEP"), s("AP214"), s("/tmp/x.stp")));
  const mzIDispatchC serviceObject = mzIDispatchC::createObject("iface.xchgservice");
  // Index 3 is the fourth argument, the target file. The path is only passed on to the scripted
  // service; nothing is written there.
  EXPECT_EQ(argumentsAt(serviceObject.get(), 0)[3].asString().toStdString(), "/tmp/x.stp");
  // The failure takes the place of the answer true set above. The one message counted below
  // belongs to it, so the successful call before showed none.
  api().addFailure(service, "ExportFileFromKorvaDesk", korvSCRIPT_CALL, 4, 1, "xchg", "no catalogue", 1);
  EXPECT_FALSE(exportFileFromKorvaDesk(s("Host"), s("STEP"), s("AP214"), s("/tmp/x.stp")));
  EXPECT_EQ(commtest::shownMessages().size(), 1u);

  FakeApplication app;
  EXPECT_FALSE(exportCurrentProject(s("a"), s("b"), s("c")));  // no current document
  korvScriptClassH documentClass = api().defineClass("Test.Document");
  // The answer 2 shows that any non-zero integer from "Export" counts as success here, not just 1.
  addValue(documentClass, "Export", korvSCRIPT_CALL, 3, mzComVariantC(2));
  const mzIDispatchC document = newObject(documentClass);
  addValue(app.cls, "ActiveDocument", korvSCRIPT_GET, 0, mzComVariantC(static_cast<mzIDispatch*>(document.get())));
  EXPECT_TRUE(exportCurrentProject(s("a"), s("b"), s("c")));
  EXPECT_EQ(argumentsAt(document.get(), 0)[2].asString().toStdString(), "c");
}

}  // namespace
