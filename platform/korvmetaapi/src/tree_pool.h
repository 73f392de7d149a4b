#pragma once
// Node storage of the calling thread: the free list and bump range of the node pool, the blocks of
// identities and sort keys, and node creation. Inline so that bulk builders (the text reader)
// make nodes without a call; the shared pool behind it lives in tree_node.cpp.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tree_core.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KORV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KORV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KORV_POISON(p, n) ((void)(p), (void)(n))
#define KORV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace korvtree {

// ---- node pool --------------------------------------------------------------------------------
// Nodes come from 64 KiB pages. Each thread keeps its own free list and a bump range; surplus free
// nodes travel to and from a shared list in batches, so the common path takes no lock. Pages are
// kept for the life of the process.
constexpr size_t kPageBytes = 64 * 1024;
constexpr size_t kNodesPerPage = kPageBytes / sizeof(Node);
constexpr uint32_t kBatch = 512;

// A free node keeps the link to the next free node in its first word; the rest is poisoned
// under AddressSanitizer so that a use after release is caught.
inline Node*& freeLink(Node* n) { return n->parent; }

// A large released subtree whose nodes hold no variant is not taken apart at once: past its first
// batch of nodes, the rest waits whole in the shared pool, and a thread that needs nodes takes it
// over and hands its nodes out one by one in the order of a walk (a node before its children),
// which is the order a build asks for them: a tree read after releasing one of the same shape gets
// the same memory layout. Its heap strings are freed and its nodes counted as released as they are
// handed out; stats() and the end of a thread settle what is still waiting. Releasing a large tree
// therefore costs next to nothing, and the next build touches each node once instead of twice.
struct LocalPool {
  Node* head = nullptr;
  uint32_t count = 0;
  Node* bump = nullptr;
  Node* bumpEnd = nullptr;
  Node* cut = nullptr;  // see giveBack
  Node* reuse = nullptr;  // the next node of a released subtree taken over, in walk order
  int64_t live = 0;  // allocations minus releases on this thread, folded into the shared count

  ~LocalPool();
  void flushLive();
  void refill();
  void giveBack();
  // Frees the heap string of a node handed out from a released subtree.
  static void dropString(Node* n);
  // Puts the rest of the subtree being handed out on the free list, counted as released.
  void settle();

  // Takes n free nodes linked through their free links from the newest to the oldest (whose link
  // is null), without the live count: a whole batch is shared when this thread holds one already.
  void putChain(Node* newest, Node* oldest, uint32_t n);

