// The strategy base: its script members (texts, description split, flags, options, preselections),
// the icon option rules, and how failures of the strategy reach the dialog.
#include <optional>
#include <stdexcept>

#include "KorvCadXchg/tests/placementtest.h"
#include "KorvCore/loader/tests/test_env.h"

namespace placementtest {
namespace {

// A strategy whose answers a test sets; failing makes every operation report status 1.
class TestStrategyC : public cadPlacementStrategyC {
 public:
  // The comma operator sets `out` first and then returns `fail` as the status, so the text is
  // filled in even when the call reports failure.
  uint32_t GetName(mzComStringC& out) override { return out = mzComStringC("Manual"), fail; }
  uint32_t GetDescription(mzComStringC& out) override { return out = description, fail; }
  // This and the next three overrides fall through to the base class unless `fail` is set, so the
  // tests see the base's real answers.
  uint32_t GetDoExecuteImmediate(int& out) override { return fail ? 1 : cadPlacementStrategyC::GetDoExecuteImmediate(out); }
  uint32_t GetCanExecuteRepeated(int& out) override { return fail ? 1 : cadPlacementStrategyC::GetCanExecuteRepeated(out); }
  uint32_t GetIconName(mzComStringC& out) override { return fail ? 1 : cadPlacementStrategyC::GetIconName(out); }
  uint32_t GetIconPreviewName(mzComStringC& out) override {
    return fail ? 1 : cadPlacementStrategyC::GetIconPreviewName(out);
  }
  uint32_t Supports(cadPlacementC placement, bool& out) override {
    // Reports "supported" whatever the placement is. The status alone tells success from failure.
    supported = placement.handle().get();
    return out = true, fail;
  }
  uint32_t PrepareExecute(bool& out) override { return out = true, fail; }
  // Does not look at `fail`. It has its own controls: `throws` comes first, otherwise the error
  // text and the status are handed out independently, so a failure without a message can be set
  // up.
  uint32_t Execute(cadPlacementC, mzComStringC& errors) override {
    if (throws) throw std::runtime_error("host failure");
    errors = executeErrors;
    return executeStatus;
  }
  uint32_t EndExecute() override { return fail; }

  uint32_t fail = 0;
  bool throws = false;
  mzComStringC description;
  mzComStringC executeErrors;
  uint32_t executeStatus = 0;
  // Not an owning pointer, kept only to compare identity. It is good as long as the test holds its
  // request object.
  mzIDispatch* supported = nullptr;
};

class Strategy : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    strategy = mzComObjPtrT<TestStrategyC>(new TestStrategyC());
  }
  void TearDown() override {
    // The strategy is released before the base class tears down, the reverse of the order in
    // SetUp.
    strategy = mzComObjPtrT<TestStrategyC>();
    PlacementTest::TearDown();
  }
  struct AnswerS {
    uint32_t status;
    mzComVariantC result;
    ExceptionParts failure;
  };
  // Goes through invokeByName as a script would, so the tests see what the dispatch layer makes of
  // a status or a C++ exception, not the bare return value of the override.
  AnswerS call(const char* name, const std::vector<mzComVariantC>& arguments = {}) {
    mzComVariantArrayC list;
    for (const mzComVariantC& a : arguments) list.append(a);
    AnswerS answer{};
    mzComPtrT<mzIException> exception;
    answer.status = strategy->invokeByName(mzComStringC(name), proxyKindCall, list, answer.result, exception);
    answer.failure = partsOf(exception);
    return answer;
  }
  // Drops the status and the failure, so it suits only members that are expected to succeed.
  std::string textOf(const char* name) { return text(call(name).result); }

  mzComObjPtrT<TestStrategyC> strategy;
};

