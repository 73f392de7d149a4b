/*
 * Tests registration in the running object table, the type GUID check and the leave-call trace
 * lines. Failures are checked twice, by return value and by the message in the engine's log. For
 * that a test calls engine_log::record first, which sets the level and empties the sink, and then
 * looks for the exact text.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "KorvCadWin/rothelpers.h"
#include "KorvCadWin/tracewriters.h"
#include "automation_fixture.h"
#include "com/com.h"
#include "com/rot.h"
#include "engine_log.h"

using namespace KorvCadWin;
using automation_fixture::hostObjectC;

namespace {

constexpr CLSID kClass = korvGuid("{7A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

class RotHelpers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  // Turns recording off again, so a level set by one test does not carry over to the next.
  void TearDown() override { engine_log::sink().setLevel(&mzComLogLevel, mzLOG_NOTHING); }
};

TEST_F(RotHelpers, RegistersUnderTheNameGetActiveObjectLooksFor) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  hostObjectC object;
  DWORD cookie = 0;
  ASSERT_EQ(RegisterWithROT(&object, ROTFLAGS_REGISTRATIONKEEPSALIVE, kClass, &cookie), 1);
  IUnknown* found = nullptr;
  ASSERT_EQ(GetActiveObject(kClass, nullptr, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(&object));
  // GetActiveObject hands out a reference of its own; it must go before the count is compared with
  // 1 below.
  found->Release();
  EXPECT_TRUE(RevokeFromROT(cookie));
  // The first revoke used up the cookie, so a second one finds nothing to remove.
  EXPECT_FALSE(RevokeFromROT(cookie));
  EXPECT_EQ(object.refs, 1u);

  engine_log::record(mzLOG_TRACE);
  EXPECT_EQ(RegisterWithROT(nullptr, 0, kClass, &cookie), 0);
  EXPECT_TRUE(engine_log::contains(u"RegisterWithROT: Error, cannot register"));
  CoUninitialize();
}

TEST_F(RotHelpers, WithoutARunningObjectTableNothingIsRegistered) {
  // A thread without COM has no running object table.
  engine_log::record(mzLOG_TRACE);
  hostObjectC object;
  DWORD cookie = 0;
  EXPECT_EQ(RegisterWithROT(&object, 0, kClass, &cookie), 0);
  EXPECT_TRUE(engine_log::contains(u"RegisterWithROT: Error, cant get ROT"));
  EXPECT_FALSE(RevokeFromROT(1));
  EXPECT_EQ(object.refs, 1u);
}

TEST_F(RotHelpers, TypeGuidTest) {
  const GUID guid = korvGuid("{E3571299-DB40-11D2-B783-0060B0F159EF}");
  // Differs from guid in the last byte only, EE against EF.
  const GUID other = korvGuid("{E3571299-DB40-11D2-B783-0060B0F159EE}");
  hostObjectC object;
  EXPECT_EQ(TestObjectGUIDCOM(&object, guid), 0) << "no type information";
  // The host keeps a pointer, not a copy; guid is declared before object and so outlives it.
  object.typeGuid = &guid;
  EXPECT_EQ(TestObjectGUIDCOM(&object, guid), 1);
  EXPECT_EQ(TestObjectGUIDCOM(&object, other), 0) << "all 16 bytes compared";
  EXPECT_EQ(TestObjectGUIDCOM(nullptr, guid), 0);
}

TEST_F(RotHelpers, LeaveCallTraces) {
  engine_log::record(mzLOG_TRACE);
  // E_INVALIDARG is 0x80070057, which is 2147942487 unsigned but -2147024809 as the signed value
  // passed in.
  EXPECT_EQ(traceLeaveCallLong(E_INVALIDARG, __FILE__, __PRETTY_FUNCTION__, __LINE__, "Add", mzLOG_TRACE), E_INVALIDARG);
  traceLeaveCallUnknown(__FILE__, __PRETTY_FUNCTION__, __LINE__, "Item", mzLOG_TRACE);
  EXPECT_TRUE(engine_log::contains(u"Leave Call Add -> 2147942487")) << "the result as an unsigned number";
  EXPECT_TRUE(engine_log::contains(u"Leave Call Item -> unknown"));
  // Recording again also empties the sink, so the two lines found above cannot show up in
  // entries().
  engine_log::record(mzLOG_PROGRESS);
  traceLeaveCallUnknown(__FILE__, __PRETTY_FUNCTION__, __LINE__, "Item", mzLOG_TRACE);
  EXPECT_TRUE(engine_log::entries().empty()) << "below the module's level nothing is written";

  mzComVariantArrayC array;
  appendText(appendText(array, "a"), "b");
  EXPECT_EQ(array.size(), 2u);
}

}  // namespace
