// Calls by name on one of the library's own objects, with 0, 1, 2 and 4 number arguments: the
// by-name call function over a prepared argument array (the call and the callee's dispatch), and
// the dispatch client's packing form (the arguments packed anew for every call). Counters:
// calls_per_s, and allocs_per_call (operator new calls of the whole process, the engine's
// included, counted by this program's own replacement).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <new>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/proxyobj.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

class CalleeC : public proxyObjectC {
  PROXY_DECLARE_CLASS(CalleeC)
 public:
  int32_t Zero() { return 7; }
  int32_t One(int32_t a) { return a + 1; }
  double Two(int32_t a, double b) { return a + b; }
  double Four(int32_t a, double b, int32_t c, double d) { return a + b + c + d; }
};
const proxyMethodS kCalleeMethods[] = {
    {"Zero", proxyKindCall, 0, &proxyStubT<&CalleeC::Zero>::stub},
    {"One", proxyKindCall, 1, &proxyStubT<&CalleeC::One>::stub},
    {"Two", proxyKindCall, 2, &proxyStubT<&CalleeC::Two>::stub},
    {"Four", proxyKindCall, 4, &proxyStubT<&CalleeC::Four>::stub},
    {nullptr, 0, 0, nullptr},
};
PROXY_DEFINE_CLASS(CalleeC, proxyObjectC, "CalleeC", kCalleeMethods)

struct SetupS {
  SetupS() {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
};

const char* const kNames[] = {"Zero", "One", "Two", "", "Four"};

void report(benchmark::State& state, uint64_t allocationsBefore) {
  const double calls = static_cast<double>(state.iterations());
  state.counters["calls_per_s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  state.counters["allocs_per_call"] = static_cast<double>(g_allocations.load() - allocationsBefore) / calls;
}

// mzComInvokeByName over an array built once.
void BM_InvokeByName(benchmark::State& state) {
  static SetupS setup;
  const int count = static_cast<int>(state.range(0));
  mzComObjPtrT<CalleeC> callee(new CalleeC());
  const mzIDispatchC handle(static_cast<mzIDispatch*>(callee.get()));
  const mzComStringC name(kNames[count]);
  mzComVariantArrayC arguments;
  for (int i = 0; i < count; ++i) arguments.append(i % 2 ? mzComVariantC(1.5) : mzComVariantC(i + 1));
  mzComVariantC result;
  if (mzComInvokeByName(handle, name, proxyKindCall, arguments, result) != 0) state.SkipWithError("the call failed");
  const uint64_t before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(mzComInvokeByName(handle, name, proxyKindCall, arguments, result));
  report(state, before);
}
BENCHMARK(BM_InvokeByName)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

// mzIDispatchC::invoke with two variants, packed for every call.
void BM_InvokePacked(benchmark::State& state) {
  static SetupS setup;
  mzComObjPtrT<CalleeC> callee(new CalleeC());
  const mzIDispatchC handle(static_cast<mzIDispatch*>(callee.get()));
  const mzComStringC name("Two");
  const mzComVariantC a(3), b(0.5);
  const uint64_t before = g_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(handle.invoke(name, a, b));
  report(state, before);
}
BENCHMARK(BM_InvokePacked);

}  // namespace

// Every allocation of the process passes through these.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
