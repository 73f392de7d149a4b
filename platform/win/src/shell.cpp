/*
 * Finds system folders from environment variables, with fixed fallbacks for most, and packs folder
 * paths into item lists. SHGetFolderPathW and SHGetSpecialFolderLocation both resolve the id
 * through specialFolder and differ only in the result: text in the caller's buffer, or a malloc
 * block that ILFree releases. Folders stay UTF-8 until the last step; the sizes given to and
 * returned to callers count UTF-16 units.
 */
#include "win/shell.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell_items.h"
#include "win/unicode.h"

namespace {

constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Success returns the length without the terminator; a null or short buffer returns the size with
// it and is left untouched, so a result below size means success. "/tmp/" gives 5 with room for 6,
// but 6 with room for 5.
template <class Size>
Size copyOut(const std::string& folder, LPWSTR buffer, Size size) {
  const std::u16string wide = korvUtf8ToUtf16(folder);
  const Size needed = static_cast<Size>(wide.size() + 1);
  if (!buffer || size < needed) return needed;
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = 0;
  return needed - 1;
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  std::string folder = setting("KORV_WINDOWS_DIR");
  if (folder.empty()) folder = "/usr/share/korv-windows";
  return copyOut(folder, buffer, size);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::string folder = setting("TMPDIR");
  if (folder.empty()) folder = "/tmp/";
  if (folder.back() != '/') folder.push_back('/');
  return copyOut(folder, buffer, size);
}

namespace {

// A program-files folder: the setting (or the default) when it names an existing folder by an
// absolute path.
HRESULT programFiles(const char* name, const char* fallback, std::string& folder) {
  folder = setting(name);
  // Without a fallback, an unset variable leaves the folder empty and the check below fails it.
  if (folder.empty()) folder = fallback ? fallback : "";
  std::error_code error;
  // The error_code overload makes a missing folder a plain false instead of an exception.
  if (folder.empty() || folder[0] != '/' || !std::filesystem::is_directory(folder, error)) return kFail;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return 0;
}

// The folder of a special-folder id (CSIDL_FLAG_CREATE included).
HRESULT specialFolder(int csidl, std::string& folder) {
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PROGRAM_FILES:
      return programFiles("KORV_PROGRAM_FILES", "/opt", folder);
    case CSIDL_PROGRAM_FILESX86:
      return programFiles("KORV_PROGRAM_FILES_X86", nullptr, folder);
    case CSIDL_APPDATA:
      break;
    default:
      return kInvalidArg;
  }
  folder = setting("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset.
  if (folder.empty() || folder[0] != '/') {
    const std::string home = setting("HOME");
    if (home.empty()) return kFail;
    folder = home + (home.back() == '/' ? ".config" : "/.config");
  }
  if (csidl & CSIDL_FLAG_CREATE) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return kFail;
  }
  return 0;
}

}  // namespace

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path) return kInvalidArg;
  std::string folder;
  if (const HRESULT hr = specialFolder(csidl, folder); hr != 0) return hr;
  const std::u16string wide = korvUtf8ToUtf16(folder);
  // The terminator takes one place, so at most MAX_PATH - 1 characters fit.
  if (wide.size() >= MAX_PATH) return kFail;
  std::memcpy(path, wide.data(), wide.size() * sizeof(char16_t));
  path[wide.size()] = 0;
  return 0;
}

// Header, characters and terminator share one block, so a single free releases it all. For "/opt"
// length is 4, with room for 5 characters.
ITEMIDLIST* korvNewItemList(std::u16string_view path) {
  const size_t bytes = sizeof(ITEMIDLIST) + (path.size() + 1) * sizeof(char16_t);
  auto* list = static_cast<ITEMIDLIST*>(std::malloc(bytes));
  if (!list) return nullptr;
  list->length = static_cast<DWORD>(path.size());
  auto* text = reinterpret_cast<char16_t*>(list + 1);
  std::memcpy(text, path.data(), path.size() * sizeof(char16_t));
  text[path.size()] = 0;
  return list;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PIDLIST_ABSOLUTE* list) {
  if (!list) return kInvalidArg;
  *list = nullptr;
  std::string folder;
  if (const HRESULT hr = specialFolder(csidl, folder); hr != 0) return hr;
  *list = korvNewItemList(korvUtf8ToUtf16(folder));
  return *list ? 0 : static_cast<HRESULT>(0x8007000Eu);  // E_OUTOFMEMORY
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!path) return FALSE;
  // Set first, so that a failure below leaves an empty string.
  path[0] = 0;
  if (!list || list->length >= MAX_PATH) return FALSE;
  std::memcpy(path, korvItemPath(list), (list->length + 1) * sizeof(char16_t));
  return TRUE;
}

void ILFree(LPITEMIDLIST list) { std::free(list); }
