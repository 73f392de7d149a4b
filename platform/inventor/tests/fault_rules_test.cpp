// Fault rules: what parses, what each call number form matches, and the call log's ring.
#include <gtest/gtest.h>

#include "platform/inventor/core/faults.h"

namespace {

// The class chain runs from the given class to its bases, so a rule may name "Object" and still
// match a "Documents" call.
hostFaultSiteS call(const char* cls, const char* member, int32_t id = 0x03000301) {
  return {hostFaultSiteS::kindE::call, {cls, "Collection", "Object"}, member, id};
}

TEST(FaultRules, Parsing) {
  const struct {
    const char* rule;
    bool ok;
  } cases[] = {
      {"Documents.Add#2=E_FAIL \"no template\"", true},
      {"Documents.*#1+=0x80004005", true},
      {"*.Item#*=null", true},
      {"Face.0x04002937#3=empty", true},
      {"QI:Face:{5DF8608E-6B16-11D3-B794-0060B0F159EF}#1=noint", true},
      {"Names:Face#1=E_FAIL", true},
      {"Save:rename#1=E_FAIL; Save:write#2=E_ABORT", true},
      {"Event:ApplicationEvents.OnReady#1=E_FAIL", true},
      {"Documents.Add=E_FAIL", false},
      {"Documents.Add#0=E_FAIL", false},
      {"Documents.Add#x=E_FAIL", false},
      {"Documents#1=E_FAIL", false},
      {"Documents.Add#1=E_NOSUCH", false},
      {"Save:upload#1=E_FAIL", false},
      {"Documents.Add#1=E_FAIL \"open", false},
  };
  // A new rule set for each text, so empty() shows that a refused rule leaves nothing behind.
  for (const auto& c : cases) {
    hostFaultsC f;
    std::string error;
    EXPECT_EQ(f.add(c.rule, &error), c.ok) << c.rule << ": " << error;
    if (!c.ok) {
      EXPECT_TRUE(f.empty()) << c.rule;
    }
  }
}

TEST(FaultRules, CallNumbersAndMatches) {
  hostFaultsC f;
  // "#2" matches the second call alone, "#2+" the second and every later one, "#*" each call.
  ASSERT_TRUE(f.add("Documents.Add#2=E_FAIL; Documents.Open#2+=E_ABORT; *.Item#*=null; Object.0x7F000006#1=empty"));
  EXPECT_FALSE(f.check(call("Documents", "Add")));
  auto second = f.check(call("Documents", "Add"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->hr, E_FAIL);
  EXPECT_FALSE(f.check(call("Documents", "Add")));

  EXPECT_FALSE(f.check(call("Documents", "Open")));
  // These are calls 2, 3 and 4 of Open, past the single call that "#2+" lets through.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.check(call("Documents", "Open"))->hr, E_ABORT);

  // The rule says "Item" and the call "item": member names match regardless of case.
  EXPECT_EQ(f.check(call("PropertySets", "item", 0))->kind, hostFaultActionS::kindE::nullObject);
  // A base class name and a hexadecimal id match too.
  EXPECT_EQ(f.check(call("Documents", "Count", 0x7F000006))->kind, hostFaultActionS::kindE::empty);
  // The id rule took the call above as its number 1, so this one is number 2 and passes.
  EXPECT_FALSE(f.check(call("Documents", "Count", 0x7F000006)));
  EXPECT_FALSE(f.check({hostFaultSiteS::kindE::save, {}, "write", 0}));
  // One Add, three Open, one Item and one id match: calls that pass are not counted.
  EXPECT_EQ(f.fired(), 6u);
}

TEST(FaultRules, HResultNames) {
  EXPECT_EQ(hostParseHResult("E_INVALIDARG"), E_INVALIDARG);
  EXPECT_EQ(hostParseHResult("0x80004005"), E_FAIL);
  // Nine hexadecimal digits do not fit a 32-bit HRESULT.
  EXPECT_FALSE(hostParseHResult("0x1FFFFFFFF"));
  EXPECT_EQ(hostHResultName(DISP_E_EXCEPTION), "DISP_E_EXCEPTION");
  // A code without a known name comes back as its hexadecimal text.
  EXPECT_EQ(hostHResultName(static_cast<HRESULT>(0x80041234u)), "0x80041234");
}

TEST(FaultRules, CallLogKeepsTheLatest) {
  hostCallLogC log(3);
  // Ids 0 to 4 go into three places, so 2, 3 and 4 remain. Sequence numbers start at 1 and go on
  // past dropped entries, so the last is 5.
  for (int i = 0; i < 5; ++i) log.add({0, {}, "Documents", i, "Add", 1, "", S_OK});
  ASSERT_EQ(log.entries().size(), 3u);
  EXPECT_EQ(log.entries().front().id, 2);
  EXPECT_EQ(log.entries().back().seq, 5u);
  EXPECT_EQ(log.total(), 5u);
}

}  // namespace
