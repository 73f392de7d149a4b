#pragma once
// Catalogue-side objects for tests: the engine library's scriptable objects (korvcore/scriptable.h),
// reached through the engine library the loader maps from the build's install tree and handed out
// as this library's dispatch handles. Set BRELLIX to KORV_TEST_BRELLIX_DIR before the first value is
// made, so that the loader binds the same library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlasterror.h"
#include "korvcore/components.h"
#include "korvcore/scriptable.h"

namespace script_fixture {

// The table the engine library's export `symbol` gives (of type void (const T**)); the test fails
// and stops when there is none.
template <class T>
const T& engineTable(const char* symbol, const char* what) {
  static const T* const table = [symbol] {
    void* module = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
    auto fn = module ? reinterpret_cast<void (*)(const T**)>(dlsym(module, symbol)) : nullptr;
    const T* t = nullptr;
    if (fn) fn(&t);
    return t;
  }();
  if (!table) {
    ADD_FAILURE() << "the engine library offers no " << what;
    std::abort();
  }
  return *table;
}

inline const korvScriptableApiS& api() {
  return engineTable<korvScriptableApiS>("korvScriptableApi", "scriptable objects");
}

// The engine library's component table (packages, creatable classes), as the catalogue defines them.
inline const korvComponentApiS& components() {
  return engineTable<korvComponentApiS>("korvComponentApi", "components");
}

// The engine's objects are this library's interfaces (same operations in the same order).
inline mzIDispatch* asDispatch(mzEngineUnknownI* object) { return reinterpret_cast<mzIDispatch*>(object); }
inline mzEngineUnknownI* asEngine(mzIUnknown* object) { return reinterpret_cast<mzEngineUnknownI*>(object); }

// A new object of the class as a dispatch handle.
inline mzIDispatchC newObject(korvScriptClassH cls) {
  mzEngineUnknownI* made = api().newObject(cls);
  mzIDispatchC handle(asDispatch(made));
  if (made) made->release();
  return handle;
}

// Members with values made here.
inline void addValue(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                     const mzComVariantC& value) {
  api().addValue(cls, member, kinds, argumentCount, value.handle());
}

// A member answered by a function: its return value is the status; it may write *call.result and
// raise into the call's slot (api().raise). The function is kept for the life of the process.
inline void addFunction(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                        std::function<uint32_t(korvScriptCallS&)> function) {
  static std::deque<std::function<uint32_t(korvScriptCallS&)>> kept;
  static std::mutex lock;
  std::function<uint32_t(korvScriptCallS&)>* stored = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    stored = &kept.emplace_back(std::move(function));
  }
  api().addHandler(
      cls, member, kinds, argumentCount,
      [](void* context, korvScriptCallS* call) -> uint32_t {
        return (*static_cast<std::function<uint32_t(korvScriptCallS&)>*>(context))(*call);
      },
      stored);
}

// The record of calls on one object (null: all objects).
inline uint32_t callCount(mzIUnknown* object = nullptr) { return api().callCount(asEngine(object)); }
inline korvScriptCallRecordS callAt(mzIUnknown* object, uint32_t index) {
  korvScriptCallRecordS r{};
  EXPECT_EQ(api().callAt(asEngine(object), index, &r), 0) << "no call " << index;
  return r;
}
inline mzComVariantArrayC argumentsAt(mzIUnknown* object, uint32_t index) {
  return mzComVariantArrayC::fromHandle(api().callArguments(asEngine(object), index));
}

// A handler's call slot as this library's exception holder.
inline mzComPtrT<mzIException>& exceptionSlot(korvScriptCallS* call) {
  return *reinterpret_cast<mzComPtrT<mzIException>*>(call->exception);
}

// The parts of an exception.
struct ExceptionParts {
  std::u16string source, description;
  int32_t code = 0;
  bool present = false;
};
inline ExceptionParts partsOf(const mzComPtrT<mzIException>& e) {
  ExceptionParts p;
  if (!e) return p;
  p.present = true;
  mzComStringC s, d;
  e->getSource(s);
  e->getDescription(d);
  e->getCode(p.code);
  p.source = s.toStdWString();
  p.description = d.toStdWString();
  return p;
}
inline ExceptionParts pendingParts() { return partsOf(mzComGetLastError()); }

// Leaves an exception of its own as the calling thread's pending error.
inline void setPending(const char* source, const char* description) {
  mzComNewException(mzComLastErrorStore().get(), mzComStringC(source), mzComStringC(description));
}

}  // namespace script_fixture
