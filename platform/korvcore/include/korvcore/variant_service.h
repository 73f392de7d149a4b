#pragma once
// The engine's variant service: a table of operations by position, handed out by the export
// "getVariantService".
//
// Value model
// -----------
// A variant handle owns one value object holding one value of the kinds in mzVariantTypeE
// (value_types.h): empty, null, bool, 32- and 64-bit integers, double, UTF-16 string, interface
// pointer, array of variants, block of bytes, native value. Variants hold copies: a string, array or
// byte block stored into a variant is copied in, and a read copies out; a copied variant is fully
// independent of its source. An interface pointer is add-ref'd when stored and released exactly once
// when the value is overwritten, cleared or released; copying a variant adds one reference.
//
// Every operation returns an int32_t status, 0 on success. A null variant handle reads as empty;
// operations that would change a null handle do nothing and return 1. Strings cross as the string
// service's handles inside the caller's mzComStringC; an out string, array or byte block is filled
// into the caller's existing handle, or a new object is created when the caller's handle is null.
//
// Strict reads (get*) succeed only when the value is of exactly that kind; the destination is left
// unchanged on failure. Converting reads (to*) convert where the conversion is exact or obvious:
//   to bool:   bool; numbers (non-zero is true; NaN fails); texts "true"/"false" (any case), or
//              a number text as read "to double".
//   to int:    bool (0/1); integers within range; finite doubles rounded to nearest (halves away
//              from zero) when within range; integer texts: optional blanks, optional sign, decimal
//              digits, optional blanks (" 42 " is 42; "4x2", "1e3", "42.0", "" and out-of-range
//              texts fail).
//   to int64:  the same with the 64-bit range.
//   to double: bool, integers, doubles; decimal number texts with optional blanks and sign,
//              fraction and exponent ("1e3" is 1000); "inf"/"nan" and partly numeric texts fail.
//   to string: the plain text form (below) of empty, null, bool, numbers and strings; objects,
//              arrays, byte blocks and native values fail.
//   to object: an object; a native value gives a new engine object standing for it, whose default
//              member answers a copy of the value.
//   to array, to binary: only from that kind. Every converting read of empty or null
//              fails except to string, which gives the empty text.
// Text forms: plain text (position 55): "" for empty, "null", "true"/"false", decimal integers,
// doubles in the shortest form that reads back exactly, strings as they are, "<object>",
// "<binary N bytes>", "<native T>", and arrays as "{e1,e2,...}" with elements in literal form.
// Literal text (54): as plain text, but strings in double quotes with \" \\ \n \r \t and \uXXXX
// escapes. Display text (58): the plain text. Type names (57): "empty", "null", "bool", "int",
// "int64", "double", "string", "object", "array", "binary", "native".
// Comparison (53): flags bit 0 ignores letter case of strings, bit 1 requires equal kinds. Without
// bit 1, bool and numbers compare by numeric value (1 equals 1.0 and true). Strings equal strings,
// arrays equal element by element, byte blocks byte by byte, objects by identity, native values by
// type and stored bytes; empty equals empty; a null other handle is empty.
// Native values: position 67 hands out a new type id; the type's copy description is given once at
// position 76 (value_types.h). A native write of a type without description fails and leaves the
// variant as it was.
//
// The service accepts concurrent calls on distinct handles; one handle is used by one thread at a
// time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

