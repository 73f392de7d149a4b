#pragma once
// Engine-backed variant and variant array: the argument and result types of every call by name.
//
// Both classes are one handle on a value object of the engine's variant or variant-array service,
// owned by the value: a copy makes a new engine object, a move transfers the handle and leaves the
// source null, the destructor releases it. A null handle behaves as an empty value: reads fail (1),
// tests answer false, texts are empty, and a write first creates a value object.
//
// An element reference (mzComVariantArrayElementC) caches a copy of one element and borrows the
// array's handle: the array must outlive it and keep its handle.
//
// Native values: a value type of the add-in asks the engine once for a type id and describes how the
// engine copies its values (registerNativeType); variants then hold copies of such values by id.
//
// Script symbol references (values passed by reference from scripts) are objects answering
// "mzScriptSymbolRefI"; the deref helpers follow them.
#include <cstdint>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "korvcore/value_types.h"

class mzComVariantArrayC;
class mzComVariantArrayElementC;
class mzComBinaryC;

// A script symbol reference. After the three operations of mzIUnknown: one further operation of the
// engine's component that this library does not call, the referenced value, and the flags. Flag bit
// 0 asks a callee to use the referenced value in place of the reference.
class mzScriptSymbolRefI : public mzIUnknown {
 public:
  enum : uint32_t { AutoDeref = 1u };

  virtual int32_t reserved() = 0;
  virtual int32_t value(mzComVariantC& out) = 0;  // 0 on success
  virtual int32_t flags(uint32_t& out) = 0;        // 0 on success

 protected:
  ~mzScriptSymbolRefI() = default;
};
MZ_INTERFACE_ID(mzScriptSymbolRefI, IID_mzScriptSymbolRefI)

class mzComVariantC {
 public:
  mzComVariantC();
  mzComVariantC(bool value);
  mzComVariantC(int value);
  mzComVariantC(double value);
  mzComVariantC(const mzComStringC& text);
  mzComVariantC(const char* text);
  mzComVariantC(const char16_t* text);
  mzComVariantC(const mzComVariantArrayC& array);
  // Object values: an mzIDispatch pointer is stored as given; a framework object as its controlling
  // object; a raw mzIUnknown pointer and a holder's object as their "mzIUnknown" identity. A null object gives an object value
  // holding null.
  mzComVariantC(mzIUnknown* object);
  mzComVariantC(mzIDispatch* object);
  mzComVariantC(mzComBaseC* object);
  mzComVariantC(const mzComPtrT<mzIUnknown>& object);
  // Any other pointer would silently turn into a bool.
  mzComVariantC(const volatile void*) = delete;
  mzComVariantC(const mzComVariantC& other);
  mzComVariantC(mzComVariantC&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  ~mzComVariantC();

  // Typed assignments store into the existing value object; on a null handle they create one.
  mzComVariantC& operator=(const mzComVariantC& other);
  mzComVariantC& operator=(mzComVariantC&& other) noexcept;
  mzComVariantC& operator=(bool value);
  mzComVariantC& operator=(int value);
  mzComVariantC& operator=(double value);
  mzComVariantC& operator=(const mzComStringC& text);
  mzComVariantC& operator=(const char* text);
  mzComVariantC& operator=(const char16_t* text);
  mzComVariantC& operator=(const mzComVariantArrayC& array);
  mzComVariantC& operator=(mzIUnknown* object);
  mzComVariantC& operator=(mzIDispatch* object);
  mzComVariantC& operator=(const mzComPtrT<mzIUnknown>& object);
  mzComVariantC& operator=(const volatile void*) = delete;

  void clear();

  // Handle access for code that passes variants to the engine.
  mzVariantH handle() const noexcept { return m_handle; }
  bool isNullHandle() const noexcept { return m_handle == nullptr; }
  static mzComVariantC fromHandle(mzVariantH owned) noexcept;
  mzVariantH detachHandle() noexcept;

  // Strict reads: only when the value already is of that kind. 0 on success, nonzero otherwise.
  int32_t getInt(int& out) const;
  int32_t getDouble(double& out) const;
  int32_t getString(mzComStringC& out) const;
  int32_t getArray(mzComVariantArrayC& out) const;
  int32_t getObject(mzComPtrT<mzIUnknown>& out) const;
  int32_t getBool(bool& out) const;
  int32_t getInt64(int64_t& out) const;
  int32_t getBinary(mzComBinaryC& out) const;

  // Converting reads: the value converted when the engine can convert it. 0 on success.
  int32_t toBool(bool& out) const;
  int32_t toInt(int& out) const;
  int32_t toDouble(double& out) const;
  int32_t toString(mzComStringC& out) const;
  int32_t toArray(mzComVariantArrayC& out) const;
  int32_t toObject(mzComPtrT<mzIUnknown>& out) const;
  int32_t toInt64(int64_t& out) const;
  int32_t toBinary(mzComBinaryC& out) const;

  // Further kinds and markers.
  mzComVariantC(int64_t value);
  mzComVariantC(const mzComBinaryC& data);
  mzComVariantC& operator=(int64_t value);
  mzComVariantC& operator=(const mzComBinaryC& data);
  // Stores a bool into an existing value object only (no creation on a null handle); 0 on success.
  int32_t setBool(bool value);

  // Type tests.
  bool isInt() const;
  bool isArray() const;
  bool isBool() const;
  bool isDouble() const;
  bool isString() const;
  bool isObjectType() const;  // of object kind, also when the object is null
  bool isType(uint32_t code) const;
  bool isNull() const;         // the type code is 0 (also for a null handle)
  uint32_t typeCode() const;   // mzVariantTypeE; 0 for a null handle

  // Comparison through the engine (flags 0 for ==); a null own handle never compares equal.
  bool operator==(const mzComVariantC& other) const;
  bool operator!=(const mzComVariantC& other) const { return !(*this == other); }
  bool equals(const mzComVariantC& other, uint8_t flags) const;

  // Texts (empty for a null handle).
  mzComStringC asString() const;
  mzComStringC literalText() const;
  mzComStringC typeName() const;
  mzComStringC displayText() const;

  // Objects.
  bool isObject() const;    // a strict object read gives a non-null object
  bool isDispatch() const;  // the held object answers "mzIDispatch"
  // The held object's "mzScriptSymbolRefI"; 1 with `out` untouched when there is no object value,
  // otherwise 0 when `out` ends non-empty (it is emptied when the object has no such interface).
  int32_t getSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out) const;
  mzComPtrT<mzScriptSymbolRefI> getSymbolRef() const;
  bool isAutoDerefSymbol() const;

