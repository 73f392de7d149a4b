// The Teamcenter integration add-in as the add-in's code reaches it: found by class id among the
// host's add-ins, its automation object queried for the automation interface, every command through
// the command shell (vtable call) with string arrays in and out.
#include <gtest/gtest.h>

#include "inventor/teamcenter.h"
#include "platform/inventor/teamcenter/teamcenter.h"
#include "platform/inventor/testing/host_fixture.h"

using namespace inventor;

namespace {

using strings = std::vector<std::u16string>;

// The caller owns the returned array and must destroy it. SafeArrayPutElement copies the string,
// so the wrapper may free its own in each round. An empty list gives an array of no elements, not
// a null pointer.
SAFEARRAY* bstrArray(const strings& elements) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(elements.size()));
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    _bstr_t text(elements[static_cast<size_t>(i)].c_str());
    SafeArrayPutElement(a, &i, static_cast<BSTR>(text));
  }
  return a;
}

// What the command shell answered: HRESULT, flag, and the array's element type, lower bound and
// texts (when it is an array of BSTR).
struct shellS {
  // The fields start as a failure without an array, so a null output array needs no branch of its
  // own in shell.
  HRESULT hr = E_UNEXPECTED;
  bool done = false, array = false;
  VARTYPE vt = VT_EMPTY;
  LONG lower = 0;
  strings elements;
};

// Runs one command and copies the answer into plain values. Both arrays are destroyed here, so a
// test can keep the result without owning COM memory.
shellS shell(ITeamcenterAutomation* tc, const std::u16string& command, const strings& input) {
  SAFEARRAY* in = bstrArray(input);
  SAFEARRAY* out = nullptr;
  // The flag starts as true, so a test that finds it false knows the command shell itself cleared
  // it.
  VARIANT_BOOL done = VARIANT_TRUE;
  _bstr_t name(command.c_str());
  shellS r;
  r.hr = tc->CommandShell(in, name, &out, &done);
  SafeArrayDestroy(in);
  r.done = done != VARIANT_FALSE;
  if (out) {
    r.array = true;
    SafeArrayGetVartype(out, &r.vt);
    LONG upper = -1;
    SafeArrayGetLBound(out, 1, &r.lower);
    SafeArrayGetUBound(out, 1, &upper);
    // Reading starts at the array's own lower bound: with bound 1 and four elements, i runs from 1
    // to 4. Other element types are skipped, because their elements do not fit a BSTR. An empty
    // array has an upper bound one below the lower and gives no round.
    for (LONG i = r.lower; r.vt == VT_BSTR && i <= upper; ++i) {
      BSTR text = nullptr;
      SafeArrayGetElement(out, &i, &text);
      // The length comes from the BSTR and not from a terminator, so embedded zeros survive. The
      // element is a copy that must be freed.
      r.elements.emplace_back(text, SysStringLen(text));
      SysFreeString(text);
    }
    SafeArrayDestroy(out);
  }
  return r;
}

// The add-in's road: ItemById, Automation, QueryInterface. Null (with hr) when the road ends.
ITeamcenterAutomation* automationOf(hostFixtureC& fx, HRESULT* hr = nullptr) {
  // ItemById raises a COM error when the add-in is not enabled, so that case leaves by exception
  // and not as a null result.
  ApplicationAddInPtr addIn = fx.application().ApplicationAddIns().ItemById(kTeamcenterAddInClassId);
  ObjectPtr automation = addIn.Automation();
  ITeamcenterAutomation* tc = nullptr;
  // This value stays when the add-in has no automation object, which keeps that case apart from a
  // refused interface.
  HRESULT h = E_POINTER;
  // A successful query adds a reference, which the caller has to release.
  if (automation) h = automation.GetInterfacePtr()->QueryInterface(IID_ITeamcenterAutomation, reinterpret_cast<void**>(&tc));
  if (hr) *hr = h;
  return tc;
}

