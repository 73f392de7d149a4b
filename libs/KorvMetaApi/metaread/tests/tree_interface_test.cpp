// The tree interface: binding in a fresh process, and the structural operations the views rely on.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KorvCore/loader/tests/fresh_process.h"
#include "KorvCore/loader/mzvariant.h"
#include "metatest.h"
#include "win/messagebox.h"

using namespace metatest;

namespace {


// The binding is process-wide state: each case runs in a re-executed copy of this program.
bool treeLibraryLoaded() {
  const std::string path = std::string(KORV_TEST_ENGINE_DIR) + "/KorvMetaApi.so";
  // RTLD_NOLOAD hands back a handle only when the library is already in the process, so asking
  // does not load it. A hit still adds a reference, which dlclose gives back.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// Taking the boxes also empties the record, so each call counts only what was shown since the one
// before.
int countBoxes(const char16_t* text) {
  int n = 0;
  for (const auto& box : korvTakeMessageBoxes()) n += box.text == text && box.caption == u"Fatal KORV Startup Error";
  return n;
}

void releaseChain(metaTreePtrT node) {
  while (node) {
    // The sibling link has to be read first, since the node can't be used once released.
    metaTreePtrT next = metaTreeGetNextSibling(node);
    metaTreeReleaseNode(node);
    node = next;
  }
}

}  // namespace

TEST(TreeBinding, FirstOperationBindsTheLibraryOnce) {
  runInFreshProcess([] {
    useInstallTree();
    // Must precede the first tree call, which would itself load the library.
    CHILD_CHECK(!treeLibraryLoaded());
    // The result is ignored; the call is here only to trigger the binding.
    metaTreeGetChangeCounter();
    CHILD_CHECK(treeLibraryLoaded());
    const iKorvMetaApi* api = getMetaTreeApi();
    CHILD_CHECK(api != nullptr);
    CHILD_CHECK(bindMetaTreeApi() == api);
    Dl_info info{};
    // dladdr finds the loaded image that contains the interface object, which shows that it lives
    // in the library and not in this program.
    CHILD_CHECK(dladdr(api, &info) != 0 && std::string(info.dli_fname).ends_with("/KorvMetaApi.so"));
    metaTreePtrT n = metaTreeNewIntNode(7);
    CHILD_CHECK(n != nullptr && metaTreeReadNumber(n) == 7.0);
    metaTreeReleaseNode(n);
    CHILD_CHECK(getMetaTreeApi() == api);
    CHILD_CHECK(korvTakeMessageBoxes().empty());
  });
}

TEST(TreeBinding, ThreadsBindingAtOnceGetTheSameInterface) {
  runInFreshProcess([] {
    useInstallTree();
    const iKorvMetaApi* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = getMetaTreeApi(); });
    for (auto& t : threads) t.join();
    // The null test matters: four failed bindings would also be equal to each other.
    for (const iKorvMetaApi* api : seen) CHILD_CHECK(api != nullptr && api == seen[0]);
    CHILD_CHECK(korvTakeMessageBoxes().empty());
  });
}

