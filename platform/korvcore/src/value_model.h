#pragma once
// The engine's value model behind the variant, variant-array, binary and data-stream services: the
// value a variant holds, its conversions, text forms and comparison, the stream encoding, the native
// type registry and the bridge to the string service.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "korvcore/data_stream_service.h"
#include "korvcore/string_service.h"
#include "korvcore/value_types.h"
#include "handle_cache.h"

namespace korv::values {

// An interface pointer held with one reference of its own.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(mzEngineUnknownI* p) : p_(p) {
    if (p_) p_->addRef();
  }
  ObjectRef(const ObjectRef& o) : ObjectRef(o.p_) {}
  ObjectRef(ObjectRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ObjectRef& operator=(ObjectRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ObjectRef() {
    if (p_) p_->release();
  }
  mzEngineUnknownI* get() const { return p_; }

 private:
  mzEngineUnknownI* p_ = nullptr;
};

struct Value;
struct NullValue {};
struct ArrayValue {
  std::vector<Value> items;
  uint32_t mode = 0;
};
struct BinaryValue {
  std::vector<uint8_t> bytes;
};
struct NativeValue {
  int32_t typeId = 0;
  std::vector<uint8_t> bytes;  // the type's stream items, or its plain bytes
};

// Alternatives in the order of the type codes (mzVariantTypeE).
using ValueData = std::variant<std::monostate, NullValue, bool, int32_t, int64_t, double, std::u16string,
                               ObjectRef, ArrayValue, BinaryValue, NativeValue>;
struct Value {
  ValueData data;
  uint32_t code() const { return static_cast<uint32_t>(data.index()); }
};

// Converting reads; nullopt when the value does not convert (rules in variant_service.h).
std::optional<bool> toBool(const Value& v);
std::optional<int32_t> toInt(const Value& v);
std::optional<int64_t> toInt64(const Value& v);
std::optional<double> toDouble(const Value& v);
std::optional<std::u16string> toText(const Value& v);

// Text forms.
std::u16string plainText(const Value& v);
std::u16string literalText(const Value& v);
std::u16string typeName(const Value& v);

// Comparison flags: bit 0 ignores letter case of strings, bit 1 requires equal kinds.
bool equal(const Value& a, const Value& b, uint8_t flags);

// Stream encoding: typed items appended to a byte buffer and read back with bounds checks.
enum class Item : uint8_t { Bool = 1, Int = 2, UInt = 3, Int64 = 4, Double = 5, String = 6, Binary = 7, Variant = 8 };

// Deepest nesting of arrays that a stream stores.
constexpr int kMaxNesting = 256;

class StreamWriter {
 public:
  explicit StreamWriter(std::vector<uint8_t>& out) : out_(out) {}
  void item(Item kind) { out_.push_back(static_cast<uint8_t>(kind)); }
  void raw(const void* p, size_t n);
  template <class T>
  void pod(const T& v) { raw(&v, sizeof v); }
  void text(const std::u16string& s);
  void bytes(const std::vector<uint8_t>& b);
  // false when the value holds something that cannot be stored: an interface pointer, or arrays
  // nested deeper than a reader accepts (kMaxNesting).
  bool value(const Value& v, int depth = 0);

 private:
  std::vector<uint8_t>& out_;
};

class StreamReader {
 public:
  StreamReader(const std::vector<uint8_t>& in, size_t pos) : in_(in), pos_(pos) {}
  size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ >= in_.size(); }
  bool raw(void* p, size_t n);
  template <class T>
  bool pod(T& v) { return raw(&v, sizeof v); }
  bool text(std::u16string& s);
  bool bytes(std::vector<uint8_t>& b);
  bool value(Value& v, int depth = 0);

 private:
  const std::vector<uint8_t>& in_;
  size_t pos_;
};

// Native value types: ids handed out once each, with the copy description given for them.
int32_t newNativeTypeId();
bool describeNativeType(int32_t typeId, const mzNativeTypeOpsS& ops);
bool forgetNativeType(int32_t typeId);
std::optional<mzNativeTypeOpsS> nativeTypeOps(int32_t typeId);
// Stores a native value's copy; false when the type is unknown or its writer fails.
bool captureNative(int32_t typeId, const void* value, NativeValue& out);
// Copies a stored native value out; false when the type is unknown or its reader fails.
bool restoreNative(const NativeValue& stored, void* dest);
// The object form of a native value (count 1): it answers "mzIDispatch", and its default member
// answers a copy of the value (engine_nativevalue.cpp).
mzEngineUnknownI* newNativeValueObject(const NativeValue& value);

// The string service of this library, and moving texts across its handles.
const mzStringServiceS* strings();
std::u16string readText(mzStringHandle h);
// Puts text into the caller's string handle slot: assigned into the object it names, or a new object
// when the slot is null. false when the string service fails.
bool writeText(mzStringHandle* slot, const std::u16string& text);

// Wraps an entry point: any exception (allocation failure) becomes status 1.
template <class F>
int32_t guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return 1;
  }
}

}  // namespace korv::values

struct mzVariantObjS {
  korv::values::Value value;
  KORV_HANDLE_CACHED(mzVariantObjS)
};
struct mzVariantArrayObjS {
  korv::values::ArrayValue array;
  ~mzVariantArrayObjS() { korv::engine::SpareListsT<std::vector<korv::values::Value>>::keep(array.items); }
  KORV_HANDLE_CACHED(mzVariantArrayObjS)
};
struct mzBinaryObjS {
  std::vector<uint8_t> bytes;
};
struct mzDataStreamObjS {
  std::vector<uint8_t> data;
  size_t pos = 0;
  uint8_t status = 0;
};