TEST(Teamcenter, PresentOnlyWhenEnabled) {
  hostFixtureC fx;
  ApplicationAddInsPtr addIns = fx.application().ApplicationAddIns();
  try {
    addIns.ItemById(kTeamcenterAddInClassId);
    ADD_FAILURE() << "found without being enabled";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
  }
  const int32_t before = addIns.Count();
  hostEnableTeamcenter(fx.host());
  // With the call before it this makes three enablings, yet the count below may rise by one.
  EXPECT_EQ(hostEnableTeamcenter(fx.host()), hostEnableTeamcenter(fx.host()));  // once
  EXPECT_EQ(addIns.Count(), before + 1);
  // The lookup is given the class id in lower case, while ClassIdString must still answer in the
  // spelling of the constant.
  ApplicationAddInPtr tc = addIns.ItemById(u"{eed6d3f9-d6ab-48b4-bc26-3d7d0ecef569}");
  EXPECT_EQ(tc.ClassIdString().view(), kTeamcenterAddInClassId);
}

TEST(Teamcenter, AutomationAndInterfaceSwitches) {
  hostFixtureC fx;
  // The returned state is shared with the add-in inside the host, so each switch set below acts on
  // the next call without enabling again.
  auto state = hostEnableTeamcenter(fx.host());
  state->automationNull = true;
  EXPECT_FALSE(ApplicationAddInPtr(fx.application().ApplicationAddIns().ItemById(kTeamcenterAddInClassId)).Automation());
  state->automationNull = false;
  state->offersInterface = false;
  HRESULT hr = S_OK;
  EXPECT_EQ(automationOf(fx, &hr), nullptr);
  EXPECT_EQ(hr, E_NOINTERFACE);
  // The interface is still switched off here; this replaces the code with which the query is
  // refused.
  state->refusal = E_ACCESSDENIED;  // a refusal other than "no such interface"
  EXPECT_EQ(automationOf(fx, &hr), nullptr);
  EXPECT_EQ(hr, E_ACCESSDENIED);
  state->offersInterface = true;
  ITeamcenterAutomation* tc = automationOf(fx, &hr);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(tc->Reserved(), E_NOTIMPL);  // the first operation: never the command shell
  EXPECT_EQ(shell(tc, u"Open", {u"uid-1"}).elements, strings{u"1"});
  tc->Release();
}

