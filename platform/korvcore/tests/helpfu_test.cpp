// The helper component "brxtools.helpfu": created by class name through the engine's factory and
// called by name; "MD5Calculate" gives the MD5 digest of its text in hexadecimal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvcore/engine.h"
#include "value_tables.h"

namespace {

// SetUp walks from the engine entry point to the class factory, the helper and its dispatch
// interface, and call then reaches the member by name. The fixture owns one reference to each
// interface pointer it keeps and gives them back in TearDown.
class Helpfu : public ValueServiceTest {
 protected:
  void SetUp() override {
    ValueServiceTest::SetUp();
    auto getEngine = reinterpret_cast<mzComGetEngineRemoteF>(dlsym(engineModule(), "mzComGetEngineRemote"));
    ASSERT_NE(getEngine, nullptr);
    void* e = nullptr;
    ASSERT_EQ(getEngine(&e), 0);
    // The void pointer is taken as mzEngineComEngineI first, so that the compiler works out the
    // address of the base interface; a direct cast from void would skip that step.
    engine = static_cast<mzEngineUnknownI*>(static_cast<mzEngineComEngineI*>(e));
    helper = create("brxtools.helpfu");
    ASSERT_NE(helper, nullptr);
    mzEngineUnknownI* out = nullptr;
    ASSERT_EQ(helper->queryInterface(id("mzIDispatch"), out), 0);
    dispatch = static_cast<mzEngineDispatchI*>(out);
  }
  void TearDown() override {
    // An assertion that fails in SetUp leaves the later pointers null, and TearDown still runs,
    // hence the null checks. The base class is taken down last because it was set up first.
    if (lastException) lastException->release();
    if (dispatch) dispatch->release();
    if (helper) helper->release();
    if (engine) engine->release();
    ValueServiceTest::TearDown();
  }

  // The factory is needed for one creation and is released whether or not that succeeds. The
  // caller owns the returned object; null means that either step failed.
  mzEngineUnknownI* create(const char* className) {
    mzEngineUnknownI* f = nullptr;
    if (engine->queryInterface(id("mzIComEngineFactory"), f) != 0) return nullptr;
    auto* factory = static_cast<mzEngineFactoryI*>(f);
    mzEngineUnknownI* out = nullptr;
    const int32_t rc = factory->createInstance(nullptr, id(className), out);
    factory->release();
    return rc == 0 ? out : nullptr;
  }

  // Calls the member with the arguments; the result text in `digest`.
  uint32_t call(const std::u16string& member, uint32_t flags, std::vector<mzVariantH> arguments,
                std::u16string* digest = nullptr) {
    mzVariantArrayH& args = newArray();
    for (mzVariantH v : arguments) arr->append(args, v);
    mzVariantH& result = newVariant();
    // Dropping the previous exception and clearing the slot means that a non-null lastException
    // afterwards belongs to this call.
    if (lastException) lastException->release();
    lastException = nullptr;
    // The two casts hand plain handle slots to parameters of wrapper types, which relies on both
    // having the same layout.
    const uint32_t rc = dispatch->invokeByName(*asString(text(member)), flags, *asArray(args),
                                               *reinterpret_cast<mzComVariantC*>(&result),
                                               *reinterpret_cast<mzComPtrT<mzIException>*>(&lastException));
    // The text is read back even when the call fails, so the failure test can see what was left in
    // the result.
    if (digest) *digest = textOf(var->text, result);
    return rc;
  }
  uint32_t md5(const std::u16string& input, std::u16string& digest, int32_t length = 16) {
    return call(u"MD5Calculate", 1,
                {stringVariant(input), stringVariant(u"abcdefghijklmnopqrstuvwxyz0123456789"), intVariant(length)},
                &digest);
  }

