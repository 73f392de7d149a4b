// The catalogue's user-interface entries: the menu cache, entries and environments against the
// engine's menu service reading a menu description file, and failures against scripted services.
#include <gtest/gtest.h>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommmenu.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/tests/test_env.h"

namespace {

using namespace commtest;
using namespace KorvCadComm;
using namespace script_fixture;
using commtest::app;

// Four entries with the indexes 0 to 3. The second is a separator, the third belongs to two
// environments but is disabled in one of them, and the last has a key and a separator flag that
// cannot be converted. Entries without an Environments line belong to every environment.
const char* const kMenuFile =
    "[Menu]\nMenuName = KORVA\nToolbarExtraLargeIcon = tb64.png\n"
    "[Entry]\nKey = 1\nDisplayText = Catalogue\nDisplayShortText = Cat\nHelpText = Opens it\n"
    "SmallIcon = s.png\nLargeIcon = l.png\nExtraLargeIcon = xl.png\nParent = KORVA\nCallback = \"cat\"\n"
    "[Entry]\nKey = 2\nSeparator = true\n"
    "[Entry]\nKey = 3\nDisplayText = Edit\nEnvironments = context, part\nDisabled = part\n"
    "[Entry]\nKey = many\nSeparator = perhaps\nEnvironments = drawing\n";

class CatalogueMenu : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    // The cache outlives a single test. It is emptied here so that a menu opened by an earlier
    // test cannot answer in place of this test's file.
    menuCache().reset();
    m_folder.write("menu.ini", kMenuFile);
  }
  void TearDown() override {
    // Emptied before the base class tears down, because the cached menu may be a scripted object
    // of this test.
    menuCache().reset();
    CommTest::TearDown();
  }
  TempDir m_folder;
  // Initialised from m_folder, so it must stay declared after it. The file is written only later,
  // in SetUp, which is early enough because the menu is read on the first request.
  ScopedEnv m_config{"KORV_CONFIG_DIR", m_folder.path().c_str()};
};

TEST_F(CatalogueMenu, EntriesAndMenuTextsFromTheDescriptionFile) {
  const cadIfaceUIC ui = getCadIfaceUI();
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui.getMenuName().toStdString(), "KORVA");
  EXPECT_EQ(ui.getToolbarExtraLargeIcon().toStdString(), "tb64.png");
  EXPECT_EQ(ui.getMenuSmallIcon().toStdString(), "");
  ASSERT_EQ(ui.getCount(), 4);
  const cadIfaceUIEntryC first = ui.getItem(0);
  EXPECT_EQ(first.getKey(), 1);
  EXPECT_FALSE(first.isSeparator());
  // Values are taken as they stand in the file: the callback keeps its quotation marks.
  const std::vector<std::string> texts = {
      first.getDisplayText().toStdString(), first.getDisplayShortText().toStdString(),
      first.getHelpText().toStdString(),    first.getSmallIcon().toStdString(),
      first.getLargeIcon().toStdString(),   first.getExtraLargeIcon().toStdString(),
      first.getParent().toStdString(),      first.getCallback().toStdString()};
  EXPECT_EQ(texts, (std::vector<std::string>{"Catalogue", "Cat", "Opens it", "s.png", "l.png", "xl.png", "KORVA",
                                             "\"cat\""}));
  EXPECT_TRUE(ui.getItem(1).isSeparator());
  // A key that is no number reads 0, a separator flag that is no boolean reads false.
  EXPECT_EQ(ui.getItem(3).getKey(), 0);
  EXPECT_FALSE(ui.getItem(3).isSeparator());
  // An index the menu refuses gives an empty entry that reads as empty, 0 and false.
  const cadIfaceUIEntryC missing = ui.getItem(9);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.getDisplayText().toStdString(), "");
  EXPECT_EQ(missing.getKey(), 0);
  EXPECT_FALSE(missing.isSeparator());
}

