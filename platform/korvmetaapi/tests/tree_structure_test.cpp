// Nodes, chains, copies, identities, the change counter and fast positional access.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "tree_core.h"

using namespace korvtree;

namespace {

// A parent with children named C0 .. C(n-1).
Node* parentWith(int n) {
  Node* p = newNamed("P");
  for (int i = 0; i < n; ++i) appendChain(newNamed("C" + std::to_string(i)), p);
  return p;
}

std::vector<std::string> childNames(const Node* p) {
  std::vector<std::string> names;
  for (const Node* c = p->first; c; c = c->next) names.emplace_back(keyText(c->name));
  return names;
}

// Checks the links of every chain under p: prev/next agree, head->prev is the tail, parents set.
void expectConsistent(const Node* p) {
  if (!p->first) return;
  const Node* head = p->first;
  const Node* last = nullptr;
  for (const Node* c = head; c; c = c->next) {
    EXPECT_EQ(c->parent, p);
    if (last) {
      EXPECT_EQ(c->prev, last);
    }
    last = c;
    expectConsistent(c);
  }
  EXPECT_EQ(head->prev, last);
  EXPECT_EQ(previousSibling(head), nullptr);
}

}  // namespace

TEST(TreeStructure, ChainLengthCountsFromTheNodeToTheEnd) {
  Node* p = parentWith(5);
  EXPECT_EQ(chainLength(p->first), 5);
  EXPECT_EQ(chainLength(p->first->prev), 1);  // last child
  EXPECT_EQ(chainLength(stepSiblings(p->first, 2)), 3);
  EXPECT_EQ(chainLength(nullptr), 0);
  appendChain(newNamed("C5"), p);  // the cached length must not survive the change
  EXPECT_EQ(chainLength(p->first), 6);
  releaseNode(p);
}

TEST(TreeStructure, StepAlongSiblings) {
  Node* p = parentWith(3);
  Node* first = p->first;
  EXPECT_EQ(stepSiblings(first, 0), first);
  EXPECT_EQ(keyText(stepSiblings(first, 2)->name), "C2");
  EXPECT_EQ(stepSiblings(first, 3), nullptr);
  EXPECT_EQ(stepSiblings(first, -1), nullptr);
  EXPECT_EQ(stepSiblings(nullptr, 0), nullptr);
  // Going back after a forward step restarts from the start node.
  EXPECT_EQ(keyText(stepSiblings(first, 1)->name), "C1");
  releaseNode(p);
}

TEST(TreeStructure, ReadingEveryIndexOfALongListIsLinear) {
  constexpr int kCount = 10000;
  Node* p = parentWith(kCount);
  uint64_t before = stats().siblingSteps;
  for (int i = 0; i < chainLength(p->first); ++i) {
    Node* c = stepSiblings(p->first, i);
    ASSERT_NE(c, nullptr);
  }
  EXPECT_EQ(stats().siblingSteps - before, static_cast<uint64_t>(kCount - 1));

  // Two interleaved lists keep their own cursors.
  Node* q = parentWith(kCount);
  before = stats().siblingSteps;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_NE(stepSiblings(p->first, i), nullptr);
    ASSERT_NE(stepSiblings(q->first, i), nullptr);
  }
  EXPECT_EQ(stats().siblingSteps - before, 2u * (kCount - 1));
  releaseNode(p);
  releaseNode(q);
}

TEST(TreeStructure, CopyChainCopiesTheNodeAndTheSiblingsAfterIt) {
  Node* p = parentWith(4);
  appendChain(newNumber(7), p->first->next);  // C1 has a child
  Node* c1 = p->first->next;

  Node* chain = copyChain(c1);
  EXPECT_EQ(chain->parent, nullptr);
  std::vector<std::string> names;
  for (Node* n = chain; n; n = n->next) names.emplace_back(keyText(n->name));
  EXPECT_EQ(names, (std::vector<std::string>{"C1", "C2", "C3"}));
  ASSERT_NE(chain->first, nullptr);
  EXPECT_EQ(chain->first->v.num, 7);
  EXPECT_EQ(chain->prev, stepSiblings(chain, 2));  // free chain: head points at its tail

  Node* single = copyNode(c1);
  EXPECT_EQ(single->next, nullptr);
  EXPECT_EQ(chainLength(single), 1);
  EXPECT_TRUE(nodesEqual(single, c1, 1));

  // Copies keep sort key and location, not identity.
  EXPECT_EQ(single->sortKey, c1->sortKey);
  EXPECT_NE(single->id, c1->id);

  for (Node* n = chain; n;) {
    Node* next = n->next;
    releaseNode(n);
    n = next;
  }
  releaseNode(single);
  releaseNode(p);
}

