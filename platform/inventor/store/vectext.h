#pragma once
// Points and directions in the save form: three numbers in one attribute, shortest round-trip form.
#include <cstdio>
#include <string>

#include "platform/inventor/kernel/expr.h"
#include "platform/inventor/kernel/partmodel.h"

inline std::string hostVec3Text(const hostVec3& v) {
  return hostShortestNumber(v.x) + " " + hostShortestNumber(v.y) + " " + hostShortestNumber(v.z);
}

// Missing or short text leaves the remaining components 0.
inline hostVec3 hostVec3FromText(const char* text) {
  hostVec3 v{};
  if (text) std::sscanf(text, "%lf %lf %lf", &v.x, &v.y, &v.z);
  return v;
}
