// Comparators, depth-bounded walks, the outward search and the sorted node index.
#include "KorvMetaApi/metaread/metacompare.h"

#include <algorithm>
#include <memory>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "metatest.h"

using namespace metatest;

namespace {

// Records the name of every node it is asked about and accepts one name.
class recordingCompareC : public metaNodeCompareInterfaceC {
 public:
  explicit recordingCompareC(const char* wanted) : m_wanted(wanted) {}
  // Logs the node before answering, so an accepted node is the last entry in `seen`, and nodes
  // visited after a match would show up there. A node without a name is logged as "#" and still
  // leaves its place in the order.
  bool matches(metaTreePtrT node) override {
    const std::string name = metaTreeHasName(node) ? nameOf(node) : "#";
    seen += (seen.empty() ? "" : " ") + name;
    return name == m_wanted;
  }
  std::string seen;

 private:
  std::string m_wanted;
};

// The names of every node of the chain that the comparator accepts (depth 0).
std::string accepted(metaTreePtrT first, metaNodeCompareInterfaceC& cmp) {
  std::string out;
  // Calls the comparator directly on each sibling instead of going through a find function, which
  // would stop at the first match.
  for (metaTreePtrT n = first; n; n = metaTreeGetNextSibling(n)) {
    if (cmp.matches(n)) out += (out.empty() ? "" : " ") + (metaTreeHasName(n) ? nameOf(n) : textOf(n));
  }
  return out;
}

}  // namespace

using Comparators = MetaTest;

TEST_F(Comparators, EachKindAcceptsItsNodes) {
  // Children by index: 0 to 2 are the names, 3 is 2.5, 4 and 5 the strings, 6 to 8 the three VAL
  // nodes, 9 the NaN. The checks below rely on these positions.
  metaTreePtrT r = parse("R { KEY KEYS key 2.5 \"ab\" \"xaby\" VAL { 2.5 } VAL { \"ab\" } VAL { 3 } +nan }");
  metaTreePtrT first = metaTreeGetFirstChild(r);
  // The NaN comes from the node itself, and the comparator must still reject that node, because a
  // NaN is not equal even to itself.
  const double nan = metaTreeReadNumber(child(r, 9));
  struct Case {
    const char* label;
    std::unique_ptr<metaNodeCompareInterfaceC> cmp;
    const char* expected;
  };
  Case cases[] = {
      {"key", std::make_unique<metaNodeCompareKeyC>(K("KEY")), "KEY"},
      {"key contains", std::make_unique<metaNodeCompareKeyContainsC>(K("EY")), "KEY KEYS"},
      {"double", std::make_unique<metaNodeCompareDoubleC>(2.5), "2.5"},
      {"double nan", std::make_unique<metaNodeCompareDoubleC>(nan), ""},
      {"string", std::make_unique<metaNodeCompareStrC>(K("ab")), "\"ab\""},
      {"string contains", std::make_unique<metaNodeCompareStrContainsC>(K("ab")), "\"ab\" \"xaby\""},
      {"key double", std::make_unique<metaNodeCompareKeyDoubleC>(K("VAL"), 2.5), "VAL"},
      {"key string", std::make_unique<metaNodeCompareKeyStrC>(K("VAL"), K("ab")), "VAL"},
  };
  for (Case& c : cases) EXPECT_EQ(accepted(first, *c.cmp), c.expected) << c.label;

  // The table prints just "VAL", which all three VAL nodes would give. These finds compare node
  // pointers, so they prove that the value inside is tested too: 3 picks child 8 and "ab" picks
  // child 7.
  metaNodeCompareKeyDoubleC three(K("VAL"), 3);
  EXPECT_EQ(metaTreeFindNode(first, three, 0), child(r, 8));
  metaNodeCompareKeyStrC ab(K("VAL"), K("ab"));
  EXPECT_EQ(metaTreeFindNode(first, ab, 0), child(r, 7));
}

TEST_F(Comparators, KeyNumberCountsMatchesDown) {
  metaTreePtrT r = parse("R { V { 0 } X V { 1 } V { 2 } V { 3 } }");
  metaTreePtrT first = metaTreeGetFirstChild(r);
  metaNodeCompareKeyNrC firstV(K("V"), 0);
  EXPECT_EQ(metaTreeFindNode(first, firstV, 0), child(r, 0));
  // The number is zero-based and counts matching names alone. With 2, V { 0 } and V { 1 } use up
  // the count, X is passed over, and V { 2 } at index 3 is accepted.
  metaNodeCompareKeyNrC thirdV(K("V"), 2);
  EXPECT_EQ(metaTreeFindNode(first, thirdV, 0), child(r, 3));
  // Used up by its walk: a second walk continues counting from where the first stopped.
  EXPECT_EQ(metaTreeFindNode(first, thirdV, 0), child(r, 0));
}