TEST(TreeStructure, AppendingTheHeadOfAFreeChainAppendsItInOrder) {
  Node* a = newNamed("A");
  Node* b = newNamed("B");
  Node* c = newNamed("C");
  ASSERT_TRUE(linkAfter(b, a));
  ASSERT_TRUE(linkAfter(c, b));
  EXPECT_EQ(chainLength(a), 3);
  EXPECT_EQ(firstSibling(c), a);

  Node* p = parentWith(1);
  ASSERT_TRUE(appendChain(a, p));
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"C0", "A", "B", "C"}));
  expectConsistent(p);

  // Appending from the middle of a free chain cuts it there.
  Node* x = newNamed("X");
  Node* y = newNamed("Y");
  Node* z = newNamed("Z");
  linkAfter(y, x);
  linkAfter(z, y);
  ASSERT_TRUE(appendChain(y, p));
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"C0", "A", "B", "C", "Y", "Z"}));
  EXPECT_EQ(chainLength(x), 1);
  EXPECT_EQ(x->prev, x);
  expectConsistent(p);
  releaseNode(x);
  releaseNode(p);
}

// A free chain built by linking each node after the last one, with its head changed, another chain
// built and a node released in between: its links stay whole, and its head is still the one that
// keeps its tail.
TEST(TreeStructure, AFreeChainGrownAtItsEndKeepsItsHeadThroughChangesInBetween) {
  auto expectFreeChain = [](const Node* head, int32_t n) {
    const Node* last = head;
    int32_t count = 1;
    for (const Node* c = head->next; c; c = c->next, ++count) {
      ASSERT_EQ(c->prev, last);
      ASSERT_EQ(c->parent, nullptr);
      last = c;
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(head->prev, last);
  };
  auto grow = [](Node* tail, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      Node* node = newNamed("N");
      EXPECT_TRUE(linkAfter(node, tail));
      tail = node;
    }
    return tail;
  };
  Node* head = newNamed("H");
  Node* tail = grow(head, 100000);
  expectFreeChain(head, 100001);
  EXPECT_EQ(firstSibling(tail), head);

  // Another chain in between, then this one again.
  Node* other = newNamed("O");
  grow(other, 10);
  tail = grow(tail, 5);
  expectFreeChain(head, 100006);
  expectFreeChain(other, 11);

  // A new head put in front, and the old head taken out.
  Node* front = newNamed("F");
  ASSERT_TRUE(insertBefore(front, head));
  tail = grow(tail, 1);
  expectFreeChain(front, 100008);
  detach(front);
  releaseNode(front);
  tail = grow(tail, 1);
  expectFreeChain(head, 100008);

  // A node released in between (the remembered head might have been it).
  releaseNode(other);
  tail = grow(tail, 2);
  expectFreeChain(head, 100010);

  // The chain appended under a parent: growing it now grows the parent's children.
  Node* p = newNamed("P");
  ASSERT_TRUE(appendChain(head, p));
  grow(tail, 3);
  EXPECT_EQ(chainLength(p->first), 100013);
  expectConsistent(p);
  releaseNode(p);
}

TEST(TreeStructure, InsertDetachAndCreateAt) {
  Node* p = parentWith(3);
  Node* c1 = p->first->next;
  ASSERT_TRUE(insertBefore(newNamed("B"), c1));
  ASSERT_TRUE(linkAfter(newNamed("A"), c1));
  ASSERT_TRUE(insertFirstChild(newNamed("F"), p));
  ASSERT_TRUE(insertBefore(newNamed("H"), p->first));
  createChildAt(p, "E", -1);
  createChildAt(p, "Z", 1000);
  createChildAt(p, "S", 2);
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"H", "F", "S", "C0", "B", "C1", "A", "C2", "E", "Z"}));
  expectConsistent(p);

  Node* last = p->first->prev;
  EXPECT_EQ(detach(last), last);
  EXPECT_EQ(last->parent, nullptr);
  EXPECT_EQ(last->next, nullptr);
  EXPECT_EQ(keyText(p->first->prev->name), "E");
  Node* head = detach(p->first);
  EXPECT_EQ(keyText(p->first->name), "F");
  expectConsistent(p);

  // Moving a node that sits in a tree takes it out of its old place.
  Node* q = newNamed("Q");
  ASSERT_TRUE(appendChain(c1, q));
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"F", "S", "C0", "B", "A", "C2", "E"}));
  expectConsistent(p);
  expectConsistent(q);

  deleteChildren(p);
  EXPECT_EQ(p->first, nullptr);
  releaseNode(last);
  releaseNode(head);
  releaseNode(q);
  releaseNode(p);
}

