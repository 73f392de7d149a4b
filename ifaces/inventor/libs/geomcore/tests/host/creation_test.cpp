// The host creation context against a running host: attachment through the running-object table
// and the readiness wait; the build's global transaction; the open-document test and the DWF save.
#include <filesystem>

#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/model/addins.h"

using namespace inventor;

namespace {

// The tests count these texts in the captured log, so rewording either message in the library
// changes the counts they expect.
constexpr const char16_t* kWaitLine = u"Inventor is not ready yet. I will wait some seconds and then retry...";
constexpr const char16_t* kGiveUpLine = u"Inventor is not ready yet. Giving up";

class Creation : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

// With registerRunning false the host exists but is missing from the running-object table, so
// attaching cannot find it. readyAfter sets how many readiness polls fail before the host answers.
hostOptionsS options(int readyAfter, bool registerRunning = true) {
  hostOptionsS o;
  o.readyAfter = readyAfter;
  o.registerRunning = registerRunning;
  return o;
}

// The reference points into the fixture's host and must not outlive fx. A missing translator
// throws instead of returning null, and so does the reference cast if the add-in has another type.
hostTranslatorAddInC& dwfTranslator(hostFixtureC& fx) {
  for (const auto& addIn : fx.host().addIns())
    if (addIn->classId() == kDwfTranslatorClassId) return dynamic_cast<hostTranslatorAddInC&>(*addIn);
  throw std::runtime_error("no DWF translator");
}

TEST_F(Creation, AttachesToTheRunningHostOnceItIsReady) {
  const struct {
    int readyAfter;
    bool attached;
    int waits;
    int giveUps;
  } cases[] = {{0, true, 0, 0}, {2, true, 2, 0}, {10, false, 10, 1}};
  // A host ready after 2 polls costs two wait lines and is then attached. One that needs 10 uses
  // up all the retries: ten wait lines, one give-up line and an empty application pointer.
  for (const auto& c : cases) {
    // Each case gets its own host, because polls already answered would shorten the wait of the
    // next case.
    hostFixtureC fx(options(c.readyAfter));
    commtest::LogCapture log;
    invCreation3dS context = invCreation3dS::createForLocal(0);
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(static_cast<bool>(context.application), c.attached) << c.readyAfter;
    if (c.attached) {
      EXPECT_EQ(context.application, fx.application()) << c.readyAfter;
    }
    EXPECT_EQ(hostTools::countOf(lines, kWaitLine), c.waits) << c.readyAfter;
    EXPECT_EQ(hostTools::countOf(lines, kGiveUpLine), c.giveUps) << c.readyAfter;
    EXPECT_FALSE(context.watchdog);
    EXPECT_EQ(context.builtFiles.count(), 0);
  }
}

// The host would need 5 polls, yet no wait line may appear: a failed lookup in the running-object
// table has to end the call before the readiness loop starts.
TEST_F(Creation, WithoutARunningHostReturnsAtOnceWithoutWaiting) {
  hostFixtureC fx(options(5, false));
  commtest::LogCapture log;
  invCreation3dS context = invCreation3dS::createForLocal(120);  // a wait would take a minute
  EXPECT_FALSE(context.application);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), kWaitLine), 0);
  EXPECT_FALSE(fx.host().isReady()) << "Ready was never asked";
}

