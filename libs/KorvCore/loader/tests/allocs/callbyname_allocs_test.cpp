// Calls by name on one of the library's own objects make no heap allocation once the calling
// thread has made one call: the by-name call function over a prepared argument array and the
// dispatch client's packing form, with up to four arguments. Every allocation of the process (the
// engine's included) passes through this program's operator new.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/proxyobj.h"

namespace {

std::atomic<long> g_news{0};
std::atomic<long> g_deletes{0};

class SumC : public proxyObjectC {
  PROXY_DECLARE_CLASS(SumC)
 public:
  int32_t Zero() { return 7; }
  int32_t One(int32_t a) { return a + 1; }
  double Two(int32_t a, double b) { return a + b; }
  double Four(int32_t a, double b, int32_t c, double d) { return a + b + c + d; }
  double Five(int32_t a, double b, int32_t c, double d, int32_t e) { return a + b + c + d + e; }
};
const proxyMethodS kSumMethods[] = {
    {"Zero", proxyKindCall, 0, &proxyStubT<&SumC::Zero>::stub},
    {"One", proxyKindCall, 1, &proxyStubT<&SumC::One>::stub},
    {"Two", proxyKindCall, 2, &proxyStubT<&SumC::Two>::stub},
    {"Four", proxyKindCall, 4, &proxyStubT<&SumC::Four>::stub},
    {"Five", proxyKindCall, 5, &proxyStubT<&SumC::Five>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(SumC, proxyObjectC, "SumC", kSumMethods)

class CallAllocations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

struct CaseS {
  const char* member;
  int count;   // arguments 1, 2.5, 3, 4.5, 5 (the first `count`)
  double sum;  // what the member answers
};
const CaseS kCases[] = {{"Zero", 0, 7}, {"One", 1, 2}, {"Two", 2, 3.5}, {"Four", 4, 11}, {"Five", 5, 16}};

mzComVariantArrayC argumentsOf(int count) {
  mzComVariantArrayC arguments;
  for (int i = 0; i < count; ++i) arguments.append(i % 2 ? mzComVariantC(i + 1.5) : mzComVariantC(i + 1));
  return arguments;
}

double numberOf(const mzComVariantC& v) {
  double out = -1;
  return v.toDouble(out) == 0 ? out : -1;
}

// Allocations of `rounds` calls of f after one call of f.
template <class F>
long allocationsOf(F&& f, int rounds = 50) {
  f();
  const long before = g_news.load();
  for (int i = 0; i < rounds; ++i) f();
  return g_news.load() - before;
}

TEST_F(CallAllocations, CallsOfUpToFourArgumentsAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer build keeps no freed handles for reuse";
#endif
  mzComObjPtrT<SumC> object(new SumC());
  const mzIDispatchC handle(static_cast<mzIDispatch*>(object.get()));
  for (const CaseS& c : kCases) {
    const mzComStringC name(c.member);
    const mzComVariantArrayC arguments = argumentsOf(c.count);
    mzComVariantC result;
    uint32_t status = 99;
    const long made = allocationsOf([&] { status = mzComInvokeByName(handle, name, proxyKindCall, arguments, result); });
    EXPECT_EQ(status, 0u) << c.member;
    EXPECT_EQ(numberOf(result), c.sum) << c.member;
    // Five arguments no longer fit in the parameter list itself.
    if (c.count <= 4) {
      EXPECT_EQ(made, 0) << c.member;
    }

    const long byCallFunction =
        allocationsOf([&] { status = mzComCallByName(handle, name, arguments, result); });
    EXPECT_EQ(status, 0u) << c.member;
    if (c.count <= 4) {
      EXPECT_EQ(byCallFunction, 0) << c.member;
    }
  }

  const mzComStringC two("Two");
  const mzComVariantC a(3), b(0.5);
  double answer = 0;
  EXPECT_EQ(allocationsOf([&] { answer = numberOf(handle.invoke(two, a, b)); }), 0) << "arguments packed anew";
  EXPECT_EQ(answer, 3.5);
}

// A thread that ends gives back what it kept for reuse; one that starts later makes calls that
// allocate nothing once it has made one. (Each thread calls an object of its own: a call on another
// thread's object would be carried over to that thread.)
TEST_F(CallAllocations, AThreadThatEndsKeepsNothing) {
  // Round 0 starts what lives as long as the process (and a thread's table of per-thread values,
  // freed when a later thread finds its thread ended): the balance is read from round 1 on.
  for (int round = 0; round < 4; ++round) {
    const long heldBefore = g_news.load() - g_deletes.load();
    long made = -1;
    double sum = 0;
    std::thread([&] {
      mzComObjPtrT<SumC> object(new SumC());
      const mzIDispatchC handle(static_cast<mzIDispatch*>(object.get()));
      const mzComStringC name("Four");
      const mzComVariantArrayC arguments = argumentsOf(4);
      mzComVariantC result;
      made = allocationsOf([&] { mzComInvokeByName(handle, name, proxyKindCall, arguments, result); });
      sum = numberOf(result);
    }).join();
    EXPECT_EQ(sum, 11);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(made, 0) << "round " << round;
#endif
    if (round > 0) {
      EXPECT_EQ(g_news.load() - g_deletes.load(), heldBefore) << "round " << round;
    }
  }
}

}  // namespace

// The whole unaligned family, so that every pair matches (the sanitizers check that it does).
namespace {
void* countedAlloc(std::size_t size) noexcept {
  g_news.fetch_add(1, std::memory_order_relaxed);
  return malloc(size ? size : 1);
}
void countedFree(void* p) noexcept {
  if (p) g_deletes.fetch_add(1, std::memory_order_relaxed);
  free(p);
}
}  // namespace
void* operator new(std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedFree(p); }
