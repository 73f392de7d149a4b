// Calls through the CAD proxy mechanism: a script's call by name on a native scripting root
// (member lookup, the generated stub's conversions, the result stored), the same with the
// four-argument CreateDocumentWindow, and a forwarded call by name over one of the library's own
// objects (packing, the call, reading the answer) against a bare call by name of the same member;
// and a script's call on a native selection context of a member of its own 22-member table beside
// one that the lookup finds only in the base record (OnQueryFinished).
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

// A context answering its name and the query-finished notice natively.
class NativeContextC : public cadSelectionContextVBST<cadSelectionContextC> {
 public:
  NativeContextC() : cadSelectionContextVBST<cadSelectionContextC>(mzIDispatchC()) {}
  mzComStringC GetName() override { return m_name; }
  int OnQueryFinished(ProxyPtrT<cadSelectionQueryC>, mzComStringC, mzComVariantC) override { return 1; }
  mzComStringC m_name{"context"};
};

void contextCall(benchmark::State& state, const char* member, int argumentCount) {
  static SetupS setup;
  mzComObjPtrT<NativeContextC> context(new NativeContextC());
  const mzComStringC name(member);
  mzComVariantArrayC arguments;
  for (int i = 0; i < argumentCount; ++i) arguments.append(mzComVariantC());
  for (auto _ : state) {
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    benchmark::DoNotOptimize(context->invokeByName(name, proxyKindCall, arguments, result, exception));
  }
}
void BM_ScriptCallOnContextOwnMember(benchmark::State& state) { contextCall(state, "GetName", 0); }
BENCHMARK(BM_ScriptCallOnContextOwnMember);
void BM_ScriptCallOnContextBaseMember(benchmark::State& state) { contextCall(state, "OnQueryFinished", 3); }
BENCHMARK(BM_ScriptCallOnContextBaseMember);

}  // namespace
