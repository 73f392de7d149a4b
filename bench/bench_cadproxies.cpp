// Calls through the CAD proxy mechanism: a script's call by name on a native scripting root
// (member lookup, the generated stub's conversions, the result stored), the same with the
// four-argument CreateDocumentWindow, and a forwarded call by name over one of the library's own
// objects (packing, the call, reading the answer) against a bare call by name of the same member.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace {

using namespace KorvCadProxies;

// A root answering two operations natively; all others forward (to nothing).
class NativeRootC : public cadScriptingRootVBST<cadScriptingRootC> {
 public:
  NativeRootC() : cadScriptingRootVBST<cadScriptingRootC>(mzIDispatchC()) {}
  mzComStringC GetCadName() override { return m_name; }
  ProxyPtrT<cadWindowC> CreateDocumentWindow(ProxyPtrT<cadDocumentC>, ProxyPtrT<cadModelDefinitionC>,
                                             ProxyPtrT<cadModelRepresentationC>, mzIDispatchC) override {
    return {};
  }
  mzComStringC m_name{"Inventor"};
};

struct SetupS {
  SetupS() {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
};

void BM_ScriptCallOnNativeRoot(benchmark::State& state) {
  static SetupS setup;
  mzComObjPtrT<NativeRootC> root(new NativeRootC());
  const mzComStringC name("GetCadName");
  const mzComVariantArrayC arguments;
  for (auto _ : state) {
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    benchmark::DoNotOptimize(root->invokeByName(name, proxyKindCall, arguments, result, exception));
  }
}
BENCHMARK(BM_ScriptCallOnNativeRoot);

void BM_ScriptCallWithFourArguments(benchmark::State& state) {
  static SetupS setup;
  mzComObjPtrT<NativeRootC> root(new NativeRootC());
  const mzComStringC name("CreateDocumentWindow");
  mzComVariantArrayC arguments;
  for (int i = 0; i < 4; ++i) arguments.append(mzComVariantC());
  for (auto _ : state) {
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    benchmark::DoNotOptimize(root->invokeByName(name, proxyKindCall, arguments, result, exception));
  }
}
BENCHMARK(BM_ScriptCallWithFourArguments);

void BM_ForwardedCall(benchmark::State& state) {
  static SetupS setup;
  mzComObjPtrT<NativeRootC> target(new NativeRootC());
  mzComObjPtrT<cadScriptingRootVBST<cadScriptingRootC>> forwarder(
      new cadScriptingRootVBST<cadScriptingRootC>(mzIDispatchC(static_cast<mzIDispatch*>(target.get()))));
  for (auto _ : state) benchmark::DoNotOptimize(forwarder->GetCadName());
}
BENCHMARK(BM_ForwardedCall);

void BM_BareCallByName(benchmark::State& state) {
  static SetupS setup;
  mzComObjPtrT<NativeRootC> target(new NativeRootC());
  const mzIDispatchC handle(static_cast<mzIDispatch*>(target.get()));
  const mzComStringC name("GetCadName");
  const mzComVariantArrayC arguments;
  for (auto _ : state) {
    mzComVariantC result;
    benchmark::DoNotOptimize(mzComInvokeByName(handle, name, proxyKindCall, arguments, result));
  }
}
BENCHMARK(BM_BareCallByName);

}  // namespace
