// The measure proxy's script interface and handler calls, and the progress requests against the
// engine's progress factory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "KorvCadXchg/measureproxy.h"
#include "KorvCadXchg/tests/xchgtest.h"

namespace {

using namespace xchgtest;
using namespace KorvCadXchg;
using namespace script_fixture;

// Overrides three of the measuring calls; the others keep the defaults of cadMeasureProxyC, which
// the MeasureConfigure check relies on. The test sets status, and two of the overrides hand it
// back.
class testMeasureC : public cadMeasureProxyC {
 public:
  unsigned status = 0;
  std::vector<std::string> seen;
  unsigned measureDistanceChainStart(const mzComStringC& text, int a, int b, int c) override {
    seen.push_back(text.toStdString() + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return status;
  }
  // Reports a nonzero status along with a result. The test still expects the script call to
  // succeed with 12.5, so MeasureEnd passes the result on despite this status.
  unsigned measureEnd(mzComVariantC& result) override {
    result = mzComVariantC(12.5);
    return 3;
  }
  unsigned measureAbort() override { return status; }
};

struct CallResultS {
  uint32_t status;
  mzComVariantC value;
};
// Goes through the dispatch interface by name, as a script does, so the member's spelling, the
// unpacking of the arguments and the error reporting are tested too.
CallResultS callScript(cadMeasureProxyC& proxy, const char* member, const mzComVariantArrayC& arguments) {
  CallResultS r;
  r.status = mzComInvokeByName(mzIDispatchC(static_cast<mzIDispatch*>(&proxy)), s(member), 1, arguments, r.value);
  return r;
}
// Starting from -1 keeps a value that was not read apart from the results 0 and 1.
int intOf(const mzComVariantC& v) {
  int i = -1;
  v.getInt(i);
  return i;
}

using MeasureProxy = commtest::CommTest;

TEST_F(MeasureProxy, ScriptMembersTurnStatusesIntoResults) {
  mzComObjPtrT<testMeasureC> proxy(new testMeasureC());
  mzComVariantArrayC start;
  start.append(mzComVariantC(s("chain")));
  for (int i : {1, 2, 3}) start.append(mzComVariantC(i));
  CallResultS r = callScript(*proxy, "MeasureDistanceChainStart", start);
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(intOf(r.value), 1);
  EXPECT_EQ(proxy->seen, std::vector<std::string>{"chain 1 2 3"});
  // A nonzero status makes the start call fail as a whole, and the error names
  // measureDistanceChain, without the Start of the script member.
  proxy->status = 5;
  r = callScript(*proxy, "MeasureDistanceChainStart", start);
  EXPECT_NE(r.status, 0u);
  EXPECT_EQ(pendingParts().description, u"Error in measureDistanceChain");
  EXPECT_EQ(pendingParts().source, u"measureDistanceChain");

  // For MeasureAbort the status decides the result: 0 gives 1, and 5 gives 0.
  for (unsigned status : {0u, 5u}) {
    proxy->status = status;
    r = callScript(*proxy, "MeasureAbort", mzComVariantArrayC());
    EXPECT_EQ(intOf(r.value), status == 0 ? 1 : 0);
  }
  EXPECT_EQ(intOf(callScript(*proxy, "MeasureConfigure", mzComVariantArrayC()).value), 1);  // the default
  r = callScript(*proxy, "MeasureEnd", mzComVariantArrayC());
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.value.literalText().toStdString(), "12.5");
}

TEST_F(MeasureProxy, HandlerCalls) {
  mzComObjPtrT<testMeasureC> proxy(new testMeasureC());
  // Without a handler the two calls differ: an update that reaches nobody reports 1, while locking
  // has nothing to do and reports 0.
  EXPECT_EQ(proxy->measureCallbackUpdate(s("a"), s("b")), 1u);  // no handler yet
  EXPECT_EQ(proxy->LockUI(), 0u);                               // quietly nothing
  korvScriptClassH handlerClass = api().defineClass("Test.MeasureHandler");
  addValue(handlerClass, "MeasureCallbackUpdate", korvSCRIPT_CALL, 2, mzComVariantC(1));
  for (const char* m : {"LockUI", "UnlockUI"}) addValue(handlerClass, m, korvSCRIPT_CALL, 0, mzComVariantC());
  addValue(handlerClass, "GetProperty", korvSCRIPT_CALL, 1, mzComVariantC(s("mm")));
  addValue(handlerClass, "SetProperty", korvSCRIPT_CALL, 2, mzComVariantC());
  const mzIDispatchC handler = newObject(handlerClass);
  mzComVariantArrayC set;
  set.append(mzComVariantC(static_cast<mzIDispatch*>(handler.get())));
  EXPECT_EQ(intOf(callScript(*proxy, "MeasureCallbackHandlerSet", set).value), 1);

  EXPECT_EQ(proxy->measureCallbackUpdate(s("a"), s("b")), 0u);
  mzComVariantC unit;
  proxy->getHandlerProperty(s("unit"), unit);
  EXPECT_EQ(unit.asString().toStdString(), "mm");
  proxy->setHandlerProperty(s("unit"), mzComVariantC(s("inch")));
  // LockUI and UnlockUI are paired, also when the measuring throws.
  try {
    // The lock calls LockUI when built and UnlockUI when destroyed. The exception destroys it on
    // the way out of the try block, so UnlockUI has run before the calls are compared.
    measureUILockC lock(*proxy);
    throw std::runtime_error("host failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(xchgtest::calledNames(handler.get()),
            (std::vector<std::string>{"MeasureCallbackUpdate", "GetProperty", "SetProperty", "LockUI", "UnlockUI"}));

  // A number is no handler: the type-cast failure, and the old handler stays.
  mzComVariantArrayC number;
  number.append(mzComVariantC(5));
  EXPECT_NE(callScript(*proxy, "MeasureCallbackHandlerSet", number).status, 0u);
  // Identity of COM objects is decided by their mzIUnknown pointers; other interface pointers of
  // one object may differ.
  EXPECT_EQ(static_cast<mzIUnknown*>(proxy->handler().get()), static_cast<mzIUnknown*>(handler.get()));
  // A failing update is shown and not delivered.
  api().addFailure(handlerClass, "MeasureCallbackUpdate", korvSCRIPT_CALL, 2, 1, "script", "no update", 1);
  EXPECT_EQ(proxy->measureCallbackUpdate(s("a"), s("b")), 1u);
  // One message in total, so the update without a handler at the start of the test showed none.
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
}

using ProgressRequests = commtest::CommTest;

TEST_F(ProgressRequests, RequestsReachTheEnginesProgressObjects) {
  const mzIDispatchC progress = createProgress(0, 100, 10, true);
  ASSERT_TRUE(progress);
  // The short form sets the value, 50, and the longer one the limits, 0 to 200. The later call
  // must not move the value, which is still 50 at the end.
  setProgressRange(progress, 50);
  setProgressRange(progress, 0, 200);
  setProgressText(progress, s("Loading parts"));
  mzComVariantArrayC requests;
  progress.getProperty(s("Requests")).getArray(requests);
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < requests.size(); ++i) texts.push_back(requests[i].asString().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"CreateProgress 0 100 10 1", "SetRange 50", "SetRange 0 200",
                                             "SetText Loading parts"}));
  EXPECT_EQ(progress.getProperty(s("Maximum")).literalText().toStdString(), "200");
  EXPECT_EQ(progress.getProperty(s("Value")).literalText().toStdString(), "50");

  const mzIDispatchC marquee = createMarquee();
  ASSERT_TRUE(marquee);
  setProgressText(marquee, s("Waiting"));
  EXPECT_EQ(marquee.getProperty(s("Text")).asString().toStdString(), "Waiting");
  EXPECT_EQ(marquee.getProperty(s("Marquee")).literalText().toStdString(), "true");
}

TEST_F(ProgressRequests, WithoutAFactoryOrObjectTheHandleIsEmpty) {
  commtest::app().hideComponent("progress.factory", 1);
  EXPECT_FALSE(createProgress(0, 1, 0, false));
  setProgressText(mzIDispatchC(), s("nothing"));  // quietly nothing
  // Made visible again before the factory is replaced, so that the next failure comes from the
  // factory's answer and not from a missing component.
  commtest::app().hideComponent("progress.factory", 0);
  korvScriptClassH factory = api().defineClass("progress.factory");
  api().setCreatable(factory, korvSCRIPT_SHARED_INSTANCE);
  // A number where an object is expected: the handle stays empty, and the type failure is left as
  // the pending error.
  addValue(factory, "CreateMarquee", korvSCRIPT_CALL, 0, mzComVariantC(3));
  EXPECT_FALSE(createMarquee());
  EXPECT_EQ(pendingParts().source, u"Typeconversion");
}

}  // namespace
