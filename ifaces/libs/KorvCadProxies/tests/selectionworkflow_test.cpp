// The selection workflow interfaces: every forwarded operation on the wire (the name sent, the
// arguments and their kinds, the answer read back), the typed conversions that keep this library's
// own objects, the failures of forwarded calls, and the script members (lookup, argument counts,
// conversions, the filter callback's exception guard, the null-object answer of an unset
// context-finished callback).
#include <functional>
#include <string>
#include <vector>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Supplies one foreign object for arguments and another for answers, and turns variants and
// results into short words, so a whole call can be compared as text.
class SelectionWorkflow : public CadProxyTest {
 protected:
  void SetUp() override {
    CadProxyTest::SetUp();
    // Arguments and answers are two different objects, so a forwarder that mixed them up would
    // show as "other-object" or "other".
    arg = newObject(foreignClass("Test.Argument"));
    ret = newObject(foreignClass("Test.Answer"));
  }

  // A new foreign object whose member answers with the value for any argument count.
  mzIDispatchC peer(const char* member, const mzComVariantC& value) {
    // A new class name for each peer, Test.Peer1, Test.Peer2 and so on, keeps an answer set for
    // one peer from serving another. A member that was not set has no answer, so a call under a
    // wrong name fails.
    korvScriptClassH cls = foreignClass(("Test.Peer" + std::to_string(++m_classes)).c_str());
    answer(cls, member, -1, value);
    return newObject(cls);
  }

  // What a sent argument is: "arg" (the argument object), "empty", "null-object", "int:<n>",
  // "str:<text>".
  std::string kind(const mzComVariantC& v) const {
    // The order matters: an empty variant is reported before the object test, so "empty" and
    // "null-object", an object variant that holds nothing, stay apart.
    if (v.isNull()) return "empty";
    if (v.isObjectType()) {
      mzIDispatch* held = heldObject(v);
      // The check for a held object comes first, because selectionForwarder is null until a test
      // sets it, and a null object would otherwise count as the selection.
      if (held && held == selectionForwarder) return "selection";
      return held == arg.get() ? "arg" : held ? "other-object" : "null-object";
    }
    // The number is tried before the text, so the number 3 shows as "int:3" and the text "3" as
    // "str:3". getInt and toString report success with 0.
    int i = 0;
    if (v.isInt() && v.getInt(i) == 0) return "int:" + std::to_string(i);
    mzComStringC s;
    if (v.isString() && v.toString(s) == 0) return "str:" + s.toStdString();
    // Any other kind is shown by its type name, so a mismatch says what was really sent.
    return "type:" + v.typeName().toStdString();
  }

  // What an operation answered, read back.
  std::string shown(int v) const { return "int:" + std::to_string(v); }
  // A separate overload for bool, so an operation that returned int 1 instead of true would show
  // as "int:1" and fail its row.
  std::string shown(bool v) const { return v ? "true" : "false"; }
  std::string shown(const mzComStringC& v) const { return "str:" + v.toStdString(); }
  // Only the length is shown; the entries of a list are not compared.
  std::string shown(const mzComVariantArrayC& v) const { return "list:" + std::to_string(v.size()); }
  template <class X>
  std::string shown(const ProxyPtrT<X>& v) const {
    if (!v) return "null";
    // A new forwarder gives the foreign object it stands for, so "answer" proves that the pointer
    // wraps exactly what the peer returned.
    return v->getDispatch().get() == ret.get() ? "answer" : "other";
  }
  // A selection answer becomes a selection forwarder, which travels as itself.
  std::string shown(const ProxyPtrT<cadSelectionC>& v) const {
    // This plain overload is preferred to the template for selections. As the dispatch is the
    // forwarder itself, it shows that a selection forwarder came back, but not which foreign
    // object it holds.
    if (!v) return "null";
    return v->getDispatch().get() == static_cast<mzIDispatch*>(v.get()) ? "answer" : "other";
  }

  mzIDispatchC arg, ret;
  mzIDispatch* selectionForwarder = nullptr;  // a selection forwarder is sent as itself
  int m_classes = 0;
};

