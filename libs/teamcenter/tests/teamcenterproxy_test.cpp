// The Teamcenter proxy against the host's integration add-in: found by class id, every command
// through the command shell, input checks answered as data, preference reads, and the answers the
// proxy refuses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "atl/atlexcept.h"
#include "libs/teamcenter/teamcenterproxy.h"
#include "platform/inventor/teamcenter/teamcenter.h"
#include "platform/inventor/testing/host_fixture.h"

namespace {

// The initializer runs setenv during static initialisation, ahead of the test bodies; its last
// argument 0 keeps a BRELLIX value that the environment already has. The comma expression makes
// the constant true whatever setenv returns.
const bool kEngineFolderSet = (setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0), true);

using strings = std::vector<std::u16string>;

// Keeps the order of the values. It serves for argument lists and for array arguments alike: a
// member taking an array gets arrayOf({mzComVariantC(arrayOf(input))}), one argument that is
// itself an array.
mzComVariantArrayC arrayOf(const std::vector<mzComVariantC>& values) {
  mzComVariantArrayC a;
  for (const mzComVariantC& v : values) a.append(v);
  return a;
}

// Elements are compared as texts, so a test does not notice whether an element was a string or a
// number; length and order are kept.
strings textsOf(const mzComVariantArrayC& a) {
  strings out;
  for (uint32_t i = 0; i < a.size(); ++i) {
    mzComStringC s;
    a[i].toString(s);
    out.push_back(s.toStdWString());
  }
  return out;
}

// Status starts at 99, a value no test expects, so a call that left it unset cannot pass for
// success (0). Code, source and description keep their defaults when the call delivers no
// exception object.
struct callS {
  uint32_t status = 99;
  mzComVariantC result;
  int32_t code = 0;
  std::u16string source, description;
};

// A member called by name, as the catalogue's scripts call it.
callS callByName(teamcenterProxyC& proxy, const char* name, const std::vector<mzComVariantC>& arguments) {
  callS c;
  mzComPtrT<mzIException> exception;
  // Failures inside the member come back as a status and an exception object here, whereas a
  // direct C++ call of the same member throws.
  c.status = proxy.invokeByName(mzComStringC(name), proxyKindCall, arrayOf(arguments), c.result, exception);
  if (exception) {
    mzComStringC s, d;
    exception->getSource(s);
    exception->getDescription(d);
    exception->getCode(c.code);
    c.source = s.toStdWString();
    c.description = d.toStdWString();
  }
  return c;
}

// Each test gets a fresh simulated host with the add-in enabled. Tests program the add-in's
// behaviour through state, act through a proxy from make(), then read back what arrived in
// state->calls.
class TeamcenterProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kEngineFolderSet);
    // Has to come before make(): the proxy's constructor looks for the add-in and throws when the
    // host has none.
    state = hostEnableTeamcenter(fx.host());
  }
  mzComObjPtrT<teamcenterProxyC> make() { return mzComObjPtrT<teamcenterProxyC>(new teamcenterProxyC(fx.application())); }
  // Command names in the order they arrived, so one comparison checks which commands were sent,
  // how often and in what sequence.
  strings commands() const {
    strings out;
    for (const hostTcCallS& c : state->calls) out.push_back(c.command);
    return out;
  }

  hostFixtureC fx;
  // Shared with the simulated host, so a change made after the proxy exists still affects its next
  // command.
  std::shared_ptr<hostTeamcenterS> state;
};

// A plain TEST with its own host, because the TeamcenterProxy fixture would enable the add-in
// whose absence is tested here.
TEST(TeamcenterProxyAbsent, NoAddInGivesNoObjectAndNothingThrownIntoTheEngine) {
  ASSERT_TRUE(kEngineFolderSet);
  hostFixtureC fx;
  EXPECT_THROW(teamcenterProxyC{fx.application()}, _com_error);
  mzComPtrT<mzIDispatch> made;
  EXPECT_NO_THROW(made = teamcenterProxyC::create(fx.application()));
  EXPECT_FALSE(made);
}

TEST_F(TeamcenterProxy, CreatedAsTheEnginesDispatch) {
  mzComPtrT<mzIDispatch> made = teamcenterProxyC::create(fx.application());
  ASSERT_TRUE(made);
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  EXPECT_EQ(made->invokeByName(mzComStringC("open"), proxyKindCall, arrayOf({mzComVariantC("uid-7")}), result, exception),
            0u);
  // Exactly one call also shows that creating the proxy sends no command by itself. The script
  // member "open" reaches the add-in as "Open".
  ASSERT_EQ(state->calls.size(), 1u);
  EXPECT_EQ(state->calls[0].command, u"Open");
  EXPECT_EQ(state->calls[0].input, strings{u"uid-7"});
}

