#pragma once
// The engine's string service: a table of operations addressed by position, handed out by the
// export "getStringService".
//
// A string is an object of the service named by an opaque, pointer-sized handle. Its text is a
// sequence of UTF-16 code units; lengths, positions and counts are signed 32-bit numbers of code
// units, positions counting from 0.
//
// Rules every operation follows:
// - A null handle given as input reads as the empty string. An operation that changes a string in
//   place does nothing on a null handle and returns MZ_STRING_FAILED.
// - "out" handles receive a new object that the caller owns and releases with `release`; whatever
//   the out cell held before is overwritten, not released. A null out pointer fails the call.
// - Every operation returns a status: MZ_STRING_OK (0) or MZ_STRING_FAILED (nonzero). No operation
//   throws.
// - Calls on distinct handles may run on several threads at once; concurrent use of one handle
//   needs the caller's lock when any of the calls changes it.
// - Byte conversions (positions 13, 16, 17) and text factories from char text (positions 10, 11)
//   use UTF-8; position 7 reads Latin-1. Invalid sequences become U+FFFD.
// - Wide text is UTF-16 (char16_t).
//
// Positions that the add-in does not call are marked "reserved" below with what they do.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"

struct mzStringObjectS;
typedef mzStringObjectS* mzStringHandle;

enum : int32_t {
  MZ_STRING_OK = 0,
  MZ_STRING_FAILED = 1,
};

// A receiver of converted text. The service calls `receive(receiver, data, count)` one or more
// times with consecutive pieces of the text (pieces may hold NUL characters); the caller's receiver
// object is opaque to the service. A nonzero return value stops the conversion, which then fails.
struct mzByteSinkS {
  void* receiver;
  int32_t (*receive)(void* receiver, const char* data, int32_t count);
};
struct mzWCharSinkS {
  void* receiver;
  int32_t (*receive)(void* receiver, const char16_t* data, int32_t count);
};

struct mzStringServiceS {
  // 0..2: interface housekeeping of the table; the service is static: query finds nothing (1),
  // add-reference and release return 1.
  int32_t (*queryInterface)(const void* id, void** out);                                     // 0
  int32_t (*addRef)();                                                                        // 1
  int32_t (*releaseService)();                                                                // 2

  // Lifetime.
  int32_t (*createEmpty)(mzStringHandle* out);                                                // 3
  int32_t (*createCopy)(mzStringHandle source, mzStringHandle* out);                          // 4
  int32_t (*assign)(mzStringHandle target, mzStringHandle source);                            // 5
  // Releases *handle (nothing for null) and sets it to null.
  int32_t (*release)(mzStringHandle* handle);                                                 // 6

  // Creation from text. Length -1 means up to the terminating NUL; a null text is empty.
  int32_t (*createFromLatin1)(const char* text, int32_t length, mzStringHandle* out);         // 7 reserved: Latin-1
  int32_t (*createFromWide)(const char16_t* text, int32_t length, mzStringHandle* out);       // 8
  // 9 reserved: no effect; *out receives a new empty string and the call fails.
  int32_t (*createFromPair)(const void* first, const void* second, int32_t length,
                            mzStringHandle* out);                                             // 9
  int32_t (*createFromLocal8Bit)(const char* text, int32_t length, mzStringHandle* out);      // 10 reserved: UTF-8
  int32_t (*createFromChars)(const char* text, int32_t length, mzStringHandle* out);          // 11 (UTF-8)
  // Exactly count code units (NULs included); count < 0 gives an empty string.
  int32_t (*createFromUnits)(const char16_t* units, int32_t count, mzStringHandle* out);      // 12

  // Conversions through a receiver.
  int32_t (*toByteString)(mzStringHandle h, const mzByteSinkS* sink);                         // 13 UTF-8
  int32_t (*toWideString)(mzStringHandle h, const mzWCharSinkS* sink);                        // 14 UTF-16
  // 15 reserved: no effect, sends nothing and fails.
  int32_t (*toByteStringWith)(mzStringHandle h, int64_t value, const mzByteSinkS* sink);      // 15
  int32_t (*toEncodedString)(mzStringHandle h, const mzByteSinkS* sink);                      // 16 UTF-8
  int32_t (*toStdString)(mzStringHandle h, const mzByteSinkS* sink);                          // 17 UTF-8
  int32_t (*toBstrText)(mzStringHandle h, const mzWCharSinkS* sink);                          // 18 UTF-16