using Walks = MetaTest;

TEST_F(Walks, DepthBoundsThePreOrderWalk) {
  metaTreePtrT r = parse("R { A { A1 { A11 } A2 } B { B1 } C }");
  metaTreePtrT first = metaTreeGetFirstChild(r);
  struct Case {
    const char* wanted;
    int depth;
    const char* seen;
    bool found;
  } cases[] = {
      {"A1", 1, "A A1", true},
      {"A2", 1, "A A1 A2", true},
      {"B1", 0, "A B C", false},
      {"B1", 1, "A A1 A2 B B1", true},
      {"A11", 1, "A A1 A2 B B1 C", false},
      {"A11", 2, "A A1 A11", true},
  };
  for (const Case& c : cases) {
    recordingCompareC cmp(c.wanted);
    metaTreePtrT found = metaTreeFindNode(first, cmp, c.depth);
    // Comparing the whole visiting order catches a walk that goes too deep, takes siblings before
    // children or runs on after a match. For A11 at depth 1 each node down to C is visited except
    // A11 itself, which lies one level too deep.
    EXPECT_EQ(cmp.seen, c.seen) << c.wanted << " depth " << c.depth;
    EXPECT_EQ(found ? nameOf(found) : "", c.found ? c.wanted : "") << c.wanted << " depth " << c.depth;
  }
  EXPECT_EQ(metaTreeFindChildByKey(nullptr, K("A"), 5), nullptr);
}

TEST_F(Walks, NextPreviousAndCount) {
  metaTreePtrT r = parse("R { K { K } X { K } K Y }");
  metaTreePtrT x = child(r, 1);
  EXPECT_EQ(metaTreeFindNextByKey(x, K("K"), 0), child(r, 2));
  EXPECT_EQ(metaTreeFindNextByKey(child(r, 2), K("K"), 0), nullptr);
  EXPECT_EQ(metaTreeFindPrevByKey(x, K("K"), 0), child(r, 0));
  // The search starts before the given node, so the K inside child 0 is not found even though
  // depth 1 would reach it.
  EXPECT_EQ(metaTreeFindPrevByKey(child(r, 0), K("K"), 1), nullptr);
  // Previous siblings have their subtrees searched forward.
  metaTreePtrT y = child(r, 3);
  recordingCompareC cmp("NONE");
  EXPECT_EQ(metaTreeFindPrevNode(y, cmp, 1), nullptr);
  // Going back from Y: child 2 gives "K", X with its child gives "X K", and child 0 with its child
  // gives "K K".
  EXPECT_EQ(cmp.seen, "K X K K K");

  metaNodeCompareKeyC k(K("K"));
  // Depth 0 counts children 0 and 2. Depth 1 adds the K inside child 0 and the K inside X, which
  // makes 4.
  EXPECT_EQ(metaTreeCountMatches(metaTreeGetFirstChild(r), k, 0), 2);
  EXPECT_EQ(metaTreeCountMatches(metaTreeGetFirstChild(r), k, 1), 4);
  EXPECT_EQ(metaTreeCountMatches(r, k, 1), 2);  // R's chain is R alone; its children at depth 1
  EXPECT_EQ(metaTreeCountMatches(nullptr, k, 3), 0);
}

TEST_F(Walks, DeepChainsDoNotExhaustTheStack) {
  metaTreePtrT r = parse("R");
  metaTreePtrT at = r;
  // Each new node becomes the parent of the next, so the tree is 200000 levels deep below R. A
  // walk that used a call frame for each level could run out of stack here.
  for (int i = 0; i < 200000; ++i) at = metaTreeCreateChildAt(at, K("N"), -1);
  metaTreeSetName(at, K("END"));
  EXPECT_EQ(metaTreeFindChildByKey(r, K("END"), 1 << 30), at);
  metaNodeCompareKeyC n(K("N"));
  // The last of the 200000 nodes was renamed to END, which leaves 199999 named N. The index also
  // counts R, so END stands at position 200001.
  EXPECT_EQ(metaTreeCountMatches(r, n, 1 << 30), 199999);
  metaNodeIndexC index;
  index.setRoot(r);
  EXPECT_EQ(index.positionOf(at), 200001u);
  // The widest possible window shuts out no level, so the search has to climb from END all the way
  // up to R.
  EXPECT_EQ(metaTreeFindNearByKey(at, INT32_MIN, INT32_MAX, metaTreeGetSortKey(r), nullptr), r);
}

using NearSearch = MetaTest;

