/*
 * Helpers for the mesh tests that reach a node by keys, read its numbers as doubles, compare them
 * with a tolerance, and build simple 4x4 matrices. The readers chain: at finds the node, values
 * copies out its numbers, expectNear checks them.
 */
#pragma once
// Small readers for the mesh tests.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelexchange/mmesh.h"

namespace meshtest {

inline mzComStringC s(const char* text) { return mzComStringC(text, -1); }
inline metaTreePtrT childByKey(metaTreePtrT node, const char* key) { return metaObjectC(node, 0).findChild(s(key)); }
// The node reached from node by a path of keys (first match at each step); null when missing.
inline metaTreePtrT at(metaTreePtrT node, std::initializer_list<const char*> keys) {
  // Once a key is missing, node stays null through the remaining keys.
  for (const char* k : keys) node = node ? childByKey(node, k) : nullptr;
  return node;
}
inline std::vector<double> values(metaTreePtrT node) {
  metaObjValueBufferC buffer;
  metaObjListValContainerT<double>(node, 0).getValues(buffer);
  return std::vector<double>(buffer.data, buffer.data + buffer.count());
}
inline std::vector<double> vec(const vectorC3d<double>& v) { return {v.x, v.y, v.z}; }

inline void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double eps = 1e-9) {
  // A size mismatch returns from this helper only, not from the calling test, and keeps the loop
  // within expected.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], eps) << "at " << i;
}

inline matrixC4x4<double> translation(double x, double y, double z) {
  matrixC4x4<double> m;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}
inline matrixC4x4<double> scaling(double x, double y, double z) {
  matrixC4x4<double> m;
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}
// A quarter turn about z.
inline matrixC4x4<double> quarterTurnZ() {
  matrixC4x4<double> m;
  // With translation in elements 12 to 14, elements 0 to 2 are the image of x: (1,0,0) goes to
  // (0,1,0).
  m[0] = 0;
  m[1] = 1;
  m[4] = -1;
  m[5] = 0;
  return m;
}

}  // namespace meshtest
