// The variant service: value objects of the engine's value model (value_model.h) behind handles.
#include "korvcore/variant_service.h"

#include "value_model.h"

using namespace korv::values;

namespace {

const Value kEmptyValue{};

const Value& valueOf(mzVariantH h) { return h ? h->value : kEmptyValue; }

// The handle inside a caller's one-handle value object.
template <class H, class C>
H handleIn(const C* object) {
  // Reads the object's first bytes as the handle, so the wrapper classes passed here must start
  // with their handle. A null wrapper and a wrapper around a null handle both give null; callers
  // that must tell them apart test the wrapper first.
  return object ? *reinterpret_cast<const H*>(object) : nullptr;
}
template <class H, class C>
H* slotOf(C* object) {
  return reinterpret_cast<H*>(object);
}

// A null wrapper gives nullopt, which create and assign turn into status 1, while a wrapper with a
// null handle is a valid empty array. The elements are copied, so later changes to the source
// array do not reach the variant.
std::optional<Value> arrayValue(const mzComVariantArrayC* array) {
  if (!array) return std::nullopt;
  mzVariantArrayH a = handleIn<mzVariantArrayH>(array);
  return Value{a ? ValueData(a->array) : ValueData(ArrayValue{})};
}

std::optional<Value> stringValue(const mzComStringC* text) {
  if (!text) return std::nullopt;
  return Value{readText(handleIn<mzStringHandle>(text))};
}

// Follows the same rule as arrayValue: no wrapper is a failure, a null handle is a block of zero
// bytes. The bytes are copied.
std::optional<Value> binaryValue(const mzComBinaryC* data) {
  if (!data) return std::nullopt;
  mzBinaryH b = handleIn<mzBinaryH>(data);
  return Value{BinaryValue{b ? b->bytes : std::vector<uint8_t>{}}};
}

// The common end of the creating entries. On failure out is left untouched; on success its old
// content is overwritten without being released, so the slot must not own anything.
int32_t create(std::optional<Value> value, mzVariantH* out) {
  if (!out || !value) return 1;
  *out = new mzVariantObjS{std::move(*value)};
  return 0;
}

// The value arrives as a finished copy, so an allocation failure while copying happens before h is
// touched and the variant keeps what it held.
int32_t assign(mzVariantH h, std::optional<Value> value) {
  if (!h || !value) return 1;
  h->value = std::move(*value);
  return 0;
}

// Turns a missing value into status 1 and leaves out unwritten, so a caller's default survives a
// failed read.
template <class T, class O>
int32_t deliver(const std::optional<T>& value, O* out) {
  if (!out || !value) return 1;
  *out = *value;
  return 0;
}

template <class T>
std::optional<T> strictly(mzVariantH h) {
  if (const T* v = std::get_if<T>(&valueOf(h).data)) return *v;
  return std::nullopt;
}

int32_t deliverText(const std::optional<std::u16string>& text, mzComStringC* out) {
  if (!out || !text) return 1;
  return writeText(slotOf<mzStringHandle>(out), *text) ? 0 : 1;
}

// Used by both the strict and the converting read, so nothing but an array ever reads as one. If
// the caller's wrapper already names an array object, its contents and mode are replaced and the
// handle stays; otherwise a new object is stored there.
int32_t deliverArray(mzVariantH h, mzComVariantArrayC* out) {
  const auto* a = std::get_if<ArrayValue>(&valueOf(h).data);
  if (!out || !a) return 1;
  mzVariantArrayH* slot = slotOf<mzVariantArrayH>(out);
  if (*slot)
    (*slot)->array = *a;
  else
    *slot = new mzVariantArrayObjS{*a};
  return 0;
}

// Works as deliverArray does for byte blocks: the block named by the wrapper is overwritten, or a
// new one is made for a null handle.
int32_t deliverBinary(mzVariantH h, mzComBinaryC* out) {
  const auto* b = std::get_if<BinaryValue>(&valueOf(h).data);
  if (!out || !b) return 1;
  mzBinaryH* slot = slotOf<mzBinaryH>(out);
  if (*slot)
    (*slot)->bytes = b->bytes;
  else
    *slot = new mzBinaryObjS{b->bytes};
  return 0;
}

int32_t deliverObject(mzVariantH h, mzEngineUnknownI** slot) {
  const auto* o = std::get_if<ObjectRef>(&valueOf(h).data);
  if (!slot || !o) return 1;
  mzEngineUnknownI* p = o->get();
  // The new reference is taken before the old one is released. If the slot already holds this same
  // object, the opposite order could drop its last reference and destroy it. A stored null pointer
  // is delivered as null with status 0.
  if (p) p->addRef();
  mzEngineUnknownI* old = *slot;
  *slot = p;
  if (old) old->release();
  return 0;
}

// The converting read to an object: an object as itself; a native value as its object form.
int32_t convertToObject(mzVariantH h, mzEngineUnknownI** slot) {
  const auto* n = std::get_if<NativeValue>(&valueOf(h).data);
  // A null slot also takes this path, and deliverObject refuses it, so no object form is created
  // that nobody would own.
  if (!slot || !n) return deliverObject(h, slot);
  // The object form comes with a count of 1, which passes to the slot; another addRef here would
  // leak it. It is made before the old pointer is released, so a failed allocation leaves the slot
  // as it was.
  mzEngineUnknownI* made = newNativeValueObject(*n);
  mzEngineUnknownI* old = *slot;
  *slot = made;
  if (old) old->release();
  return 0;
}

// The answer goes to out and the status only tells whether it could be written: a test that comes
// out false still returns 0.
int32_t test(bool result, uint8_t* out) {
  if (!out) return 1;
  *out = result ? 1 : 0;
  return 0;
}

// The result points into the variant itself and is good only until that variant is changed or
// released. A native value of another type id counts as no match.
const NativeValue* nativeOf(mzVariantH h, int32_t typeId) {
  const auto* n = std::get_if<NativeValue>(&valueOf(h).data);
  return n && n->typeId == typeId ? n : nullptr;
}

// The type id is checked before restoreNative runs, so dest is never filled with the layout of a
// different type. Both a mismatch and a failing reader give status 1.
int32_t readNative(mzVariantH h, int32_t typeId, void* dest) {
  const NativeValue* n = nativeOf(h, typeId);
  return n && restoreNative(*n, dest) ? 0 : 1;
}

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

// Callers reach entries by position, counted from 0, so the order is fixed and nullptr holds
// unused places. Entries that may allocate run inside guarded, because no exception may leave the
// table; the bare ones only copy scalars, adjust references or destroy values.
const mzVariantServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    // 3, 4: create empty / copy
    [](mzVariantH* out) { return guarded([&] { return create(Value{}, out); }); },
    [](mzVariantH source, mzVariantH* out) { return guarded([&] { return create(valueOf(source), out); }); },
    // 5..12: create holding a value
    [](bool value, mzVariantH* out) { return guarded([&] { return create(Value{value}, out); }); },
    [](const int64_t* value, mzVariantH* out) {
      // The static type of the number picks the alternative: an int64_t is stored with code 4, an
      // int32_t with code 3 and a double with code 5, whatever its size. A null pointer is refused
      // before it is read.
      return guarded([&] { return value ? create(Value{*value}, out) : 1; });
    },
    [](const mzComVariantArrayC* array, mzVariantH* out) {
      return guarded([&] { return create(arrayValue(array), out); });
    },
    [](const double* value, mzVariantH* out) {
      return guarded([&] { return value ? create(Value{*value}, out) : 1; });
    },
    nullptr,
    [](const int32_t* value, mzVariantH* out) {
      return guarded([&] { return value ? create(Value{*value}, out) : 1; });
    },
    [](mzEngineUnknownI* object, mzVariantH* out) {
      // A null object is accepted and makes a variant of the object kind (code 7) that holds no
      // pointer; it is not the same as an empty variant. ObjectRef takes its own reference, so the
      // caller keeps theirs.
      return guarded([&] { return create(Value{ObjectRef(object)}, out); });
    },
    [](const mzComStringC* text, mzVariantH* out) { return guarded([&] { return create(stringValue(text), out); }); },
    nullptr,
    nullptr,
    // 15..22: assign into an existing value object
    [](mzVariantH h, bool value) { return guarded([&] { return assign(h, Value{value}); }); },
    [](mzVariantH h, int64_t value) { return guarded([&] { return assign(h, Value{value}); }); },
    [](mzVariantH h, mzVariantH source) {
      return guarded([&] {
        // Self-assignment succeeds without copying, but two null handles are also equal and must
        // still fail. A null source with a valid target passes this line and makes the target
        // empty.
        if (h == source) return h ? 0 : 1;
        return assign(h, valueOf(source));
      });
    },
    [](mzVariantH h, const mzComVariantArrayC* array) { return guarded([&] { return assign(h, arrayValue(array)); }); },
    [](mzVariantH h, double value) { return guarded([&] { return assign(h, Value{value}); }); },
    [](mzVariantH h, int32_t value) { return guarded([&] { return assign(h, Value{value}); }); },
    [](mzVariantH h, const mzComStringC* text) { return guarded([&] { return assign(h, stringValue(text)); }); },
    [](mzVariantH h, mzEngineUnknownI* object) { return guarded([&] { return assign(h, Value{ObjectRef(object)}); }); },
    nullptr,
    nullptr,
    // 25, 26: release / clear
    [](mzVariantH* h) -> int32_t {
      if (!h) return 1;
      // Deleting a null handle does nothing, and the slot is nulled afterwards, so releasing the
      // same slot twice succeeds both times.
      delete *h;
      *h = nullptr;
      return 0;
    },
    [](mzVariantH h) -> int32_t {
      if (!h) return 1;
      // Leaves the empty value, code 0. This differs from the last entry of the table, which
      // stores NullValue, code 1. Replacing the value also drops any object reference it held.
      h->value = Value{};
      return 0;
    },
    // 27..35: strict reads
    [](mzVariantH h, bool* out) { return deliver(strictly<bool>(h), out); },
    [](mzVariantH h, int32_t* out) { return deliver(strictly<int32_t>(h), out); },
    [](mzVariantH h, double* out) { return deliver(strictly<double>(h), out); },
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(strictly<std::u16string>(h), out); }); },
    [](mzVariantH h, mzComVariantArrayC* out) { return guarded([&] { return deliverArray(h, out); }); },
    [](mzVariantH h, int64_t* out) { return deliver(strictly<int64_t>(h), out); },
    nullptr,
    nullptr,
    [](mzVariantH h, mzEngineUnknownI** slot) { return deliverObject(h, slot); },
    // 36..44: converting reads
    [](mzVariantH h, bool* out) { return guarded([&] { return deliver(toBool(valueOf(h)), out); }); },
    [](mzVariantH h, int32_t* out) { return guarded([&] { return deliver(toInt(valueOf(h)), out); }); },
    [](mzVariantH h, double* out) { return guarded([&] { return deliver(toDouble(valueOf(h)), out); }); },
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(toText(valueOf(h)), out); }); },
    [](mzVariantH h, mzComVariantArrayC* out) { return guarded([&] { return deliverArray(h, out); }); },
    [](mzVariantH h, int64_t* out) { return guarded([&] { return deliver(toInt64(valueOf(h)), out); }); },
    nullptr,
    nullptr,
    [](mzVariantH h, mzEngineUnknownI** slot) { return guarded([&] { return convertToObject(h, slot); }); },
    // 45..52: type tests
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_INT, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_BOOL, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_DOUBLE, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_STRING, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_OBJECT, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_ARRAY, out); },
    [](mzVariantH h, uint32_t* out) -> int32_t {
      // The code is the position of the alternative in ValueData, running from 0 for empty to 10
      // for a native value, so reordering that list would change the results of all type tests.
      if (!out) return 1;
      *out = valueOf(h).code();
      return 0;
    },
    [](mzVariantH h, uint32_t code, uint8_t* out) { return test(valueOf(h).code() == code, out); },
    // 53: compare
    [](mzVariantH h, mzVariantH other, uint8_t flags, uint8_t* equalOut) {
      return guarded([&] { return test(equal(valueOf(h), valueOf(other), flags), equalOut); });
    },
    // 54..58: text forms
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(literalText(valueOf(h)), out); }); },
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(plainText(valueOf(h)), out); }); },
    nullptr,
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(typeName(valueOf(h)), out); }); },
    [](mzVariantH h, mzComStringC* out) { return guarded([&] { return deliverText(plainText(valueOf(h)), out); }); },
    nullptr,
    nullptr,
    nullptr,
    // 62..68: native values
    [](mzVariantH h, int32_t typeId, mzEngineGetterF, uint8_t* out) { return test(nativeOf(h, typeId) != nullptr, out); },
    [](mzVariantH h, uint8_t* out) { return test(valueOf(h).code() == mzVT_NATIVE, out); },
    [](mzVariantH h, int32_t typeId, mzEngineGetterF, void* dest) {
      return guarded([&] { return readNative(h, typeId, dest); });
    },
    [](mzVariantH h, int32_t typeId, mzEngineGetterF, void* dest) {
      return guarded([&] { return readNative(h, typeId, dest); });
    },
    [](mzVariantH h, int32_t typeId, mzEngineGetterF, const void* value) {
      return guarded([&] {
        if (!h) return 1;
        // The copy is captured into a local first. An unknown type id or a failing writer then
        // returns 1 with the variant's previous value intact.
        NativeValue stored;
        if (!captureNative(typeId, value, stored)) return 1;
        h->value = Value{std::move(stored)};
        return 0;
      });
    },
    [](mzEngineGetterF, int32_t* id) -> int32_t {
      if (!id) return 1;
      *id = newNativeTypeId();
      return 0;
    },
    [](mzEngineGetterF, int32_t typeId) { return guarded([&] { return forgetNativeType(typeId) ? 0 : 1; }); },
    nullptr,
    nullptr,
    nullptr,
    // 72..75: byte blocks
    [](const mzComBinaryC* data, mzVariantH* out) { return guarded([&] { return create(binaryValue(data), out); }); },
    [](mzVariantH h, const mzComBinaryC* data) { return guarded([&] { return assign(h, binaryValue(data)); }); },
    [](mzVariantH h, mzComBinaryC* out) { return guarded([&] { return deliverBinary(h, out); }); },
    [](mzVariantH h, mzComBinaryC* out) { return guarded([&] { return deliverBinary(h, out); }); },
    // 76, 77
    [](int32_t typeId, const mzNativeTypeOpsS* ops) {
      // Null ops are refused here because describeNativeType takes them by reference.
      return guarded([&] { return ops && describeNativeType(typeId, *ops) ? 0 : 1; });
    },
    [](mzVariantH h) { return guarded([&] { return assign(h, Value{NullValue{}}); }); },
};

}  // namespace

KORV_ENGINE_EXPORT void getVariantService(const mzVariantServiceS** out) {
  if (out) *out = &kService;
}
