#pragma once
// Test support: the install tree in the environment, trees from text, and a check that every test
// gives back the nodes it made.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "korvmetaapi/tree_api.h"

namespace metatest {

// A key or text as the tree views take it.
inline mzComStringC K(const char* text) { return mzComStringC(text); }

// Points the loader at the build's install tree; must run before the first binding.
inline void useInstallTree() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// Nodes alive in the tree library (all threads); 0 when the library is not loaded.
inline uint64_t liveNodes() {
  const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvMetaApi.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return 0;
  auto stats = reinterpret_cast<void (*)(mzMetaTreeStatsS*)>(dlsym(lib, "getMetaTreeStats"));
  dlclose(lib);
  mzMetaTreeStatsS s{};
  if (stats) stats(&s);
  return s.liveNodes;
}

inline std::string str(const mzComStringC& s) { return s.toStdString(); }
inline std::string nameOf(metaTreePtrT node) { return str(metaTreeReadName(node)); }
// The one-line text form of the node with its subtree.
inline std::string textOf(metaTreePtrT node) {
  std::string t = str(metaTreeNodeText(node, 0, 0));
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}
// The names of the node and the siblings after it, separated by spaces.
inline std::string chainNames(metaTreePtrT node) {
  std::string out;
  for (; node; node = metaTreeGetNextSibling(node)) out += (out.empty() ? "" : " ") + nameOf(node);
  return out;
}
inline metaTreePtrT child(metaTreePtrT parent, int index) {
  return metaTreeStepSiblings(metaTreeGetFirstChild(parent), index);
}

// Trees made by a test are released at its end; the test fails when nodes are left over.
class MetaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useInstallTree();
    metaTreeGetChangeCounter();  // binds the library
    m_live = liveNodes();
  }
  void TearDown() override {
    for (metaTreePtrT root : m_roots) metaTreeReleaseNode(root);
    m_roots.clear();
    EXPECT_EQ(liveNodes(), m_live) << "nodes leaked or released twice";
  }
  // A free tree from text, released at the end of the test.
  metaTreePtrT parse(const char* text) {
    metaTreePtrT root = metaTreeFromString(mzComStringC(text));
    EXPECT_NE(root, nullptr) << text;
    if (root) m_roots.push_back(root);
    return root;
  }
  // Releases a free node at the end of the test.
  metaTreePtrT keep(metaTreePtrT node) {
    if (node) m_roots.push_back(node);
    return node;
  }

 private:
  std::vector<metaTreePtrT> m_roots;
  uint64_t m_live = 0;
};

}  // namespace metatest