  // One level: the referenced value when this holds a symbol reference with automatic dereference,
  // else a copy of this value.
  mzComVariantC derefSymbol() const;
  // The last reference of a chain (held as its "mzIUnknown"), whose value is no longer a reference;
  // or derefSymbol() when that is no reference. A cycle of references gives a null-handle variant.
  mzComVariantC derefSymbolChain() const;
  // Follows every symbol reference, whatever its flags, to the first value that is none. A cycle
  // gives a null-handle variant.
  mzComVariantC derefSymbolAll() const;

  // Native values. registerNativeType obtains a new type id from the engine; the form with `ops`
  // also tells the engine how to copy values of the type, which is needed before values can be
  // stored. 0 on success.
  static int32_t registerNativeType(int32_t& id);
  static int32_t registerNativeType(int32_t& id, const mzNativeTypeOpsS& ops);
  static int32_t forgetNativeType(int32_t typeId);
  static mzComVariantC fromNative(int32_t typeId, const void* value);
  int32_t assignNative(int32_t typeId, const void* value);
  // Copies the native value out when this holds one of that type; 0 on success, `dest` otherwise
  // untouched.
  int32_t getNative(int32_t typeId, void* dest) const;
  int32_t toNative(int32_t typeId, void* dest) const;
  bool isNative(int32_t typeId) const;
  bool isAnyNative() const;

 private:
  struct NullTag {};
  explicit mzComVariantC(NullTag) noexcept {}

  void setObject(mzIUnknown* object);

  mzVariantH m_handle = nullptr;
};
static_assert(sizeof(mzComVariantC) == sizeof(void*), "a variant is one handle");

// The value of one element of an array, with the array and index it came from. Every reading
// member of mzComVariantC reads the copy fetched at construction (or after the last write).
class mzComVariantArrayElementC : public mzComVariantC {
 public:
  mzComVariantArrayElementC(mzVariantArrayH array, uint32_t index);
  mzComVariantArrayElementC(const mzComVariantArrayElementC& other);

  // Stores a copy of `value` at the index (nothing when `value` has a null handle), then fetches the
  // element again.
  mzComVariantArrayElementC& operator=(const mzComVariantC& value);
  mzComVariantArrayElementC& operator=(const mzComVariantArrayElementC& other) {
    return *this = static_cast<const mzComVariantC&>(other);
  }

  // Changing only the cached copy would be misleading.
  void clear() = delete;
  int32_t assignNative(int32_t, const void*) = delete;

  uint32_t index() const noexcept { return m_index; }

 private:
  void fetch();

  mzVariantArrayH m_array;  // borrowed
  uint32_t m_index;
};

class mzComVariantArrayC {
 public:
  mzComVariantArrayC();
  mzComVariantArrayC(const mzComVariantArrayC& other);
  mzComVariantArrayC(mzComVariantArrayC&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  ~mzComVariantArrayC();

  mzComVariantArrayC& operator=(const mzComVariantArrayC& other);
  mzComVariantArrayC& operator=(mzComVariantArrayC&& other) noexcept;

  mzVariantArrayH handle() const noexcept { return m_handle; }
  bool isNullHandle() const noexcept { return m_handle == nullptr; }
  static mzComVariantArrayC fromHandle(mzVariantArrayH owned) noexcept;
  mzVariantArrayH detachHandle() noexcept;

  uint32_t size() const;
  void resize(uint32_t count);
  // Appends a copy of `value` as last element.
  mzComVariantArrayC& append(const mzComVariantC& value);
  void clear();
  mzComVariantArrayElementC operator[](uint32_t index) const;
  int32_t setMode(uint32_t value);

  // Index of the first element equal to `value`, -1 when none.
  int32_t indexOf(const mzComVariantC& value) const;
  // A new array with up to `count` elements from `first` on.
  mzComVariantArrayC copyRange(uint32_t first, uint32_t count) const;
  // Removes up to `count` elements from `first` on; 0 on success.
  int32_t removeRange(uint32_t first, uint32_t count);

 private:
  struct NullTag {};
  explicit mzComVariantArrayC(NullTag) noexcept {}

  mzVariantArrayH m_handle = nullptr;
};
static_assert(sizeof(mzComVariantArrayC) == sizeof(void*), "an array is one handle");
