#pragma once
// Shared vocabulary of the engine's value services (variant, variant array, binary data, data
// stream): the handle types, the type codes of the value model, the call shape of interface
// pointers held in variants, and the description of native value types.
//
// Every handle names one object of its service, owned by whoever holds the handle; a null handle
// reads as an empty value. Parameters typed `const mzComStringC*`, `mzComVariantArrayC*`, ... are the
// addresses of the callers' one-handle value objects (the service reads or replaces the handle
// inside); those classes are only named here, the engine never sees their definition.
#include <cstdint>

class mzComStringC;
class mzComVariantArrayC;
class mzComBinaryC;

typedef struct mzVariantObjS* mzVariantH;
typedef struct mzVariantArrayObjS* mzVariantArrayH;
typedef struct mzBinaryObjS* mzBinaryH;
typedef struct mzDataStreamObjS* mzDataStreamH;

// Type codes of a variant's value (position "type code" of the variant service).
enum mzVariantTypeE : uint32_t {
  mzVT_EMPTY = 0,    // no value (a new variant, a cleared one)
  mzVT_NULL = 1,     // an explicit "no value" marker
  mzVT_BOOL = 2,
  mzVT_INT = 3,      // signed 32-bit
  mzVT_INT64 = 4,    // signed 64-bit
  mzVT_DOUBLE = 5,
  mzVT_STRING = 6,   // UTF-16 text
  mzVT_OBJECT = 7,   // interface pointer (add-ref'd while held; may be null)
  mzVT_ARRAY = 8,    // array of variants, held by value
  mzVT_BINARY = 9,   // block of bytes, held by value
  mzVT_NATIVE = 10,  // value of a native type registered with the engine
};

// Identifier record of an interface query (36 bytes): length 0 and a zero-terminated name, or
// length 1..32 raw bytes. Same layout as the framework's record.
struct mzEngineIIDS {
  uint32_t length;
  char data[32];
};

// Call shape of the interface pointers a variant can hold: the framework's base interface, whose
// three operations come in this order. The engine only adds and drops references.
class mzEngineUnknownI {
 public:
  virtual int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) = 0;
  virtual int32_t addRef() = 0;
  virtual int32_t release() = 0;

 protected:
  ~mzEngineUnknownI() = default;
};

// The engine getter handed to the native-value positions (the caller's engine accessor). The
// engine keeps its native type registry itself and never calls it; any function may be passed.
typedef void (*mzEngineGetterF)();

// How the engine copies values of one native type. A variant stores a native value as the bytes that
// `write` produces on a data stream; reading it back hands a stream over those bytes to `read`.
// Without stream functions the value is copied as `size` plain bytes.
struct mzNativeTypeOpsS {
  uint32_t size;                                              // bytes of one value (plain copy)
  int32_t (*write)(mzDataStreamH stream, const void* value);  // 0 on success
  int32_t (*read)(mzDataStreamH stream, void* value);         // 0 on success
};
