#pragma once
// The engine's file service: a table of operations by position, handed out by the export
// "getFileService".
//
// A file object names a file (paths as for the path service: '\' or '/', UTF-16, seen by the
// file system as UTF-8) and can hold it open. Text streams (text_stream_service.h) read and write
// an open file. Queries and the open answer through a byte (1 yes, 0 no); the status is 1 only for
// a null out pointer (and, for close, a file that is not open). One file object is used by one
// thread at a time.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;
typedef struct mzFileObjS* mzFileH;

// Open modes (position 7).
enum : int32_t {
  mzFILE_READ = 1,       // an existing file, for reading
  mzFILE_WRITE = 2,      // created or emptied, for writing
  mzFILE_APPEND = 4,     // created when missing, writing at its end
  mzFILE_READWRITE = 3,  // an existing file, for reading and writing from its start
};

struct mzFileServiceS {
  // 0 to 2: the service's own interface; the table is static (nothing answered, counts 1).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                    // 0
  int32_t (*serviceAddRef)();                                                     // 1
  int32_t (*serviceRelease)();                                                    // 2
  int32_t (*createEmpty)(mzFileH* out);                                           // 3 names no file
  int32_t (*create)(const mzComStringC* path, mzFileH* out);                      // 4
  // Closes and frees *handle (nothing for null) and sets it to null.
  int32_t (*destroy)(mzFileH* handle);                                            // 5
  int32_t (*exists)(mzFileH h, uint8_t* out);                                     // 6 an existing regular file
  // Opens the named file in one of the modes above; the byte tells whether it is open now. A
  // missing file for reading, an unknown mode and a file already open give 0.
  int32_t (*open)(int32_t mode, mzFileH h, uint8_t* out);                         // 7
  int32_t (*close)(mzFileH h);                                                    // 8 1 when not open
  int32_t (*isOpen)(mzFileH h, uint8_t* out);                                     // 9
  // Whether reading has reached the end of the file (1 when not open for reading).
  int32_t (*atEnd)(mzFileH h, uint8_t* out);                                      // 10
};

static_assert(offsetof(mzFileServiceS, createEmpty) == 3 * sizeof(void*));
static_assert(offsetof(mzFileServiceS, atEnd) == 10 * sizeof(void*));

typedef void (*mzGetFileServiceFn)(const mzFileServiceS** out);
KORV_ENGINE_EXPORT void getFileService(const mzFileServiceS** out);
