#pragma once
// What differs between the builds of the add-in: the host release it was made for, the host major
// version it accepts, its pointer size (and so its engine folder) and the host features its release
// offers. Each build links exactly one definition of mzBuildProfile(), from its per-release unit.
#include <cstdint>

struct mzBuildProfileS {
  int32_t hostRelease;       // e.g. 2021
  int32_t hostMajorVersion;  // the host's major version number that this build accepts
  int32_t pointerBits;       // 64 or 32
  const char16_t* engineFolder;  // "$BRELLIX/bin/x86/64" or "$BRELLIX/bin/x86/32"
  const char16_t* osSize;        // "64" or "32"
  bool customDimensions;     // the release offers custom-dimension annotations
  const char16_t* variantName;   // the build's file name without extension, e.g. "hostbridge2021_64"
  bool faceTexts = false;        // face texts: the release offers leader notes on faces (2018 on)
};

const mzBuildProfileS& mzBuildProfile();
