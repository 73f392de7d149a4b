#pragma once
// The floor of the kernel's cost, for the benchmark: a part's features built straight on the
// geometry library (each feature's tool, the boolean with the body so far, the volume, and
// optionally the STEP file), without the kernel's caching, identities or indexes.
#include <string>

#include "platform/inventor/kernel/partmodel.h"

struct hostFloorResultS {
  bool ok = false;
  double volume = 0.0;
};

// `stepPath` empty: no STEP file.
hostFloorResultS hostRunOcctFloor(const hostPartModelC& part, const std::string& stepPath);
