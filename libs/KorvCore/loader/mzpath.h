#pragma once
// Clients of the engine's path, environment, file, text-stream and resolver services.
//
// Each client class owns one handle on an object of its service (korvcore/path_service.h and
// siblings); the service is bound on first use. When a service cannot be bound (the loader has
// shown its fatal message), no call is made: handles stay null, tests answer false, texts are
// empty and operations report failure.
//
// mzComPathC prefers the second version of the path service ("mzIPathService2", asked for on each
// use) for copying, assignment, release and temporary names. Without it, copies are made from the
// path text, temporary folders and names come from "TMP"/"TEMP" and the C run-time, and path
// objects are not released (the first version's release is offered as releaseV1).
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "korvcore/env_service.h"
#include "korvcore/file_service.h"
#include "korvcore/path_service.h"
#include "korvcore/resolver_service.h"
#include "korvcore/text_stream_service.h"

class mzComPathC {
 public:
  // A new path object from the text (the empty text for the default).
  explicit mzComPathC(const mzComStringC& text);
  mzComPathC();
  mzComPathC(const mzComPathC& other);
  mzComPathC& operator=(const mzComPathC& other);
  ~mzComPathC();

  // The path text.
  mzComStringC toString() const;
  mzComStringC getPathString() const;
  // The text with the platform's native separators.
  mzComStringC nativeString() const;

  // New paths: this one with `name` appended as a child; the folder containing it; the form the
  // service derives from it (variables resolved, made absolute).
  mzComPathC join(const mzComStringC& name) const;
  mzComPathC folder() const;
  mzComPathC derived() const;

  // Creates the folder and its missing parents; whether it exists afterwards.
  bool prepareFolder() const;

  bool exists() const;
  bool isFile() const;
  bool isDirectory() const;
  bool isAbsolute() const;
  bool isEmpty() const;

  // The extension without its dot, and the file name without folder and extension.
  mzComStringC extension() const;
  mzComStringC baseName() const;

  // Copies the file to `destination`; whether it was copied.
  bool copyTo(const mzComStringC& destination) const;
  // Deletes the file; whether it was deleted.
  bool remove() const;
  // The service's result: 0 when the extension was replaced.
  int32_t setExtension(const mzComStringC& extension);

  // Makes this path the temporary folder. Without the second version: the value of "TMP", else
  // "TEMP", else the empty path.
  void setTempFolder();
  // Makes this path a new file name "<prefix><unique>.<extension>" in the temporary folder and
  // reserves it by creating the file (empty, owner-only). False, with the path unchanged, when no
  // name could be made.
  bool makeTempName(const mzComStringC& prefix, const mzComStringC& extension);

  // Releases the handle through the first version of the service (position 4); the path becomes
  // null. For objects of a service that lacks the second version.
  void releaseV1();

  mzPathH handle() const noexcept { return m_handle; }

  // Makes the path client use `service` in place of the engine's path service (null: the engine's
  // again); returns the previous replacement. Objects made through one table must be released
  // through the same one.
  static const mzPathServiceS* replaceService(const mzPathServiceS* service);

 private:
  struct AdoptTag {};
  mzComPathC(AdoptTag, mzPathH handle) noexcept : m_handle(handle) {}

  mzPathH m_handle = nullptr;
};
static_assert(sizeof(mzComPathC) == sizeof(void*), "a path is one handle");

// One variable of the process environment.
class mzComEnvC {
 public:
  explicit mzComEnvC(const mzComStringC& name);
  ~mzComEnvC();
  mzComEnvC(const mzComEnvC&) = delete;
  mzComEnvC& operator=(const mzComEnvC&) = delete;

  // Sets the variable; 0 on success.
  int32_t assign(const mzComStringC& value);
  // Removes the variable; 0 on success.
  int32_t unset();
  // Whether the variable is set with at least minLength code units.
  bool isSet(bool ignoreCase = true, int32_t minLength = 1) const;
  // The value; empty when the variable is not set.
  mzComStringC value(bool ignoreCase = true) const;

  mzEnvH handle() const noexcept { return m_handle; }

 private:
  mzEnvH m_handle = nullptr;
};
static_assert(sizeof(mzComEnvC) == sizeof(void*), "an environment variable is one handle");

// A file of the file service.
class mzComFileC {
 public:
  mzComFileC();  // names no file
  explicit mzComFileC(const mzComStringC& path);
  ~mzComFileC();
  mzComFileC(const mzComFileC&) = delete;
  mzComFileC& operator=(const mzComFileC&) = delete;

  bool exists() const;
  // Opens the file in one of the service's modes (mzFILE_READ, ...); whether it is open now.
  bool open(int32_t mode);
  // 0 when the file was open and is closed now.
  int32_t close();
  bool isOpen() const;
  bool atEnd() const;

  mzFileH handle() const noexcept { return m_handle; }

 private:
  mzFileH m_handle = nullptr;
};
static_assert(sizeof(mzComFileC) == sizeof(void*), "a file is one handle");

// A text stream over an open file; the file must stay open while the stream is used.
class mzComTextStreamC {
 public:
  explicit mzComTextStreamC(mzFileH file);
  explicit mzComTextStreamC(const mzComFileC& file) : mzComTextStreamC(file.handle()) {}
  ~mzComTextStreamC();
  mzComTextStreamC(const mzComTextStreamC&) = delete;
  mzComTextStreamC& operator=(const mzComTextStreamC&) = delete;

  // Writes the text; 0 on success.
  int32_t write(const mzComStringC& text);
  // Up to count code units (count < 0: the rest); one line without its end; the rest, at most
  // maxCount code units (maxCount < 0: no limit). Empty at the end.
  mzComStringC read(int32_t count);
  mzComStringC readLine();
  mzComStringC readAll(int32_t maxCount = -1);
  // The encoding code (mzTEXT_*).
  uint32_t encoding() const;
  bool atEnd() const;

  mzTextStreamH handle() const noexcept { return m_handle; }

  // Passed on to the service (position 9): sets the stream's encoding; 0 on success.
  static int32_t setEncoding(mzTextStreamH stream, int64_t encoding);

 private:
  mzTextStreamH m_handle = nullptr;
};
static_assert(sizeof(mzComTextStreamC) == sizeof(void*), "a text stream is one handle");

// The text with the variables known to the engine's selected sources resolved (bits: mzRESOLVE_*;
// 63 for all). Empty when the resolver cannot be bound.
mzComStringC resolveByEngine(const mzComStringC& text, uint32_t bits);
// Passed on to the resolver (positions 4 and 5); 0 when it cannot be bound.
int64_t resolverIsKnown(const void* name, uint64_t bits);
int64_t resolverUnresolvedCount(const void* text, uint64_t bits);
