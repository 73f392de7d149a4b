// Local contexts and the API context entry, the global options read from the options files of the
// engine's configuration service, and text conversion through the charset factory.
#include <gtest/gtest.h>

#include <stdexcept>

#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/tests/test_env.h"

namespace {

using namespace KorvCadComm;
using namespace script_fixture;
using commtest::app;

// Both options files set PL_Count in the same section, to 12 and to 13, so a test can tell from
// the number which file answered: 13 under the name "hostbridge", 12 under the empty name.
class GlobalOptions : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    folder.write("options/options.ini",
                 "; catalogue options\n"
                 "[Placement]\n"
                 "PL_StrategyHoleIcon = \"hole.png\"\n"
                 "PL_Count = 12\n"
                 "PL_Icons = [\"a.png\", \"b,c.png\", 3]\n"
                 "PL_Single = word\n"
                 "[Other]\n"
                 "PL_Elsewhere = 1\n");
    folder.write("options/hostbridge.ini", "[Placement]\nPL_Count = 13\n");
    // The variable may only point at the folder while the folder exists. TearDown resets it
    // explicitly, and the member order gives the same result: configDir is declared after folder
    // and so is destroyed before it.
    configDir.emplace("KORV_CONFIG_DIR", (folder / "options").c_str());
  }
  void TearDown() override {
    // A test may have stored a scripted object here. It is let go before the base class takes its
    // own fixture down, so that it does not carry over into the next test.
    applicationObjectPointer().reset();
    configDir.reset();
    CommTest::TearDown();
  }

  // A failed creation is reported without ending the test, because a fatal gtest assertion cannot
  // be used in a function that returns a value. The caller then goes on with an empty object.
  static mzIDispatchC contextService() {
    mzComPtrT<mzIDispatch> service;
    EXPECT_EQ(createServiceDispatch("iface.contextservice", 0, service), 0);
    return mzIDispatchC(service);
  }
  // The service is fetched anew for every reading, so the tests rely on separate fetches seeing
  // the same count.
  static int activeCount() { return variantIntValue(contextService().getProperty(mzComStringC("ActiveCount"))); }

  TempDir folder;
  std::optional<ScopedEnv> configDir;
};

TEST_F(GlobalOptions, LocalContextCarriesTheApplicationObject) {
  const mzIDispatchC application = newObject(api().defineClass("Test.Application"));
  // The pointer is filled before the context is made, and the context is then expected to answer
  // the variable "userapp" with this very object.
  applicationObjectPointer().set(application);
  const contextC context = getLocalContext();
  ASSERT_TRUE(context);
  mzComVariantC value;
  ASSERT_EQ(proxyInvokeStr1(context.get(), mzComStringC("GetVariable"), 1, mzComStringC("userapp"), value), 0u);
  mzComPtrT<mzIUnknown> object;
  ASSERT_EQ(value.getObject(object), 0);
  // Both sides are brought to mzIUnknown first, so that the comparison is one of object identity
  // and not of two different interface pointers.
  EXPECT_EQ(object.get(), mzComPtrT<mzIUnknown>(application).get());
  // Each context is new: nothing carries over.
  EXPECT_NE(getLocalContext().get().get(), context.get().get());
}

