#pragma once
// The engine's path service: a table of operations by position, handed out by the export
// "getPathService". Its query (position 0) answers "mzIPathService2" with the table of the second
// version, which keeps positions 0 to 20 and adds positions 21 to 25.
//
// A path object holds one path text. Input texts may use '\' and '/' as separators; the object
// keeps the normalised form: every '\' becomes '/', runs of separators become one, and a trailing
// separator is dropped (except for the root "/"). "." and ".." are kept as written. Texts are UTF-16;
// the file system sees them as UTF-8.
//
// Name parts of the last element: the extension is the text after its last '.', without the dot,
// unless that dot is the element's first character (".profile" has none); the base name is the
// element without the extension and its dot.
//
// Every operation returns 0 on success and 1 on failure. Tests answer through a byte (1 yes, 0 no)
// and give 0 for a missing file; a null handle reads as the empty path, on which the tests give 0
// and the operations that change a path fail. Out strings are filled into the caller's string
// object (a new one when its handle is null); out paths receive a new object for the caller to
// release. The service accepts concurrent calls on distinct handles.
#include <cstddef>
#include <cstdint>

#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;
typedef struct mzPathObjS* mzPathH;

struct mzPathServiceS {
  // 0: answers "mzIPathService2" with the version-2 table and "mzIUnknown" with this one; 1 for
  // anything else, leaving *out untouched. 1, 2: counts are always 1 (the table is static).
  int32_t (*serviceQuery)(const mzEngineIIDS* id, void** out);                          // 0
  int32_t (*serviceAddRef)();                                                           // 1
  int32_t (*serviceRelease)();                                                          // 2
  int32_t (*create)(const mzComStringC* text, mzPathH* out);                            // 3
  // Releases *handle (nothing for null) and sets it to null.
  int32_t (*release)(mzPathH* handle);                                                  // 4
  int32_t (*exists)(mzPathH h, uint8_t* out);                                           // 5
  int32_t (*isFile)(mzPathH h, uint8_t* out);                                           // 6 regular file
  int32_t (*isDirectory)(mzPathH h, uint8_t* out);                                      // 7
  int32_t (*isAbsolute)(mzPathH h, uint8_t* out);                                       // 8 begins at the root
  int32_t (*isEmpty)(mzPathH h, uint8_t* out);                                          // 9 empty text
  int32_t (*text)(mzPathH h, mzComStringC* out);                                        // 10 with '/'
  // A new path: h with name appended as a child (h itself when name is empty; name itself when h
  // is empty). flags: pass 0.
  int32_t (*join)(mzPathH h, const mzComStringC* name, mzPathH* out, int32_t flags);    // 11
  int32_t (*extension)(mzPathH h, mzComStringC* out);                                   // 12
  // Replaces the extension (one leading dot of the new one is ignored); an empty one removes it.
  // Fails on an empty path, a path ending in "." or "..", and an extension holding a separator.
  int32_t (*setExtension)(mzPathH h, const mzComStringC* extension);                    // 13
  // Deletes the file (regular files and links only, never a folder).
  int32_t (*remove)(mzPathH h, uint8_t* out);                                           // 14
  // Copies the file to destination, replacing a file there; a destination naming an existing
  // folder receives the file under its own name. Copying a file onto itself fails.
  int32_t (*copyTo)(mzPathH h, const mzComStringC* destination, uint8_t* out);          // 15
  // Creates the folder and its missing parents; the byte tells whether the folder exists now.
  int32_t (*prepareFolder)(mzPathH h, uint8_t* out);                                    // 16
  // A new path: the folder containing h ("" for a bare name, "/" for "/name").
  int32_t (*folder)(mzPathH h, mzPathH* out);                                           // 17
  int32_t (*nativeText)(mzPathH h, mzComStringC* out);                                  // 18 with '\'
  int32_t (*baseName)(mzPathH h, mzComStringC* out);                                    // 19
  // A new path: h with the variables known to the engine resolved (the resolver service with
  // source bits 63) and made absolute against the current folder.
  int32_t (*derived)(mzPathH h, mzPathH* out);                                          // 20
};

struct mzPathService2S {
  mzPathServiceS v1;                                                                    // 0..20
  int32_t (*release)(mzPathH h);                                                        // 21 (null: nothing)
  int32_t (*copy)(mzPathH source, mzPathH* out);                                        // 22
  int32_t (*assign)(mzPathH h, mzPathH source);                                         // 23
  // Makes h a new file name "<temporary folder>/<prefix><unique>.<extension>" and creates that
  // file, empty and readable only by its owner, so that the name is reserved against other
  // processes. Prefix and extension must not hold separators.
  int32_t (*makeTempName)(mzPathH h, const mzComStringC* prefix,
                          const mzComStringC* extension);                               // 24
  // Makes h the temporary folder: the value of TMP, else TEMP, else the system's temporary folder.
  int32_t (*setTempFolder)(mzPathH h);                                                  // 25
};

static_assert(offsetof(mzPathServiceS, create) == 3 * sizeof(void*));
static_assert(offsetof(mzPathServiceS, text) == 10 * sizeof(void*));
static_assert(offsetof(mzPathServiceS, derived) == 20 * sizeof(void*));
static_assert(offsetof(mzPathService2S, release) == 21 * sizeof(void*));
static_assert(offsetof(mzPathService2S, setTempFolder) == 25 * sizeof(void*));

typedef void (*mzGetPathServiceFn)(const mzPathServiceS** out);
KORV_ENGINE_EXPORT void getPathService(const mzPathServiceS** out);
