// The engine marshaller's call by name on another thread (position 30 of "mzISystemMarshallerV5"):
// the call runs on the named thread while that thread waits for events, result, exception and code
// come back to the caller, and a caller that waits still serves calls made to its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"

namespace {

class Marshal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
  // Each test gets its marshaller anew; the ASSERT stops a test before it would call through an
  // empty pointer.
  void SetUp() override {
    ASSERT_EQ(mzComCreateInstanceByRecord(IID_mzISystemMarshaller(), marshaller), 0);
    ASSERT_TRUE(marshaller);
  }
  mzComPtrT<mzISystemMarshallerV5> marshaller;
};

// Answers every call with its own behaviour, run on whichever thread calls it.
class CallableC : public mzComDispatchBaseC {
 public:
  explicit CallableC(std::function<uint32_t(const mzComStringC&, mzComVariantC&, mzComPtrT<mzIException>&)> body)
      : m_body(std::move(body)) {}
  // The number and the arguments of the call are ignored; what the body returns becomes the call's
  // code. Bodies that capture by reference need their locals to live as long as the object can be
  // called.
  uint32_t invokeByName(const mzComStringC& name, uint32_t, const mzComVariantArrayC&, mzComVariantC& result,
                        mzComPtrT<mzIException>& exception) override {
    return m_body(name, result, exception);
  }

 private:
  std::function<uint32_t(const mzComStringC&, mzComVariantC&, mzComPtrT<mzIException>&)> m_body;
};

mzComPtrT<mzIDispatch> dispatchOf(CallableC* object) { return mzComPtrT<mzIDispatch>(object->dispatchInterface()); }

// A thread that serves its queue until stopped.
class ServingThreadC {
 public:
  ServingThreadC() : m_thread([this] {
      // The constructor spins until this id is published, so id() is never 0 for a finished object
      // and can be used as a target at once.
      m_id = mzCurrentThreadId();
      while (!m_stop) mzComEngineWaitEvents(5);
    }) {
    while (m_id == 0) std::this_thread::yield();
  }
  ~ServingThreadC() {
    // The loop looks at the flag only between two waits, so the join lasts until the current wait
    // returns.
    m_stop = true;
    m_thread.join();
  }
  uint32_t id() const { return m_id; }

 private:
  // Members are initialised in this order, and the thread starts using both atomics immediately;
  // m_thread therefore has to stay last.
  std::atomic<bool> m_stop{false};
  std::atomic<uint32_t> m_id{0};
  std::thread m_thread;
};

TEST_F(Marshal, RunsOnTheNamedThreadAndHandsBackTheOutcome) {
  ServingThreadC server;
  std::atomic<uint32_t> ranOn{0};
  // Sets all three outcomes in one call: a non-zero code must not keep the result or the exception
  // from reaching the caller.
  auto* object = new CallableC([&](const mzComStringC& name, mzComVariantC& result, mzComPtrT<mzIException>& e) {
    ranOn = mzCurrentThreadId();
    result = name;
    mzComNewException(e, mzComStringC("s"), mzComStringC("d"));
    return 4u;
  });
  mzComPtrT<mzIDispatch> target = dispatchOf(object);
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  // The call returns only after the body has run on the server thread, which is why ranOn and the
  // result can be read right after it.
  EXPECT_EQ(marshaller->invokeOnThread(server.id(), target, mzComStringC("Echo"), 1, mzComVariantArrayC(), result,
                                       exception),
            4u);
  EXPECT_EQ(ranOn.load(), server.id());
  mzComStringC echoed;
  EXPECT_EQ(result.getString(echoed), 0);
  EXPECT_EQ(echoed.toStdString(), "Echo");
  ASSERT_TRUE(exception);

  // The calling thread's own id: run at once.
  EXPECT_EQ(marshaller->invokeOnThread(mzCurrentThreadId(), target, mzComStringC("Here"), 1, mzComVariantArrayC(),
                                       result, exception),
            4u);
  // The same object stored the server's id before, so this also shows that the body ran a second
  // time.
  EXPECT_EQ(ranOn.load(), mzCurrentThreadId());
}

// The path is this thread, the server, and back: the server runs "There", which calls "Back" on
// this thread while it is still waiting for "There". If the waiting thread did not serve its
// queue, each of the two would wait for the other for good.
TEST_F(Marshal, WaitingCallerServesCallsToItsOwnThread) {
  ServingThreadC server;
  const uint32_t self = mzCurrentThreadId();
  std::atomic<uint32_t> innerRanOn{0};
  auto* local = new CallableC([&](const mzComStringC&, mzComVariantC& result, mzComPtrT<mzIException>&) {
    innerRanOn = mzCurrentThreadId();
    result = 11;
    return 0u;
  });
  mzComPtrT<mzIDispatch> localTarget = dispatchOf(local);
  // Passes the inner call's result and code on as its own, so the 11 set on the first thread
  // travels back through both calls.
  auto* remote = new CallableC([&](const mzComStringC&, mzComVariantC& result, mzComPtrT<mzIException>& e) {
    // Calls back into the thread that is waiting for this call.
    return marshaller->invokeOnThread(self, localTarget, mzComStringC("Back"), 1, mzComVariantArrayC(), result, e);
  });
  mzComPtrT<mzIDispatch> remoteTarget = dispatchOf(remote);
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  EXPECT_EQ(marshaller->invokeOnThread(server.id(), remoteTarget, mzComStringC("There"), 1, mzComVariantArrayC(),
                                       result, exception),
            0u);
  EXPECT_EQ(innerRanOn.load(), self);
  int value = 0;
  EXPECT_EQ(result.getInt(value), 0);
  // 11 is set only by the local object, so it proves that the inner call's result came through.
  EXPECT_EQ(value, 11);
}

TEST_F(Marshal, FailuresGiveOneWithoutHangingOrThrowing) {
  auto* throwing = new CallableC([](const mzComStringC&, mzComVariantC&, mzComPtrT<mzIException>&) -> uint32_t {
    throw std::runtime_error("callee failed");
  });
  mzComPtrT<mzIDispatch> target = dispatchOf(throwing);
  mzComVariantC result;
  mzComPtrT<mzIException> exception;
  {
    // The block ends the server before the next cases, which need no serving thread.
    ServingThreadC server;
    EXPECT_EQ(marshaller->invokeOnThread(server.id(), target, mzComStringC("X"), 1, mzComVariantArrayC(), result,
                                         exception),
              1u)
        << "an exception of the callee stays in the engine";
  }

  uint32_t ended = 0;
  // The join makes the plain variable readable here and ensures that the id belongs to a thread
  // that has already finished.
  std::thread([&] { ended = mzCurrentThreadId(); }).join();
  EXPECT_EQ(marshaller->invokeOnThread(ended, target, mzComStringC("X"), 1, mzComVariantArrayC(), result, exception),
            1u)
      << "a thread that has ended never runs the call";

  // 0 names no thread; ServingThreadC likewise uses it for an id not yet known.
  EXPECT_EQ(marshaller->invokeOnThread(0, target, mzComStringC("X"), 1, mzComVariantArrayC(), result, exception), 1u);
  // The caller's own id takes the path that runs at once, where an empty target must also give 1.
  EXPECT_EQ(marshaller->invokeOnThread(mzCurrentThreadId(), mzComPtrT<mzIDispatch>(), mzComStringC("X"), 1,
                                       mzComVariantArrayC(), result, exception),
            1u);
}

}  // namespace