// Runs the table below: each operation is called on a peer of its own, and the name, the arguments
// and the converted answer are compared.
TEST_F(SelectionWorkflow, EveryOperationSendsItsNameAndArgumentsAndReadsItsAnswer) {
  // The data argument is a text, so it is seen as "str:d" where it is sent along with other
  // arguments.
  const mzComVariantC data("d");
  const mzComStringC n("n"), t("t");
  // The argument object typed as each interface: forwarders over it, so each travels as `arg`;
  // the selection forwarder alone travels as itself.
  ProxyPtrT<cadSelectionC> selection = variantToCad<cadSelectionC>(mzComVariantC(arg.get()));
  // Stored for kind(), which would otherwise report a sent selection as "other-object", since the
  // forwarder is not arg.
  selectionForwarder = static_cast<mzIDispatch*>(selection.get());
  ProxyPtrT<cadSelectionQueryC> query = wrapDispatchAsCadSelectionQuery(arg);
  ProxyPtrT<cadSelectionContextC> context = wrapDispatchAsCadSelectionContext(arg);
  ProxyPtrT<cadSelectionFilterC> filter = wrapDispatchAsCadSelectionFilter(arg);
  ProxyPtrT<cadSelectionFilterCallbackC> filterCallback = wrapDispatchAsCadSelectionFilterCallback(arg);
  ProxyPtrT<cadSelectionQueryCallbackC> queryCallback = wrapDispatchAsCadSelectionQueryCallback(arg);
  ProxyPtrT<cadSelectionWorkflowC> workflow = wrapDispatchAsCadSelectionWorkflow(arg);
  ProxyPtrT<cadSelectionContextFinishedC> contextFinished = wrapDispatchAsCadSelectionContextFinished(arg);
  // The same context seen through its base class. As no second forwarder is made, it still travels
  // as arg.
  ProxyPtrT<cadSelectionQueryFinishedC> contextAsFinished(context.get());

  // One answer for each kind of result. The number is 1, so a result that was not read from the
  // peer is unlikely to match by chance.
  const mzComVariantC kInt(1), kBool(true), kText("r"), kObject(ret.get());
  mzComVariantArrayC one;
  one.append(mzComVariantC(1));
  const mzComVariantC kList(one);

  // These helpers wrap the row's peer anew for each call, which lets every row be written as a
  // single expression on the handle.
  auto mgr = [](const mzIDispatchC& h) { return wrapDispatchAsCadSelectionManager(h); };
  auto ctx = [](const mzIDispatchC& h) { return wrapDispatchAsCadSelectionContext(h); };
  auto flt = [](const mzIDispatchC& h) { return wrapDispatchAsCadSelectionFilter(h); };
  auto qry = [](const mzIDispatchC& h) { return wrapDispatchAsCadSelectionQuery(h); };

  // One operation on one peer. A row whose lambda calls one operation while its name gives another
  // fails, because the peer answers only the named member.
  struct RowS {
    const char* sent;
    const char* member;  // the foreign member that answers (null: as sent)
    // The raw variant that the peer returns; the forwarder has to convert it to the operation's
    // own type.
    mzComVariantC answer;
    std::function<std::string(const mzIDispatchC&)> call;
    // The expected kinds, in the order sent. The length counts too, so an argument left out or
    // added fails the row.
    std::vector<std::string> arguments;
    std::string result;
  };
  // For example, GetSelectionByQueryAndIndex(query, 2) must send "arg" and "int:2", and the
  // returned object becomes a selection that reads as "answer". A null pointer is sent as "empty"
  // and still takes its place among the arguments, as does an empty data value. The lambdas refer
  // to the objects above, which must outlive the table.
  const RowS rows[] = {
      // The selection manager.
      {"Reset", nullptr, kInt, [&](auto h) { return shown(mgr(h)->Reset()); }, {}, "int:1"},
      {"CreateSelection", nullptr, kObject, [&](auto h) { return shown(mgr(h)->CreateSelection()); }, {}, "answer"},
      {"CreateSelectionContext", nullptr, kObject, [&](auto h) { return shown(mgr(h)->CreateSelectionContext()); }, {}, "answer"},
      {"RegisterSelectionContext", nullptr, kInt, [&](auto h) { return shown(mgr(h)->RegisterSelectionContext(context)); }, {"arg"}, "int:1"},
      {"UnregisterSelectionContext", nullptr, kInt, [&](auto h) { return shown(mgr(h)->UnregisterSelectionContext(nullptr)); }, {"empty"}, "int:1"},
      {"HasSelectionContext", nullptr, kBool, [&](auto h) { return shown(mgr(h)->HasSelectionContext(n)); }, {"str:n"}, "true"},
      {"GetSelectionContext", nullptr, kObject, [&](auto h) { return shown(mgr(h)->GetSelectionContext(n)); }, {"str:n"}, "answer"},
      {"CreateSelectionQuery", nullptr, kObject, [&](auto h) { return shown(mgr(h)->CreateSelectionQuery()); }, {}, "answer"},
      {"RegisterSelectionQuery", nullptr, kInt, [&](auto h) { return shown(mgr(h)->RegisterSelectionQuery(query)); }, {"arg"}, "int:1"},
      {"UnregisterSelectionQuery", nullptr, kInt, [&](auto h) { return shown(mgr(h)->UnregisterSelectionQuery(query)); }, {"arg"}, "int:1"},
      {"HasSelectionQuery", nullptr, kBool, [&](auto h) { return shown(mgr(h)->HasSelectionQuery(n)); }, {"str:n"}, "true"},
      {"GetSelectionQuery", nullptr, kObject, [&](auto h) { return shown(mgr(h)->GetSelectionQuery(n)); }, {"str:n"}, "answer"},
      {"CreateSelectionFilter", nullptr, kObject, [&](auto h) { return shown(mgr(h)->CreateSelectionFilter()); }, {}, "answer"},
      {"RegisterSelectionFilter", nullptr, kInt, [&](auto h) { return shown(mgr(h)->RegisterSelectionFilter(filter)); }, {"arg"}, "int:1"},
      {"UnregisterSelectionFilter", nullptr, kInt, [&](auto h) { return shown(mgr(h)->UnregisterSelectionFilter(filter)); }, {"arg"}, "int:1"},
      {"HasSelectionFilter", nullptr, kBool, [&](auto h) { return shown(mgr(h)->HasSelectionFilter(n)); }, {"str:n"}, "true"},
      {"GetSelectionFilter", nullptr, kObject, [&](auto h) { return shown(mgr(h)->GetSelectionFilter(n)); }, {"str:n"}, "answer"},
      {"GetSelectionQueryCallback", nullptr, kObject, [&](auto h) { return shown(mgr(h)->GetSelectionQueryCallback(n)); }, {"str:n"}, "answer"},
      {"GetPreselections", nullptr, kList, [&](auto h) { return shown(mgr(h)->GetPreselections()); }, {}, "list:1"},
      {"ClearPreselections", nullptr, kInt, [&](auto h) { return shown(mgr(h)->ClearPreselections()); }, {}, "int:1"},
      {"AddPreselection", nullptr, kInt, [&](auto h) { return shown(mgr(h)->AddPreselection(selection)); }, {"selection"}, "int:1"},
      {"RemovePreselection", nullptr, kInt, [&](auto h) { return shown(mgr(h)->RemovePreselection(nullptr)); }, {"empty"}, "int:1"},
      // The result texts go out with a small first letter; peers spelling them otherwise answer.
      {"resultSucceeded", "ResultSucceeded", mzComVariantC("Succeeded"), [&](auto h) { return shown(mgr(h)->ResultSucceeded()); }, {}, "str:Succeeded"},
      {"resultAborted", "RESULTABORTED", mzComVariantC("Aborted"), [&](auto h) { return shown(mgr(h)->ResultAborted()); }, {}, "str:Aborted"},
      {"resultFailed", nullptr, mzComVariantC("Failed"), [&](auto h) { return shown(mgr(h)->ResultFailed()); }, {}, "str:Failed"},
      // The selection context, with the operation of its base first.
      {"OnQueryFinished", nullptr, kInt, [&](auto h) { return shown(ctx(h)->OnQueryFinished(query, t, data)); }, {"arg", "str:t", "str:d"}, "int:1"},
      {"GetName", nullptr, kText, [&](auto h) { return shown(ctx(h)->GetName()); }, {}, "str:r"},
      {"SetName", nullptr, kInt, [&](auto h) { return shown(ctx(h)->SetName(n)); }, {"str:n"}, "int:1"},
      {"GetFirstQueryName", nullptr, kText, [&](auto h) { return shown(ctx(h)->GetFirstQueryName()); }, {}, "str:r"},
      {"SetFirstQueryName", nullptr, kInt, [&](auto h) { return shown(ctx(h)->SetFirstQueryName(n)); }, {"str:n"}, "int:1"},
      {"GetWorkflowCallback", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetWorkflowCallback()); }, {}, "answer"},
      {"SetWorkflowCallback", nullptr, kInt, [&](auto h) { return shown(ctx(h)->SetWorkflowCallback(workflow)); }, {"arg"}, "int:1"},
      {"GetContextFinishedCallback", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetContextFinishedCallback()); }, {}, "answer"},
      {"SetContextFinishedCallback", nullptr, kInt, [&](auto h) { return shown(ctx(h)->SetContextFinishedCallback(nullptr)); }, {"empty"}, "int:1"},
      {"GetCountSelectionQueries", nullptr, kInt, [&](auto h) { return shown(ctx(h)->GetCountSelectionQueries()); }, {}, "int:1"},
      {"GetSelectionQueryByName", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetSelectionQueryByName(n)); }, {"str:n"}, "answer"},
      {"GetSelectionQueryByIndex", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetSelectionQueryByIndex(3)); }, {"int:3"}, "answer"},
      {"AddSelectionQuery", nullptr, kInt, [&](auto h) { return shown(ctx(h)->AddSelectionQuery(query)); }, {"arg"}, "int:1"},
      {"RemoveSelectionQuery", nullptr, kInt, [&](auto h) { return shown(ctx(h)->RemoveSelectionQuery(query)); }, {"arg"}, "int:1"},
      {"ClearSelectionQueries", nullptr, kInt, [&](auto h) { return shown(ctx(h)->ClearSelectionQueries()); }, {}, "int:1"},
      {"ClearSelections", nullptr, kInt, [&](auto h) { return shown(ctx(h)->ClearSelections()); }, {}, "int:1"},
      {"GetCountSelectionsByQuery", nullptr, kInt, [&](auto h) { return shown(ctx(h)->GetCountSelectionsByQuery(query)); }, {"arg"}, "int:1"},
      {"GetCountSelectionsByQueryName", nullptr, kInt, [&](auto h) { return shown(ctx(h)->GetCountSelectionsByQueryName(n)); }, {"str:n"}, "int:1"},
      {"GetSelectionsByQuery", nullptr, kList, [&](auto h) { return shown(ctx(h)->GetSelectionsByQuery(query)); }, {"arg"}, "list:1"},
      {"GetSelectionsByQueryName", nullptr, kList, [&](auto h) { return shown(ctx(h)->GetSelectionsByQueryName(n)); }, {"str:n"}, "list:1"},
      {"GetSelectionByQueryAndIndex", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetSelectionByQueryAndIndex(query, 2)); }, {"arg", "int:2"}, "answer"},
      {"GetSelectionByQueryNameAndIndex", nullptr, kObject, [&](auto h) { return shown(ctx(h)->GetSelectionByQueryNameAndIndex(n, 0)); }, {"str:n", "int:0"}, "answer"},
      {"Execute", nullptr, kInt, [&](auto h) { return shown(ctx(h)->Execute(mzComVariantC())); }, {"empty"}, "int:1"},
      // The context-finished callback.
      {"OnContextFinished", nullptr, kInt, [&](auto h) { return shown(wrapDispatchAsCadSelectionContextFinished(h)->OnContextFinished(context, t, data)); }, {"arg", "str:t", "str:d"}, "int:1"},
      // The selection filter and its callback.
      {"GetName", nullptr, kText, [&](auto h) { return shown(flt(h)->GetName()); }, {}, "str:r"},
      {"SetName", nullptr, kInt, [&](auto h) { return shown(flt(h)->SetName(n)); }, {"str:n"}, "int:1"},
      {"GetFilterCallback", nullptr, kObject, [&](auto h) { return shown(flt(h)->GetFilterCallback()); }, {}, "answer"},
      {"SetFilterCallback", nullptr, kInt, [&](auto h) { return shown(flt(h)->SetFilterCallback(filterCallback)); }, {"arg"}, "int:1"},
      {"Accepts", nullptr, kBool, [&](auto h) { return shown(flt(h)->Accepts(selection, nullptr, data)); }, {"selection", "empty", "str:d"}, "true"},
      {"Accepts", nullptr, mzComVariantC(false), [&](auto h) { return shown(wrapDispatchAsCadSelectionFilterCallback(h)->Accepts(selection, query, data)); }, {"selection", "arg", "str:d"}, "false"},
      // The selection query.
      {"GetName", nullptr, kText, [&](auto h) { return shown(qry(h)->GetName()); }, {}, "str:r"},
      {"SetName", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetName(n)); }, {"str:n"}, "int:1"},
      {"GetPromptText", nullptr, kText, [&](auto h) { return shown(qry(h)->GetPromptText()); }, {}, "str:r"},
      {"SetPromptText", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetPromptText(n)); }, {"str:n"}, "int:1"},
      {"GetHelpText", nullptr, kText, [&](auto h) { return shown(qry(h)->GetHelpText()); }, {}, "str:r"},
      {"SetHelpText", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetHelpText(n)); }, {"str:n"}, "int:1"},
      {"GetBaseType", nullptr, kText, [&](auto h) { return shown(qry(h)->GetBaseType()); }, {}, "str:r"},
      {"SetBaseType", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetBaseType(n)); }, {"str:n"}, "int:1"},
      {"GetMinimumSelectionsRequired", nullptr, kInt, [&](auto h) { return shown(qry(h)->GetMinimumSelectionsRequired()); }, {}, "int:1"},
      {"SetMinimumSelectionsRequired", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetMinimumSelectionsRequired(2)); }, {"int:2"}, "int:1"},
      {"GetMaximumSelectionsRequired", nullptr, kInt, [&](auto h) { return shown(qry(h)->GetMaximumSelectionsRequired()); }, {}, "int:1"},
      {"SetMaximumSelectionsRequired", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetMaximumSelectionsRequired(5)); }, {"int:5"}, "int:1"},
      {"GetSelectionFilter", nullptr, kObject, [&](auto h) { return shown(qry(h)->GetSelectionFilter()); }, {}, "answer"},
      {"SetSelectionFilter", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetSelectionFilter(nullptr)); }, {"empty"}, "int:1"},
      {"GetSelectionContext", nullptr, kObject, [&](auto h) { return shown(qry(h)->GetSelectionContext()); }, {}, "answer"},
      {"GetSelectionQueryCallback", nullptr, kObject, [&](auto h) { return shown(qry(h)->GetSelectionQueryCallback()); }, {}, "answer"},
      {"SetSelectionQueryCallback", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetSelectionQueryCallback(queryCallback)); }, {"arg"}, "int:1"},
      {"GetSelectionQueryFinishedCallback", nullptr, kObject, [&](auto h) { return shown(qry(h)->GetSelectionQueryFinishedCallback()); }, {}, "answer"},
      {"SetSelectionQueryFinishedCallback", nullptr, kInt, [&](auto h) { return shown(qry(h)->SetSelectionQueryFinishedCallback(contextAsFinished)); }, {"arg"}, "int:1"},
      {"GetCountSelections", nullptr, kInt, [&](auto h) { return shown(qry(h)->GetCountSelections()); }, {}, "int:1"},
      {"GetSelectionByIndex", nullptr, kObject, [&](auto h) { return shown(qry(h)->GetSelectionByIndex(-1)); }, {"int:-1"}, "answer"},
      {"GetSelections", nullptr, kList, [&](auto h) { return shown(qry(h)->GetSelections()); }, {}, "list:1"},
      {"ClearSelections", nullptr, kInt, [&](auto h) { return shown(qry(h)->ClearSelections()); }, {}, "int:1"},
      {"AddSelection", nullptr, kInt, [&](auto h) { return shown(qry(h)->AddSelection(selection)); }, {"selection"}, "int:1"},
      {"Execute", nullptr, kInt, [&](auto h) { return shown(qry(h)->Execute(data)); }, {"str:d"}, "int:1"},
      {"OnQueryCallbackFinished", nullptr, kInt, [&](auto h) { return shown(qry(h)->OnQueryCallbackFinished(t, data)); }, {"str:t", "str:d"}, "int:1"},
      // The query's callbacks and the workflow callback; an empty next item comes back unchanged.
      {"Execute", nullptr, kText, [&](auto h) { return shown(wrapDispatchAsCadSelectionQueryCallback(h)->Execute(query, data)); }, {"arg", "str:d"}, "str:r"},
      {"OnQueryFinished", nullptr, kInt, [&](auto h) { return shown(wrapDispatchAsCadSelectionQueryFinished(h)->OnQueryFinished(nullptr, t, data)); }, {"empty", "str:t", "str:d"}, "int:1"},
      {"EvaluateNextWorkflowItem", nullptr, mzComVariantC(""), [&](auto h) { return shown(wrapDispatchAsCadSelectionWorkflow(h)->EvaluateNextWorkflowItem(query, t, data)); }, {"arg", "str:t", "str:d"}, "str:"},
  };
  // The rows share only the argument objects; each has its own peer, so the call of interest is
  // call 0 in each pass.
  for (const RowS& row : rows) {
    SCOPED_TRACE(row.sent);
    // The peer's member may be spelled differently from the sent name: RESULTABORTED answers
    // resultAborted, because members are matched without regard to case.
    const mzIDispatchC target = peer(row.member ? row.member : row.sent, row.answer);
    std::string result;
    // An exception is caught and described here, so a failing row is reported under its own name.
    const ExceptionParts failure = failureOf([&] { result = row.call(target); });
    // The description is cut down to one byte per character for the message, which keeps plain
    // ASCII text readable.
    ASSERT_FALSE(failure.present) << std::string(failure.description.begin(), failure.description.end());
    EXPECT_EQ(result, row.result);
    // Exactly one call is expected, spelled as the forwarder sends it and not as the peer declares
    // it. A forwarder that asked for the type first would fail here.
    ASSERT_EQ(callNames(target.get()), std::vector<std::string>{row.sent});
    // Getters go out with the same flags as the other operations: each is a method call.
    EXPECT_EQ(callAt(target.get(), 0).flags, 1u);
    std::vector<std::string> sent;
    const mzComVariantArrayC arguments = argumentsAt(target.get(), 0);
    for (uint32_t i = 0; i < arguments.size(); ++i) sent.push_back(kind(arguments[i]));
    // Compares the whole list of kinds at once, so a mismatch shows all the arguments and not just
    // the first wrong one.
    EXPECT_EQ(sent, row.arguments);
  }
  // Together with the single call on each peer, this shows that the interface comes from the
  // operation's declared type. The argument and answer objects have no GetObjectType to call.
  EXPECT_EQ(callCount(arg.get()), 0u) << "no forwarder asks its objects anything of their own";
  EXPECT_EQ(callCount(ret.get()), 0u) << "answers are typed without a question";
}

