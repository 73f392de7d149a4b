/*
 * Wraps the loader's path, module and text functions so that calls leave a trace line with their
 * input and outcome. The file checks and operations log their result as 1 or 0 and return it
 * unchanged. The module path is computed on first use and kept; the module name is cut from it and
 * serves translateString as its context.
 */
#include "KorvCadSystem/korvcadsystem.h"

#include <algorithm>
#include <string>

#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzmodules.h"
#include "KorvCore/loader/mzpath.h"

namespace KorvCadSystem {
namespace {

void logEntry(const char* signature, int line, const mzComStringC& text) {
  if (mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE))
    mzComLogWrite(&mzComLogLevel, mzLOG_TRACE, __FILE__, signature, line, text);
}
// A macro, so that the signature and line in the log are those of the calling function and not of
// logEntry. The text is built before the level is checked.
#define KORV_SYSTEM_LOG(text) logEntry(__PRETTY_FUNCTION__, __LINE__, (text))

const char* digit(bool value) { return value ? "1" : "0"; }

}  // namespace

bool copyFile(const mzComStringC& from, const mzComStringC& to) {
  const bool result = mzComPathC(from).copyTo(to);
  KORV_SYSTEM_LOG("CopyFile:" + from + "->" + to + "=" + digit(result));
  return result;
}

bool deleteFile(const mzComStringC& file) {
  const bool result = mzComPathC(file).remove();
  KORV_SYSTEM_LOG("deleteFile:" + file + "=" + digit(result));
  return result;
}

bool fileExists(const mzComStringC& file) {
  const mzComPathC path(file);
  const bool result = path.exists() && path.isFile();
  KORV_SYSTEM_LOG("FileExists:" + file + "=" + digit(result));
  return result;
}

bool pathExists(const mzComStringC& folder) {
  const mzComPathC path(folder);
  const bool result = path.exists() && path.isDirectory();
  KORV_SYSTEM_LOG("PathExists:" + folder + "=" + digit(result));
  return result;
}

mzComStringC moduleNameOfPath(const mzComStringC& path) {
  // Both separators count and the later one wins: in C:\a/b.dll they stand at 2 and 4, so the name
  // starts at 5 and is b.dll. With neither, both searches give -1 and the path is returned whole.
  const int slash = std::max(path.lastIndexOf(mzComStringC("/"), -1, true), path.lastIndexOf(mzComStringC("\\"), -1, true));
  return slash < 0 ? path : path.mid(slash + 1, -1);
}

mzComStringC currentModulPath() {
  // Read once per process into a buffer of 2048 characters (a longer path is cut).
  static const std::u16string cached = [] {
    char16_t buffer[2048] = {};
    // The address of this very function identifies the module that contains this code, which need
    // not be the main program.
    mzModulePathOf(reinterpret_cast<const void*>(&currentModulPath), buffer, 2048);
    return std::u16string(buffer);
  }();
  const mzComStringC path(cached.c_str());
  KORV_SYSTEM_LOG("CurrentModulPath=" + path);
  return path;
}

mzComStringC currentModulName() {
  const mzComStringC name = moduleNameOfPath(currentModulPath());
  KORV_SYSTEM_LOG("CurrentModulName=" + name);
  return name;
}

mzComStringC resolveEnvironment(const mzComStringC& text) {
  KORV_SYSTEM_LOG("Resolve Input =" + text);
  const mzComStringC result = resolveByEngine(text, 63);
  KORV_SYSTEM_LOG("Resolve Output=" + result);
  return result;
}

mzComStringC translateString(const mzComStringC& text) {
  // Fixed at the first call, so later translations do not look up the module name again.
  static const mzComStringC context = currentModulName();
  const mzComStringC result = mzComStringC::translate(text, context);
  KORV_SYSTEM_LOG("Translate '" + text + "'->'" + result + "'");
  return result;
}

}  // namespace KorvCadSystem