TEST(TreeStructure, PlacingANodeUnderItselfIsRefused) {
  Node* root = parentWith(2);
  Node* child = root->first;
  Node* grandChild = createChildAt(child, "G", -1);
  uint32_t counter = changeCounter();
  EXPECT_FALSE(appendChain(root, grandChild));
  EXPECT_FALSE(appendChain(child, child));
  EXPECT_FALSE(appendChain(grandChild, grandChild));
  EXPECT_FALSE(insertFirstChild(root, child));
  EXPECT_FALSE(linkAfter(child, grandChild));
  EXPECT_FALSE(insertBefore(root, grandChild));
  EXPECT_FALSE(appendChain(nullptr, root));
  EXPECT_FALSE(appendChain(root, nullptr));
  // A free chain cannot be appended below one of its own later members.
  Node* a = newNamed("A");
  Node* b = newNamed("B");
  linkAfter(b, a);
  counter = changeCounter();
  EXPECT_FALSE(appendChain(a, b));
  EXPECT_EQ(changeCounter(), counter);
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"C0", "C1"}));
  expectConsistent(root);
  releaseNode(b);
  releaseNode(a);
  releaseNode(root);
}

TEST(TreeStructure, ReleaseFreesTheSubtreeAndUnlinksALinkedNode) {
  uint64_t live = stats().liveNodes;
  Node* p = parentWith(3);
  for (Node* c = p->first; c; c = c->next) appendChain(newString("a string longer than inline"), c);
  EXPECT_EQ(stats().liveNodes, live + 7);

  releaseNode(p->first->next);  // a node still in the tree
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"C0", "C2"}));
  expectConsistent(p);
  EXPECT_EQ(stats().liveNodes, live + 5);
  releaseNode(p);
  EXPECT_EQ(stats().liveNodes, live);
}

TEST(TreeStructure, DeepTreesNeedNoRecursion) {
  constexpr int kDepth = 200000;
  Node* root = newNamed("D");
  Node* at = root;
  for (int i = 0; i < kDepth; ++i) {
    Node* c = newNumber(i);
    appendChain(c, at);
    at = c;
  }
  Node* copy = copyNode(root);
  EXPECT_TRUE(nodesEqual(root, copy, 1));
  EXPECT_EQ(findMatching(copy, root, 1), root);  // a template as deep as the tree
  std::string text;
  writeTree(text, root, WriteOptions{false});
  ParseError error;
  Node* parsed = parseText(text, &error);
  ASSERT_NE(parsed, nullptr) << error.text();
  EXPECT_TRUE(nodesEqual(root, parsed, 1));
  releaseNode(parsed);
  releaseNode(copy);
  releaseNode(root);
}

TEST(TreeStructure, ContentOperations) {
  Node* src = newNamed("KEY");
  setString(src, "value");
  appendChain(newNamed("CHILD"), src);
  Node* dst = newNamed("OTHER");
  appendChain(newNamed("MINE"), dst);

  takeContent(dst, src);
  EXPECT_EQ(keyText(dst->name), "KEY");
  EXPECT_EQ(stringValue(dst), "value");
  EXPECT_EQ(childNames(dst), (std::vector<std::string>{"MINE"}));

  Node* shallow = copyShallow(src);
  EXPECT_EQ(shallow->first, nullptr);
  EXPECT_EQ(stringValue(shallow), "value");
  EXPECT_EQ(shallow->sortKey, src->sortKey);

  setNumber(dst, 2.5);
  EXPECT_EQ(dst->kind, Kind::Number);
  setKeyToken(dst, "TOKEN");
  EXPECT_EQ(dst->kind, Kind::KeyToken);
  clearValue(dst);
  EXPECT_EQ(dst->kind, Kind::None);
  releaseNode(shallow);
  releaseNode(dst);
  releaseNode(src);
}

