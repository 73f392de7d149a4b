#include <gtest/gtest.h>

#include <thread>

#include "KorvCadWin/comstate.h"
#include "KorvCore/loader/mztls.h"

using namespace KorvCadWin;

namespace {
void releaseEveryThreadsState() { mzTlsGlobal::instance().releaseSlotValues(threadComStateSlot()); }
}  // namespace

TEST(ThreadComState, ReleaseOnTheOwningThreadEndsItsComUse) {
  EXPECT_EQ(ensureThreadComInitialized(), S_OK);
  EXPECT_EQ(ensureThreadComInitialized(), S_OK);  // kept: no second initialisation
  EXPECT_EQ(korvComInitCount(), 1);
  releaseEveryThreadsState();
  EXPECT_EQ(korvComInitCount(), 0);
  EXPECT_EQ(mzTlsGetValueRef(threadComStateSlot()), nullptr);
  releaseThreadComState(nullptr);  // nothing happens
}

TEST(ThreadComState, AnInitialisationMadeElsewhereIsNotEnded) {
  // COM was already initialised on this thread: the kept result is S_FALSE and the release leaves
  // the thread's own initialisation alone.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(ensureThreadComInitialized(), S_FALSE);
  releaseEveryThreadsState();
  EXPECT_EQ(korvComInitCount(), 2);
  CoUninitialize();
  CoUninitialize();
}

TEST(ThreadComState, ValuesOfOtherThreadsDoNotTouchTheReleasingThread) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);  // this thread's own use
  std::thread([] { EXPECT_EQ(ensureThreadComInitialized(), S_OK); }).join();
  // The other thread's value is disposed of here; this thread's count must stay as it is.
  releaseEveryThreadsState();
  EXPECT_EQ(korvComInitCount(), 1);
  CoUninitialize();
}