  [[gnu::always_inline]] Node* allocate() {
    if (static_cast<uint64_t>(++live + 4096) > 8192) flushLive();  // beyond +-4096
    return take();
  }
  // Bulk builders count what they took (or freed, negative) once, with addLive.
  void addLive(int64_t n) {
    live += n;
    if (static_cast<uint64_t>(live + 4096) > 8192) flushLive();
  }
  [[gnu::always_inline]] Node* take() {
    if (reuse) return takeReleased();
    if (head) {
      Node* n = head;
      KORV_UNPOISON(n, sizeof(Node));
      head = freeLink(n);
      if (--count <= kBatch) cut = nullptr;
      // The next free node is the next one asked for: its line is on the way while this one is
      // filled in (a large tree's free nodes are far out of the cache).
      __builtin_prefetch(head, 1);
      // Lists of a released tree run down through memory: the lines a few nodes further on are
      // asked for early (a prefetch of a wrong guess costs nothing but the fetch).
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(head) - 8 * sizeof(Node)), 1);
      return n;
    }
    if (bump == bumpEnd) refill();
    if (reuse) return takeReleased();
    if (head) return take2();
    Node* n = bump++;
    KORV_UNPOISON(n, sizeof(Node));
    return n;
  }

  // The node at `reuse`, which steps on to the next one in walk order (null after the last). A
  // handed-out node's links are gone, so where the walk goes after its children is kept in the
  // last child: its next link, null at the end of a chain, takes the node's own next link (which
  // holds the same for a last child, and null at the end of the released subtree).
  [[gnu::always_inline]] Node* takeReleased() {
    Node* n = reuse;
    KORV_UNPOISON(n, sizeof(Node));
    if (Node* c = n->first) {
      c->prev->next = n->next;
      reuse = c;
    } else {
      reuse = n->next;
    }
    // A tree built in walk order lies in memory in walk order: the lines a few nodes on are asked
    // for early (the walk itself only learns them one node at a time).
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 8 * sizeof(Node), 1);
    --live;  // its release, counted now
    if (n->kind == Kind::String && n->inlineLen == 0) dropString(n);
    return n;
  }

  Node* take2() {
    Node* n = head;
    KORV_UNPOISON(n, sizeof(Node));
    head = freeLink(n);
    if (--count <= kBatch) cut = nullptr;
    return n;
  }

  [[gnu::always_inline]] void release(Node* n) {
    if (static_cast<uint64_t>(--live + 4096) > 8192) flushLive();
    put(n);
  }
  // Release without the live count: bulk releases count what they freed once, with addLive.
  [[gnu::always_inline]] void put(Node* n) {
    freeLink(n) = head;
    KORV_POISON(reinterpret_cast<char*>(n) + sizeof(Node*), sizeof(Node) - sizeof(Node*));
    head = n;
    ++count;
    if (count == kBatch + 1) {
      cut = n;
    } else if (count >= 2 * kBatch) {
      giveBack();
    }
  }
};

// ---- identities and sort keys -----------------------------------------------------------------
// Reserved per thread in blocks so that loading a large tree touches the shared counters rarely.
constexpr uint32_t kIdBlock = 256;

// The two blocks are of one size and run out together: a node's sort key is its identity plus
// keyOffset (modulo 2^64).
struct LocalIds {
  uint32_t nextId = 0;
  uint32_t endId = 0;  // nextId reaching it: both blocks are used up
  uint64_t keyOffset = 0;
  uint64_t siblingSteps = 0;

  void reserve();  // a block of each
};

// Everything a thread keeps for itself, reached with one thread-local lookup.
struct ThreadData {
  LocalPool pool;
  LocalIds ids;
};

// Fills a node fresh from the pool: its links, no name and no value, a new sort key and identity.
[[gnu::always_inline]] inline Node* initNode(ThreadData& td, Node* n, Node* parent, Node* prev, uint32_t location) {
  LocalIds& ids = td.ids;
  uint32_t id = ids.nextId;
  if (id == ids.endId) {
    ids.reserve();
    id = ids.nextId;
  }
  ids.nextId = id + 1;
  const uint64_t key = id + ids.keyOffset;  // read before the stores below, which might alias it
  n->parent = parent;
  n->first = nullptr;
  n->next = nullptr;
  n->prev = prev;
  n->v.num = 0;
  n->sortKey = key;
  n->id = id;
  n->name = kNoName;
  n->location = location;
  n->kind = Kind::None;
  n->inlineLen = 0;
  n->spare = 0;
  return n;
}

// A node at the given source line, appended as the last child of `parent` (free when null). The
// caller counts the nodes it made into the live count with pool.addLive (before any is released).
[[gnu::always_inline]] inline Node* newChild(ThreadData& td, Node* parent, uint32_t location) {
  Node* n = td.pool.take();
  Node* prev = n;  // a free node's chain is itself
  if (parent) {
    if (Node* f = parent->first) {
      prev = f->prev;
      prev->next = n;
      f->prev = n;
    } else {
      parent->first = n;
    }
  }
  return initNode(td, n, parent, prev, location);
}

// The same for a parent known to have no children yet.
[[gnu::always_inline]] inline Node* newFirstChild(ThreadData& td, Node* parent, uint32_t location) {
  Node* n = td.pool.take();
  parent->first = n;
  return initNode(td, n, parent, n, location);
}

}  // namespace korvtree
