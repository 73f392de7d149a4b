#pragma once
// Small readers shared by the 3D model's tree tests.
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaobject.h"

namespace m3dtest {

inline mzComStringC s(const char* text) { return mzComStringC(text, -1); }
// The first child of node with the key; null when there is none (nothing is created).
inline metaTreePtrT childByKey(metaTreePtrT node, const char* key) { return metaObjectC(node, 0).findChild(s(key)); }
// The numbers held by a value-list node (empty for null).
inline std::vector<double> values(metaTreePtrT node) {
  metaObjValueBufferC buffer;
  metaObjListValContainerT<double>(node, 0).getValues(buffer);
  return std::vector<double>(buffer.data, buffer.data + buffer.count());
}
// The numbers of node's keyed child (empty when it has none).
inline std::vector<double> numbers(metaTreePtrT node, const char* key) { return values(childByKey(node, key)); }
// Elements 12 to 14 of the holder's "MAT"; empty when it does not hold 16 values.
inline std::vector<double> translation(metaTreePtrT holder) {
  const std::vector<double> m = values(childByKey(holder, "MAT"));
  return m.size() == 16 ? std::vector<double>(m.begin() + 12, m.begin() + 15) : std::vector<double>();
}

}  // namespace m3dtest
