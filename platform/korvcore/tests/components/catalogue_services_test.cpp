// The context service, the configuration service and the charset factory, created by name and
// called as the catalogue connection calls them.
#include <fstream>

#include "KorvCore/loader/tests/test_env.h"
#include "component_fixture.h"
#include "korvcore/charset.h"

namespace {

using namespace script_fixture;

// Each test gets its services by class name and calls them by member name, as a script would. A
// status of 0 means the call succeeded and 1 that the component refused it, in which case the
// pending error holds the description that some tests read back.
class CatalogueServices : public component_fixture::ComponentTest {
 protected:
  // Asks for the plain unknown interface and wraps the result as a dispatch handle. The check is
  // an EXPECT, so a failed creation is recorded and the test still carries on with the handle.
  static mzIDispatchC service(const char* name) {
    mzComPtrT<mzIUnknown> object;
    EXPECT_EQ(mzComCreateInstanceEx(name, IID_mzIUnknown(), 0, object.slot(), 0), 0);
    return mzIDispatchC(object);
  }
  // For factory methods without arguments whose result is an object, such as CreateContext and
  // GetConfig.
  static mzIDispatchC made(const mzIDispatchC& factory, const char* method) {
    mzComVariantC result;
    EXPECT_EQ(call(factory, method, args(), result), 0u);
    return mzComVariantGetDispatch(result);
  }
};

// Context a collects variables first, then a and b are activated in turn to show that the active
// context is the top of a stack.
TEST_F(CatalogueServices, ContextsStackAndHoldVariables) {
  const mzIDispatchC contexts = service("iface.contextservice");
  // Handles are compared by pointer: a second creation must give the same object.
  EXPECT_EQ(service("iface.contextservice").get(), contexts.get());  // one service
  const mzIDispatchC a = made(contexts, "CreateContext"), b = made(contexts, "CreateContext");
  mzComVariantC result;
  ASSERT_EQ(call(a, "AddVariable", args("UserApp", 1), result), 0u);
  ASSERT_EQ(call(a, "addvariable", args("USERAPP", 2), result), 0u);  // replaces, ignoring case
  EXPECT_EQ(a.getProperty(mzComStringC("VariableCount")).asString().toStdString(), "1");
  ASSERT_EQ(call(a, "GetVariable", args("userapp"), result), 0u);
  EXPECT_EQ(result.asString().toStdString(), "2");
  EXPECT_EQ(call(a, "GetVariable", args("other"), result), 1u);
  EXPECT_EQ(pendingParts().description, u"Unknown variable");
  EXPECT_EQ(call(a, "AddVariable", args("", 1), result), 1u);

  // A context that was never activated cannot be deactivated.
  EXPECT_EQ(call(a, "Deactivate", args(), result), 1u);
  EXPECT_EQ(pendingParts().description, u"Context not active");
  // With a and then b activated, b is the active one; deactivating b uncovers a, and deactivating
  // a leaves none.
  ASSERT_EQ(call(a, "activate", args(), result), 0u);
  ASSERT_EQ(call(b, "activate", args(), result), 0u);
  ASSERT_EQ(call(contexts, "ActiveContext", args(), result), 0u);
  EXPECT_EQ(mzComVariantGetDispatch(result).get(), b.get());
  ASSERT_EQ(call(b, "Deactivate", args(), result), 0u);
  ASSERT_EQ(call(contexts, "ActiveContext", args(), result), 0u);
  EXPECT_EQ(mzComVariantGetDispatch(result).get(), a.get());
  ASSERT_EQ(call(a, "Deactivate", args(), result), 0u);
  ASSERT_EQ(call(contexts, "ActiveContext", args(), result), 0u);
  // With no context active the call still succeeds, but its result is not an object.
  EXPECT_FALSE(result.isObject());
}

// options.ini supplies the base entries and app.ini, opened by its name without the extension, is
// laid over them.
TEST_F(CatalogueServices, OptionFilesAreReadInLayers) {
  TempDir folder;
  // Two lines are malformed on purpose: one has no equals sign, the other no key before it.
  folder.write("options.ini",
               "[A]\n"
               "text = \"say \\\"hi\\\"\"\n"
               "flag = true\n"
               "ratio = 2.5\n"
               "big = 99999999999\n"
               "broken line\n"
               "= nokey\n"
               "list = [1, \"x\", false]\n"
               "plain = some words\n"
               "[B]\n"
               "text = other\n");
  folder.write("app.ini", "[a]\nFLAG = false\n");
  // Set before the configuration is created and opened, so that both files are looked up in the
  // temporary folder.
  ScopedEnv env("KORV_CONFIG_DIR", folder.path().c_str());
  const mzIDispatchC config = made(service("iface.configservice"), "GetConfig");
  mzComVariantC result;
  EXPECT_EQ(call(config, "GetGlobalOption", args("A", "text"), result), 1u);  // not open
  ASSERT_EQ(call(config, "OpenWithConfigName", args("app"), result), 0u);
  // Expects success for each lookup, so a missing key has to come back as a null value and not as
  // a failed call.
  auto get = [&](const char* section, const char* key) {
    mzComVariantC value;
    EXPECT_EQ(call(config, "GetGlobalOption", args(section, key), value), 0u);
    return value;
  };
  EXPECT_EQ(get("A", "text").asString().toStdString(), "say \"hi\"");
  bool flag = true;
  EXPECT_EQ(get("A", "flag").getBool(flag), 0);
  EXPECT_FALSE(flag);  // the application's file replaces the entry
  EXPECT_TRUE(get("B", "missing").isNull());
  EXPECT_TRUE(get("A", "ratio").isDouble());
  EXPECT_TRUE(get("A", "big").isDouble());  // beyond 32 bits
  EXPECT_TRUE(get("A", "list").isArray());
  EXPECT_EQ(get("A", "plain").asString().toStdString(), "some words");
  EXPECT_EQ(get("B", "text").asString().toStdString(), "other");
  // Section A yields text, flag, ratio, big, list and plain. FLAG from app.ini falls together with
  // flag and adds no seventh key.
  ASSERT_EQ(call(config, "GetGlobalOptionKeys", args("A", ""), result), 0u);
  mzComVariantArrayC keys;
  ASSERT_EQ(result.getArray(keys), 0);
  EXPECT_EQ(keys.size(), 6u);  // the malformed lines are skipped
  // An empty name, and names with a separator, a colon or a parent step, are refused before they
  // can serve as a file name.
  for (const char* bad : {"", "a/b", "..", "c:x", "a\\b"}) {
    EXPECT_EQ(call(config, "OpenWithConfigName", args(bad), result), 1u) << bad;
  }
}

// Byte strings travel as text with one UTF-16 unit per byte, so each unit on the byte side lies
// between 0 and 255.
TEST_F(CatalogueServices, CharsetConvertersRejectMalformedInput) {
  mzComPtrT<mzIUnknown> object;
  ASSERT_EQ(mzComCreateInstance("mzICharsetFactory", IID_mzIUnknown(), object.slot()), 0);
  auto* factory = reinterpret_cast<mzEngineCharsetFactoryI*>(object.get());
  // Returns -1 when no converter exists for the pair, leaving out as it was; otherwise the
  // converter's own status. The output starts as "kept" so that a failed conversion can be seen to
  // leave it alone.
  auto convert = [&](const char* from, const char* to, const std::u16string& in, std::u16string* out) {
    mzEngineUnknownI* converter = nullptr;
    if (factory->getConverter(from, to, converter) != 0) return -1;
    mzComStringC output("kept");
    const int32_t rc = static_cast<mzEngineCharsetConverterI*>(converter)->convert(
        mzComStringC(in.c_str(), int(in.size())), output);
    converter->release();
    if (out) *out = output.toStdWString();
    return rc;
  };
  std::u16string out;
  EXPECT_EQ(convert("UTF-16", "UTF-8", u"\U0001F600", &out), 0);
  EXPECT_EQ(out, u"\u00f0\u009f\u0098\u0080");
  EXPECT_EQ(convert("UTF-8", "UTF-16BE", u"\u00f0\u009f\u0098\u0080", &out), 0);
  // The length is given because the last byte is zero; without it the string would end after three
  // units. U+1F600 is the surrogate pair D83D DE00, hence the bytes D8 3D DE 00.
  EXPECT_EQ(out, std::u16string(u"\u00d8\u003d\u00de\u0000", 4));
  EXPECT_EQ(convert("UTF-16", "UTF-8", u"\xD800", &out), 1);         // unpaired surrogate
  EXPECT_EQ(convert("UTF-16LE", "UTF-16", u"\u00ac", &out), 1);       // odd byte count
  EXPECT_EQ(convert("UTF-8", "UTF-16", u"\u00c0\u0080", &out), 1);    // overlong
  EXPECT_EQ(convert("Latin1", "UTF-16", u"\u0100", &out), 1);          // no byte
  EXPECT_EQ(convert("UTF-8", "KOI8-R", u"x", nullptr), -1);
  // The KOI8-R request never reached out, so this is the text left by the failed Latin1
  // conversion.
  EXPECT_EQ(out, u"kept");
}

}  // namespace
