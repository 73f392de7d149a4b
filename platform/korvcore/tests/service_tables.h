/*
 * Loads the engine library once per process and fetches its service tables through exported
 * functions that each fill in a table pointer. Str builds on the string table and owns one handle
 * for its lifetime, while the other helpers put the process and the disk back as they were when
 * they go out of scope. Tests that use Str need the library to have loaded, because its
 * constructors call through the table without checking it.
 */
#pragma once
// Test access to the engine's log, path, environment, file, text-stream and resolver services,
// bound from the build's install tree as the add-in binds them, plus small helpers: engine strings
// held like the add-in's one-handle string objects, scratch folders and environment changes that
// are undone at the end of a test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "korvcore/env_service.h"
#include "korvcore/file_service.h"
#include "korvcore/log_service.h"
#include "korvcore/path_service.h"
#include "korvcore/resolver_service.h"
#include "korvcore/string_service.h"
#include "korvcore/text_stream_service.h"

// A table stays null when the library could not be loaded or lacks the export, so a test checks
// module or the table before calling through it.
struct ServiceTables {
  void* module = nullptr;
  const mzStringServiceS* str = nullptr;
  const mzLogServiceS* log = nullptr;
  const mzPathServiceS* path = nullptr;
  const mzEnvServiceS* env = nullptr;
  const mzFileServiceS* file = nullptr;
  const mzTextStreamServiceS* stream = nullptr;
  const mzResolverServiceS* resolver = nullptr;

  static const ServiceTables& get() {
    // Initialised on first use and, as a local static, once even when several threads arrive
    // together.
    static const ServiceTables tables = load();
    return tables;
  }

  template <class F>
  F exported(const char* name) const {
    // F has to match the real signature of the export, since the cast cannot check it. An unknown
    // name gives a null pointer.
    return reinterpret_cast<F>(dlsym(module, name));
  }

 private:
  template <class T>
  static const T* bind(void* module, const char* name) {
    auto fn = reinterpret_cast<void (*)(const T**)>(dlsym(module, name));
    const T* table = nullptr;
    if (fn) fn(&table);
    return table;
  }
  static ServiceTables load() {
    ServiceTables t;
    // The macro must be a string literal, as it is joined to the file name at compile time.
    // RTLD_LOCAL keeps the library's symbols out of the global lookup, so they are fetched through
    // this handle.
    t.module = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);  // kept
    if (!t.module) return t;
    t.str = bind<mzStringServiceS>(t.module, "getStringService");
    t.log = bind<mzLogServiceS>(t.module, "getLogService");
    t.path = bind<mzPathServiceS>(t.module, "getPathService");
    t.env = bind<mzEnvServiceS>(t.module, "getEnvService");
    t.file = bind<mzFileServiceS>(t.module, "getFileService");
    t.stream = bind<mzTextStreamServiceS>(t.module, "getTextStreamService");
    t.resolver = bind<mzResolverServiceS>(t.module, "getResolverService");
    return t;
  }
};

// An engine string held as the add-in holds one: a single handle, passed by address.
class Str {
 public:
  Str() { ServiceTables::get().str->createEmpty(&h_); }
  Str(const std::u16string& text) {
    // Passes the length explicitly, which keeps NUL units inside the text; the constructor from a
    // plain character pointer passes -1 instead and ends at the terminator.
    ServiceTables::get().str->createFromUnits(text.data(), int32_t(text.size()), &h_);
  }
  Str(const char* utf8) { ServiceTables::get().str->createFromChars(utf8, -1, &h_); }
  Str(const std::string& utf8) { ServiceTables::get().str->createFromChars(utf8.data(), int32_t(utf8.size()), &h_); }
  // A copy would hold the same handle and release it a second time.
  Str(const Str&) = delete;
  Str& operator=(const Str&) = delete;
  ~Str() { ServiceTables::get().str->release(&h_); }

  mzComStringC* ptr() { return reinterpret_cast<mzComStringC*>(&h_); }
  const mzComStringC* cptr() const { return reinterpret_cast<const mzComStringC*>(&h_); }
  std::u16string text() const {
    std::u16string out;
    // The service delivers the text through this callback, possibly in pieces, so each piece is
    // appended. Returning 0 accepts it.
    mzWCharSinkS sink{&out, [](void* r, const char16_t* d, int32_t n) -> int32_t {
                        static_cast<std::u16string*>(r)->append(d, size_t(n));
                        return 0;
                      }};
    ServiceTables::get().str->toWideString(h_, &sink);
    return out;
  }
  std::string utf8() const {
    std::string out;
    mzByteSinkS sink{&out, [](void* r, const char* d, int32_t n) -> int32_t {
                       static_cast<std::string*>(r)->append(d, size_t(n));
                       return 0;
                     }};
    ServiceTables::get().str->toByteString(h_, &sink);
    return out;
  }

 private:
  mzStringHandle h_ = nullptr;
};

// Sets or removes environment variables for one test and restores them afterwards.
class EnvScope {
 public:
  // A null value removes the variable. The old state is saved before each change, so setting the
  // same name twice saves two entries.
  void set(const char* name, const char* value) {
    remember(name);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() { restore(); }
  void restore() {
    // Newest first, so the oldest state wins. If A was 1 and was set to 2 and then 3, the saved
    // values are 1 and 2; going backwards sets 2, then 1.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    saved_.clear();
  }

 private:
  void remember(const char* name) {
    const char* v = ::getenv(name);
    // The value is copied at once because a later setenv may invalidate the pointer. An empty
    // optional means the variable was not set, which differs from an empty value.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh folder removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvsvc-XXXXXX").string();
    // mkdtemp writes the final name into the buffer itself, so tmpl then holds the real path. On
    // failure the path is empty and the destructor removes nothing.
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the function returns. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Widens byte by byte, which is correct for ASCII only; a multi-byte UTF-8 character would turn
// into several wrong units.
inline std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
