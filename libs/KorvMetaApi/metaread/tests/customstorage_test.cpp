// Custom storage nodes: recognition, the load and write passes and their order, the write
// conversion, loading and writing whole trees, ownership of loaded trees and clean-up on failure.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/customstorage.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "metatest.h"

using namespace metatest;

namespace {

struct passS {
  std::string pass;   // the operation
  std::string label;  // the node's string value
  metaTreePtrT root;  // the root handed to the operation
  uint64_t sortKey;   // the node's sort key at the time
};
std::vector<passS> g_passes;

// Records every pass it sees. Its label decides the extras: "replace" makes prepareWrite return a
// new node, "throw:<pass>" throws from that pass.
class recStoreC : public metaObjectCustomStorageC {
 public:
  static mzComStringC keyName() { return mzComStringC("RECSTORE"); }
  int32_t beforeLoad(metaTreePtrT root) override { return note("beforeLoad", root); }
  int32_t afterLoad(metaTreePtrT root) override { return note("afterLoad", root); }
  int32_t loadDone(metaTreePtrT root) override { return note("loadDone", root); }
  int32_t beforeWrite(metaTreePtrT root) override { return note("beforeWrite", root); }
  int32_t afterWrite(metaTreePtrT root) override { return note("afterWrite", root); }
  metaTreePtrT prepareWrite(metaTreePtrT root) override {
    note("prepareWrite", root);
    if (label() == "replace") return metaTreeNewElementNode(mzComStringC("REPLACED"));
    return nullptr;
  }

 private:
  std::string label() const { return str(metaTreeReadString(getNode())); }
  int32_t note(const char* pass, metaTreePtrT root) {
    g_passes.push_back({pass, label(), root, metaTreeGetSortKey(getNode())});
    if (label() == std::string("throw:") + pass) throw std::runtime_error(pass);
    return 1;
  }
};
META_REGISTER_HELPER_UNCHECKED(recStoreC, metaObjectCustomStorageC, "metaObjectCustomStorageC")

// Registered, but overrides nothing: every pass is a no-op for its nodes.
class plainStoreC : public metaObjectCustomStorageC {
 public:
  static mzComStringC keyName() { return mzComStringC("PLAINSTORE"); }
};
META_REGISTER_HELPER_UNCHECKED(plainStoreC, metaObjectCustomStorageC, "metaObjectCustomStorageC")

// "pass:label" for every recorded pass of the given kinds (all when empty).
std::vector<std::string> passes(std::initializer_list<const char*> kinds = {}) {
  std::vector<std::string> out;
  for (const passS& p : g_passes) {
    bool wanted = kinds.size() == 0;
    for (const char* k : kinds) wanted = wanted || p.pass == k;
    if (wanted) out.push_back(p.pass + ":" + p.label);
  }
  return out;
}

class CustomStorage : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    g_passes.clear();
  }
};

// Nested and sibling custom nodes, one of them below a plain node.
constexpr const char* kTree =
    "DOC { RECSTORE = \"outer\" { RECSTORE = \"in1\" { X } RECSTORE = \"in2\" } A { B { RECSTORE = \"deep\" } } }";

TEST_F(CustomStorage, RecognisesCustomNodesAtAnyDepthAndOnlyByNameToken) {
  struct Case {
    const char* text;
    bool found;
  } cases[] = {
      {"DOC { A { B { C { RECSTORE } } } }", true},
      {"DOC { A { B { C { PLAINSTORE } } } }", true},
      {"DOC { A { \"RECSTORE\" @RECSTORE } }", false},  // values, not name tokens
      {"DOC { recstore }", false},                     // keys are case-sensitive
      {"DOC { MOREFX }", false},
  };
  for (const Case& c : cases) EXPECT_EQ(metaTreeHasCustomStorage(parse(c.text), false), c.found) << c.text;

  // With only-this, the following siblings of the start node are left out; children never are.
  const metaTreePtrT root = parse("DOC { A { X } B { RECSTORE } }");
  EXPECT_FALSE(metaTreeHasCustomStorage(child(root, 0), true));
  EXPECT_TRUE(metaTreeHasCustomStorage(child(root, 0), false));
  EXPECT_TRUE(metaTreeHasCustomStorage(child(root, 1), true));
  EXPECT_FALSE(metaTreeHasCustomStorage(nullptr, false));
}

