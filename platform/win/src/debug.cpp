/*
 * Sends debug text to stderr and keeps a copy in memory, which can be read back or cleared.
 */
#include "win/debug.h"

#include <cstdio>
#include <mutex>
#include <string_view>

#include "win/unicode.h"

namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::string& sink() {
  static std::string text;
  return text;
}

// One lock covers both the copy and stderr, so calls from several threads appear in the same order
// in each.
void emit(std::string_view text) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink().append(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (text) emit(text);
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) emit(korvUtf16ToUtf8(text));
}

std::string korvDebugOutputText() {
  std::lock_guard<std::mutex> lock(sinkMutex());
  return sink();
}

void korvDebugOutputClear() {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sink().clear();
}