TEST_F(NearSearch, SearchesOutwardWithinTheWindow) {
  metaTreePtrT r = parse("R { A { A1 { A11 } A2 } B { B1 { B11 { B111 } } } }");
  metaTreePtrT a = child(r, 0), a1 = child(a, 0), a11 = child(a1, 0), a2 = child(a, 1);
  metaTreePtrT b = child(r, 1), b1 = child(b, 0), b11 = child(b1, 0), b111 = child(b11, 0);
  auto key = [](metaTreePtrT n) { return metaTreeGetSortKey(n); };
  struct Case {
    metaTreePtrT start;
    // Levels count from the start node. Seen from A1, R is -2, A and B are -1, A2 and B1 are 0,
    // A11 and B11 are 1, and B111 is 2. That is why B111 needs a largest level of 2 and R a
    // smallest level of -2.
    int smallest, largest;
    metaTreePtrT target;
    bool found;
  } cases[] = {
      {a1, -1000, 1000, a11, true},  {a1, 0, 0, a11, false},    {a1, 0, 0, a2, true},
      {a1, -1, 1, b11, true},        {a1, -1, 1, b111, false},  {a1, -1, 2, b111, true},
      {a1, -1, 5, r, false},         {a1, -2, 0, r, true},      {a2, -1, 0, a1, true}, {a2, 0, 0, a1, false},
      {a11, -1, 0, a2, true},        {a1, 1, 5, a11, false},
  };
  // An earlier sibling is reached only by way of the parent: from A2, A1 is missed with [0, 0] and
  // found with [-1, 0]. A window that leaves out level 0 finds nothing, so [1, 5] misses A11
  // although it lies at level 1.
  for (const Case& c : cases) {
    EXPECT_EQ(metaTreeFindNearByKey(c.start, c.smallest, c.largest, key(c.target), nullptr),
              c.found ? c.target : nullptr)
        << nameOf(c.start) << " -> " << nameOf(c.target) << " [" << c.smallest << ", " << c.largest << "]";
  }
  // An excluded parent stops the way up; an excluded first child is not entered.
  EXPECT_EQ(metaTreeFindNearByKey(a1, key(b1), a), nullptr);
  EXPECT_EQ(metaTreeFindNearByKey(a, key(a11), a1), nullptr);
  // The same search without the excluded parent succeeds, so the null result for B1 above comes
  // from the exclusion.
  EXPECT_EQ(metaTreeFindNearByKey(a1, key(b1)), b1);
  // The sign of the first number makes no difference here: 1 and -1 both let the search go up to A
  // and over to B11.
  EXPECT_EQ(metaTreeFindNearByKeyAround(a1, 1, 1, key(b11), nullptr), b11);
  EXPECT_EQ(metaTreeFindNearByKeyAround(a1, -1, 1, key(b11), nullptr), b11);
  // The key does not fit in 32 bits, so a search that cut it down could hit a wrong node.
  EXPECT_EQ(metaTreeFindNearByKey(a1, 12345678901ull), nullptr);
}

namespace {

std::vector<uint32_t> gapsFor(uint32_t count) {
  std::vector<uint32_t> values(count), gaps;
  // The values are all zero, so the gaps depend on the count alone. The callback gets `gaps` back
  // through its context pointer and appends each gap in the order the sort uses it.
  metaShellSort(values, count, [](uint32_t v) { return uint64_t{v}; },
                [](void* ctx, uint32_t h) { static_cast<std::vector<uint32_t>*>(ctx)->push_back(h); }, &gaps);
  return gaps;
}

}  // namespace

TEST(ShellSort, GapSequence) {
  EXPECT_EQ(gapsFor(10), (std::vector<uint32_t>{1}));
  EXPECT_EQ(gapsFor(17), (std::vector<uint32_t>{1}));
  // The expected lists fit a gap that grows from h to 3h + 1 while h is below count / 9 in whole
  // numbers. 17 / 9 is 1 and keeps gap 1, 18 / 9 is 2 and gives 4, and 400 / 9 is 44, so 40 still
  // grows to 121.
  EXPECT_EQ(gapsFor(18), (std::vector<uint32_t>{4, 1}));
  EXPECT_EQ(gapsFor(40), (std::vector<uint32_t>{4, 1}));
  EXPECT_EQ(gapsFor(400), (std::vector<uint32_t>{121, 40, 13, 4, 1}));
  EXPECT_TRUE(gapsFor(0).empty());
}

TEST(ShellSort, SortsByValueWithDuplicates) {
  std::mt19937 rng(7);
  for (uint32_t n : {1u, 2u, 9u, 100u, 5000u}) {
    std::vector<uint32_t> v(n);
    // The small range forces repeats: 5000 numbers share the 2501 values from 0 to 2500. For n = 1
    // the divisor is 1, so it is never zero.
    for (auto& x : v) x = rng() % (n / 2 + 1);
    std::vector<uint32_t> expected = v;
    std::sort(expected.begin(), expected.end(), std::greater<>());
    // Sorted by a value that reverses the order.
    metaShellSort(v, n, [](uint32_t x) { return uint64_t{0xFFFFFFFFu - x}; });
    EXPECT_EQ(v, expected) << n;
  }
}

