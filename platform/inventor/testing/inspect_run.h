#pragma once
// Runs programs for tests that check what they print: a shell command, and `korvhost inspect` on a
// saved file.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

// What a command printed (stdout and stderr) and its exit code; -1 when it could not be started or
// did not exit.
struct hostRunS {
  int code = -1;
  std::string out;
};
inline hostRunS hostRunCommand(const std::string& command) {
  hostRunS r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

namespace hostPartKit {

// What `program inspect file` printed (stdout and stderr) and its wait status; `ran` is false when
// it could not be started.
struct inspectS {
  bool ran = false;
  std::string output;
  int status = -1;
};
inline inspectS inspectSaved(const char* program, const std::filesystem::path& file) {
  inspectS r;
  FILE* run = popen(("'" + std::string(program) + "' inspect '" + file.string() + "' 2>&1").c_str(), "r");
  if (!run) return r;
  r.ran = true;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, run)) > 0;) r.output.append(buf, n);
  r.status = pclose(run);
  return r;
}

}  // namespace hostPartKit