TEST(TreeBinding, MissingLibraryShowsTheMessageOnEveryUse) {
  runInFreshProcess([] {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char folder[] = "/tmp/korv_metaread_XXXXXX";
    CHILD_CHECK(mkdtemp(folder) != nullptr);
    // The new folder is empty, so no library can be found there. It has to be set before the first
    // use tries to bind.
    setenv("BRELLIX", folder, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    korvResetMessageBoxes();

    CHILD_CHECK(getMetaTreeApi() == nullptr);
    CHILD_CHECK(countBoxes(u"Error Load Service:getIMetaTreeApi") == 1);
    // Every use tries again and gives the absence result.
    CHILD_CHECK(metaTreeNewIntNode(3) == nullptr);
    CHILD_CHECK(metaTreeGetChangeCounter() == 0);
    CHILD_CHECK(metaTreeGetFirstChild(nullptr) == nullptr);
    // Three uses since the last count give three boxes, not four, because that count took the
    // first one. The null-node call is among them, so it too tries to bind.
    CHILD_CHECK(countBoxes(u"Error Load Service:getIMetaTreeApi") == 3);
    rmdir(folder);
  });
}

using TreeOps = MetaTest;

TEST_F(TreeOps, ChainLengthCountsFromTheNodeToTheEnd) {
  metaTreePtrT r = parse("R { A B C }");
  EXPECT_EQ(metaTreeChainLength(metaTreeGetFirstChild(r)), 3);
  // The node itself counts and those before it do not: from B that is B and C.
  EXPECT_EQ(metaTreeChainLength(child(r, 1)), 2);
  EXPECT_EQ(metaTreeChainLength(child(r, 2)), 1);
  EXPECT_EQ(metaTreeChainLength(nullptr), 0);
}

TEST_F(TreeOps, CopyChainTakesTheFollowingSiblingsAndCopyNodeTheNodeAlone) {
  metaTreePtrT r = parse("R { A B { X } C D }");
  metaTreePtrT chain = metaTreeCopyChain(child(r, 1));
  // chainNames follows the siblings, while textOf writes only the head with its subtree.
  EXPECT_EQ(chainNames(chain), "B C D");
  EXPECT_EQ(textOf(chain), "B { X }");
  EXPECT_EQ(metaTreeGetParent(chain), nullptr);
  EXPECT_EQ(metaTreeGetPreviousSibling(chain), nullptr);
  // The copies have no parent to release them, so each member of the chain is released here.
  releaseChain(chain);

  metaTreePtrT single = metaTreeCopyNode(child(r, 1));
  EXPECT_EQ(chainNames(single), "B");
  EXPECT_EQ(textOf(single), "B { X }");
  metaTreeReleaseNode(single);
  EXPECT_EQ(textOf(r), "R { A B { X } C D }");
}

TEST_F(TreeOps, StepAlongSiblings) {
  metaTreePtrT r = parse("R { A B C }");
  metaTreePtrT a = metaTreeGetFirstChild(r);
  EXPECT_EQ(metaTreeStepSiblings(a, 0), a);
  EXPECT_EQ(nameOf(metaTreeStepSiblings(a, 2)), "C");
  // A plus three steps runs one past C, the last sibling.
  EXPECT_EQ(metaTreeStepSiblings(a, 3), nullptr);
  EXPECT_EQ(metaTreeStepSiblings(nullptr, 0), nullptr);
}

TEST_F(TreeOps, AppendingTheHeadOfAFreeChainAppendsTheChainInOrder) {
  metaTreePtrT r = parse("R { X }");
  metaTreePtrT a = metaTreeNewElementNode(mzComStringC("A"));
  metaTreePtrT b = metaTreeNewElementNode(mzComStringC("B"));
  metaTreePtrT c = metaTreeNewElementNode(mzComStringC("C"));
  // The new node comes first and the one it follows second, which builds A B C.
  metaTreeLinkAfter(b, a);
  metaTreeLinkAfter(c, b);
  // Only the head is passed; B and C come along through their sibling links, and all three then
  // belong to the tree of r.
  metaTreeAppend(a, r);
  EXPECT_EQ(textOf(r), "R { X A B C }");
  EXPECT_EQ(metaTreeGetParent(c), r);
}

TEST_F(TreeOps, ValueKindTests) {
  metaTreePtrT r = parse("R { 1.5 \"s\" K = @T KEY }");
  struct Case {
    int index;
    bool number, string, name;
  } cases[] = {
      {0, true, false, false},   // number
      {1, false, true, false},   // string
      {2, false, false, true},   // key token value
      {3, false, false, true},   // name token only
  };
  for (const Case& c : cases) {
    metaTreePtrT n = child(r, c.index);
    EXPECT_EQ(metaTreeHoldsNumber(n), c.number) << c.index;
    EXPECT_EQ(metaTreeHoldsString(n), c.string) << c.index;
    EXPECT_EQ(metaTreeHasName(n), c.name) << c.index;
  }
  EXPECT_EQ(metaTreeReadNumber(child(r, 0)), 1.5);
  EXPECT_EQ(str(metaTreeReadString(child(r, 1))), "s");
  // A number is not converted to text: the string read gives the empty string, not "1.5".
  EXPECT_EQ(str(metaTreeReadString(child(r, 0))), "");

  // Integers are stored and read as numbers.
  metaTreePtrT i = keep(metaTreeNewIntNode(-4));
  EXPECT_TRUE(metaTreeHoldsNumber(i));
  EXPECT_EQ(metaTreeReadNumber(i), -4.0);
}

TEST_F(TreeOps, ChangeCounterMovesWithEveryChange) {
  metaTreePtrT r = parse("R { A }");
  const uint32_t before = metaTreeGetChangeCounter();
  // Position -1 puts the new child after the last one.
  metaTreeCreateChildAt(r, mzComStringC("B"), -1);
  EXPECT_NE(metaTreeGetChangeCounter(), before);
  EXPECT_EQ(textOf(r), "R { A B }");
}

TEST_F(TreeOps, VariantNodesHoldAndGiveBackTheirValue) {
  metaTreePtrT n = keep(metaTreeNewVariantNode(mzComVariantC(2.25)));
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(metaTreeHoldsVariant(n));
  // A variant that holds a double is still not a number node.
  EXPECT_FALSE(metaTreeHoldsNumber(n));
  mzComVariantC back;
  metaTreeReadVariant(n, &back);
  double value = 0;
  // The conversion returns 0 on success and delivers the value through its argument.
  EXPECT_EQ(back.toDouble(value), 0);
  EXPECT_EQ(value, 2.25);
  const mzComVariantC text(u"abc");
  // The same node changes from a double to a text, so the kind of value isn't fixed at creation.
  metaTreeSetVariant(n, &text);
  mzComVariantC again;
  metaTreeReadVariant(n, &again);
  mzComStringC s;
  EXPECT_EQ(again.toString(s), 0);
  EXPECT_EQ(str(s), "abc");
}