  mzEngineUnknownI* engine = nullptr;
  mzEngineUnknownI* helper = nullptr;
  mzEngineDispatchI* dispatch = nullptr;
  mzEngineUnknownI* lastException = nullptr;
};

TEST_F(Helpfu, Md5TestVectors) {
  struct Case {
    std::u16string input;
    const char16_t* digest;
  };
  // MD5 appends one marker byte and an 8-byte length: 55 characters fill a 64-byte block exactly
  // (55 + 1 + 8), 56 no longer fit. The last input has 4 UTF-16 units but 9 UTF-8 bytes (2 + 3 +
  // 4).
  const Case cases[] = {
      {u"", u"d41d8cd98f00b204e9800998ecf8427e"},
      {u"a", u"0cc175b9c0f1b6a831c399e269772661"},
      {u"abc", u"900150983cd24fb0d6963f7d28e17f72"},
      {u"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
      {u"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", u"d174ab98d277d9f5a5611c2c9f419d9f"},
      {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       u"57edf4a22be3c955ac49da2e2107b67a"},
      // Padding boundaries: the length fits the first block, spills into a second, fills one.
      {std::u16string(55, u'x'), u"04364420e25c512fd958a70738aa8f72"},
      {std::u16string(56, u'x'), u"668a72d5ba17f08e62dabcafad6db14b"},
      {std::u16string(64, u'x'), u"c1bb4f81d892b2d57947682aeb252456"},
      // Non-ASCII text is hashed as UTF-8.
      {u"\u00fc\u20ac\U0001F600", u"267ea7ce5d600bbfc13a075d494f7617"},
  };
  for (const Case& c : cases) {
    std::u16string digest;
    EXPECT_EQ(md5(c.input, digest), 0u);
    EXPECT_EQ(digest, c.digest) << c.input.size() << " units";
  }
}

TEST_F(Helpfu, LengthSelectsLeadingDigestBytes) {
  std::u16string digest;
  // The length counts digest bytes, each giving two hexadecimal digits: 1 yields "90", 4 yields
  // the first eight digits.
  ASSERT_EQ(md5(u"abc", digest, 1), 0u);
  EXPECT_EQ(digest, u"90");
  ASSERT_EQ(md5(u"abc", digest, 4), 0u);
  EXPECT_EQ(digest, u"90015098");
}

TEST_F(Helpfu, BadCallsFailWithAnException) {
  struct Case {
    const char* what;
    std::u16string member;
    uint32_t flags;
    std::vector<mzVariantH> args;
    uint32_t status;
  };
  // Bad arguments give status 1, an unknown member or the wrong kind of call gives 4. Lengths 0
  // and 17 lie just outside the accepted range of 1 to 16.
  const std::vector<Case> cases = {
      {"too few arguments", u"MD5Calculate", 1, {stringVariant(u"abc")}, 1},
      {"number as text", u"MD5Calculate", 1, {intVariant(3), stringVariant(u"x"), intVariant(16)}, 1},
      {"text as length", u"MD5Calculate", 1, {stringVariant(u"a"), stringVariant(u"x"), stringVariant(u"z")}, 1},
      {"length 0", u"MD5Calculate", 1, {stringVariant(u"a"), stringVariant(u"x"), intVariant(0)}, 1},
      {"length 17", u"MD5Calculate", 1, {stringVariant(u"a"), stringVariant(u"x"), intVariant(17)}, 1},
      {"unknown member", u"SHA1Calculate", 1, {}, 4},
      {"property get", u"MD5Calculate", 2, {}, 4},
  };
  for (const Case& c : cases) {
    std::u16string result = u"unchanged";
    EXPECT_EQ(call(c.member, c.flags, c.args, &result), c.status) << c.what;
    EXPECT_NE(lastException, nullptr) << c.what;
    EXPECT_EQ(result, u"") << c.what;
  }
}

TEST_F(Helpfu, MemberNameIgnoresCase) {
  std::u16string digest;
  // The second argument is empty here, yet the digest of "a" is the same as in the vector test,
  // which passes letters and digits there.
  EXPECT_EQ(call(u"md5calculate", 1, {stringVariant(u"a"), stringVariant(u""), intVariant(16)}, &digest), 0u);
  EXPECT_EQ(digest, u"0cc175b9c0f1b6a831c399e269772661");
}

}  // namespace
