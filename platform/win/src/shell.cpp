#include "win/shell.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "win/unicode.h"

namespace {

constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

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

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path || (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA) return kInvalidArg;
  std::string folder = setting("XDG_CONFIG_HOME");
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
  const std::u16string wide = korvUtf8ToUtf16(folder);
  if (wide.size() >= MAX_PATH) return kFail;
  std::memcpy(path, wide.data(), wide.size() * sizeof(char16_t));
  path[wide.size()] = 0;
  return 0;
}