// A context of this library: a forwarder level completed natively, over no foreign object.
class NativeContextC : public cadSelectionContextVBST<cadSelectionContextC> {
 public:
  // Built over an empty handle, so an operation that is not overridden here has no foreign object
  // to forward to.
  NativeContextC() : cadSelectionContextVBST<cadSelectionContextC>(mzIDispatchC()) {}
  // Names itself as its dispatch in place of the empty handle, so it can be passed on and found
  // again as the same object.
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  // Answered here and not forwarded, which lets the test tell that the native object was kept.
  mzComStringC GetName() override { return mzComStringC("native"); }
};

// Runs the typed conversion over the possible answers: objects of this library come back as
// themselves, a script object gets a new forwarder, and anything that is no object gives null.
TEST_F(SelectionWorkflow, AnswersOfThisLibrarysOwnObjectsStayThemselves) {
  mzComObjPtrT<NativeContextC> native(new NativeContextC());
  ProxyPtrT<cadSelectionContextC> forwarder = wrapDispatchAsCadSelectionContext(arg);
  struct CaseS {
    const char* what;
    mzComVariantC answer;
    // A plain pointer: native and forwarder hold the references while the table is in use.
    cadSelectionContextC* expected;  // null: a new forwarder over `arg`
    // Tells the two null cases apart: with expected null, none says whether no object or a new
    // forwarder is due.
    bool none;
  };
  // The number 4 stands for an answer of the wrong kind. It gives null just as an empty answer
  // does, without an exception.
  const CaseS cases[] = {
      {"a native context", mzComVariantC(static_cast<mzIDispatch*>(native.get())), native.get(), false},
      {"an existing context forwarder", mzComVariantC(static_cast<mzIDispatch*>(forwarder.get())), forwarder.get(), false},
      {"a script context", mzComVariantC(arg.get()), nullptr, false},
      {"nothing", mzComVariantC(), nullptr, true},
      {"no object", mzComVariantC(4), nullptr, true},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own peer, whose only member returns the case's answer.
    ProxyPtrT<cadSelectionManagerC> manager = wrapDispatchAsCadSelectionManager(peer("CreateSelectionContext", c.answer));
    ProxyPtrT<cadSelectionContextC> made = manager->CreateSelectionContext();
    // The conversion must not leave an error behind either, not even for the answer that is no
    // object.
    EXPECT_FALSE(pendingParts().present);
    if (c.none) {
      EXPECT_FALSE(made);
    } else if (c.expected) {
      // The same pointer means that no forwarder was put around an object that already has the
      // interface.
      EXPECT_EQ(made.get(), c.expected);
    } else {
      ASSERT_TRUE(made);
      // A forwarder over arg already exists, yet it is not reused: two forwarders over one script
      // object are different pointers, so they must be compared by dispatch.
      EXPECT_NE(made.get(), forwarder.get()) << "a new forwarder each time";
      EXPECT_TRUE(dynamic_cast<cadSelectionContextVBST<cadSelectionContextC>*>(made.get()));
      EXPECT_EQ(made->getDispatch().get(), arg.get());
    }
  }
  EXPECT_EQ(native->GetName().toStdWString(), u"native") << "a native context answers natively";

  // A context is its own query-finished callback: no second forwarder, and the id is answered.
  const mzIDispatchC asHandle(static_cast<mzIDispatch*>(forwarder.get()));
  // Compared as pointers to the base class, since that is what the wrap returns for a context
  // asked for as a query-finished callback.
  EXPECT_EQ(wrapDispatchAsCadSelectionQueryFinished(asHandle).get(),
            static_cast<cadSelectionQueryFinishedC*>(forwarder.get()));
  // Both the context's own id and its base's must be answered, as a context can stand in for the
  // callback.
  for (const char* id : {"cadSelectionContextC", "cadSelectionQueryFinishedC"}) {
    mzIIDS record;
    mzComNameRecord(record, id);
    mzComPtrT<mzIUnknown> out;
    EXPECT_EQ(forwarder->queryInterface(record, out.slot()), 0) << id;
    EXPECT_TRUE(out) << id;
  }
  mzIIDS other;
  mzComNameRecord(other, "cadSelectionQueryC");
  mzComPtrT<mzIUnknown> none;
  // A related class that is not in the context's chain is refused, which shows that the answers
  // above are not given to any id.
  EXPECT_NE(forwarder->queryInterface(other, none.slot()), 0);
  EXPECT_FALSE(wrapDispatchAsCadSelectionManager(mzIDispatchC())) << "an empty handle makes no forwarder";
}