// One description feeds two members. In the third case the cut is at the first line feed, after
// "Place", and the second line feed stays inside the hint. Without a line feed the whole text is
// the short text and the hint is empty.
TEST_F(Strategy, DescriptionSplitsAtTheFirstLineFeed) {
  struct CaseS {
    const char* description;
    const char* shortText;
    const char* hint;
  };
  for (const CaseS& c : {CaseS{"Place freely", "Place freely", ""}, CaseS{"Place\nPick a face", "Place", "Pick a face"},
                         CaseS{"Place\nPick a face\nthen an edge", "Place", "Pick a face\nthen an edge"}}) {
    SCOPED_TRACE(c.description);
    strategy->description = mzComStringC(c.description);
    EXPECT_EQ(textOf("GetDescription"), c.shortText);
    EXPECT_EQ(textOf("GetUserInteraction"), c.hint);
  }
}

TEST_F(Strategy, PlainMembersAnswerTheBaseValues) {
  EXPECT_EQ(textOf("GetName"), "Manual");
  EXPECT_EQ(textOf("GetInternalName"), "Manual") << "the base answers the display name";
  EXPECT_EQ(textOf("GetDoExecuteImmediate"), "0");
  EXPECT_EQ(textOf("GetCanExecuteRepeated"), "0");
  // text() puts "bool:" before boolean variants, so a bare "1" shows that the C++ bool does not
  // reach the script as a boolean.
  EXPECT_EQ(textOf("PrepareExecute"), "1");
  // EndExecute has no output value in C++; on success the script member answers 1.
  EXPECT_EQ(textOf("EndExecute"), "1");
  const mzIDispatchC request = newObject(api().defineClass("Test.Request"));
  EXPECT_EQ(text(call("Supports", {mzComVariantC(request.get())}).result), "1");
  // The strategy received the very object the script passed in, not a copy or a wrapper.
  EXPECT_EQ(strategy->supported, request.get());
}

TEST_F(Strategy, IconNamesFollowTheirKeys) {
  TempDir folder;
  folder.write("options.ini", "[Placement]\nPL_StrategyHoleIcon = \"hole.png\"\nPL_Preview = \"preview.png\"\n");
  // Declared after the folder and therefore destroyed before it, so the setting does not outlive
  // the directory it points to.
  ScopedEnv config("KORV_CONFIG_DIR", folder.path().c_str());

  EXPECT_EQ(textOf("GetIconName"), "") << "without a key the default icon name is the key, not configured here";
  EXPECT_EQ(textOf("GetIconPreviewName"), "");
  strategy->SetIconNameKey(mzComStringC("PL_StrategyMissingIcon"));
  // A key that is set but not in the file gives the default icon, whereas no key at all gave an
  // empty name above.
  EXPECT_EQ(textOf("GetIconName"), kDefaultPlacementIcon);
  strategy->SetIconNameKey(mzComStringC("PL_StrategyHoleIcon"));
  strategy->SetIconPreviewNameKey(mzComStringC("PL_Preview"));
  // The file holds the value in quotes; the answer comes without them.
  EXPECT_EQ(textOf("GetIconName"), "hole.png");
  EXPECT_EQ(textOf("GetIconPreviewName"), "preview.png");
}

TEST_F(Strategy, OptionsKeepOneEntryPerName) {
  EXPECT_EQ(text(call("HasOption", {mzComVariantC("Depth")}).result), "0");
  EXPECT_EQ(text(call("SetOption", {mzComVariantC("Depth"), mzComVariantC(1)}).result), "1");
  // The same name again replaces the value: 1 is stored first, then 2, and GetOption answers 2.
  EXPECT_EQ(text(call("SetOption", {mzComVariantC("Depth"), mzComVariantC(2)}).result), "1");
  EXPECT_EQ(text(call("HasOption", {mzComVariantC("Depth")}).result), "1");
  EXPECT_EQ(text(call("GetOption", {mzComVariantC("Depth")}).result), "2");
  EXPECT_EQ(textOf("ClearOptions"), "1");
  EXPECT_EQ(text(call("HasOption", {mzComVariantC("Depth")}).result), "0");
}