TEST_F(CustomStorage, LoadRunsThreeFullPassesChildrenFirstSiblingsInOrder) {
  metaObjectC loaded = metaObjectC::fromString(mzComStringC(kTree), 0);
  ASSERT_TRUE(loaded.isValid());
  EXPECT_FALSE(loaded.isOwned());
  keep(loaded.getNode());
  const std::vector<std::string> order = {"in1", "in2", "outer", "deep"};
  std::vector<std::string> expected;
  for (const char* pass : {"beforeLoad", "afterLoad", "loadDone"})
    for (const std::string& label : order) expected.push_back(std::string(pass) + ":" + label);
  EXPECT_EQ(passes(), expected);
  for (const passS& p : g_passes) EXPECT_EQ(p.root, loaded.getNode());
}

TEST_F(CustomStorage, LoadingWithoutTheAfterLoadFlagOrCustomNodesRunsNoPass) {
  const metaObjectC a = metaObjectC::fromString(mzComStringC(kTree), 1, 0);
  EXPECT_TRUE(a.isOwned());
  EXPECT_TRUE(g_passes.empty());
  const metaObjectC b = metaObjectC::fromString(mzComStringC("DOC { A { PLAINSTORE } }"), 1);
  EXPECT_TRUE(g_passes.empty());
  EXPECT_EQ(textOf(b.getNode()), "DOC { A { PLAINSTORE } }");
}

TEST_F(CustomStorage, UnreadableInputGivesAnEmptyViewAndEmptyViewsWriteNothing) {
  EXPECT_FALSE(metaObjectC::fromString(mzComStringC("DOC { unclosed"), 1).isValid());
  EXPECT_FALSE(metaObjectC::loadFromFile(mzComStringC("/nonexistent/dir/none.meta"), 1).isValid());
  const metaObjectC empty;
  mzComStringC out("stale");
  EXPECT_EQ(empty.writeToString(out), 0);
  EXPECT_EQ(str(out), "");
  EXPECT_EQ(str(empty.toString()), "");
  EXPECT_EQ(empty.saveToFile(mzComStringC("/tmp/never-written.meta")), 0);
}

TEST_F(CustomStorage, OwnedLoadKeepsWhatTheLoadPassesBuiltOnSortKeys) {
  const metaObjectC owned = metaObjectC::fromString(mzComStringC(kTree), 1);
  ASSERT_TRUE(owned.isOwned());
  // The passes ran on the tree that was read; the view owns a copy made afterwards, in which every
  // node a pass saw is found again by its sort key.
  std::vector<uint64_t> keysInCopy;
  std::vector<metaTreePtrT> stack{owned.getNode()};
  while (!stack.empty()) {
    const metaTreePtrT n = stack.back();
    stack.pop_back();
    keysInCopy.push_back(metaTreeGetSortKey(n));
    for (metaTreePtrT c = metaTreeGetFirstChild(n); c; c = metaTreeGetNextSibling(c)) stack.push_back(c);
  }
  ASSERT_EQ(g_passes.size(), 12u);
  for (const passS& p : g_passes) {
    EXPECT_NE(p.root, owned.getNode());
    EXPECT_NE(std::find(keysInCopy.begin(), keysInCopy.end(), p.sortKey), keysInCopy.end()) << p.label;
  }
}

TEST_F(CustomStorage, WriteConvertsACopyAndLeavesTheSourceAsItWas) {
  const metaTreePtrT root = parse(
      "DOC { RECSTORE = \"replace\" { RECSTORE = \"hidden\" } KEEP { RECSTORE = \"kept\" { Y } } }");
  const std::string before = textOf(root);
  const metaObjectC view(root, 0);
  const std::string written = str(view.toString(0, 0));

  EXPECT_EQ(textOf(root), before);
  EXPECT_NE(written.find("DOC { REPLACED KEEP { RECSTORE = \"kept\" { Y } } }"), std::string::npos) << written;
  // beforeWrite saw every node of the source; the replaced node hid its children from the
  // conversion; afterWrite ran on the copy, with the copy's root.
  EXPECT_EQ(passes({"beforeWrite"}), (std::vector<std::string>{"beforeWrite:hidden", "beforeWrite:replace",
                                                                "beforeWrite:kept"}));
  EXPECT_EQ(passes({"prepareWrite"}), (std::vector<std::string>{"prepareWrite:replace", "prepareWrite:kept"}));
  EXPECT_EQ(passes({"afterWrite"}), (std::vector<std::string>{"afterWrite:kept"}));
  metaTreePtrT copyRoot = nullptr;
  for (const passS& p : g_passes) {
    if (p.pass == "beforeWrite") {
      EXPECT_EQ(p.root, root);
    } else if (p.pass == "afterWrite") {
      copyRoot = p.root;
    }
  }
  EXPECT_NE(copyRoot, root);
  EXPECT_NE(copyRoot, nullptr);
}