// The cases run in order against one state. The number counter carries over: two parts and one
// item take 000001 to 000003, so the next request gets 000004. Moving a case changes the expected
// answers.
TEST(Teamcenter, DefaultAnswersAndTheRecord) {
  hostFixtureC fx;
  auto state = hostEnableTeamcenter(fx.host());
  state->preferences[u"TC_cad_folder"] = u"Home/CAD";
  ITeamcenterAutomation* tc = automationOf(fx);
  ASSERT_NE(tc, nullptr);
  const struct {
    const char16_t* command;
    // The first answer element is a text flag: 1 for a result, 0 when, for example, the preference
    // is unknown. The data follows it.
    strings input, answer;
  } cases[] = {
      {u"GetItemTypes", {}, {u"1", u"Item", u"Part", u"Document"}},
      {u"GetPreference", {u"TC_cad_folder"}, {u"1", u"Home/CAD"}},
      {u"GetSitePreference", {u"TC_cad_folder"}, {u"1", u"Home/CAD"}},
      {u"GetPreference", {u"unknown"}, {u"0"}},
      {u"GetNextItemAndRevisionId", {u"Part", u"2", u"Item", u"1"}, {u"1", u"000001", u"A", u"000002", u"A", u"000003", u"A"}},
      {u"GetNextItemAndRevisionId", {u"Part", u"1"}, {u"1", u"000004", u"A"}},
      {u"ImportToTC", {u"/parts/Bolt.ipt", u"", u""}, {u"1", u"uid-000001"}},
      {u"SelectFolder", {}, {u"1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command, c.command + std::char_traits<char16_t>::length(c.command)));
    const shellS r = shell(tc, c.command, c.input);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(r.lower, 0);
    EXPECT_EQ(r.elements, c.answer);
  }
  // This must be a fatal check, because the loop below uses the number of recorded calls as an
  // index into cases.
  ASSERT_EQ(state->calls.size(), std::size(cases));
  for (size_t i = 0; i < state->calls.size(); ++i) {
    EXPECT_EQ(state->calls[i].command, cases[i].command);
    EXPECT_EQ(state->calls[i].input, cases[i].input);  // element for element, empty ones included
  }
  // Of the three inputs of ImportToTC, the file path is what the import list keeps.
  EXPECT_EQ(state->imported, strings{u"/parts/Bolt.ipt"});
  // A test's answer takes the default's place.
  state->answer(u"GetItemTypes", {u"1", u"Design"});
  EXPECT_EQ(shell(tc, u"GetItemTypes", {}).elements, (strings{u"1", u"Design"}));
  tc->Release();
}

TEST(Teamcenter, AnswerFormSwitches) {
  hostFixtureC fx;
  auto state = hostEnableTeamcenter(fx.host());
  ITeamcenterAutomation* tc = automationOf(fx);
  ASSERT_NE(tc, nullptr);
  // The shell helper reports the type of such an array and leaves its elements unread.
  state->answerForm = hostTcAnswerFormE::int4Elements;
  shellS r = shell(tc, u"GetItemTypes", {});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_TRUE(r.array);
  EXPECT_EQ(r.vt, VT_I4);
  state->answerForm = hostTcAnswerFormE::lowerBoundOne;
  r = shell(tc, u"GetItemTypes", {});
  EXPECT_EQ(r.vt, VT_BSTR);
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(r.elements, (strings{u"1", u"Item", u"Part", u"Document"}));
  // Success and a true flag do not imply an array, so a caller must test the pointer separately.
  state->answerForm = hostTcAnswerFormE::nullArray;
  r = shell(tc, u"GetItemTypes", {});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_TRUE(r.done);
  EXPECT_FALSE(r.array);
  // Every answer form still leaves its call in the record.
  EXPECT_EQ(state->calls.size(), 3u);
  tc->Release();
}

TEST(Teamcenter, FailuresLeaveErrorInformation) {
  hostFixtureC fx;
  auto state = hostEnableTeamcenter(fx.host());
  state->fail(u"GetPreference", E_FAIL, u"No Teamcenter session");
  ITeamcenterAutomation* tc = automationOf(fx);
  ASSERT_NE(tc, nullptr);
  // The flag went in as true, so finding it false below shows that the failing call reset it.
  const shellS r = shell(tc, u"GetPreference", {u"TC_cad_folder"});
  EXPECT_EQ(r.hr, E_FAIL);
  EXPECT_FALSE(r.done);
  EXPECT_FALSE(r.array);
  ASSERT_EQ(state->calls.size(), 1u);  // a failing call is recorded too
  EXPECT_EQ(state->calls[0].input, strings{u"TC_cad_folder"});
  // Raised as the caller does: the error object of the interface reaches the COM error.
  try {
    // This picks up the error object the failed call left on this thread, so it has to run before
    // another call replaces or clears it.
    _com_issue_errorex(r.hr, tc, IID_ITeamcenterAutomation);
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_EQ(std::u16string(e.Description()), u"No Teamcenter session");
  }
  // An input that is no array of strings, and missing out pointers, are refused.
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
  SAFEARRAY* out = nullptr;
  VARIANT_BOOL done = VARIANT_FALSE;
  _bstr_t open(u"Open");
  EXPECT_EQ(tc->CommandShell(numbers, open, &out, &done), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  SafeArrayDestroy(numbers);
  EXPECT_EQ(tc->CommandShell(nullptr, open, nullptr, &done), E_POINTER);
  // Refused arguments are turned away before recording, so the count stays at the one failing call
  // above.
  EXPECT_EQ(state->calls.size(), 1u);
  IErrorInfo* left = nullptr;
  // GetErrorInfo hands over the thread's error object and clears it, so what the refused calls
  // left does not reach a later test.
  if (GetErrorInfo(0, &left) == S_OK) left->Release();
  tc->Release();
}

}  // namespace