TEST_F(CatalogueMenu, EnvironmentListsAndTests) {
  const cadIfaceUIC ui = getCadIfaceUI();
  // The entries 1 and 2 name no environment and so appear in every list. "context" adds entry 3,
  // which puts it at index 2, and "drawing" adds the last entry, so both lists hold three.
  const cadIfaceUIC context = ui.getMenuListForEnvironment(s("context"));
  ASSERT_EQ(context.getCount(), 3);  // every entry without environments, and the context entry
  EXPECT_EQ(context.getItem(2).getKey(), 3);
  EXPECT_EQ(ui.getMenuListForEnvironment(s("drawing")).getCount(), 3);
  struct CaseS {
    int key;
    const char* environment;
    bool enabled;
  };
  // Entry 3 fails in "part" because it is disabled there, and in "assembly" because that
  // environment is not in its list. A separator is never enabled, and neither is an unknown key
  // such as 42.
  for (const CaseS& c : {CaseS{1, "context", true}, CaseS{3, "context", true}, CaseS{3, "part", false},
                         CaseS{3, "assembly", false}, CaseS{2, "context", false}, CaseS{42, "context", false}}) {
    SCOPED_TRACE(std::to_string(c.key) + " " + c.environment);
    EXPECT_EQ(ui.testMenuItem(c.key, s(c.environment)), c.enabled);
  }
  EXPECT_TRUE(ui.executeMenuItem(1));
  EXPECT_EQ(commtest::shownMessages(), (std::vector<commtest::ShownS>{{korvAPP_STATUS, u"Menu 1: Catalogue"}}));
  // An unknown entry is a failed call, shown through the engine.
  EXPECT_FALSE(ui.executeMenuItem(42));
  EXPECT_EQ(commtest::shownMessages().size(), 2u);
  EXPECT_EQ(commtest::shownMessages()[1].kind, korvAPP_EXCEPTION);
}

TEST_F(CatalogueMenu, TheMenuIsFetchedAndOpenedOnce) {
  // The engine's own service is hidden so that the scripted class of the same name answers
  // instead.
  app().hideComponent("iface.menuservice", 1);
  korvScriptClassH service = api().defineClass("iface.menuservice");
  api().setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
  korvScriptClassH menuClass = api().defineClass("Test.Menu");
  api().addFailure(menuClass, "Open", korvSCRIPT_CALL, 0, 1, "menu", "no menu file", 1);
  addValue(menuClass, "TestMenu", korvSCRIPT_CALL, 2, mzComVariantC("yes"));
  // GetMenu hands out this one object every time, so the calls recorded on it cover all attempts
  // to open the menu.
  const mzIDispatchC menu = newObject(menuClass);
  addValue(service, "GetMenu", korvSCRIPT_CALL, 0, mzComVariantC(static_cast<mzIDispatch*>(menu.get())));

  // A failed "Open" is shown and caches nothing.
  EXPECT_FALSE(getCadIfaceUI());
  EXPECT_FALSE(menuCache());
  EXPECT_EQ(commtest::shownMessages().size(), 1u);

  // Adding the member again replaces the failing one, also for the menu object that already
  // exists.
  addValue(menuClass, "Open", korvSCRIPT_CALL, 0, mzComVariantC(1));
  // Without this the failed first attempt would be counted too, giving two calls of "Open" and of
  // "GetMenu" instead of one.
  api().clearCalls();
  const cadIfaceUIC first = getCadIfaceUI();
  const cadIfaceUIC second = getCadIfaceUI();
  EXPECT_TRUE(first && second);
  EXPECT_EQ(callCount(menu.get()), 1u);  // one "Open"
  uint32_t getMenus = 0;
  // The test holds no pointer to the service object, so it goes through the calls of all objects
  // and counts by name.
  for (uint32_t i = 0; i < callCount(); ++i) getMenus += std::string(callAt(nullptr, i).name) == "GetMenu";
  EXPECT_EQ(getMenus, 1u);
  // An answer of "TestMenu" that is no boolean reads as disabled.
  EXPECT_FALSE(first.testMenuItem(1, s("context")));
}

TEST_F(CatalogueMenu, WithoutAMenuFileOrServiceThereIsNoDescription) {
  // Overrides the fixture's setting with a folder that does not exist. As a local it is destroyed
  // before the fixture's own guard, so the two settings are undone in reverse order.
  ScopedEnv elsewhere("KORV_CONFIG_DIR", (m_folder / "none").c_str());
  EXPECT_FALSE(getCadIfaceUI());
  EXPECT_EQ(commtest::shownMessages().size(), 1u);  // "Menu description not found"
  // This second step works only because the failure above cached nothing; a cached menu would be
  // returned without asking for the service.
  app().hideComponent("iface.menuservice", 1);
  commtest::LogCapture log;
  EXPECT_FALSE(getCadIfaceUI());
  EXPECT_TRUE(log.has(u"failed to retrieve iface.menuservice"));
}

// A plain test without the fixture, since it needs no engine. It checks only that the file is
// there, not its content, and the macro must expand to a string literal to be joined with the
// path.
TEST(InstalledMenu, TheInstallTreeHoldsAMenuDescription) {
  EXPECT_TRUE(std::filesystem::exists(KORV_TEST_BRELLIX_DIR "/config/menu.ini"));
}

}  // namespace
