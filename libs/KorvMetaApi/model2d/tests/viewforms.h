#pragma once
// Test support for the model views: the node forms of a view class over an owned and a shared
// node, with every listed part reading the one node.
#include <string>

#include "../../metaread/tests/metatest.h"

namespace viewforms {

// Cls over a free node with owned 1 releases it once (the MetaTest fixture counts live nodes);
// Cls over a child in a tree with owned 0 leaves it there. Every part in Parts reads the node.
template <class Cls, class... Parts>
void checkNodeForms(const char* text) {
  SCOPED_TRACE(text);
  metaTreePtrT node = metaTreeFromString(mzComStringC(text));
  ASSERT_NE(node, nullptr);
  {
    Cls owning(node, 1);
    EXPECT_EQ(owning.getNodeOfBase(), node);
    EXPECT_TRUE(owning.isOwned());
    if constexpr (sizeof...(Parts) > 0) {
      const metaTreePtrT partNodes[] = {static_cast<const Parts&>(owning).getNodeOfBase()...};
      for (metaTreePtrT partNode : partNodes) EXPECT_EQ(partNode, node);
    }
  }
  const std::string wrapped = std::string("ROOT { ") + text + " }";
  metaTreePtrT root = metaTreeFromString(mzComStringC(wrapped.c_str()));
  ASSERT_NE(root, nullptr);
  metaTreePtrT child = metaTreeGetFirstChild(root);
  { Cls sharing(child, 0); }
  EXPECT_EQ(metaTreeGetFirstChild(root), child);
  metaTreeReleaseNode(root);
}

}  // namespace viewforms
