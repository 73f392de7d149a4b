#pragma once
// Runs `korvhost inspect` on a saved file for tests that check what it prints.
#include <cstdio>
#include <filesystem>
#include <string>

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
