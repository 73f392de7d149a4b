#pragma once
// Shared by the fuzz targets over meta documents: the engine-bound tree and engine strings.
#include <string>
#include <string_view>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "fuzz_support.h"

namespace korvfuzz {

// The input as an engine string (UTF-8; invalid sequences become U+FFFD).
inline mzComStringC engineText(std::string_view bytes) {
  return mzComStringC(bytes.data(), static_cast<int>(bytes.size()));
}

// Binds the libraries once, from the build's install tree.
inline void bindMetaTree() {
  useInstallTree();
  metaTreeGetChangeCounter();
}

// Releases a free tree when the scope ends.
struct TreeGuard {
  metaTreePtrT root = nullptr;
  ~TreeGuard() {
    if (root) metaTreeReleaseNode(root);
  }
};

}  // namespace korvfuzz