// Covers three sources of failure: an answer that cannot be converted, a call that fails without
// recording an error, and a member the peer does not have.
TEST_F(SelectionWorkflow, FailedCallsThrowTheRecordedErrorOrTheScriptingFailure) {
  korvScriptClassH cls = foreignClass("Test.BadManager");
  // Text that is neither a bool nor a number. The call itself succeeds, so the failure can only
  // come from reading the answer.
  answer(cls, "HasSelectionFilter", 1, mzComVariantC("perhaps"));
  answer(cls, "GetCountSelections", 0, mzComVariantC("many"));
  // The function reports failure by returning 1 and records no error, so the forwarder has to fall
  // back on its general text.
  addFunction(cls, "ClearPreselections", korvSCRIPT_CALL, 0, [](korvScriptCallS&) -> uint32_t { return 1; });
  const mzIDispatchC bad = newObject(cls);
  // One peer serves as manager and as query, which works because these wraps ask no type question.
  ProxyPtrT<cadSelectionManagerC> manager = wrapDispatchAsCadSelectionManager(bad);
  ProxyPtrT<cadSelectionQueryC> query = wrapDispatchAsCadSelectionQuery(bad);

  // The source tells the failures apart: "Typeconversion" for a wrong answer and "Scripting" for a
  // failed call.
  struct CaseS {
    const char* what;
    std::function<void()> call;
    const char16_t* source;
    const char16_t* description;
  };
  const CaseS cases[] = {
      {"answer that is no bool", [&] { manager->HasSelectionFilter(mzComStringC("f")); }, u"Typeconversion",
       u"Error convert return value in method 'HasSelectionFilter'"},
      {"answer that is no number", [&] { query->GetCountSelections(); }, u"Typeconversion",
       u"Error convert return value in method 'GetCountSelections'"},
      {"failure without an error", [&] { manager->ClearPreselections(); }, u"Scripting", u"DSP Exception"},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.what);
    // Both parts are compared; for a conversion failure the description names the method, so a
    // script can tell which answer was wrong.
    const ExceptionParts p = failureOf(c.call);
    ASSERT_TRUE(p.present);
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.description, c.description);
  }
  // A member the peer lacks: the engine's own error for the call.
  const ExceptionParts missing = failureOf([&] { manager->Reset(); });
  ASSERT_TRUE(missing.present);
  // The engine's recorded error has to win over the general text that a silent failure gets.
  EXPECT_NE(missing.description, u"DSP Exception");
  // Only part of the source is compared: the member's name has to appear in it, while the rest of
  // the wording is left to the engine.
  EXPECT_NE(std::u16string(missing.source).find(u"Reset"), std::u16string::npos);
}