  // Editing and parts.
  int32_t (*append)(mzStringHandle h, mzStringHandle other);                                  // 19
  int32_t (*prepend)(mzStringHandle h, mzStringHandle other);                                 // 20
  // Position below 0 counts as 0; length -1 (any negative) means to the end.
  int32_t (*mid)(mzStringHandle h, int32_t position, int32_t length, mzStringHandle* out);    // 21
  // n below 0 or beyond the length gives the whole text.
  int32_t (*left)(mzStringHandle h, int32_t n, mzStringHandle* out);                          // 22
  int32_t (*right)(mzStringHandle h, int32_t n, mzStringHandle* out);                         // 23
  int32_t (*length)(mzStringHandle h, int32_t* out);                                          // 24
  // 25 reserved: *out = 0, fails.
  int32_t (*integerQuery)(mzStringHandle h, int32_t* out);                                    // 25

  // Place markers: the new string is the text with every occurrence of its lowest-numbered marker
  // ("%1" .. "%99") replaced by the value; without a marker, an unchanged copy. The value is
  // padded to |width| with fill: a positive width pads in front, a negative one behind. With the
  // fill '0' in front of a negative number the sign stays first. Bases 2..36 (others mean 10).
  int32_t (*argString)(mzStringHandle h, mzStringHandle value, int32_t width, char16_t fill,
                       mzStringHandle* out);                                                  // 26
  int32_t (*argDouble)(mzStringHandle h, double value, int32_t width, char format,
                       int32_t precision, char16_t fill, mzStringHandle* out);                // 27
  int32_t (*argInt)(mzStringHandle h, int32_t value, int32_t width, int32_t base,
                    char16_t fill, mzStringHandle* out);                                      // 28
  int32_t (*argUInt)(mzStringHandle h, uint32_t value, int32_t width, int32_t base,
                     char16_t fill, mzStringHandle* out);                                     // 29

  // Every occurrence of before (case-sensitive when caseSensitive is nonzero) becomes after;
  // an empty before changes nothing.
  int32_t (*replaceText)(mzStringHandle h, mzStringHandle before, mzStringHandle after,
                         int32_t caseSensitive);                                              // 30
  // count code units at position become other; a count below 0 or past the end means to the end.
  int32_t (*replaceRange)(mzStringHandle h, int32_t position, int32_t count,
                          mzStringHandle other);                                              // 31
  int32_t (*clear)(mzStringHandle h);                                                         // 32
  // -1, 0 or 1 by code units; with caseSensitive 0 both sides are compared in lower case.
  int32_t (*compare)(mzStringHandle h, mzStringHandle other, int32_t caseSensitive,
                     int32_t* out);                                                           // 33

  // 34, 35 reserved: *out receives an unchanged copy, fails.
  int32_t (*reserved34)(mzStringHandle h, mzStringHandle* out);                               // 34
  int32_t (*reserved35)(mzStringHandle h, mzStringHandle* out);                               // 35
  // 36 reserved: no effect, fails.
  int32_t (*reserved36)(mzStringHandle h, char16_t character, int32_t value);                 // 36

  // Numbers to text. Format letters as printf's e, E, f, g, G (others mean g); a negative
  // precision means 6, precisions above 1000 are cut to 1000. Always '.' as decimal point.
  int32_t (*numberDouble)(double value, char format, int32_t precision, mzStringHandle* out); // 37
  int32_t (*numberUInt)(uint32_t value, int32_t base, mzStringHandle* out);                   // 38
  int32_t (*numberInt)(int32_t value, int32_t base, mzStringHandle* out);                     // 39

  // The text without leading and trailing white space.
  int32_t (*trimmed)(mzStringHandle h, mzStringHandle* out);                                  // 40
  // First match at or after from (from < 0 counts from the end), -1 when absent.
  int32_t (*indexOf)(mzStringHandle h, mzStringHandle needle, int32_t from,
                     int32_t caseSensitive, int32_t* out);                                    // 41
  // Last match starting at or before from (from < 0 counts from the end: -1 is the last code
  // unit), -1 when absent.
  int32_t (*lastIndexOf)(mzStringHandle h, mzStringHandle needle, int32_t from,
                         int32_t caseSensitive, int32_t* out);                                // 42
  int32_t (*reserved43)();                                                                    // 43 unused, fails
  // count code units from position (count < 0: to the end); nothing outside the text.
  int32_t (*remove)(mzStringHandle h, int32_t position, int32_t count);                       // 44
  // 45, 46 reserved: no effect, fail.
  int32_t (*reserved45)(mzStringHandle h, int32_t value);                                     // 45
  int32_t (*reserved46)(mzStringHandle h, int32_t value);                                     // 46

  // Text to numbers: the whole text, white space around it allowed, must be the number (decimal
  // integers with an optional sign, range-checked; doubles in decimal or exponent form, "inf" and
  // "nan"). *ok (when not null) tells success; *out is written only on success.
  int32_t (*toDouble)(mzStringHandle h, double* out, bool* ok);                               // 47
  int32_t (*toInt)(mzStringHandle h, int32_t* out, bool* ok);                                 // 48
  int32_t (*toUInt)(mzStringHandle h, uint32_t* out, bool* ok);                               // 49
  int32_t (*toShort)(mzStringHandle h, int16_t* out, bool* ok);                               // 50 reserved
  int32_t (*toLong)(mzStringHandle h, int32_t* out, bool* ok);                                // 51 reserved