// The two cases are an add-in with no automation object and one whose object lacks the interface.
// In both the proxy can still be made, and the failure appears with the first command.
TEST_F(TeamcenterProxy, WithoutTheAutomationInterfaceEveryCommandFailsWithEPointer) {
  const struct {
    bool automationNull, offersInterface;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    state->automationNull = c.automationNull;
    state->offersInterface = c.offersInterface;
    // Outside the try block, so an exception while making the proxy fails the test instead of
    // being taken for the expected E_POINTER.
    auto proxy = make();
    try {
      proxy->commandShell(mzComVariantArrayC(), mzComStringC("Open"));
      ADD_FAILURE() << "sent without the interface";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }
    EXPECT_EQ(callByName(*proxy, "selectFolder", {}).status, uint32_t(proxyResultFailed));
  }
  // The missing interface is noticed before anything is sent, so the add-in has recorded no call
  // from either case.
  EXPECT_TRUE(state->calls.empty());
  // Any other refusal of the interface is a failure of the host.
  state->automationNull = false;
  // offersInterface is still false from the second case; what changes is the error code of the
  // refusal. With this code the constructor throws, and create() turns that into an empty pointer.
  state->refusal = E_ACCESSDENIED;
  EXPECT_THROW(make(), _com_error);
  EXPECT_FALSE(teamcenterProxyC::create(fx.application()));
}

TEST_F(TeamcenterProxy, NextItemIdsSendOnlyCheckedInput) {
  auto proxy = make();
  const struct {
    std::vector<mzComVariantC> input;
    const char16_t* answer;  // null: sent
  } cases[] = {
      {{}, u"illegal input data - odd number of parameters"},
      {{mzComVariantC("Part"), mzComVariantC(1), mzComVariantC("Item")}, u"illegal input data - odd number of parameters"},
      {{mzComVariantC("Part"), mzComVariantC(0)}, u"illegal input data - not a number"},
      {{mzComVariantC("Part"), mzComVariantC("two")}, u"illegal input data - not a number"},
      {{mzComVariantC("Gadget"), mzComVariantC(1)}, u"illegal input data - not a legal teamcenter type"},
      // the first failing element decides
      {{mzComVariantC("Gadget"), mzComVariantC(0)}, u"illegal input data - not a legal teamcenter type"},
      {{mzComVariantC("Part"), mzComVariantC(2), mzComVariantC("Item"), mzComVariantC("1")}, nullptr},
  };
  for (const auto& c : cases) {
    const callS r = callByName(*proxy, "getNextItemAndRevisionId", {mzComVariantC(arrayOf(c.input))});
    // A rejected input is still a successful call: the message travels in the returned array, so
    // scripts must look at the answer and not at the status.
    ASSERT_EQ(r.status, 0u);
    mzComVariantArrayC answer;
    ASSERT_EQ(r.result.getArray(answer), 0);
    if (c.answer)
      EXPECT_EQ(textsOf(answer), strings{c.answer}) << c.input.size();
    else
      EXPECT_EQ(textsOf(answer), (strings{u"1", u"000001", u"A", u"000002", u"A", u"000003", u"A"}));
  }
  // The types are asked for once; only the valid input reaches the add-in.
  EXPECT_EQ(commands(), (strings{u"GetItemTypes", u"GetNextItemAndRevisionId"}));
  // Index 1, because call 0 was GetItemTypes. The count given as the number 2 arrives as the text
  // "2"; with the "1" for Item that makes three id and revision pairs in the answer above.
  EXPECT_EQ(state->calls[1].input, (strings{u"Part", u"2", u"Item", u"1"}));
}

TEST_F(TeamcenterProxy, ItemTypesAskedAgainWhileTheListIsEmpty) {
  // A status other than "1" leaves the list of types empty, so even "Part" is refused as not
  // legal.
  state->answer(u"GetItemTypes", {u"0"});
  auto proxy = make();
  const std::vector<mzComVariantC> input{mzComVariantC("Part"), mzComVariantC(1)};
  EXPECT_EQ(textsOf(proxy->getNextItemAndRevisionId(arrayOf(input))), strings{u"illegal input data - not a legal teamcenter type"});
  // Removes the programmed answer, and the simulated add-in reports its usual types again. The
  // same proxy recovers because an empty list is asked for anew at the next check.
  state->answers.clear();
  EXPECT_EQ(textsOf(proxy->getNextItemAndRevisionId(arrayOf(input))), (strings{u"1", u"000001", u"A"}));
  EXPECT_EQ(commands(), (strings{u"GetItemTypes", u"GetItemTypes", u"GetNextItemAndRevisionId"}));
}