// Calls the members as a script would and looks at what reaches the foreign object, including the
// calls that must be turned away before anything is sent.
TEST_F(SelectionWorkflow, ScriptMembersMatchNamesInAnyCaseAndExactArgumentCounts) {
  korvScriptClassH cls = foreignClass("Test.Manager");
  // The peer accepts any argument count, so a refusal in the table comes from the forwarder's own
  // matching and not from the peer.
  for (const char* member : {"GetPreselections", "RegisterSelectionFilter", "AddPreselection", "GetSelectionQueryByIndex",
                             "GetContextFinishedCallback", "GetWorkflowCallback", "OnQueryFinished"})
    answer(cls, member, -1, member == std::string("GetPreselections") ? mzComVariantC(mzComVariantArrayC()) : mzComVariantC(1));
  // This one object stands behind both forwarders, so its record shows the calls of either.
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadSelectionManagerC> manager = wrapDispatchAsCadSelectionManager(foreign);
  ProxyPtrT<cadSelectionContextC> context = wrapDispatchAsCadSelectionContext(foreign);
  const mzComVariantC filter(arg.get());

  // Each case gives the script's call and what the foreign object should then see.
  struct CaseS {
    proxyObjectC* object;
    const char* name;
    std::vector<mzComVariantC> arguments;
    const char* sent;                 // null: no member matches, nothing is sent
    std::vector<std::string> kinds;  // of the arguments sent
  };
  // Arguments are converted before they are sent: the text "3" goes out as the number 3, "three"
  // fits no member, and the number 5 in place of a selection is sent as an empty argument. Too few
  // or too many arguments match nothing.
  const CaseS cases[] = {
      {manager.get(), "getpreselections", {}, "GetPreselections", {}},
      {manager.get(), "RegisterSelectionFilter", {filter}, "RegisterSelectionFilter", {"arg"}},
      {manager.get(), "RegisterSelectionFilter", {}, nullptr, {}},
      {manager.get(), "RegisterSelectionFilter", {filter, filter}, nullptr, {}},
      {manager.get(), "AddPreselection", {mzComVariantC(5)}, "AddPreselection", {"empty"}},
      {context.get(), "GetSelectionQueryByIndex", {mzComVariantC(2)}, "GetSelectionQueryByIndex", {"int:2"}},
      {context.get(), "GetSelectionQueryByIndex", {mzComVariantC("3")}, "GetSelectionQueryByIndex", {"int:3"}},
      {context.get(), "GetSelectionQueryByIndex", {mzComVariantC("three")}, nullptr, {}},
      // Found through the base record of the context, and forwarded by the context forwarder.
      {context.get(), "onqueryfinished", {filter, mzComVariantC("t"), mzComVariantC()}, "OnQueryFinished",
       {"arg", "str:t", "empty"}},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.arguments.size()));
    // Clears the calls of the previous case, so the call under test is number 0 and a refused one
    // leaves the count at 0.
    api().clearCalls();
    const CallS call = callByName(c.object, c.name, c.arguments);
    // A refused call has to fail and leave no trace on the foreign object; the rest of the loop
    // body is only for calls that were sent.
    if (!c.sent) {
      EXPECT_NE(call.status, 0u);
      EXPECT_EQ(callCount(foreign.get()), 0u);
      continue;
    }
    EXPECT_EQ(call.status, 0u);
    // The name arrives in the forwarder's spelling, whatever case the script used:
    // "getpreselections" is sent as GetPreselections.
    ASSERT_EQ(callNames(foreign.get()), std::vector<std::string>{c.sent});
    std::vector<std::string> kinds;
    const mzComVariantArrayC sent = argumentsAt(foreign.get(), 0);
    for (uint32_t i = 0; i < sent.size(); ++i) kinds.push_back(kind(sent[i]));
    EXPECT_EQ(kinds, c.kinds);
  }

  // An unset callback: the finished callback as a null object, the workflow callback as nothing.
  const CallS finished = callByName(context.get(), "GetContextFinishedCallback");
  ASSERT_EQ(finished.status, 0u);
  // The result has the object type but holds nothing, whereas the workflow callback below gives a
  // plain empty variant. A script can tell the two apart.
  EXPECT_TRUE(finished.result.isObjectType());
  EXPECT_EQ(heldObject(finished.result), nullptr);
  const CallS workflow = callByName(context.get(), "GetWorkflowCallback");
  ASSERT_EQ(workflow.status, 0u);
  EXPECT_TRUE(workflow.result.isNull());
}

