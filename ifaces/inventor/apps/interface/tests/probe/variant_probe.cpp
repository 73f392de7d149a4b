// Loads one build of the add-in and prints what its per-release unit reports:
//   <release> <pointer bits> <host major version> <custom dimensions 0|1> <variant name> <engine folder>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "../../../../../../libs/KorvCore/loader/mzbuildprofile.h"

static std::string narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <library>\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  using ProfileF = const mzBuildProfileS* (*)();
  auto profile = reinterpret_cast<ProfileF>(dlsym(library, "hostbridgeBuildProfile"));
  if (!profile) {
    std::fprintf(stderr, "no hostbridgeBuildProfile in %s\n", argv[1]);
    return 1;
  }
  const mzBuildProfileS* p = profile();
  std::printf("%d %d %d %d %s %s\n", p->hostRelease, p->pointerBits, p->hostMajorVersion, p->customDimensions ? 1 : 0,
              narrow(p->variantName).c_str(), narrow(p->engineFolder).c_str());
  return 0;
}