TEST_F(Creation, TheGlobalTransactionOpensAndEndsAroundTheBuild) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  invCreation3dS context = invCreation3dS::createForLocal(0);
  {
    // The inner scope destroys the run before the checks below it, which is how the destructor's
    // closing of an open transaction gets tested.
    invLocalData3dC run(&context);
    run.startGlobalTransaction();  // not permitted yet
    EXPECT_FALSE(run.transaction);
    run.allowGlobalTransaction(p.doc);
    run.startGlobalTransaction();
    run.startGlobalTransaction();  // one is open: no second
    // Two starts must leave a single open transaction. The assertion stops the test here because
    // the next lines read from that transaction.
    ASSERT_EQ(fx.host().openTransactions().size(), 1u);
    EXPECT_EQ(run.transaction.DisplayName().view(), u"KORVExport");
    EXPECT_EQ(run.transaction.State(), kTransactionOpen);
    p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 1), 1.0);
    // Ending also withdraws the permission, so allowGlobalTransaction has to be called again
    // before another transaction can start.
    run.endGlobalTransaction();
    EXPECT_TRUE(fx.host().openTransactions().empty());
    EXPECT_FALSE(run.transaction);
    EXPECT_FALSE(run.allowed);
    // A run that ends with its transaction open closes it when it is destroyed.
    run.allowGlobalTransaction(p.doc);
    run.startGlobalTransaction();
    p.extrude(p.circle(p.plane(3), 5, 5, 1), 1.0);
    EXPECT_EQ(fx.host().openTransactions().size(), 1u);
  }
  EXPECT_TRUE(fx.host().openTransactions().empty());
  const auto file = fx.target("Built.ipt");
  // With false this is a real save and not a copy, so the open document takes the name Built.ipt,
  // and IsDocLoaded can then find it by that path.
  p.doc.SaveAs(file.u16string(), false);
  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().features, 2);  // both features were committed, none undone
  EXPECT_EQ(IsDocLoaded(fx.application().Documents(), mzComStringC(file.u16string().c_str())), 1);
  EXPECT_EQ(IsDocLoaded(fx.application().Documents(), mzComStringC(fx.target("Other.ipt").u16string().c_str())), 0);
}

// Three saves of one document in a row: a successful one, one the translator refuses, and one for
// which it offers no options. The file is removed after the first, so its absence later proves
// that nothing new was written.
TEST_F(Creation, DwfIsSavedThroughTheTranslatorAndItsFailureReachesTheCaller) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  p.extrude(p.rectangle(p.plane(3), 0, 0, 2, 1), 1.0);
  hostTranslatorAddInC& dwf = dwfTranslator(fx);
  const auto file = fx.target("Part.dwf");
  const mzComStringC name(file.u16string().c_str());

  ASSERT_TRUE(saveAsDWF(name, p.doc, fx.application()));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(dwf.activated());
  ASSERT_EQ(dwf.savedCopies.size(), 1u);
  EXPECT_EQ(dwf.savedCopies[0].contextType, 13059);
  const std::vector<std::pair<std::u16string, int32_t>> expected = {
      {u"Publish_All_Sheets", 0}, {u"Publish_Component_Props", 1}, {u"Publish_Mass_Props", 1}, {u"Launch_Viewer", 0}};
  ASSERT_EQ(dwf.savedCopies[0].options.size(), expected.size());
  // Options are compared by position, so their order counts as well as their values. The type is
  // checked separately because the cast to LONG would also convert other variant types.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dwf.savedCopies[0].options[i].first, expected[i].first);
    EXPECT_EQ(dwf.savedCopies[0].options[i].second.vt, VT_I4);
    EXPECT_EQ(static_cast<LONG>(dwf.savedCopies[0].options[i].second), expected[i].second);
  }
  std::filesystem::remove(file);

  // The translator refuses: the caller learns it, one warning names the export, nothing is written.
  fx.host().faults().add("TranslatorAddIn.SaveCopyAs#1=E_FAIL \"disk full\"");
  {
    commtest::LogCapture log;
    EXPECT_FALSE(saveAsDWF(name, p.doc, fx.application()));
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Save as DWF"), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(file));

  // No save-copy-as options for the document: nothing written, nothing to report.
  dwf.hasSaveCopyAsOptions = false;
  commtest::LogCapture quiet;
  // True here means only that nothing failed. A caller cannot take it as proof that a file exists.
  EXPECT_TRUE(saveAsDWF(name, p.doc, fx.application()));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(hostTools::countOf(hostTools::entries(quiet), u"Source=Save as DWF"), 0);
}

TEST_F(Creation, WithoutATranslatorTheDocumentSavesACopyItself) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  // No add-in answers the translator interface.
  fx.host().faults().add("QI:TranslatorAddIn:{6ECCBC87-A50D-11D4-8DE4-0010B541CAA8}#*=noint");
  const auto file = fx.target("Copy.dwf");
  EXPECT_TRUE(saveAsDWF(mzComStringC(file.u16string().c_str()), p.doc, fx.application()));
  EXPECT_TRUE(std::filesystem::exists(file));
  // The fault blocks only the COM interface query. dwfTranslator uses a C++ cast on the host's own
  // object, so it still reaches the add-in and can show that it was never used.
  EXPECT_TRUE(dwfTranslator(fx).savedCopies.empty());
  EXPECT_TRUE(p.doc.FullFileName().view().empty()) << "a copy: the document keeps its own name";
}

}  // namespace