// Native filters and filter callbacks: each remembers what its test received, or throws.
class NativeFilterCallbackC : public cadSelectionFilterCallbackC {
 public:
  // Names itself as its dispatch, because there is no foreign object behind it.
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  bool Accepts(ProxyPtrT<cadSelectionC> s, ProxyPtrT<cadSelectionQueryC> q, mzComVariantC d) override {
    // Thrown before anything is stored, so a failing call leaves the values of the last accepted
    // one in place.
    if (fail) throw cadExceptionC(5, mzComStringC("Rules"), mzComStringC("not this one"));
    // The smart pointers keep the received selection and query alive after the call, so the test
    // can examine them later.
    selection = s, query = q, data = d;
    return true;
  }
  bool fail = false;
  ProxyPtrT<cadSelectionC> selection;
  ProxyPtrT<cadSelectionQueryC> query;
  mzComVariantC data;
};

// A native filter built on the forwarder level. It answers the members used by the test itself and
// has no foreign object for the others.
class NativeFilterC : public cadSelectionFilterVBST<cadSelectionFilterC> {
 public:
  NativeFilterC() : cadSelectionFilterVBST<cadSelectionFilterC>(mzIDispatchC()) {}
  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  // A null pointer until a callback is set, which the script sees as an empty variant.
  ProxyPtrT<cadSelectionFilterCallbackC> GetFilterCallback() override { return callback; }
  // Stores the callback, then returns 1 as the result of the comma expression.
  int SetFilterCallback(ProxyPtrT<cadSelectionFilterCallbackC> c) override { return callback = c, 1; }
  bool Accepts(ProxyPtrT<cadSelectionC>, ProxyPtrT<cadSelectionQueryC>, mzComVariantC) override {
    // Throws the same exception as the callback above, so the different failures seen by the
    // script come from the stubs and not from the exception.
    throw cadExceptionC(5, mzComStringC("Rules"), mzComStringC("not this one"));
  }
  ProxyPtrT<cadSelectionFilterCallbackC> callback;
};