TEST_F(TeamcenterProxy, ImportPacksOnlyTheGivenOptionals) {
  auto proxy = make();
  // Arguments follow importToTC's parameters: path, id, revision, item type, description, part
  // number, folder UID, overwrite flag.
  std::vector<mzComVariantC> args{mzComVariantC("C:/w/a.ipt"), mzComVariantC(""), mzComVariantC("B"),
                                  mzComVariantC(""), mzComVariantC(""), mzComVariantC(""),
                                  mzComVariantC(""), mzComVariantC("")};
  EXPECT_EQ(callByName(*proxy, "importToTC", args).status, 0u);
  args = {mzComVariantC("C:/w/a.ipt"), mzComVariantC("0042"), mzComVariantC("A"), mzComVariantC("Part"),
          mzComVariantC("Bolt"), mzComVariantC(""), mzComVariantC("f-1"), mzComVariantC("true")};
  EXPECT_EQ(callByName(*proxy, "importToTC", args).status, 0u);
  ASSERT_EQ(state->calls.size(), 2u);
  EXPECT_EQ(state->calls[0].command, u"ImportToTC");
  // Path, id and revision are positional, so the empty id keeps its place; dropping it would move
  // "B" into the id's position.
  EXPECT_EQ(state->calls[0].input, (strings{u"C:/w/a.ipt", u"", u"B"}));
  // The optional values are sent as "@Name=value" in parameter order. The part number is empty and
  // therefore has no entry, not even a bare "@" one.
  EXPECT_EQ(state->calls[1].input, (strings{u"C:/w/a.ipt", u"0042", u"A", u"@ItemType=Part", u"@ItemDescription=Bolt",
                                            u"@FolderUID=f-1", u"@OverwriteDataset=true"}));
}

TEST_F(TeamcenterProxy, FixedCommandsCarryTheirInput) {
  auto proxy = make();
  const mzComVariantArrayC list = arrayOf({mzComVariantC("x"), mzComVariantC("y")});
  proxy->createFolder(mzComStringC("Home"), mzComStringC("New"));
  proxy->exportTo2(list);
  proxy->getDatasetUidsFromItemRevision(list);
  proxy->getFolderUidByPath(mzComStringC("Home/CAD"));
  proxy->getItemAndItemRevisionDataFromFilename(mzComStringC("a.ipt"), mzComStringC("f-1"));
  proxy->getSitePreference(mzComStringC("site"));
  // The command name is passed on as given, so scripts can reach add-in commands that have no
  // member of their own.
  proxy->commandShell(list, mzComStringC("AnyCommand"));
  EXPECT_EQ(commands(), (strings{u"CreateFolder", u"ExportTo2", u"GetDatasetUidsFromItemRevision", u"GetFolderUidByPath",
                                 u"GetItemAndItemRevisionDataFromFilename", u"GetSitePreference", u"AnyCommand"}));
  // One entry per command, in the order of the calls above; single texts become arrays of one
  // element.
  const strings inputs[] = {{u"Home", u"New"}, {u"x", u"y"}, {u"x", u"y"}, {u"Home/CAD"}, {u"a.ipt", u"f-1"}, {u"site"}, {u"x", u"y"}};
  for (size_t i = 0; i < std::size(inputs); ++i) EXPECT_EQ(state->calls[i].input, inputs[i]) << i;
}

