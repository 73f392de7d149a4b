// The resolver service: reference forms, sources selected by bits, recursion and cycles.
#include "service_tables.h"

namespace {

// The engine variables are set before each test and taken away after it, since the library keeps
// them beyond the fixture.
class ResolverServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rs = ServiceTables::get().resolver;
    ASSERT_NE(rs, nullptr);
    setVariable = ServiceTables::get().exported<void (*)(const char*, const char*)>("korvResolverSetVariable");
    ASSERT_NE(setVariable, nullptr);
    for (const auto& [name, value] : engineVariables) setVariable(name, value);
  }
  void TearDown() override {
    for (const auto& [name, value] : engineVariables) setVariable(name, nullptr);
  }

  // The status must be 0 even when references stay unresolved; they come back in the text as
  // written.
  std::string resolve(const char* text, uint32_t bits = mzRESOLVE_ALL) {
    Str in(text), out;
    EXPECT_EQ(rs->resolve(in.cptr(), out.ptr(), bits), 0);
    return out.utf8();
  }

  const mzResolverServiceS* rs = nullptr;
  void (*setVariable)(const char*, const char*) = nullptr;
  // KT_SELF refers to itself, KT_A and KT_B to each other, and KT_NEST to KT_POOL in lower case;
  // KT_SHADOW is also set in the environment by one test.
  const std::vector<std::pair<const char*, const char*>> engineVariables = {
      {"KT_POOL", "/data/pool"}, {"KT_SELF", "x$KT_SELF"},  {"KT_NEST", "$(kt_pool)/sub"},
      {"KT_A", "a$KT_B"},        {"KT_B", "b$KT_A"},         {"KT_SHADOW", "engine"}};
  EnvScope env;
};

TEST_F(ResolverServiceTest, ReferenceForms) {
  const struct {
    const char *text, *result;
  } cases[] = {
      {"$KT_POOL/x", "/data/pool/x"},
      {"$(KT_POOL)/x", "/data/pool/x"},
      {"${kt_pool}/x", "/data/pool/x"},
      {"%Kt_Pool%\\x", "/data/pool\\x"},
      {"$KT_POOL9", "/data/pool9"},           // 9 ends a name
      {"$(KT_POOL/x", "$(KT_POOL/x"},         // never closed
      {"$(KT_POOL}", "$(KT_POOL}"},           // mismatched bracket
      {"$KT_UNKNOWN and %KT_UNKNOWN%", "$KT_UNKNOWN and %KT_UNKNOWN%"},
      {"100% sure", "100% sure"},
      {"cost $ and %%", "cost $ and %%"},    // empty names stay
      {"$KT_SELF", "x"},                      // a value's reference to its own name is empty
      {"$KT_NEST", "/data/pool/sub"},         // values are resolved again
      {"end$", "end$"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.text), c.result) << c.text;
  // A cycle of two names ends; what remains is left as written.
  const std::string cycle = resolve("$KT_A");
  // $KT_A becomes a$KT_B and then ab$KT_A. The test fixes the leading "ab" and leaves the rest of
  // the text open.
  EXPECT_EQ(cycle.rfind("ab", 0), 0u) << cycle;
}

TEST_F(ResolverServiceTest, SourcesAreSelectedByBitsInOrder) {
  env.set("KT_SHADOW", "environment");
  env.set("KT_ENVONLY", "fromenv");
  EXPECT_EQ(resolve("$KT_SHADOW"), "engine") << "engine variables come first";
  EXPECT_EQ(resolve("$KT_SHADOW", mzRESOLVE_ENVIRONMENT), "environment");
  EXPECT_EQ(resolve("$kt_envonly", mzRESOLVE_ENVIRONMENT), "fromenv") << "environment names ignore case";
  // Without the environment bit the variable is not looked up there, so the reference stays.
  EXPECT_EQ(resolve("$KT_ENVONLY", mzRESOLVE_ENGINE), "$KT_ENVONLY");
  EXPECT_EQ(resolve("$KT_POOL", mzRESOLVE_ENVIRONMENT | mzRESOLVE_SYSTEM), "$KT_POOL");
  // The dot stands in the input, so OSDLLEXT contributes just "so".
  EXPECT_EQ(resolve("$OSNAME/$(OSSIZE).$OSDLLEXT", mzRESOLVE_SYSTEM), "x86/" KORV_TEST_OS_SIZE ".so");
  EXPECT_EQ(resolve("$OSNAME", mzRESOLVE_ENGINE), "$OSNAME");
  EXPECT_EQ(resolve("$BRELLIX/bin", mzRESOLVE_INSTALLATION), std::string(KORV_TEST_BRELLIX_DIR) + "/bin")
      << "the installation folder of the engine library";
}

TEST_F(ResolverServiceTest, KnownNamesAndUnresolvedCounts) {
  // isKnown takes a bare name, unresolvedCount a text with references. KT_NEST resolves,
  // KT_UNKNOWN and KT_MISSING do not, which gives 2; "kt_pool" without a marker is plain text and
  // gives 0.
  Str pool("kt_pool"), unknown("KT_UNKNOWN"), text("$KT_NEST/$KT_UNKNOWN/%KT_MISSING%");
  EXPECT_EQ(rs->isKnown(pool.cptr(), mzRESOLVE_ALL), 1);
  EXPECT_EQ(rs->isKnown(pool.cptr(), mzRESOLVE_ENVIRONMENT), 0);
  EXPECT_EQ(rs->isKnown(unknown.cptr(), mzRESOLVE_ALL), 0);
  EXPECT_EQ(rs->unresolvedCount(text.cptr(), mzRESOLVE_ALL), 2);
  EXPECT_EQ(rs->unresolvedCount(pool.cptr(), mzRESOLVE_ALL), 0);
  Str in("x");
  // A null output slot is an error even though the text has no references.
  EXPECT_EQ(rs->resolve(in.cptr(), nullptr, mzRESOLVE_ALL), 1);
}

}  // namespace
