// Each thread's pending error, and its disposal when the server stops.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzserverstate.h"


namespace {

class MzLastError : public ::testing::Test {
 protected:
  // The last argument 0 keeps a BRELLIX that is already set in the environment.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  // Tests run after others in one process: start and end without a pending error on this thread.
  void SetUp() override { mzComLastErrorStore().get().release(); }
  void TearDown() override { mzComLastErrorStore().get().release(); }
};

mzComPtrT<mzIException> make(const char* source, const char* description) {
  mzComPtrT<mzIException> out;
  mzComNewException(out, source, description);
  return out;
}

// Reads the reference count through the value release() returns after undoing the addRef. The
// number is only meaningful while no other thread takes or drops a reference.
int32_t countOf(mzIUnknown* object) {
  object->addRef();
  return object->release();
}

TEST_F(MzLastError, PendingErrorIsPerThread) {
  EXPECT_TRUE(mzComGetLastError().isNull());
  const mzComPtrT<mzIException> e = make("Dispatch Call", "Empty Object");
  mzComLastErrorStore().get() = e;
  EXPECT_EQ(mzComGetLastError().get(), e.get());

  bool otherEmpty = false;
  std::thread([&] { otherEmpty = mzComGetLastError().isNull(); }).join();
  EXPECT_TRUE(otherEmpty);
  EXPECT_EQ(mzComGetLastError().get(), e.get());
}

TEST_F(MzLastError, Texts) {
  // The old content shows that a failed call empties the output and does not just leave it alone.
  mzComStringC out("stale");
  EXPECT_FALSE(mzComGetLastErrorText(out));
  EXPECT_EQ(out.toStdWString(), u"");

  mzComLastErrorStore().get() = make("Dispatch Call", "Empty Object");
  EXPECT_TRUE(mzComGetLastErrorText(out));
  // The separator goes before each text, so source and description give two of them; two empty
  // texts therefore still give ";;" below.
  EXPECT_EQ(out.toStdWString(), u"\nDispatch Call\nEmpty Object");

  out = "stale";
  EXPECT_FALSE(mzComExceptionTextOf(nullptr, out, "\n"));
  EXPECT_EQ(out.toStdWString(), u"");
  // A chain whose every text is empty still has its separators.
  const mzComPtrT<mzIException> blank = make("", "");
  EXPECT_TRUE(mzComExceptionTextOf(blank.get(), out, ";"));
  EXPECT_EQ(out.toStdWString(), u";;");
}

// Runs in a process of its own, as it stops the server state. The latch "set" holds the stop back
// until every worker has stored its error; "stopped" keeps the workers alive until the counts are
// checked, so that the references are dropped by the stop and not by a thread ending.
void stopWithPendingErrorsOnSeveralThreads() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  mzComServerStateS& record = mzComModuleServerState();
  mzComServerStateStart(record);

  constexpr int kThreads = 3;
  std::latch set(kThreads), stopped(1);
  std::vector<mzComPtrT<mzIException>> errors;
  // One error for each worker and a last one, errors[3], for this thread.
  for (int i = 0; i < kThreads + 1; ++i) errors.push_back(make("Invoke", "Call on NULL object"));
  // Not vector<bool>: its elements share storage, so writes from several threads would race.
  std::vector<int> emptyAfter(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      mzComLastErrorStore().get() = errors[i];
      set.count_down();
      stopped.wait();
      emptyAfter[i] = mzComGetLastError().isNull();
    });
  mzComLastErrorStore().get() = errors[kThreads];
  set.wait();
  // One reference belongs to the vector and one to the thread's pending error; the loop variable
  // is a reference and adds none.
  for (const auto& e : errors) CHILD_CHECK(countOf(e.get()) == 2);

  // The workers are blocked at this point, so this call has to empty their holders from this
  // thread.
  mzComServerStateStop(record);
  for (const auto& e : errors) CHILD_CHECK(countOf(e.get()) == 1);  // the holders let go
  CHILD_CHECK(mzComGetLastError().isNull());
  stopped.count_down();
  for (auto& t : threads) t.join();
  for (int empty : emptyAfter) CHILD_CHECK(empty);
}

TEST(MzLastErrorProcess, ServerStopEmptiesThePendingErrorOfEveryThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        stopWithPendingErrorsOnSeveralThreads();
        std::fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