// Follows arguments through the script members into native objects, then compares the guarded
// member of the callback with the unguarded one of the filter.
TEST_F(SelectionWorkflow, FilterMembersConvertTheirArgumentsAndOnlyTheCallbackGuardsItsTest) {
  mzComObjPtrT<NativeFilterCallbackC> callback(new NativeFilterCallbackC());
  mzComObjPtrT<NativeFilterC> filter(new NativeFilterC());
  // Wrapped over ret, so that the only foreign object the callback's test can call is arg.
  ProxyPtrT<cadSelectionQueryC> query = wrapDispatchAsCadSelectionQuery(ret);
  const mzComVariantC queryArgument(static_cast<mzIDispatch*>(query.get()));

  // Three kinds of argument in one call: a script object to be wrapped, an object of this library
  // to be kept, and a plain value to be handed through.
  const CallS accepted = callByName(callback.get(), "Accepts", {mzComVariantC(arg.get()), queryArgument, mzComVariantC(9)});
  ASSERT_EQ(accepted.status, 0u);
  bool accepts = false;
  EXPECT_EQ(accepted.result.getBool(accepts), 0);
  EXPECT_TRUE(accepts);
  ASSERT_TRUE(callback->selection);
  // A script selection arrives wrapped in a new selection forwarder, which forwards to it.
  EXPECT_EQ(callback->selection->getDispatch().get(), static_cast<mzIDispatch*>(callback->selection.get()));
  // Naming the class again reaches the one made in SetUp, so the object that already exists gains
  // this answer.
  answer(foreignClass("Test.Argument"), "IsValid", 0, mzComVariantC(true));
  EXPECT_TRUE(callback->selection->IsValid());
  // IsValid is the only call so far: neither wrapping the argument nor the callback's own test
  // asked the script's selection anything.
  EXPECT_EQ(callNames(arg.get()), std::vector<std::string>{"IsValid"});
  EXPECT_EQ(callback->query.get(), query.get()) << "a query of this library arrives as itself";
  EXPECT_TRUE(callback->data == mzComVariantC(9));

  // The callback's member throws the framework's exception with the CAD exception's parts, which
  // the script then receives.
  callback->fail = true;
  // The first entry of the callback's table is used as Accepts, so a member placed before it would
  // break this direct call.
  const proxyMethodS& member = cadSelectionFilterCallbackC::classInfo().methods[0];
  mzComVariantArrayC three;
  // Three empty arguments fill the member's parameters, and the conversion accepts them as null
  // objects and empty data. The exception therefore comes from the test and not from the
  // arguments.
  three.append(mzComVariantC()).append(mzComVariantC()).append(mzComVariantC());
  proxyAutoParaListC parameters(three);
  proxyAutoTypeCastC result;
  try {
    // Called directly to see the exception as it leaves the stub, before the framework makes a
    // script error of it.
    member.stub(static_cast<cadSelectionFilterCallbackC*>(callback.get()), parameters, result, nullptr, false);
    ADD_FAILURE() << "no exception";
  } catch (const proxyExecuteExceptionC& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.source.toStdWString(), u"Rules");
    EXPECT_EQ(e.description.toStdWString(), u"not this one");
  }
  // The same failure by name: the script receives source and description unchanged.
  const CallS guarded = callByName(callback.get(), "Accepts", {mzComVariantC(), mzComVariantC(), mzComVariantC()});
  EXPECT_NE(guarded.status, 0u);
  const ExceptionParts p = partsOf(guarded.exception);
  EXPECT_EQ(p.source, u"Rules");
  EXPECT_EQ(p.description, u"not this one");
  // The filter's member has no guard, so the same exception reaches the script only as the
  // framework's general text, without "Rules" or "not this one".
  const CallS unguarded = callByName(filter.get(), "Accepts", {mzComVariantC(), mzComVariantC(), mzComVariantC()});
  EXPECT_NE(unguarded.status, 0u);
  EXPECT_EQ(partsOf(unguarded.exception).description, u"unhandled exception");

  // The filter's callback by name: nothing set gives an empty variant; a script callback is wrapped
  // on the way in and handed back as the script object; a native one stays itself.
  EXPECT_TRUE(callByName(filter.get(), "GetFilterCallback").result.isNull());
  ASSERT_EQ(callByName(filter.get(), "SetFilterCallback", {mzComVariantC(arg.get())}).status, 0u);
  // The stored pointer is a forwarder, since the script's object is no native callback and must be
  // wrapped before the filter can hold it.
  EXPECT_TRUE(dynamic_cast<cadSelectionFilterCallbackVBST<cadSelectionFilterCallbackC>*>(filter->callback.get()));
  // The forwarder gives the foreign object as its dispatch, so the script gets back the very
  // object it set.
  EXPECT_EQ(heldObject(callByName(filter.get(), "GetFilterCallback").result), arg.get());
  ASSERT_EQ(callByName(filter.get(), "SetFilterCallback", {mzComVariantC(static_cast<mzIDispatch*>(callback.get()))}).status, 0u);
  // The native callback replaces the forwarder without being wrapped, as it already has the wanted
  // interface.
  EXPECT_EQ(filter->callback.get(), callback.get());
  // Setting and returning the script's object as a filter callback asked it nothing: the typed
  // parameter decides the interface.
  EXPECT_EQ(callNames(arg.get()), std::vector<std::string>{"IsValid"}) << "only the selection's own call";
}

}  // namespace
}  // namespace cadproxy_test