  // Case. Mappings cover ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic, one code
  // unit for one (so 'ß' stays 'ß').
  int32_t (*charToUpper)(char16_t* cell);                                                     // 52
  int32_t (*makeUpper)(mzStringHandle h);                                                     // 53
  int32_t (*charToLower)(char16_t* cell);                                                     // 54
  int32_t (*makeLower)(mzStringHandle h);                                                     // 55
  int32_t (*toUpper)(mzStringHandle h, mzStringHandle* out);                                  // 56
  int32_t (*toLower)(mzStringHandle h, mzStringHandle* out);                                  // 57

  // One character; an index outside the text fails (a read then gives 0).
  int32_t (*charAt)(mzStringHandle h, int32_t index, char16_t* out);                          // 58
  int32_t (*setCharAt)(mzStringHandle h, int32_t index, char16_t character);                  // 59

  // Character queries (*out 1 or 0; 64 gives the digit's value or -1).
  int32_t (*charIsSpace)(char16_t character, uint8_t* out);                                   // 60
  int32_t (*charIsDigit)(char16_t character, uint8_t* out);                                   // 61
  int32_t (*charIsLetterOrDigit)(char16_t character, uint8_t* out);                           // 62
  int32_t (*charIsPunct)(char16_t character, uint8_t* out);                                   // 63
  int32_t (*charDigitValue)(char16_t character, int32_t* out);                                // 64
  int32_t (*charIsUpper)(char16_t character, uint8_t* out);                                   // 65
  int32_t (*charIsLetter)(char16_t character, uint8_t* out);                                  // 66
  int32_t (*reserved67)();                                                                    // 67 unused, fails
  int32_t (*reserved68)();                                                                    // 68 unused, fails
  int32_t (*reserved69)(mzStringHandle h, mzStringHandle* out);                               // 69 reserved: copy, fails

  // The translation of text in a context (a module or catalogue name).
  int32_t (*translate)(mzStringHandle text, mzStringHandle context, mzStringHandle* out);    // 70
  // 71, 72 reserved: *out receives a copy of the first string, fails.
  int32_t (*reserved71)(mzStringHandle a, mzStringHandle b, mzStringHandle c,
                        mzStringHandle* out);                                                 // 71
  int32_t (*reserved72)(mzStringHandle a, mzStringHandle b, mzStringHandle* out);            // 72
  // 73..78 reserved: *out receives an unchanged copy, fail.
  int32_t (*reserved73)(mzStringHandle h, mzStringHandle* out);                               // 73
  int32_t (*reserved74)(mzStringHandle h, mzStringHandle* out);                               // 74
  int32_t (*reserved75)(mzStringHandle h, mzStringHandle* out);                               // 75
  int32_t (*reserved76)(mzStringHandle h, mzStringHandle* out);                               // 76
  int32_t (*reserved77)(mzStringHandle h, mzStringHandle* out);                               // 77
  int32_t (*reserved78)(mzStringHandle h, mzStringHandle* out);                               // 78

  // Every match of the pattern (ECMAScript syntax, matched over code points) is replaced by the
  // replacement ($1, $& and friends refer to the match). A bad pattern changes nothing and fails.
  int32_t (*replaceRegExp)(mzStringHandle h, mzStringHandle pattern,
                           mzStringHandle replacement);                                       // 79
  int32_t (*argInt64)(mzStringHandle h, int64_t value, int32_t width, int32_t base,
                      char16_t fill, mzStringHandle* out);                                    // 80
  int32_t (*toInt64)(mzStringHandle h, int64_t* out, bool* ok);                               // 81 reserved
  int32_t (*numberInt64)(int64_t value, int32_t base, mzStringHandle* out);                   // 82 reserved
};

static_assert(offsetof(mzStringServiceS, createEmpty) == 3 * sizeof(void*));
static_assert(offsetof(mzStringServiceS, argString) == 26 * sizeof(void*));
static_assert(offsetof(mzStringServiceS, charAt) == 58 * sizeof(void*));
static_assert(offsetof(mzStringServiceS, translate) == 70 * sizeof(void*));
static_assert(offsetof(mzStringServiceS, replaceRegExp) == 79 * sizeof(void*));
static_assert(sizeof(mzStringServiceS) == 83 * sizeof(void*));

// The export: fills *out with the service's table (which lives as long as the library).
typedef void (*mzGetStringServiceFn)(const mzStringServiceS** out);
KORV_ENGINE_EXPORT void getStringService(const mzStringServiceS** out);
