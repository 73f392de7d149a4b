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

// The floor of batched booleans: the first feature's solid, then one cut with every other
// feature's tool (a pattern's parents at each of its elements) as the arguments.
hostFloorResultS hostRunOcctBatchFloor(const hostPartModelC& part, const std::string& stepPath);