TEST_F(GlobalOptions, ApiContextEntryStaysBalancedThroughAnException) {
  // Declared outside the try block so that the context can still be called after the entry is
  // gone.
  mzIDispatchC during;
  try {
    // The entry lives inside the try block, so unwinding destroys it before the handler runs. That
    // is why the count, 1 in here, must be 0 again right after the handler.
    apiContextEntryC entry;
    EXPECT_EQ(activeCount(), 1);
    mzComVariantC active;
    proxyInvoke0Variant(contextService(), mzComStringC("ActiveContext"), 1, active);
    during = mzComVariantGetDispatch(active);
    EXPECT_EQ(during.get(), entry.context().get());
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(activeCount(), 0);
  EXPECT_TRUE(commtest::shownMessages().empty());
  // Deactivating once more is refused by the service: the entry did it exactly once.
  mzComVariantC result;
  EXPECT_NE(proxyInvoke0Variant(during, mzComStringC("Deactivate"), 1, result), 0u);
}

TEST_F(GlobalOptions, GetOptionFallsBackToTheDefault) {
  struct CaseS {
    const char* name;
    int setup;  // 0 real service, 1 missing, 2 GetConfig fails, 3 the read fails
    const char* key;
    int expected;
    // The exact number of messages tells how far the chain of calls got. With a failing GetConfig
    // it is 3: the call itself, the open on the empty object and the read on the empty object.
    size_t shown;
  };
  const CaseS cases[] = {
      {"value", 0, "PL_Count", 13, 0},         {"missing key", 0, "PL_None", 5, 0},
      {"service missing", 1, "PL_Count", 5, 1},  // the read on the empty object is shown
      {"GetConfig fails", 2, "PL_Count", 5, 3},  // and the open on the empty object
      {"read fails", 3, "PL_Count", 5, 1},
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected message counts hold for one case alone, so whatever an earlier case hid,
    // scripted or displayed has to be gone first.
    api().reset();
    app().reset();
    // Setups 1 to 3 all hide the engine's own service. Setup 1 stops there, while 2 and 3 define a
    // scripted class under the same name.
    if (c.setup != 0) app().hideComponent("iface.configservice", 1);
    if (c.setup >= 2) {
      korvScriptClassH service = api().defineClass("iface.configservice");
      api().setCreatable(service, korvSCRIPT_NEW_PER_CREATION);
      if (c.setup == 2) api().addFailure(service, "GetConfig", korvSCRIPT_CALL, 0, 1, "config", "no config", 1);
      korvScriptClassH config = api().defineClass("Test.Config");
      // Opening succeeds, so that in setup 3 the read is the one failing step and one message is
      // expected.
      addValue(config, "OpenWithConfigName", korvSCRIPT_CALL, 1, mzComVariantC(true));
      api().addFailure(config, "GetGlobalOption", korvSCRIPT_CALL, 2, 1, "config", "read failed", 1);
      if (c.setup == 3)
        addValue(service, "GetConfig", korvSCRIPT_CALL, 0, mzComVariantC(static_cast<mzIDispatch*>(newObject(config).get())));
    }
    const globalOptionsC options = getGlobalOptions(mzComStringC("hostbridge"));
    // The default 5 differs from both 12 and 13 in the files, so a 5 can only come from the
    // fallback.
    const mzComVariantC value = options.getOption(mzComStringC("Placement"), mzComStringC(c.key), mzComVariantC(5));
    int number = 0;
    EXPECT_EQ(value.getInt(number), 0);
    EXPECT_EQ(number, c.expected);
    EXPECT_EQ(commtest::shownMessages().size(), c.shown);
  }
}

TEST_F(GlobalOptions, ArraysKeysAndTheDefaultConfiguration) {
  commtest::LogCapture log;
  const globalOptionsC options = getGlobalOptions(mzComStringC(""));
  EXPECT_EQ(variantStringValue(options.get().getProperty(mzComStringC("ConfigName"))).toStdString(), "");
  EXPECT_EQ(variantIntValue(options.getOption(mzComStringC("placement"), mzComStringC("pl_count"), mzComVariantC(0))),
            12);  // "Open": without the application's own file; names ignore case
  EXPECT_EQ(options.getOption(mzComStringC("Placement"), mzComStringC("PL_StrategyHoleIcon"), mzComVariantC())
                .asString()
                .toStdString(),
            "hole.png");

  // The second element has a comma inside its quotes. Splitting at each comma would give four
  // elements, so the size of 3 shows that quoting is respected.
  const mzComVariantArrayC icons = options.getOptionArray(mzComStringC("Placement"), mzComStringC("PL_Icons"));
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[1].asString().toStdString(), "b,c.png");
  EXPECT_TRUE(log.has(u"return config Array"));
  log.clear();
  // A plain word is not turned into a list of one element: the result is an empty array.
  EXPECT_EQ(options.getOptionArray(mzComStringC("Placement"), mzComStringC("PL_Single")).size(), 0u);
  EXPECT_TRUE(log.has(u"return empty Array"));

  // The last argument is a prefix. Of the four keys in the section only two start with "PL_S", and
  // they come back in the order of the file.
  const mzComVariantArrayC keys = options.getOptionKeys(mzComStringC("Placement"), mzComStringC("PL_S"));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].asString().toStdString(), "PL_StrategyHoleIcon");
  EXPECT_EQ(keys[1].asString().toStdString(), "PL_Single");
  EXPECT_TRUE(commtest::shownMessages().empty());

  // A configuration name never reaches outside the options folder.
  folder.write("outside.ini", "[Placement]\nPL_Count = 99\n");
  // The file exists and holds 99, so reading the default 1 below shows that the name was refused
  // and not merely that nothing was found.
  const globalOptionsC outside = getGlobalOptions(mzComStringC("../outside"));
  EXPECT_EQ(commtest::shownMessages().size(), 1u);
  EXPECT_EQ(variantIntValue(outside.getOption(mzComStringC("Placement"), mzComStringC("PL_Count"), mzComVariantC(1))),
            1);  // not open: every read falls back
}

