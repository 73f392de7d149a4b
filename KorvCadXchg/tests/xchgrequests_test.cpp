// The exchange-service requests against a scripted exchange service.
#include <gtest/gtest.h>

#include "KorvCadXchg/tests/xchgtest.h"
#include "KorvCadXchg/xchgrequests.h"
#include "KorvMetaApi/metaread/metaobject.h"

namespace {

using namespace xchgtest;
using namespace KorvCadXchg;
using namespace script_fixture;
using commtest::app;

// Runs the exchange requests against a scripted class registered as "iface.xchgservice" and checks
// the results, the messages shown and the arguments that arrive. SetUp defines the class without
// methods; a test adds the answers it needs before it makes a request, then reads the recorded
// calls through serviceObject(). The last test scripts nothing and expects the engine's own
// service to answer.
class ExchangeRequests : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    service = api().defineClass("iface.xchgservice");
    // The instance is shared, so serviceObject() later gets the same object a request has called,
    // with its recorded calls.
    api().setCreatable(service, korvSCRIPT_SHARED_INSTANCE);
  }
  mzIDispatchC serviceObject() const { return mzIDispatchC::createObject("iface.xchgservice"); }
  korvScriptClassH service = nullptr;
};

TEST_F(ExchangeRequests, SeamlessDialogWantsTheIntegerOne) {
  struct CaseS {
    mzComVariantC answer;
    bool started;
    size_t shown;
  };
  // The integer 1 is true and 2 is a silent false; "one" does not convert, so start and close each
  // show a message, which makes 2 * 1 = 2 for that case.
  for (const CaseS& c : {CaseS{mzComVariantC(1), true, 0}, CaseS{mzComVariantC(2), false, 0},
                         CaseS{mzComVariantC("one"), false, 1}}) {
    SCOPED_TRACE(c.answer.literalText().toStdString());
    app().reset();
    addValue(service, "StartSeamlessDialog", korvSCRIPT_CALL, 0, c.answer);
    addValue(service, "CloseSeamlessDialog", korvSCRIPT_CALL, 0, c.answer);
    EXPECT_EQ(startSeamlessDialog(), c.started);
    EXPECT_EQ(closeSeamlessDialog(), c.started);
    EXPECT_EQ(commtest::shownMessages().size(), 2 * c.shown);
  }
  // The string case left two messages behind; they must be gone before the single message expected
  // at the end of this test.
  api().reset();
  app().reset();
  app().hideComponent("iface.xchgservice", 1);
  commtest::LogCapture log;
  EXPECT_FALSE(startSeamlessDialog());
  EXPECT_FALSE(nativeCheckin(s("doc")));
  EXPECT_TRUE(log.has(u"failed to retrieve iface.xchgservive"));
  EXPECT_FALSE(startGeoSearch(s("a.stp"), s("/parts")));  // a failed call, shown
  // Only the search shows a message: the other two requests return once the service is found
  // missing, before any call is made.
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
}

TEST_F(ExchangeRequests, SearchAndCheckInPassTheirArgumentsInOrder) {
  addValue(service, "startGeoSearch", korvSCRIPT_CALL, 2, mzComVariantC(true));
  addValue(service, "NativeCheckin", korvSCRIPT_CALL, 1, mzComVariantC("maybe"));
  EXPECT_TRUE(startGeoSearch(s("/in/a.stp"), s("/parts")));
  EXPECT_EQ(argumentsAt(serviceObject().get(), 0)[0].asString().toStdString(), "/in/a.stp");
  EXPECT_EQ(argumentsAt(serviceObject().get(), 0)[1].asString().toStdString(), "/parts");
  EXPECT_FALSE(nativeCheckin(s("doc")));  // an answer that is no boolean: false, nothing shown
  EXPECT_TRUE(commtest::shownMessages().empty());
  api().addFailure(service, "NativeCheckin", korvSCRIPT_CALL, 1, 1, "xchg", "check-in refused", 1);
  EXPECT_FALSE(nativeCheckin(s("doc")));
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
}

TEST_F(ExchangeRequests, PostProcessingNeedsTheNodesScriptObject) {
  metaObjectC document = metaObjectC::fromString(mzComStringC("PART { NAME { \"m8\" } }"), 1);
  ASSERT_TRUE(document.isValid());
  addValue(service, "postProcessNativeCheckin", korvSCRIPT_CALL, 2, mzComVariantC(true));
  metaTreePtrT node = document.getNode();
  EXPECT_TRUE(postProcessNativeCheckin(node, s("checked in")));
  const mzComVariantArrayC arguments = argumentsAt(serviceObject().get(), 0);
  EXPECT_TRUE(arguments[0].isObject());
  EXPECT_EQ(arguments[1].asString().toStdString(), "checked in");

  // Drops the recorded first call, so the zero below counts the second request alone.
  api().clearCalls();
  // Without this factory the node yields no script object, and the request ends before it reaches
  // the service.
  app().hideComponent("brxtools.metaobjectfactory", 1);
  EXPECT_FALSE(postProcessNativeCheckin(node, s("checked in")));
  EXPECT_EQ(callCount(serviceObject().get()), 0u);
}

}  // namespace

namespace {

using EnginesExchangeService = commtest::CommTest;

TEST_F(EnginesExchangeService, AnswersTheRequestsWithoutACatalogue) {
  EXPECT_TRUE(KorvCadXchg::startSeamlessDialog());
  EXPECT_TRUE(KorvCadXchg::closeSeamlessDialog());
  EXPECT_TRUE(KorvCadXchg::startGeoSearch(mzComStringC("/in/a.stp"), mzComStringC("/parts")));
  EXPECT_TRUE(KorvCadXchg::nativeCheckin(mzComStringC("doc")));
  // The whole list is compared, so order and number matter too; the search message carries the
  // file name but not the folder.
  EXPECT_EQ(commtest::shownMessages(),
            (std::vector<commtest::ShownS>{{korvAPP_STATUS, u"Seamless dialog started"},
                                           {korvAPP_STATUS, u"Seamless dialog closed"},
                                           {korvAPP_STATUS, u"startGeoSearch: /in/a.stp"},
                                           {korvAPP_STATUS, u"NativeCheckin: doc"}}));
}

}  // namespace
