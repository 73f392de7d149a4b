#pragma once
// The engine's text-stream service: a table of operations by position, handed out by the export
// "getTextStreamService".
//
// A text stream reads and writes text on an open file object of the file service, which it borrows
// (the file must stay open while the stream is used). Encodings: UTF-8 (the default), UTF-8 with a
// byte-order mark, UTF-16LE and UTF-16BE (each with its mark), and Latin-1. Writing at the start
// of an empty file first writes the encoding's mark (if it has one). Reading at the start of a file
// looks for a mark and takes the encoding it names; without one the stream's encoding holds.
// Invalid input becomes U+FFFD. Lines end at "\r\n", "\n" or "\r". Texts are UTF-16. A stream
// reads ahead, so it either reads or writes: after its first read its writes fail, and after its
// first write its reads fail. Every operation returns 0 on success and 1 on failure. One stream is
// used by one thread at a time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/file_service.h"
#include "korvcore/value_types.h"

class mzComStringC;
typedef struct mzTextStreamObjS* mzTextStreamH;

enum : uint32_t {
  mzTEXT_UTF8 = 0,
  mzTEXT_UTF8_BOM = 1,
  mzTEXT_UTF16LE = 2,
  mzTEXT_UTF16BE = 3,
  mzTEXT_LATIN1 = 4,
};

struct mzTextStreamServiceS {
  // 0 to 2: the service's own interface; the table is static (nothing answered, counts 1).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                         // 0
  int32_t (*serviceAddRef)();                                                          // 1
  int32_t (*serviceRelease)();                                                         // 2
  // A stream over an open file object. Fails for a null file.
  int32_t (*create)(mzFileH file, mzTextStreamH* out);                                 // 3
  // Frees *handle (nothing for null) and sets it to null; the file stays open.
  int32_t (*destroy)(mzTextStreamH* handle);                                           // 4
  // Writes the text (encoded; characters Latin-1 cannot hold become '?'). Fails when the file
  // is not open for writing.
  int32_t (*write)(const mzComStringC* text, mzTextStreamH h);                         // 5
  // Reads up to count code units (count < 0: the rest). 1 and the empty text at the end.
  int32_t (*read)(int32_t count, mzTextStreamH h, mzComStringC* out);                  // 6
  // Reads one line without its end. 1 and the empty text at the end (an empty line gives 0).
  int32_t (*readLine)(mzTextStreamH h, mzComStringC* out);                             // 7
  // Reads the rest of the file, at most maxCount code units (maxCount < 0: no limit). 1 and the
  // empty text at the end.
  int32_t (*readAll)(int32_t maxCount, mzTextStreamH h, mzComStringC* out);            // 8
  // Sets the encoding (one of the codes above) for writing and for reading without a mark.
  int32_t (*setEncoding)(mzTextStreamH h, int64_t encoding);                           // 9
  int32_t (*encoding)(mzTextStreamH h, uint32_t* out);                                 // 10
  // Whether nothing more can be read.
  int32_t (*atEnd)(mzTextStreamH h, uint8_t* out);                                     // 11
};

static_assert(offsetof(mzTextStreamServiceS, create) == 3 * sizeof(void*));
static_assert(offsetof(mzTextStreamServiceS, atEnd) == 11 * sizeof(void*));

typedef void (*mzGetTextStreamServiceFn)(const mzTextStreamServiceS** out);
KORV_ENGINE_EXPORT void getTextStreamService(const mzTextStreamServiceS** out);
