// The environment service: objects over variables of the live process environment.
#include "service_tables.h"

namespace {

// Handles come from make, which records them for TearDown to destroy. If SetUp finds no service
// table, made is still empty and TearDown does not touch the null pointer.
class EnvServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    es = ServiceTables::get().env;
    ASSERT_NE(es, nullptr);
  }
  void TearDown() override {
    for (mzEnvH h : made) es->destroy(h);
  }
  mzEnvH make(const std::u16string& name) {
    Str n(name);
    mzEnvH h = nullptr;
    if (es->create(n.cptr(), &h) == 0) made.push_back(h);
    return h;
  }
  // The text starts as "stale" so that a failing call has to clear it. Failure becomes nullopt,
  // which keeps an unset variable apart from one set to the empty string.
  std::optional<std::string> value(mzEnvH h, bool ignoreCase = false) {
    Str out("stale");
    const int32_t status = es->value(h, ignoreCase, out.ptr());
    if (status != 0) {
      EXPECT_EQ(out.utf8(), "");
      return std::nullopt;
    }
    return out.utf8();
  }
  // The status must be 0 even when the answer is no, also for a null handle; a byte left at 7
  // counts as not set.
  bool isSet(mzEnvH h, bool ignoreCase, int32_t minLength) {
    uint8_t b = 7;
    EXPECT_EQ(es->isSet(h, ignoreCase, minLength, &b), 0);
    return b == 1;
  }

  const mzEnvServiceS* es = nullptr;
  std::vector<mzEnvH> made;
  EnvScope env;
};

TEST_F(EnvServiceTest, ReadsAndChangesTheProcessEnvironment) {
  env.set("KORV_ENV_T", nullptr);
  mzEnvH h = make(u"KORV_ENV_T");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(value(h), std::nullopt);
  EXPECT_FALSE(isSet(h, false, 0));

  Str v(u"Gr\u00fc\u00dfe");
  ASSERT_EQ(es->assign(h, v.cptr()), 0);
  // The literal is split because a directly following e would be taken as another hex digit of the
  // last escape.
  EXPECT_STREQ(::getenv("KORV_ENV_T"), "Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_EQ(value(h), "Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_TRUE(isSet(h, false, 5)) << "five code units";
  EXPECT_FALSE(isSet(h, false, 6));

  Str empty("");
  es->assign(h, empty.cptr());
  EXPECT_TRUE(isSet(h, false, 0));
  EXPECT_FALSE(isSet(h, false, 1)) << "set but empty";

  ASSERT_EQ(es->assign(h, nullptr), 0);
  EXPECT_EQ(::getenv("KORV_ENV_T"), nullptr);
}

TEST_F(EnvServiceTest, NamesIgnoreCaseOnlyWhenAsked) {
  // The exact lower-case name is removed first, so a hit can come from the mixed-case variable
  // alone.
  env.set("korv_env_mixed", nullptr);
  env.set("KORV_Env_Mixed", "yes");
  mzEnvH h = make(u"korv_env_mixed");
  EXPECT_EQ(value(h), std::nullopt);
  EXPECT_EQ(value(h, true), "yes");
  EXPECT_FALSE(isSet(h, false, 0));
  EXPECT_TRUE(isSet(h, true, 0));
}

TEST_F(EnvServiceTest, BadNamesAndHandlesFail) {
  EXPECT_EQ(make(u""), nullptr);
  EXPECT_EQ(make(u"A=B"), nullptr);
  // The explicit length 3 keeps the embedded null; without it the name would end after A.
  EXPECT_EQ(make(std::u16string(u"A\0B", 3)), nullptr);
  Str name("X");
  EXPECT_EQ(es->create(name.cptr(), nullptr), 1);
  Str v("x");
  EXPECT_EQ(es->assign(nullptr, v.cptr()), 1);
  EXPECT_FALSE(isSet(nullptr, true, 0));
  EXPECT_EQ(value(nullptr), std::nullopt);
  mzEnvH h = make(u"KORV_ENV_T");
  Str withNul(std::u16string(u"a\0b", 3));
  EXPECT_EQ(es->assign(h, withNul.cptr()), 1);
  EXPECT_EQ(es->destroy(nullptr), 0);
}

}  // namespace