TEST_F(Strategy, PreselectionsAreHandedOutOnce) {
  const mzIDispatchC a = newObject(api().defineClass("Test.SelA"));
  const mzIDispatchC b = newObject(api().defineClass("Test.SelB"));
  mzComVariantArrayC picks;
  picks.append(mzComVariantC(a.get()));
  picks.append(mzComVariantC(b.get()));
  EXPECT_EQ(text(call("SetPreselections", {mzComVariantC(picks)}).result), "1");
  // The answer is the number of waiting objects, not a yes or no.
  EXPECT_EQ(textOf("HasPreselections"), "2");
  EXPECT_EQ(strategy->HasPreselections(), 2);
  const mzComVariantC first = call("GetPreselections").result;
  EXPECT_EQ(text(first), "[object,object]");
  mzComVariantArrayC handed;
  first.getArray(handed);
  // The second element is still `b`, so the order of the picks is kept.
  EXPECT_EQ(mzComVariantGetDispatch(handed[1]).get(), b.get());
  // Fetching empties the store, so a second fetch gets an empty array and not an error.
  EXPECT_EQ(text(call("GetPreselections").result), "[]");
  EXPECT_EQ(textOf("HasPreselections"), "0");

  // Filled again because the script's fetch emptied it. The C++ accessor below must empty it in
  // the same way.
  call("SetPreselections", {mzComVariantC(picks)});
  EXPECT_EQ(strategy->getPreselectionObjects().count(), 2);
  EXPECT_EQ(strategy->HasPreselections(), 0);
}

TEST_F(Strategy, FailedOperationsReachTheScriptAsErrorInTheMember) {
  strategy->fail = 1;
  const mzIDispatchC request = newObject(api().defineClass("Test.Request"));
  // GetInternalName is not overridden and fails through GetName, yet its error carries its own
  // name, as the loop expects of each member listed.
  for (const char* member : {"GetName", "GetInternalName", "GetIconName", "GetIconPreviewName", "GetDescription",
                             "GetDoExecuteImmediate", "GetCanExecuteRepeated", "PrepareExecute", "EndExecute"}) {
    SCOPED_TRACE(member);
    const AnswerS a = call(member);
    EXPECT_NE(a.status, 0u);
    EXPECT_EQ(a.failure.code, 1);
    EXPECT_EQ(a.failure.source, mzComStringC(member).toStdWString());
    EXPECT_EQ(a.failure.description, (mzComStringC("Error in ") + member).toStdWString());
  }
  // The exception to that rule: the hint is cut out of the description, and the error names
  // GetDescription, not the member the script called.
  EXPECT_EQ(call("GetUserInteraction").failure.description, u"Error in GetDescription");
  EXPECT_EQ(call("Supports", {mzComVariantC(request.get())}).failure.description, u"Error in Supports");
}

TEST_F(Strategy, ExecuteReportsEveryPlacementThatDidNotHappen) {
  const mzIDispatchC request = newObject(api().defineClass("Test.Request"));
  struct CaseS {
    const char* name;
    uint32_t status;
    const char* errors;
    const char* answer;
  };
  // An empty answer means the placement happened. Status 1 with "Msg" answers "Msg", and status 1
  // with no text must not look like success, so it becomes "Error in Execute".
  for (const CaseS& c : {CaseS{"placed", 0, "", ""}, CaseS{"failed with a message", 1, "Msg", "Msg"},
                         CaseS{"failed silently still fails", 1, "", "Error in Execute"}}) {
    SCOPED_TRACE(c.name);
    strategy->executeStatus = c.status;
    strategy->executeErrors = mzComStringC(c.errors);
    const AnswerS a = call("Execute", {mzComVariantC(request.get())});
    // An ordinary failure travels in the result text while the call itself succeeds. Only an
    // exception, tested below, makes the call fail.
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(text(a.result), c.answer);
  }
  strategy->throws = true;
  const AnswerS thrown = call("Execute", {mzComVariantC(request.get())});
  EXPECT_NE(thrown.status, 0u);
  EXPECT_EQ(thrown.failure.source, u"Execute");
  // The exception's own text, "host failure", is not passed on; the script gets the general
  // message.
  EXPECT_EQ(thrown.failure.description, u"Error in Execute");
}

}  // namespace
}  // namespace placementtest
