/*
 * Checks how the guards balance COM initialisation by reading korvComInitCount after the steps
 * that change it. The first test covers scoped and heap guards, the second the state kept per
 * thread. Each test has to end with a count of 0, or the leftover would change the results of the
 * next one on this thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "KorvCadWin/cominit.h"
#include "KorvCore/loader/mztls.h"

using namespace KorvCadWin;

namespace {

TEST(ComInitGuards, ScopeUninitialisesOnlyWhatItInitialised) {
  {
    comInitScopeC outer;
    EXPECT_EQ(outer.result(), S_OK);
    {
      comInitScopeC inner;
      EXPECT_EQ(inner.result(), S_FALSE);
    }
    EXPECT_EQ(korvComInitCount(), 2) << "the nested guard leaves its count";
    // Removes the nested guard's count by hand: 2 becomes 1, and the end of outer makes it 0.
    CoUninitialize();
  }
  EXPECT_EQ(korvComInitCount(), 0);

  std::unique_ptr<comInitObjectC> heap(newComInitObject());
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->result(), S_OK);
  heap.reset();
  EXPECT_EQ(korvComInitCount(), 0);
}

TEST(ComInitGuards, PerThreadCellsAreInitialisedOnceAndReleasedWithTheSlot) {
  auto guard = std::make_unique<comThreadInitC>();
  HRESULT* cell = guard->ensure();
  EXPECT_EQ(*cell, S_OK);
  EXPECT_EQ(guard->ensure(), cell) << "one cell per thread";
  EXPECT_EQ(korvComInitCount(), 1);
  std::thread([&] {
    EXPECT_EQ(*guard->ensure(), S_OK) << "each thread initialises for itself";
    EXPECT_EQ(korvComInitCount(), 1);
  }).join();
  guard.reset();  // gives the slot back: this thread's COM use ends with it
  EXPECT_EQ(korvComInitCount(), 0);

  EXPECT_TRUE(ensureComInitialized());
  EXPECT_TRUE(ensureComInitialized());
  EXPECT_EQ(korvComInitCount(), 1);
  // The two calls above made one initialisation, so one release is enough to reach 0.
  mzTlsGlobal::instance().releaseSlotValues(threadComStateSlot());
  EXPECT_EQ(korvComInitCount(), 0);
}

}  // namespace
