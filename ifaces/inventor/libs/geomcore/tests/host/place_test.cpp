// Placing a file through the host's place commands.
#include <gtest/gtest.h>

#include "KorvCadComm/tests/commtest.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/uistate.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/part_kit.h"

namespace {

using hostPartKit::kAssembly;

constexpr int32_t kPart = 12290;const std::u16string kFailed = u"Creation Warning: PlaceComponent failed";

TEST(HostPlaceComponent, TheFilesExtensionChoosesTheCommandExactly) {
  struct caseS {
    const char* file;
    const char* command;
  } cases[] = {
      {"/parts/bore.ide", "PartiFeatureInsertCmd"},
      {"/parts/bore.IDE", "AssemblyPlaceComponentCmd"},
      {"/parts/bore.Ide", "AssemblyPlaceComponentCmd"},
      {"/parts/pin.ipt", "AssemblyPlaceComponentCmd"},
      {"/parts/frame.iam", "AssemblyPlaceComponentCmd"},
      {"/parts/pin", "AssemblyPlaceComponentCmd"},
  };
  for (const caseS& c : cases)
    EXPECT_EQ(placeComponentCommand(mzComStringC(c.file)).toStdString(), c.command) << c.file;
}

TEST(HostPlaceComponent, WithoutADocumentNothingHappens) {
  hostFixtureC fx;
  commtest::LogCapture log;
  placeComponent(fx.application(), mzComStringC("/parts/pin.ipt"));
  EXPECT_TRUE(log.has(u"Enter PlaceComponent"));
  EXPECT_FALSE(log.has(u"Add to clipboard"));
  EXPECT_FALSE(log.has(kFailed));
}

TEST(HostPlaceComponent, AHostFailureIsReportedNotPassedOn) {
  hostFixtureC fx;
  fx.application().Documents().Add(kAssembly, u"", true);
  // The host refuses the hand-over (or, without a command manager, answers E_NOTIMPL before it):
  // the failure reaches the warning report, the caller sees none.
  ASSERT_TRUE(fx.host().faults().add("CommandManager.PostPrivateEvent#*=E_FAIL \"busy\""));
  commtest::LogCapture log;
  EXPECT_NO_THROW(placeComponent(fx.application(), mzComStringC("/parts/pin.ipt")));
  EXPECT_TRUE(log.has(kFailed));
  EXPECT_FALSE(log.has(u"Execute"));
}

TEST(HostPlaceComponent, TheCommandRunsAfterTheFileIsHandedOver) {
  struct caseS {
    const char* file;
    int32_t documentType;  // the document the command works in
    hostRunningCommandS::kindE kind;
  } cases[] = {
      {"/parts/pin.ipt", kAssembly, hostRunningCommandS::kindE::placeComponent},
      {"/parts/bore.ide", kPart, hostRunningCommandS::kindE::insertIFeature},
  };
  for (const caseS& c : cases) {
    hostFixtureC fx;
    fx.application().Documents().Add(c.documentType, u"", true);
    commtest::LogCapture log;
    placeComponent(fx.application(), mzComStringC(c.file));
    EXPECT_FALSE(log.has(kFailed)) << c.file;
    const int handed = log.indexOf(u"Add to clipboard");
    ASSERT_GE(handed, 0) << c.file;
    EXPECT_GT(log.indexOf(u"Execute", handed), handed) << c.file;
    // The host runs the command on the file it was handed, waiting for the user to place it.
    const hostRunningCommandS& running = fx.host().ui().running;
    EXPECT_EQ(running.kind, c.kind) << c.file;
    EXPECT_EQ(hostUtf8(running.file), c.file);
  }
}

}  // namespace