TEST_F(GlobalOptions, ConvertStringBetweenCharsets) {
  const mzComStringC text(u"F\u00fc\u00df \u20ac");
  struct CaseS {
    const char* from;
    std::u16string input;
    const char* to;
    int converted;
    // A string object with its own length is needed because the UTF-16BE result for U+00FC begins
    // with a zero unit. Taken from the bare literal it would end before its first character.
    std::u16string output;
  };
  // Text in a byte-oriented charset is held with one byte in each 16-bit unit. The sample text has
  // 5 units and becomes 9 in UTF-8: 1 for F, 2 each for the two letters after it, 1 for the space
  // and 3 for the euro sign. In the UTF-16LE row the bytes AC 20 join into the single unit 20AC.
  const CaseS cases[] = {
      {"UTF-16", text.toStdWString(), "UTF-8", 1, u"F\u00c3\u00bc\u00c3\u009f \u00e2\u0082\u00ac"},
      {"utf8", u"F\u00c3\u00bc\u00c3\u009f \u00e2\u0082\u00ac", "UTF-16", 1, text.toStdWString()},
      {"Latin-1", u"\u00fc", "UTF-16BE", 1, std::u16string(u"\0\u00fc", 2)},
      {"UTF-16LE", u"\u00ac\u0020", "UTF-16", 1, u"\u20ac"},
      {"UTF-16", u"\u20ac", "ISO-8859-1", 0, u"\u20ac"},  // no such character in the target
      {"UTF-8", u"\u00c3", "UTF-16", 0, u"\u00c3"},       // a cut sequence
      {"EBCDIC", u"x", "UTF-8", 0, u"x"},                 // unknown set
  };
  for (const CaseS& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // The old content must never survive. On success it is replaced by the converted text, and on
    // failure, with result 0, by the unchanged input.
    mzComStringC output("before");
    EXPECT_EQ(convertString(c.from, mzComStringC(c.input.c_str(), int(c.input.size())), c.to, output), c.converted);
    EXPECT_EQ(output.toStdWString(), c.output);
  }
  // With no factory to ask, the function behaves as for a failed conversion: it returns 0 and
  // hands the input through.
  app().hideComponent("mzICharsetFactory", 1);
  mzComStringC output;
  EXPECT_EQ(convertString("UTF-16", text, "UTF-8", output), 0);
  EXPECT_EQ(output.toStdWString(), text.toStdWString());
}

}  // namespace