TEST(TreeCounters, ChangeCounterMovesOnChangesOnly) {
  Node* p = parentWith(2);
  auto moves = [&](auto&& op) {
    uint32_t before = changeCounter();
    op();
    return changeCounter() != before;
  };
  EXPECT_TRUE(moves([&] { appendChain(newNamed("X"), p); }));
  EXPECT_TRUE(moves([&] { setName(p->first, "Y"); }));
  EXPECT_TRUE(moves([&] { setNumber(p->first, 1); }));
  EXPECT_TRUE(moves([&] { releaseNode(detach(p->first)); }));
  EXPECT_TRUE(moves([&] { deleteChildren(p); }));
  EXPECT_FALSE(moves([&] { chainLength(p->first); }));
  EXPECT_FALSE(moves([&] { stepSiblings(p, 0); }));
  std::string text;
  EXPECT_FALSE(moves([&] { writeTree(text, p, {}); }));
  releaseNode(p);
}

TEST(TreeCounters, IdentitiesAreNeverReusedAndSortKeysAreNonZero) {
  std::set<uint32_t> ids;
  std::set<uint64_t> keys;
  for (int round = 0; round < 3; ++round) {
    std::vector<Node*> nodes;
    for (int i = 0; i < 1000; ++i) {
      Node* n = newNode();
      EXPECT_TRUE(ids.insert(n->id).second);
      EXPECT_NE(n->id, 0u);
      EXPECT_NE(n->sortKey, 0u);
      EXPECT_TRUE(keys.insert(n->sortKey).second);
      nodes.push_back(n);
    }
    for (Node* n : nodes) releaseNode(n);  // the storage is reused, the identities are not
  }
}

