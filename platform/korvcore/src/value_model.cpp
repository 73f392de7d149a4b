/*
 * Converts, compares, prints and serializes the tagged Value. Conversions give nullopt when a
 * value does not fit, and the integer ones share integerOf. StreamWriter and StreamReader are
 * mirror images, so a change of layout must be made in both. A native type first gets an id, then
 * has its operations described, and only then can captureNative turn its values into bytes and
 * restoreNative turn them back. The string service, fetched once, does the case-blind comparison
 * and carries text to and from string handles.
 */
#include "value_model.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace korv::values {
namespace {

// These numbers are also the tag byte in streams and the index into typeName's table, so
// renumbering breaks both.
enum Code : uint32_t {
  kEmpty = mzVT_EMPTY, kNull = mzVT_NULL, kBool = mzVT_BOOL, kInt = mzVT_INT, kInt64 = mzVT_INT64,
  kDouble = mzVT_DOUBLE, kString = mzVT_STRING, kObject = mzVT_OBJECT, kArray = mzVT_ARRAY,
  kBinary = mzVT_BINARY, kNative = mzVT_NATIVE,
};

// Each char becomes one unit with no decoding, so the input must be ASCII, as number text is.
std::u16string widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text without surrounding blanks, as ASCII; nullopt when a character beyond ASCII remains
// (no number text has one).
std::optional<std::string> asciiTrimmed(const std::u16string& s) {
  // Blank text gives an empty string, not nullopt, so the parsers test for both.
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  std::string out;
  out.reserve(e - b);
  for (size_t i = b; i < e; ++i) {
    if (s[i] > 0x7f) return std::nullopt;
    out.push_back(static_cast<char>(s[i]));
  }
  return out;
}

// Decimal integer text: optional sign, then digits only.
std::optional<int64_t> parseInteger(const std::u16string& s) {
  auto t = asciiTrimmed(s);
  if (!t || t->empty()) return std::nullopt;
  std::string_view v = *t;
  bool negative = false;
  if (v[0] == '+' || v[0] == '-') {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  // from_chars takes no '+', so the sign is removed above; this test then refuses a bare or second
  // sign.
  if (v.empty() || v[0] < '0' || v[0] > '9') return std::nullopt;
  // Unsigned, because the magnitude of the lowest int64, 9223372036854775808, is one above the
  // highest int64. "-9223372036854775808" therefore parses, while the same digits without the sign
  // give nullopt.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  if (negative) {
    if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    return magnitude == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                        : -int64_t(magnitude);
  }
  if (magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return int64_t(magnitude);
}

// Decimal number text: optional sign, digits with optional fraction and exponent; finite only.
std::optional<double> parseNumber(const std::u16string& s) {
  auto t = asciiTrimmed(s);
  if (!t || t->empty()) return std::nullopt;
  std::string_view v = *t;
  bool negative = false;
  if (v[0] == '+' || v[0] == '-') {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  // Without this test from_chars would accept a second '-', as in "--5", and the words "inf" and
  // "nan".
  if (v.empty() || !((v[0] >= '0' && v[0] <= '9') || v[0] == '.')) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  // The whole text must be used up, so "12x" fails, and "1e400" fails as out of range. "-.5"
  // passes: the sign is removed, .5 is parsed and then negated.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return std::nullopt;
  return negative ? -d : d;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The upper bound is exclusive because
// the highest int64 has no exact double; the nearest is 2^63, which does not fit. The range must
// be tested before the cast, which is undefined outside it.
std::optional<int64_t> roundToInt64(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  double r = std::round(d);
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(r);
}

// A double is rounded but text must be a whole number: 1.5 gives 2, while the string "1.5" gives
// nullopt.
std::optional<int64_t> integerOf(const Value& v) {
  switch (v.code()) {
    case kBool: return std::get<bool>(v.data) ? 1 : 0;
    case kInt: return std::get<int32_t>(v.data);
    case kInt64: return std::get<int64_t>(v.data);
    case kDouble: return roundToInt64(std::get<double>(v.data));
    case kString: return parseInteger(std::get<std::u16string>(v.data));
    default: return std::nullopt;
  }
}

std::u16string doubleText(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? widen(std::string_view(buf, end - buf)) : u"nan";
}

std::u16string quoted(const std::u16string& s) {
  std::u16string out = u"\"";
  for (char16_t c : s) {
    switch (c) {
      case u'"': out += u"\\\""; break;
      case u'\\': out += u"\\\\"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += u"\\u00";
          out.push_back(char16_t(hex[c >> 4]));
          out.push_back(char16_t(hex[c & 15]));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back(u'"');
  return out;
}

bool isNumeric(uint32_t code) { return code == kBool || code == kInt || code == kInt64 || code == kDouble; }

// Both values must pass isNumeric: integerOf is dereferenced unchecked, which holds for bool, int
// and int64. Two doubles compare as usual, so NaN differs from itself.
bool numericEqual(const Value& a, const Value& b) {
  if (a.code() != kDouble && b.code() != kDouble) return *integerOf(a) == *integerOf(b);
  if (a.code() == kDouble && b.code() == kDouble) return std::get<double>(a.data) == std::get<double>(b.data);
  // Turning the integer into a double could round it: 9007199254740993 would become
  // 9007199254740992.0 and seem equal to that double. Casting the double instead keeps them apart.
  // NaN fails the trunc test and infinities fail the range test before the cast is reached.
  const double d = std::get<double>(a.code() == kDouble ? a.data : b.data);
  const int64_t i = *integerOf(a.code() == kDouble ? b : a);
  // Exact: the double must be that very integer.
  return d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && int64_t(d) == i;
}

bool textEqual(const std::u16string& a, const std::u16string& b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  const mzStringServiceS* s = strings();
  if (!s) return false;
  mzStringHandle ha = nullptr, hb = nullptr;
  // Starts as unequal, so a handle that could not be created makes the result false.
  int32_t order = 1;
  if (s->createFromUnits(a.data(), int32_t(a.size()), &ha) == 0 &&
      s->createFromUnits(b.data(), int32_t(b.size()), &hb) == 0)
    s->compare(ha, hb, 0, &order);
  s->release(&ha);
  s->release(&hb);
  return order == 0;
}

}  // namespace

std::optional<bool> toBool(const Value& v) {
  switch (v.code()) {
    case kBool: return std::get<bool>(v.data);
    case kInt: return std::get<int32_t>(v.data) != 0;
    case kInt64: return std::get<int64_t>(v.data) != 0;
    case kDouble: {
      const double d = std::get<double>(v.data);
      if (std::isnan(d)) return std::nullopt;
      return d != 0;
    }
    case kString: {
      const auto& s = std::get<std::u16string>(v.data);
      // The words are tried before numbers, without regard to case or outer blanks: " TRUE " is
      // true, "0.0" is false, "yes" gives nullopt.
      if (auto t = asciiTrimmed(s)) {
        std::string lower;
        for (char c : *t) lower.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
        if (lower == "true") return true;
        if (lower == "false") return false;
      }
      if (auto n = parseNumber(s)) return *n != 0;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// The range is tested after rounding: 2147483647.4 fits, but 2147483647.5 rounds to 2147483648 and
// gives nullopt.
std::optional<int32_t> toInt(const Value& v) {
  auto i = integerOf(v);
  if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return int32_t(*i);
}

std::optional<int64_t> toInt64(const Value& v) { return integerOf(v); }

std::optional<double> toDouble(const Value& v) {
  switch (v.code()) {
    case kBool: return std::get<bool>(v.data) ? 1.0 : 0.0;
    case kInt: return double(std::get<int32_t>(v.data));
    case kInt64: return double(std::get<int64_t>(v.data));
    case kDouble: return std::get<double>(v.data);
    case kString: return parseNumber(std::get<std::u16string>(v.data));
    default: return std::nullopt;
  }
}

// Refuses the kinds for which plainText has only a description or a list form.
std::optional<std::u16string> toText(const Value& v) {
  switch (v.code()) {
    case kObject:
    case kArray:
    case kBinary:
    case kNative: return std::nullopt;
    default: return plainText(v);
  }
}

std::u16string plainText(const Value& v) {
  switch (v.code()) {
    case kEmpty: return u"";
    case kNull: return u"null";
    case kBool: return std::get<bool>(v.data) ? u"true" : u"false";
    case kInt: return widen(std::to_string(std::get<int32_t>(v.data)));
    case kInt64: return widen(std::to_string(std::get<int64_t>(v.data)));
    case kDouble: return doubleText(std::get<double>(v.data));
    case kString: return std::get<std::u16string>(v.data);
    case kObject: return u"<object>";
    // Items go through literalText, which quotes strings, so a comma inside a string cannot pass
    // for a separator: 1 and "a" print as {1,"a"}. Nested arrays recurse the same way.
    case kArray: {
      std::u16string out = u"{";
      const auto& items = std::get<ArrayValue>(v.data).items;
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += u",";
        out += literalText(items[i]);
      }
      return out + u"}";
    }
    case kBinary: return u"<binary " + widen(std::to_string(std::get<BinaryValue>(v.data).bytes.size())) + u" bytes>";
    case kNative: return u"<native " + widen(std::to_string(std::get<NativeValue>(v.data).typeId)) + u">";
  }
  return u"";
}

std::u16string literalText(const Value& v) {
  return v.code() == kString ? quoted(std::get<std::u16string>(v.data)) : plainText(v);
}

std::u16string typeName(const Value& v) {
  // The order must follow the codes, since the code is used as the index unchecked.
  static const char16_t* names[] = {u"empty",  u"null",   u"bool",  u"int",    u"int64", u"double",
                                    u"string", u"object", u"array", u"binary", u"native"};
  return names[v.code()];
}

// Bit 1 of `flags` ignores case in strings and bit 2 demands the same kind. Without bit 2, int 1
// equals double 1.0 and true. The flags also apply to array items, while objects are equal only
// when they are the same object.
bool equal(const Value& a, const Value& b, uint8_t flags) {
  const bool exactKinds = flags & 2;
  if (a.code() != b.code()) return !exactKinds && isNumeric(a.code()) && isNumeric(b.code()) && numericEqual(a, b);
  switch (a.code()) {
    case kEmpty:
    case kNull: return true;
    case kBool:
    case kInt:
    case kInt64:
    case kDouble: return numericEqual(a, b);
    case kString:
      return textEqual(std::get<std::u16string>(a.data), std::get<std::u16string>(b.data), flags & 1);
    case kObject: return std::get<ObjectRef>(a.data).get() == std::get<ObjectRef>(b.data).get();
    case kArray: {
      const auto& x = std::get<ArrayValue>(a.data).items;
      const auto& y = std::get<ArrayValue>(b.data).items;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!equal(x[i], y[i], flags)) return false;
      return true;
    }
    case kBinary: return std::get<BinaryValue>(a.data).bytes == std::get<BinaryValue>(b.data).bytes;
    case kNative: {
      const auto& x = std::get<NativeValue>(a.data);
      const auto& y = std::get<NativeValue>(b.data);
      return x.typeId == y.typeId && x.bytes == y.bytes;
    }
  }
  return false;
}

// ---- stream encoding (little-endian host order; the stand-in runs on x86 only) ----

void StreamWriter::raw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out_.insert(out_.end(), b, b + n);
}

// The count is in UTF-16 units, not bytes: "ab" is stored as count 2 followed by 4 bytes.
void StreamWriter::text(const std::u16string& s) {
  pod(uint32_t(s.size()));
  raw(s.data(), s.size() * sizeof(char16_t));
}

void StreamWriter::bytes(const std::vector<uint8_t>& b) {
  pod(uint32_t(b.size()));
  raw(b.data(), b.size());
}

// The tag is written before the payload, so a false result, from an object or too deep nesting,
// leaves a partial value in the output and the caller must discard it. The reader applies the same
// nesting limit.
bool StreamWriter::value(const Value& v, int depth) {
  if (depth > kMaxNesting) return false;
  out_.push_back(uint8_t(v.code()));
  switch (v.code()) {
    case kEmpty:
    case kNull: return true;
    case kBool: out_.push_back(std::get<bool>(v.data) ? 1 : 0); return true;
    case kInt: pod(std::get<int32_t>(v.data)); return true;
    case kInt64: pod(std::get<int64_t>(v.data)); return true;
    case kDouble: pod(std::get<double>(v.data)); return true;
    case kString: text(std::get<std::u16string>(v.data)); return true;
    case kObject: return false;
    case kArray: {
      const auto& a = std::get<ArrayValue>(v.data);
      pod(a.mode);
      pod(uint32_t(a.items.size()));
      for (const auto& item : a.items)
        if (!value(item, depth + 1)) return false;
      return true;
    }
    case kBinary: bytes(std::get<BinaryValue>(v.data).bytes); return true;
    case kNative: {
      const auto& n = std::get<NativeValue>(v.data);
      pod(n.typeId);
      bytes(n.bytes);
      return true;
    }
  }
  return false;
}

bool StreamReader::raw(void* p, size_t n) {
  // Comparing against the bytes left avoids `pos_ + n`, which could wrap. A failed read leaves the
  // position where it was.
  if (pos_ > in_.size() || in_.size() - pos_ < n) return false;
  if (n) std::memcpy(p, in_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool StreamReader::text(std::u16string& s) {
  uint32_t n = 0;
  // The count is checked before the resize, so a damaged one cannot cause a huge allocation.
  // Dividing the bytes left avoids overflow in multiplying the count.
  if (!pod(n) || (in_.size() - pos_) / sizeof(char16_t) < n) return false;
  s.resize(n);
  return raw(s.data(), size_t(n) * sizeof(char16_t));
}

bool StreamReader::bytes(std::vector<uint8_t>& b) {
  uint32_t n = 0;
  if (!pod(n) || in_.size() - pos_ < n) return false;
  b.assign(in_.begin() + pos_, in_.begin() + pos_ + n);
  pos_ += n;
  return true;
}

// `v` is assigned only once its payload is complete, so a failed read leaves it unchanged, though
// the read position may have moved. Objects have no case here because the writer refuses them.
bool StreamReader::value(Value& v, int depth) {
  uint8_t code = 0;
  if (depth > kMaxNesting || !pod(code)) return false;
  switch (code) {
    case kEmpty: v.data = std::monostate{}; return true;
    case kNull: v.data = NullValue{}; return true;
    case kBool: {
      uint8_t b = 0;
      if (!pod(b)) return false;
      v.data = b != 0;
      return true;
    }
    case kInt: {
      int32_t i = 0;
      if (!pod(i)) return false;
      v.data = i;
      return true;
    }
    case kInt64: {
      int64_t i = 0;
      if (!pod(i)) return false;
      v.data = i;
      return true;
    }
    case kDouble: {
      double d = 0;
      if (!pod(d)) return false;
      v.data = d;
      return true;
    }
    case kString: {
      std::u16string s;
      if (!text(s)) return false;
      v.data = std::move(s);
      return true;
    }
    case kArray: {
      ArrayValue a;
      uint32_t n = 0;
      if (!pod(a.mode) || !pod(n) || in_.size() - pos_ < n) return false;  // each item takes a byte
      a.items.resize(n);
      for (auto& item : a.items)
        if (!value(item, depth + 1)) return false;
      v.data = std::move(a);
      return true;
    }
    case kBinary: {
      BinaryValue b;
      if (!bytes(b.bytes)) return false;
      v.data = std::move(b);
      return true;
    }
    case kNative: {
      NativeValue n;
      if (!pod(n.typeId) || !bytes(n.bytes)) return false;
      v.data = std::move(n);
      return true;
    }
    default: return false;
  }
}

// ---- native types ----

namespace {
// `lock` guards `ops` only; `next` is atomic, so handing out an id takes no lock. Ids start at 1,
// which leaves zero and negatives invalid.
struct NativeRegistry {
  std::atomic<int32_t> next{1};
  std::shared_mutex lock;
  std::unordered_map<int32_t, mzNativeTypeOpsS> ops;
};
NativeRegistry& registry() {
  static NativeRegistry r;
  return r;
}
}  // namespace

int32_t newNativeTypeId() { return registry().next.fetch_add(1); }

bool describeNativeType(int32_t typeId, const mzNativeTypeOpsS& ops) {
  auto& r = registry();
  if (typeId <= 0 || typeId >= r.next.load()) return false;  // not an id handed out
  if (!ops.write != !ops.read) return false;                 // both stream functions or neither
  // With no stream functions the value is copied as raw bytes, which needs a size.
  if (!ops.write && ops.size == 0) return false;
  std::unique_lock guard(r.lock);
  // Describing an id again replaces its earlier operations.
  r.ops[typeId] = ops;
  return true;
}

bool forgetNativeType(int32_t typeId) {
  auto& r = registry();
  std::unique_lock guard(r.lock);
  // Only the description goes; the id is not handed out again and may be described anew.
  return r.ops.erase(typeId) != 0;
}

std::optional<mzNativeTypeOpsS> nativeTypeOps(int32_t typeId) {
  auto& r = registry();
  std::shared_lock guard(r.lock);
  auto it = r.ops.find(typeId);
  if (it == r.ops.end()) return std::nullopt;
  // Returns a copy, so the type's functions are called after the lock is released and may
  // themselves use the registry.
  return it->second;
}

bool captureNative(int32_t typeId, const void* value, NativeValue& out) {
  auto ops = nativeTypeOps(typeId);
  if (!ops || !value) return false;
  out.typeId = typeId;
  // A plain copy of the object's memory, so it suits only types whose bytes are their whole value.
  if (!ops->write) {
    const auto* b = static_cast<const uint8_t*>(value);
    out.bytes.assign(b, b + ops->size);
    return true;
  }
  mzDataStreamObjS stream;  // the type writes itself through the stream service
  // Both the type's result and the stream's state must be good. On failure `out` already carries
  // the new typeId, so it must not be used.
  if (ops->write(&stream, value) != 0 || stream.status != mzDS_GOOD) return false;
  out.bytes = std::move(stream.data);
  return true;
}

bool restoreNative(const NativeValue& stored, void* dest) {
  auto ops = nativeTypeOps(stored.typeId);
  if (!ops || !dest) return false;
  if (!ops->read) {
    // The type may have been described anew with another size since the capture; copying then
    // would overrun or half fill `dest`.
    if (stored.bytes.size() != ops->size) return false;
    std::memcpy(dest, stored.bytes.data(), ops->size);
    return true;
  }
  mzDataStreamObjS stream;
  // Works on a copy, so the stored value can be restored again.
  stream.data = stored.bytes;
  return ops->read(&stream, dest) == 0 && stream.status == mzDS_GOOD;
}

// ---- string service bridge ----

const mzStringServiceS* strings() {
  // The lookup runs once, on first use, and its result is kept even if it is null.
  static const mzStringServiceS* service = [] {
    const mzStringServiceS* s = nullptr;
    getStringService(&s);
    return s;
  }();
  return service;
}

// A null handle, no service and a failed read all give empty text, so callers cannot tell them
// from an empty string.
std::u16string readText(mzStringHandle h) {
  std::u16string out;
  const mzStringServiceS* s = strings();
  if (!s || !h) return out;
  mzWCharSinkS sink{&out, [](void* receiver, const char16_t* data, int32_t count) -> int32_t {
                      // An exception from append must not pass through the service's C-style
                      // callback, so it becomes the failure code 1.
                      try {
                        static_cast<std::u16string*>(receiver)->append(data, size_t(count));
                        return 0;
                      } catch (...) {
                        return 1;
                      }
                    }};
  // Drops whatever arrived before the failure, so partial text is not returned.
  if (s->toWideString(h, &sink) != 0) out.clear();
  return out;
}

bool writeText(mzStringHandle* slot, const std::u16string& text) {
  const mzStringServiceS* s = strings();
  if (!s || !slot) return false;
  // The service takes the length as int32_t, so longer text is refused rather than cut by the
  // cast.
  if (text.size() > size_t(std::numeric_limits<int32_t>::max())) return false;
  // An empty slot receives the new handle directly. A filled one keeps its handle and has the text
  // assigned to it through a temporary, which is released whether or not the assignment worked.
  if (!*slot) return s->createFromUnits(text.data(), int32_t(text.size()), slot) == 0;
  mzStringHandle fresh = nullptr;
  if (s->createFromUnits(text.data(), int32_t(text.size()), &fresh) != 0) return false;
  const bool ok = s->assign(*slot, fresh) == 0;
  s->release(&fresh);
  return ok;
}

}  // namespace korv::values