TEST_F(CustomStorage, TreesWithoutCustomNodesAreWrittenAsTheyAre) {
  const metaTreePtrT root = parse("DOC { A { 1 \"s\" } PLAINSTORE { Z } }");
  const metaObjectC view(root, 0);
  EXPECT_EQ(metaTreePrepareWrite(child(root, 0), true), nullptr);
  // PLAINSTORE makes a copy, which is written the same.
  mzComStringC viaCopy;
  EXPECT_EQ(view.writeToString(viaCopy, 0, 0), 1);
  EXPECT_EQ(str(viaCopy), str(metaTreeNodeText(root, 0, 0)));
}

TEST_F(CustomStorage, OnlyThisConvertsTheStartNodeAloneOtherwiseItsFollowingSiblingsToo) {
  const metaTreePtrT root = parse("DOC { FIRST { RECSTORE = \"a\" } SECOND { RECSTORE = \"replace\" } THIRD }");
  const metaTreePtrT alone = keep(metaTreePrepareWrite(child(root, 0), true));
  EXPECT_EQ(chainNames(alone), "FIRST");
  const metaTreePtrT chain = metaTreePrepareWrite(child(root, 0), false);
  EXPECT_EQ(chainNames(chain), "FIRST SECOND THIRD");
  EXPECT_EQ(textOf(metaTreeGetNextSibling(chain)), "SECOND { REPLACED }");
  metaTreeReleaseChain(chain);
  // Starting in the middle of a child list leaves the earlier siblings out.
  const metaTreePtrT tail = metaTreeConvertForWrite(root, child(root, 1), false);
  EXPECT_EQ(chainNames(tail), "SECOND THIRD");
  metaTreeReleaseChain(tail);
}

TEST_F(CustomStorage, FileRoundTripWritesTheConvertedTree) {
  char path[] = "/tmp/korv-customstorage-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const metaTreePtrT root = parse("DOC { RECSTORE = \"replace\" { X } V { 2.5 } }");
  EXPECT_EQ(metaObjectC(root, 0).saveToFile(mzComStringC(path)), 1);
  g_passes.clear();
  const metaObjectC back = metaObjectC::loadFromFile(mzComStringC(path), 1);
  unlink(path);
  ASSERT_TRUE(back.isValid());
  EXPECT_EQ(textOf(back.getNode()), "DOC { REPLACED V { 2.5 } }");
  EXPECT_TRUE(g_passes.empty());  // nothing custom is left in the written tree
}

TEST_F(CustomStorage, FailingPassesLeaveNoNodesBehind) {
  // Load: the tree that was read is released when a pass throws.
  for (const char* pass : {"beforeLoad", "afterLoad", "loadDone"}) {
    const std::string text = std::string("DOC { RECSTORE = \"throw:") + pass + "\" A { B } }";
    EXPECT_THROW(metaObjectC::fromString(mzComStringC(text.c_str()), 0), std::runtime_error) << pass;
  }
  // Write: the partial copy is released and the source stays.
  const metaTreePtrT root =
      parse("DOC { A { B { C } RECSTORE = \"x\" } D { RECSTORE = \"throw:prepareWrite\" } E { RECSTORE = \"throw:afterWrite\" } }");
  const std::string before = textOf(root);
  EXPECT_THROW(metaObjectC(root, 0).toString(), std::runtime_error);
  EXPECT_THROW(metaObjectC(child(root, 2), 0).toString(), std::runtime_error);
  EXPECT_EQ(textOf(root), before);
  // The fixture checks that the live-node count is back where it started.
}

TEST_F(CustomStorage, VeryDeepTreesAreProcessedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "N { ";
  text += "RECSTORE = \"bottom\"";
  for (int i = 0; i < kDepth; ++i) text += " }";
  const metaObjectC loaded = metaObjectC::fromString(mzComStringC(text.c_str()), 0);
  ASSERT_TRUE(loaded.isValid());
  keep(loaded.getNode());
  EXPECT_EQ(passes(), (std::vector<std::string>{"beforeLoad:bottom", "afterLoad:bottom", "loadDone:bottom"}));
  const metaTreePtrT copy = metaTreePrepareWrite(loaded.getNode(), true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(metaTreeNodesEqual(copy, loaded.getNode()), 1);
  metaTreeReleaseNode(copy);
}

}  // namespace