TEST_F(TeamcenterProxy, PreferenceReadsAndTheirErrors) {
  state->preferences[u"TC_cad_folder"] = u"Home/CAD";
  state->preferences[u"TC_site"] = u"Munich";
  auto proxy = make();
  EXPECT_EQ(proxy->getPreference2(mzComStringC("TC_cad_folder")).toStdWString(), u"Home/CAD");
  EXPECT_EQ(proxy->getSitePreference2(mzComStringC("TC_site")).toStdWString(), u"Munich");
  // Successful reads record nothing, so the text is still empty here.
  EXPECT_TRUE(proxy->getLastErrorCode().isEmpty());

  const struct {
    const char* member;
    void (*program)(hostTeamcenterS&);
    const char16_t* error;
    const char16_t* source;
  } cases[] = {
      {"getPreference2", [](hostTeamcenterS& s) { s.answer(u"GetPreference", {u"1"}); },
       u"Error while getting preference ( TC_cad_folder ) !!!", u"teamcenterProxyC::getPreference2"},
      {"getPreference2", [](hostTeamcenterS& s) { s.answer(u"GetPreference", {u"0", u"Home/CAD"}); },
       u"Error while getting preference ( TC_cad_folder ) !!!", u"teamcenterProxyC::getPreference2"},
      {"getPreference2", [](hostTeamcenterS& s) { s.fail(u"GetPreference", E_FAIL, u"service down"); },
       u"Error in TCAI-method getPreference (input: TC_cad_folder ) !!!", u"teamcenterProxyC::getPreference2"},
      {"getSitePreference2", [](hostTeamcenterS& s) { s.answer(u"GetSitePreference", {u"1", u"a", u"b"}); },
       u"Error while getting Sitepreference ( TC_cad_folder ) !!!", u"teamcenterProxyC::getSitePreference2"},
      {"getSitePreference2", [](hostTeamcenterS& s) { s.fail(u"GetSitePreference", E_FAIL, u"service down"); },
       u"Error in TCAI-method getSitePreference (input: TC_cad_folder ) !!!", u"teamcenterProxyC::getSitePreference2"},
  };
  for (const auto& c : cases) {
    // Drops what the previous case programmed, so each case meets just its own answer or failure.
    state->answers.clear();
    c.program(*state);
    const callS r = callByName(*proxy, c.member, {mzComVariantC("TC_cad_folder")});
    EXPECT_EQ(r.status, uint32_t(proxyResultFailed)) << c.member;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.description, c.error);
    EXPECT_EQ(callByName(*proxy, "getLastErrorCode", {}).result.isString(), true);
    // The text handed to the script as the exception's description is the same one that
    // getLastErrorCode returns afterwards.
    EXPECT_EQ(proxy->getLastErrorCode().toStdWString(), c.error);
  }
  // Natively: the execution exception with code 1.
  try {
    // The failure programmed by the last case is still in force, as nothing has cleared it since.
    proxy->getSitePreference2(mzComStringC("TC_cad_folder"));
    ADD_FAILURE() << "no exception";
  } catch (const proxyExecuteExceptionC& e) {
    EXPECT_EQ(e.code, 1);
  }
  // A later success leaves the recorded error.
  state->answers.clear();
  EXPECT_EQ(proxy->getPreference2(mzComStringC("TC_site")).toStdWString(), u"Munich");
  // The text is that of the last failed read, so it does not tell whether the latest call
  // succeeded; callers go by the exception.
  EXPECT_EQ(proxy->getLastErrorCode().toStdWString(), cases[4].error);
}

TEST_F(TeamcenterProxy, AnswersThatAreNoZeroBasedStringArrayAreRefused) {
  auto proxy = make();
  // One proxy meets all three forms in turn, which also shows that a refused answer does not stop
  // it from sending the next command.
  for (hostTcAnswerFormE form : {hostTcAnswerFormE::int4Elements, hostTcAnswerFormE::lowerBoundOne, hostTcAnswerFormE::nullArray}) {
    state->answerForm = form;
    try {
      proxy->open(mzComStringC("uid-1"));
      ADD_FAILURE() << "answer taken, form " << int(form);
    } catch (const CAtlException& e) {
      EXPECT_EQ(HRESULT(e), E_INVALIDARG);
    }
  }
  // All three commands reached the add-in: the answer is checked after the call, so a refusal does
  // not mean that the command was not carried out.
  EXPECT_EQ(state->calls.size(), 3u);
}

TEST_F(TeamcenterProxy, AFailingCommandRaisesTheAddInsError) {
  state->fail(u"Open", E_FAIL, u"no dataset uid-9");
  auto proxy = make();
  try {
    proxy->open(mzComStringC("uid-9"));
    ADD_FAILURE() << "failure not raised";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    // The add-in's own description survives along with the error code, so a caller can show the
    // reason and not just E_FAIL.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(e.Description())), u"no dataset uid-9");
  }
  EXPECT_EQ(callByName(*proxy, "open", {mzComVariantC("uid-9")}).status, uint32_t(proxyResultFailed));
}

}  // namespace