using NodeIndex = MetaTest;

TEST_F(NodeIndex, PositionsNodesAndSortKeys) {
  metaTreePtrT r = parse("R { A { A1 A2 } B { B1 } C }");
  // Positions follow the pre-order walk and start at 1, which leaves 0 free to mean "not in the
  // index".
  const char* order[] = {"R", "A", "A1", "A2", "B", "B1", "C"};
  metaNodeIndexC index;
  EXPECT_EQ(index.positionOf(r), 0u);  // no root yet
  index.setRoot(r);
  EXPECT_EQ(index.positionOf(r), 1u);
  // Must come after a lookup: setRoot alone builds nothing, and count() would still be 0.
  EXPECT_EQ(index.count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    metaTreePtrT n = index.nodeAt(i + 1);
    EXPECT_EQ(nameOf(n), order[i]);
    EXPECT_EQ(index.positionOf(n), i + 1);
    EXPECT_NE(metaTreeGetSortKey(n), 0u);
    EXPECT_EQ(index.findByKey(metaTreeGetSortKey(n)), n);
  }
  EXPECT_EQ(index.nodeAt(0), nullptr);
  EXPECT_EQ(index.nodeAt(8), nullptr);
  EXPECT_EQ(index.positionOf(nullptr), 0u);
  metaTreePtrT outside = parse("X");
  EXPECT_EQ(index.positionOf(outside), 0u);
  // This holds only if sort keys differ between trees as well as within one.
  EXPECT_EQ(index.findByKey(metaTreeGetSortKey(outside)), nullptr);
  EXPECT_EQ(index.findByKey(0), nullptr);
}

TEST_F(NodeIndex, RebuildsOnlyOnAForcedLookupAfterAChange) {
  metaTreePtrT r = parse("R { A B }");
  metaNodeIndexC index;
  index.setRoot(r);
  EXPECT_EQ(index.count(), 0u);
  EXPECT_EQ(index.positionOf(child(r, 1)), 3u);  // built on the first lookup
  // Inserting N in front moves A from 2 to 3 and B from 3 to 4, but unforced lookups keep
  // answering from the old build: N is unknown and B is still at 3.
  metaTreePtrT added = metaTreeCreateChildAt(r, K("N"), 0);
  EXPECT_EQ(index.positionOf(added), 0u);
  EXPECT_EQ(index.positionOf(child(r, 2)), 3u);  // still the first build
  // The nonzero second argument forces the rebuild, and the later lookups by position and by key
  // use the new build.
  EXPECT_EQ(index.positionOf(added, 1), 2u);
  EXPECT_EQ(index.positionOf(child(r, 2), 1), 4u);
  EXPECT_EQ(index.findByKey(metaTreeGetSortKey(added)), added);

  metaTreePtrT other = parse("O { P }");
  index.setRoot(other);
  // A new root drops the old build at once, so nodes of the former tree are no longer found even
  // though they still exist.
  EXPECT_EQ(index.count(), 0u);
  EXPECT_EQ(index.positionOf(child(other, 0)), 2u);
  EXPECT_EQ(index.positionOf(added), 0u);
}

TEST_F(NodeIndex, LargeTreeSpansSeveralPages) {
  metaTreePtrT r = parse("R");
  for (int i = 0; i < 70000; ++i) metaTreeCreateChildAt(r, K("N"), -1);
  metaTreePtrT last = metaTreeCreateChildAt(r, K("LAST"), -1);
  metaNodeIndexC index;
  index.setRoot(r);
  EXPECT_EQ(index.positionOf(last), 70002u);
  EXPECT_EQ(index.nodeAt(70002), last);
  EXPECT_EQ(index.findByKey(metaTreeGetSortKey(last)), last);
  // R is at 1, so the child with index i is at i + 2. Position 65537 lies just past 2^16 and would
  // wrap to 1 if it were kept in 16 bits.
  EXPECT_EQ(index.positionOf(child(r, 65535)), 65537u);
}

TEST_F(NodeIndex, EachThreadHasItsOwnIndex) {
  metaNodeIndexC& mine = metaNodeIndexForThread();
  EXPECT_EQ(&metaNodeIndexForThread(), &mine);
  metaNodeIndexC* theirs = nullptr;
  // The join makes the write to `theirs` visible here. Only the address may be used afterwards, as
  // the index belongs to a thread that has ended.
  std::thread([&] { theirs = &metaNodeIndexForThread(); }).join();
  EXPECT_NE(theirs, &mine);
}
