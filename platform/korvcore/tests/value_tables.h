#pragma once
// Test access to the value services of the engine library, loaded from the build's install tree
// as the add-in loads it, plus small helpers for texts and reference-counted test objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>

#include "korvcore/binary_service.h"
#include "korvcore/data_stream_service.h"
#include "korvcore/string_service.h"
#include "korvcore/variant_array_service.h"
#include "korvcore/variant_service.h"

// An engine interface id from its name.
constexpr mzEngineIIDS id(const char* name) {
  mzEngineIIDS r{0, {}};
  for (int i = 0; i < 31 && name[i]; ++i) r.data[i] = name[i];
  return r;
}

// The engine library of the install tree, loaded once and kept for the process.
inline void* engineModule() {
  static void* module = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
  return module;
}

struct ValueTables {
  const mzVariantServiceS* var = nullptr;
  const mzVariantArrayServiceS* arr = nullptr;
  const mzBinaryServiceS* bin = nullptr;
  const mzDataStreamServiceS* ds = nullptr;
  const mzStringServiceS* str = nullptr;

  static const ValueTables& get() {
    static const ValueTables tables = load();
    return tables;
  }

 private:
  template <class T>
  static const T* bind(void* module, const char* name) {
    auto fn = reinterpret_cast<void (*)(const T**)>(dlsym(module, name));
    const T* table = nullptr;
    if (fn) fn(&table);
    return table;
  }
  static ValueTables load() {
    const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvCore.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the process
    ValueTables t;
    if (!module) return t;
    t.var = bind<mzVariantServiceS>(module, "getVariantService");
    t.arr = bind<mzVariantArrayServiceS>(module, "getVariantArrayService");
    t.bin = bind<mzBinaryServiceS>(module, "getBinaryService");
    t.ds = bind<mzDataStreamServiceS>(module, "getDataStreamService");
    t.str = bind<mzStringServiceS>(module, "getStringService");
    return t;
  }
};

// Fixture: the tables, and every handle a test makes released at its end.
class ValueServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& t = ValueTables::get();
    ASSERT_TRUE(t.var && t.arr && t.bin && t.ds && t.str) << "value services not exported";
    var = t.var;
    arr = t.arr;
    bin = t.bin;
    ds = t.ds;
    str = t.str;
  }
  void TearDown() override {
    for (auto& h : variants_) var->release(&h);
    for (auto& h : arrays_) arr->release(&h);
    for (auto& h : strings_) str->release(&h);
  }

  // Handles owned by the fixture.
  mzVariantH& newVariant() {
    variants_.push_back(nullptr);
    var->createEmpty(&variants_.back());
    return variants_.back();
  }
  mzVariantH& adopt(mzVariantH h) { return variants_.emplace_back(h), variants_.back(); }
  mzVariantArrayH& newArray() {
    arrays_.push_back(nullptr);
    arr->createEmpty(&arrays_.back());
    return arrays_.back();
  }
  mzStringHandle& text(const std::u16string& s) {
    strings_.push_back(nullptr);
    str->createFromUnits(s.data(), int32_t(s.size()), &strings_.back());
    return strings_.back();
  }
  mzStringHandle& emptyText() { return text(u""); }

  // A variant holding a string.
  mzVariantH stringVariant(const std::u16string& s) {
    mzVariantH h = nullptr;
    var->createString(asString(text(s)), &h);
    return adopt(h);
  }
  mzVariantH intVariant(int32_t i) {
    mzVariantH h = nullptr;
    var->createInt(&i, &h);
    return adopt(h);
  }
  mzVariantH doubleVariant(double d) {
    mzVariantH h = nullptr;
    var->createDouble(&d, &h);
    return adopt(h);
  }

  std::u16string read(mzStringHandle h) {
    std::u16string out;
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) -> int32_t {
                        static_cast<std::u16string*>(r)->append(d, size_t(n));
                        return 0;
                      }};
    str->toWideString(h, &sink);
    return out;
  }
  // Text results of the variant service, read into a fresh string.
  std::u16string textOf(int32_t (*op)(mzVariantH, mzComStringC*), mzVariantH h, int32_t* rc = nullptr) {
    mzStringHandle& out = emptyText();
    const int32_t r = op(h, asString(out));
    if (rc) *rc = r;
    return read(out);
  }

  // The caller-side value objects are one handle each: their address is the handle's.
  static mzComStringC* asString(mzStringHandle& h) { return reinterpret_cast<mzComStringC*>(&h); }
  static mzComVariantArrayC* asArray(mzVariantArrayH& h) { return reinterpret_cast<mzComVariantArrayC*>(&h); }
  static mzComBinaryC* asBinary(mzBinaryH& h) { return reinterpret_cast<mzComBinaryC*>(&h); }

  const mzVariantServiceS* var = nullptr;
  const mzVariantArrayServiceS* arr = nullptr;
  const mzBinaryServiceS* bin = nullptr;
  const mzDataStreamServiceS* ds = nullptr;
  const mzStringServiceS* str = nullptr;

 private:
  std::deque<mzVariantH> variants_;
  std::deque<mzVariantArrayH> arrays_;
  std::deque<mzStringHandle> strings_;
};

// An interface object that counts its references; destroyed never (it lives in the test).
class CountedObject final : public mzEngineUnknownI {
 public:
  int32_t queryInterface(const mzEngineIIDS&, mzEngineUnknownI*&) override { return 1; }
  int32_t addRef() override { return ++refs; }
  int32_t release() override { return --refs; }
  std::atomic<int32_t> refs{1};  // the test's own reference
};
