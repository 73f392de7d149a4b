// The engine's count of calls by name answered by its own objects (read in its stats): every call
// counts once, failed ones included, from any thread.
#include <dlfcn.h>

#include <thread>
#include <vector>

#include "component_fixture.h"
#include "korvcore/engine.h"

namespace {

int64_t callsByName() {
  static const auto stats = reinterpret_cast<void (*)(korvEngineStatsS*)>(
      dlsym(dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL), "korvEngineGetStats"));
  korvEngineStatsS s{};
  if (stats) stats(&s);
  return s.callsByName;
}

class CallCount : public component_fixture::ComponentTest {};

TEST_F(CallCount, EveryCallOnAnEngineObjectCountsOnceFailedOnesIncluded) {
  const mzIDispatchC dictionary = mzIDispatchC::createObject("scripting.dictionary");
  ASSERT_TRUE(dictionary);
  korvScriptClassH cls = script_fixture::api().defineClass("callcount.object");
  script_fixture::addValue(cls, "Value", 2, 0, mzComVariantC(7));
  const mzIDispatchC object = script_fixture::newObject(cls);
  ASSERT_TRUE(object);

  mzComVariantC r;
  const int64_t before = callsByName();
  EXPECT_EQ(call(dictionary, "Add", args("a", 1), r), 0u);
  EXPECT_EQ(call(dictionary, "Add", args("a", 2), r), 1u);  // the key exists: answered, failed
  EXPECT_NE(call(dictionary, "NoSuchMember", args(), r), 0u);
  EXPECT_EQ(object.getProperty(mzComStringC("Value")).asString().toStdString(), "7");
  EXPECT_EQ(callsByName() - before, 4);
}

// Called through the engine's own declaration of the call, which the object's class implements.
TEST_F(CallCount, CallsFromManyThreadsAreAllCounted) {
  korvScriptClassH cls = script_fixture::api().defineClass("callcount.threaded");
  script_fixture::addValue(cls, "Value", 2, 0, mzComVariantC(1));
  mzEngineUnknownI* const made = script_fixture::api().newObject(cls);
  ASSERT_NE(made, nullptr);
  auto* const object = static_cast<mzEngineDispatchI*>(made);
  constexpr int kThreads = 4, kCalls = 500;
  const int64_t before = callsByName();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([object] {
      const mzComStringC name("Value");
      const mzComVariantArrayC none;
      for (int i = 0; i < kCalls; ++i) {
        mzComVariantC result;
        mzComPtrT<mzIException> exception;
        object->invokeByName(name, 2, none, result, exception);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(callsByName() - before, kThreads * kCalls);
  made->release();
}

}  // namespace