TEST(TreeThreads, TreesOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 8;
  const uint64_t live = stats().liveNodes;
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      for (int round = 0; round < 20; ++round) {
        Node* root = newNamed("PART");
        // Trees large enough that freed nodes travel between threads in batches.
        for (int i = 0; i < 1500; ++i) {
          Node* f = createChildAt(root, "FEATURE" + std::to_string(i % 7), -1);
          appendChain(newNumber(i), f);
          seen[t].push_back(f->id);
        }
        std::string text;
        writeTree(text, root, {});
        ParseError error;
        Node* back = parseText(text, &error);
        EXPECT_TRUE(nodesEqual(root, back, 1));
        seen[t].push_back(back->id);
        releaseNode(back);
        releaseNode(root);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  size_t total = 0;
  for (auto& v : seen) {
    all.insert(v.begin(), v.end());
    total += v.size();
  }
  EXPECT_EQ(all.size(), total);
  EXPECT_EQ(stats().liveNodes, live);
}

// ---- release and reuse of node storage --------------------------------------------------------
namespace {

// A tree of about `size` nodes: named nodes with number, short and heap string values, in chains
// and nested lists of random shape.
Node* randomTree(std::mt19937& rng, int size) {
  Node* root = newNamed("R");
  std::vector<Node*> named{root};
  for (int i = 1; i < size; ++i) {
    Node* parent = named[rng() % named.size()];
    Node* n = nullptr;
    switch (rng() % 4) {
      case 0: n = newNumber(static_cast<double>(rng() % 1000) / 8); break;
      case 1: n = newString("s" + std::to_string(rng() % 100)); break;  // stored in the node
      case 2: n = newString(std::string(9 + rng() % 40, static_cast<char>('a' + rng() % 26))); break;
      default: named.push_back(n = newNamed("N" + std::to_string(rng() % 9))); break;
    }
    appendChain(n, parent);
  }
  return root;
}

int nodeCount(const Node* n) {
  int count = 1;
  for (const Node* c = n->first; c; c = c->next) count += nodeCount(c);
  return count;
}

std::vector<Node*> allNodes(Node* n) {
  std::vector<Node*> out{n};
  for (size_t i = 0; i < out.size(); ++i) {
    for (Node* c = out[i]->first; c; c = c->next) out.push_back(c);
  }
  return out;
}

std::string textOf(const Node* n) {
  std::string text;
  writeTree(text, n, {});
  return text;
}

}  // namespace

TEST(TreeRelease, AReleasedTreeIsReusedByTheNextBuildWithExactCounts) {
  std::mt19937 rng(7);
  const Stats before = stats();
  Node* first = randomTree(rng, 5000);
  const int nodes = nodeCount(first);
  const Stats built = stats();
  EXPECT_EQ(built.liveNodes, before.liveNodes + nodes);
  EXPECT_GT(built.heapBytes, before.heapBytes);  // long strings live outside the nodes
  const std::vector<Node*> old = allNodes(first);
  releaseNode(first);
  const Stats released = stats();
  EXPECT_EQ(released.liveNodes, before.liveNodes);
  EXPECT_EQ(released.heapBytes, before.heapBytes);

  // The same shape again is built in the storage just released, without new pages.
  std::mt19937 again(7);
  Node* second = randomTree(again, 5000);
  const std::set<Node*> reused(old.begin(), old.end());
  size_t same = 0;
  for (Node* n : allNodes(second)) same += reused.count(n);
  EXPECT_GT(same, old.size() * 9 / 10);
  EXPECT_EQ(stats().poolBytes, released.poolBytes);
  EXPECT_EQ(stats().liveNodes, before.liveNodes + nodes);
  releaseNode(second);
  EXPECT_EQ(stats().liveNodes, before.liveNodes);
}

TEST(TreeRelease, AnEngineValueIsReleasedWithItsNode) {
  static int released = 0;
  static int copied = 0;
  static int handle = 0;
  released = copied = 0;
  setOpaqueHooks({[](void* h) {
                    ++copied;
                    return h;
                  },
                  [](void*) { ++released; }});
  auto opaque = [] {
    VariantValue v;
    v.kind = VarKind::Opaque;
    v.opaque = &handle;
    return v;
  };
  // Large enough to be released past its first batch, with the variant among the last nodes.
  std::mt19937 rng(3);
  Node* tree = randomTree(rng, 3000);
  Node* holder = newNamed("HOLDER");
  setVariant(holder, opaque());
  appendChain(holder, tree);
  Node* copy = copyNode(tree);
  EXPECT_EQ(copied, 1);
  releaseNode(copy);
  EXPECT_EQ(released, 1);  // at once, not when the storage is next used
  Node* other = parentWith(3);
  setVariant(other->first, opaque());
  deleteChildren(other);
  EXPECT_EQ(released, 2);
  releaseNode(tree);
  EXPECT_EQ(released, 3);
  releaseNode(other);
  setOpaqueHooks({});
}

// Builds, copies, partial releases and whole releases in a random order, with trees of many
// sizes, so that released storage is taken over while other released trees wait and while a
// taken-over tree is only partly used: every tree still alive keeps its content and links, and
// the counts come out exact.
TEST(TreeRelease, RandomBuildsAndReleasesLeaveLiveTreesIntact) {
  std::mt19937 rng(11);
  const Stats before = stats();
  struct Alive {
    Node* root;
    std::string text;
  };
  std::vector<Alive> alive;
  auto check = [&] {
    for (const Alive& a : alive) {
      ASSERT_EQ(textOf(a.root), a.text);
      expectConsistent(a.root);
    }
  };
  for (int step = 0; step < 400; ++step) {
    const unsigned op = rng() % 6;
    if (alive.empty() || op <= 1) {
      const int size = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 3000) : 1 + static_cast<int>(rng() % 40);
      Node* t = randomTree(rng, size);
      alive.push_back({t, textOf(t)});
    } else {
      const size_t i = rng() % alive.size();
      Alive& a = alive[i];
      if (op == 2) {
        Node* c = copyNode(a.root);
        alive.push_back({c, textOf(c)});
      } else if (op == 3) {
        const std::vector<Node*> nodes = allNodes(a.root);
        Node* n = nodes[rng() % nodes.size()];
        if (n == a.root) continue;
        releaseNode(n);  // a subtree still linked in the tree
        a.text = textOf(a.root);
      } else if (op == 4) {
        const std::vector<Node*> nodes = allNodes(a.root);
        deleteChildren(nodes[rng() % nodes.size()]);
        a.text = textOf(a.root);
      } else {
        releaseNode(a.root);
        alive.erase(alive.begin() + static_cast<ptrdiff_t>(i));
      }
    }
    if (step % 10 == 0) check();
    if (step % 50 == 0) {
      uint64_t expected = before.liveNodes;
      for (const Alive& a : alive) expected += nodeCount(a.root);
      ASSERT_EQ(stats().liveNodes, expected);
    }
  }
  check();
  for (const Alive& a : alive) releaseNode(a.root);
  const Stats after = stats();
  EXPECT_EQ(after.liveNodes, before.liveNodes);
  EXPECT_EQ(after.heapBytes, before.heapBytes);
}
