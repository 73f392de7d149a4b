#pragma once
// Paths handed in by the add-in's code are Windows-style: '\\' separates folders. On this platform
// the separator is '/', so the file-system stand-ins that accept Windows paths turn every '\\' into
// '/' (file names with a backslash of their own cannot be named through them).
#include <algorithm>
#include <string>
#include <string_view>

#include "win/unicode.h"

inline std::string korvNativePath(std::u16string_view path) {
  std::string text = korvUtf16ToUtf8(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}