struct mzVariantServiceS {
  // 0 to 2: the service's own interface operations; the table is static (no interfaces answered,
  // counts always 1).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                   // 0
  int32_t (*serviceAddRef)();                                                    // 1
  int32_t (*serviceRelease)();                                                   // 2
  int32_t (*createEmpty)(mzVariantH* out);                                       // 3
  int32_t (*createCopy)(mzVariantH source, mzVariantH* out);                     // 4
  int32_t (*createBool)(bool value, mzVariantH* out);                            // 5
  int32_t (*createInt64)(const int64_t* value, mzVariantH* out);                 // 6
  int32_t (*createArray)(const mzComVariantArrayC* array, mzVariantH* out);      // 7
  int32_t (*createDouble)(const double* value, mzVariantH* out);                 // 8
  void* reserved9;                                                               // 9
  int32_t (*createInt)(const int32_t* value, mzVariantH* out);                   // 10
  int32_t (*createObject)(mzEngineUnknownI* object, mzVariantH* out);            // 11
  int32_t (*createString)(const mzComStringC* text, mzVariantH* out);            // 12
  void* reserved13;                                                              // 13
  void* reserved14;                                                              // 14
  int32_t (*assignBool)(mzVariantH h, bool value);                               // 15
  int32_t (*assignInt64)(mzVariantH h, int64_t value);                           // 16
  int32_t (*assignCopy)(mzVariantH h, mzVariantH source);                        // 17
  int32_t (*assignArray)(mzVariantH h, const mzComVariantArrayC* array);         // 18
  int32_t (*assignDouble)(mzVariantH h, double value);                           // 19
  int32_t (*assignInt)(mzVariantH h, int32_t value);                             // 20
  int32_t (*assignString)(mzVariantH h, const mzComStringC* text);               // 21
  int32_t (*assignObject)(mzVariantH h, mzEngineUnknownI* object);               // 22
  void* reserved23;                                                              // 23
  void* reserved24;                                                              // 24
  int32_t (*release)(mzVariantH* h);  // 25: releases *h (null is fine) and nulls it
  int32_t (*clear)(mzVariantH h);                                                // 26
  int32_t (*getBool)(mzVariantH h, bool* out);                                   // 27
  int32_t (*getInt)(mzVariantH h, int32_t* out);                                 // 28
  int32_t (*getDouble)(mzVariantH h, double* out);                               // 29
  int32_t (*getString)(mzVariantH h, mzComStringC* out);                         // 30
  int32_t (*getArray)(mzVariantH h, mzComVariantArrayC* out);                    // 31
  int32_t (*getInt64)(mzVariantH h, int64_t* out);                               // 32
  void* reserved33;                                                              // 33
  void* reserved34;                                                              // 34
  // 35: the object (may be null) into an interface holder's slot, add-ref'd; the slot's previous
  // pointer is released.
  int32_t (*getObject)(mzVariantH h, mzEngineUnknownI** slot);
  int32_t (*toBool)(mzVariantH h, bool* out);                                    // 36
  int32_t (*toInt)(mzVariantH h, int32_t* out);                                  // 37
  int32_t (*toDouble)(mzVariantH h, double* out);                                // 38
  int32_t (*toString)(mzVariantH h, mzComStringC* out);                          // 39
  int32_t (*toArray)(mzVariantH h, mzComVariantArrayC* out);                     // 40
  int32_t (*toInt64)(mzVariantH h, int64_t* out);                                // 41
  void* reserved42;                                                              // 42
  void* reserved43;                                                              // 43
  int32_t (*toObject)(mzVariantH h, mzEngineUnknownI** slot);                    // 44
  int32_t (*isInt)(mzVariantH h, uint8_t* out);                                  // 45
  int32_t (*isBool)(mzVariantH h, uint8_t* out);                                 // 46
  int32_t (*isDouble)(mzVariantH h, uint8_t* out);                               // 47
  int32_t (*isString)(mzVariantH h, uint8_t* out);                               // 48
  int32_t (*isObject)(mzVariantH h, uint8_t* out);                               // 49
  int32_t (*isArray)(mzVariantH h, uint8_t* out);                                // 50
  int32_t (*typeCode)(mzVariantH h, uint32_t* out);                              // 51
  int32_t (*isType)(mzVariantH h, uint32_t code, uint8_t* out);                  // 52
  int32_t (*compare)(mzVariantH h, mzVariantH other, uint8_t flags, uint8_t* equal);  // 53
  int32_t (*literalText)(mzVariantH h, mzComStringC* out);                       // 54
  int32_t (*text)(mzVariantH h, mzComStringC* out);                              // 55
  void* reserved56;                                                              // 56
  int32_t (*typeName)(mzVariantH h, mzComStringC* out);                          // 57
  int32_t (*displayText)(mzVariantH h, mzComStringC* out);                       // 58
  void* reserved59;                                                              // 59
  void* reserved60;                                                              // 60
  void* reserved61;                                                              // 61
  int32_t (*isNative)(mzVariantH h, int32_t typeId, mzEngineGetterF engine, uint8_t* out);    // 62
  int32_t (*isAnyNative)(mzVariantH h, uint8_t* out);                                         // 63
  int32_t (*getNative)(mzVariantH h, int32_t typeId, mzEngineGetterF engine, void* dest);     // 64
  int32_t (*toNative)(mzVariantH h, int32_t typeId, mzEngineGetterF engine, void* dest);      // 65
  int32_t (*setNative)(mzVariantH h, int32_t typeId, mzEngineGetterF engine, const void* value);  // 66
  int32_t (*newNativeType)(mzEngineGetterF engine, int32_t* id);                              // 67
  int32_t (*forgetNativeType)(mzEngineGetterF engine, int32_t typeId);                        // 68
  void* reserved69;                                                              // 69
  void* reserved70;                                                              // 70
  void* reserved71;                                                              // 71
  int32_t (*createBinary)(const mzComBinaryC* data, mzVariantH* out);            // 72
  int32_t (*assignBinary)(mzVariantH h, const mzComBinaryC* data);               // 73
  int32_t (*getBinary)(mzVariantH h, mzComBinaryC* out);                         // 74
  int32_t (*toBinary)(mzVariantH h, mzComBinaryC* out);                          // 75
  // 76: how the engine copies values of a type id from position 67 (once per type; a second
  // description replaces the first).
  int32_t (*describeNativeType)(int32_t typeId, const mzNativeTypeOpsS* ops);
  int32_t (*assignNull)(mzVariantH h);                                           // 77
};

static_assert(offsetof(mzVariantServiceS, release) == 25 * sizeof(void*), "positions are fixed");
static_assert(offsetof(mzVariantServiceS, typeCode) == 51 * sizeof(void*), "positions are fixed");
static_assert(offsetof(mzVariantServiceS, newNativeType) == 67 * sizeof(void*), "positions are fixed");
static_assert(offsetof(mzVariantServiceS, assignNull) == 77 * sizeof(void*), "positions are fixed");

// The export: fills *out with the service's table (which lives as long as the library).
typedef void (*mzGetVariantServiceFn)(const mzVariantServiceS** out);
KORV_ENGINE_EXPORT void getVariantService(const mzVariantServiceS** out);
