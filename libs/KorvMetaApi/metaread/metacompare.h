#pragma once
// Node comparators, the walks that use them, and the sorted node index.
//
// A walk starts at a node and follows its next siblings; `depth` says how many levels below the
// chain it may descend (0: the chain alone). The order is depth-first pre-order limited by depth,
// and the first accepted node wins. Walks use an explicit stack, so deep trees cannot exhaust the
// call stack.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"

// A condition on one node; built on the stack for one walk.
class metaNodeCompareInterfaceC {
 public:
  virtual ~metaNodeCompareInterfaceC() = default;
  virtual bool matches(metaTreePtrT node) = 0;
};

// Comparators that read the node's name token reuse one string object for the reads.
class metaNodeCompareNameBaseC : public metaNodeCompareInterfaceC {
 protected:
  // True when the node has a name token; the token is then in m_name.
  bool readName(metaTreePtrT node);
  mzComStringC m_name;
};

// The node's name token equals the key (case-sensitive).
class metaNodeCompareKeyC : public metaNodeCompareNameBaseC {
 public:
  explicit metaNodeCompareKeyC(const mzComStringC& key) : m_key(key) {}
  bool matches(metaTreePtrT node) override;
  const mzComStringC& key() const { return m_key; }

 private:
  mzComStringC m_key;
};

// Accepts the (counter + 1)-th node named by the key that the walk meets: each match before it
// counts the counter down. One object serves one walk.
class metaNodeCompareKeyNrC : public metaNodeCompareNameBaseC {
 public:
  metaNodeCompareKeyNrC(const mzComStringC& key, int32_t counter) : m_key(key), m_counter(counter) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_key;
  int32_t m_counter;
};

// The node's name token contains the key (case-sensitive).
class metaNodeCompareKeyContainsC : public metaNodeCompareNameBaseC {
 public:
  explicit metaNodeCompareKeyContainsC(const mzComStringC& key) : m_key(key) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_key;
};

// The node holds a number equal to the value (exact; NaN equals nothing).
class metaNodeCompareDoubleC : public metaNodeCompareInterfaceC {
 public:
  explicit metaNodeCompareDoubleC(double value) : m_value(value) {}
  bool matches(metaTreePtrT node) override;

 private:
  double m_value;
};

// The node is named by the key and its first child holds a number equal to the value.
class metaNodeCompareKeyDoubleC : public metaNodeCompareNameBaseC {
 public:
  metaNodeCompareKeyDoubleC(const mzComStringC& key, double value) : m_key(key), m_value(value) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_key;
  double m_value;
};

// The node is named by the key and its first child holds a string equal to the text.
class metaNodeCompareKeyStrC : public metaNodeCompareNameBaseC {
 public:
  metaNodeCompareKeyStrC(const mzComStringC& key, const mzComStringC& text) : m_key(key), m_text(text) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_key;
  mzComStringC m_text;
  mzComStringC m_value;
};

// The node holds a string equal to the text.
class metaNodeCompareStrC : public metaNodeCompareInterfaceC {
 public:
  explicit metaNodeCompareStrC(const mzComStringC& text) : m_text(text) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_text;
  mzComStringC m_value;
};

// The node holds a string that contains the text (case-sensitive).
class metaNodeCompareStrContainsC : public metaNodeCompareInterfaceC {
 public:
  explicit metaNodeCompareStrContainsC(const mzComStringC& text) : m_text(text) {}
  bool matches(metaTreePtrT node) override;

 private:
  mzComStringC m_text;
  mzComStringC m_value;
};

// ---- walks ---------------------------------------------------------------------------------------

// The first node accepted from `start` on; null when none.
metaTreePtrT metaTreeFindNode(metaTreePtrT start, metaNodeCompareInterfaceC& cmp, int32_t depth);
metaTreePtrT metaTreeFindChildByKey(metaTreePtrT start, const mzComStringC& key, int32_t depth);
// The same, starting with the node's next sibling.
metaTreePtrT metaTreeFindNextNode(metaTreePtrT node, metaNodeCompareInterfaceC& cmp, int32_t depth);
metaTreePtrT metaTreeFindNextByKey(metaTreePtrT node, const mzComStringC& key, int32_t depth);
// Walks the previous siblings instead, each with its subtree searched forward.
metaTreePtrT metaTreeFindPrevNode(metaTreePtrT node, metaNodeCompareInterfaceC& cmp, int32_t depth);
metaTreePtrT metaTreeFindPrevByKey(metaTreePtrT node, const mzComStringC& key, int32_t depth);
// The number of nodes accepted in the chain and, down to the depth, in their subtrees.
int32_t metaTreeCountMatches(metaTreePtrT start, metaNodeCompareInterfaceC& cmp, int32_t depth);

// Outward search for the node with the sort key: the chain from `start` and the subtrees below it,
// then the parent's chain and its other subtrees, and so on, while the level relative to the start
// (below: positive, above: negative) stays within [smallest, largest]. `excluded` is a node whose
// subtree is not entered (null for none).
metaTreePtrT metaTreeFindNearByKey(metaTreePtrT start, int32_t smallest, int32_t largest, uint64_t sortKey,
                                   metaTreePtrT excluded);
// The window given as (up, down), meaning [-|up|, down].
metaTreePtrT metaTreeFindNearByKeyAround(metaTreePtrT start, int32_t up, int32_t down, uint64_t sortKey,
                                         metaTreePtrT excluded);
// The window [-1000, 1000].
metaTreePtrT metaTreeFindNearByKey(metaTreePtrT start, uint64_t sortKey, metaTreePtrT excluded = nullptr);

// ---- sorted node index ---------------------------------------------------------------------------

// An array of T in pages of 65,536 entries; pages are added one at a time and freed only with the
// array, so entries never move.
template <class T>
class metaPagedArrayT {
 public:
  static constexpr uint32_t kPageEntries = 65536;

  metaPagedArrayT() = default;
  ~metaPagedArrayT();
  metaPagedArrayT(const metaPagedArrayT&) = delete;
  metaPagedArrayT& operator=(const metaPagedArrayT&) = delete;

  uint32_t size() const { return m_count; }
  T& operator[](uint32_t i) { return m_pages[i / kPageEntries][i % kPageEntries]; }
  const T& operator[](uint32_t i) const { return m_pages[i / kPageEntries][i % kPageEntries]; }
  // Appends one entry (false when memory ran out; the array is unchanged then).
  bool push(const T& value);
  // Sets the number of entries (new entries are zero); false when memory ran out.
  bool resize(uint32_t count);
  // Forgets the entries; the pages stay.
  void clear() { m_count = 0; }

 private:
  bool addPage();

  T** m_pages = nullptr;
  uint64_t m_tableBytes = 0;
  uint32_t m_pageCount = 0;
  uint32_t m_count = 0;
};

// A table of every node of one tree in depth-first pre-order, with lists sorted by handle and by
// sort key for logarithmic lookups. Positions are 1-based; 0 means absent. Each thread has its own
// index (metaNodeIndexForThread).
class metaNodeIndexC {
 public:
  metaNodeIndexC() = default;
  metaNodeIndexC(const metaNodeIndexC&) = delete;
  metaNodeIndexC& operator=(const metaNodeIndexC&) = delete;

  // Stores the root and empties the index; the next lookup builds it.
  void setRoot(metaTreePtrT root);
  metaTreePtrT root() const { return m_root; }

  // Builds the index when it was never built since setRoot; with force also rebuilds it when the
  // tree's change counter moved since the last build.
  void refresh(int force);

  // 1-based pre-order position of the node; 0 when it is not in the index.
  uint32_t positionOf(metaTreePtrT node, int force = 0);
  // The node at a 1-based position; null for 0 or beyond the count.
  metaTreePtrT nodeAt(uint32_t position, int force = 0);
  // A node with the sort key; null when none.
  metaTreePtrT findByKey(uint64_t sortKey, int force = 0);
  // Number of nodes indexed (after the last build).
  uint32_t count() const { return m_nodes.size(); }

 private:
  void build();

  metaPagedArrayT<metaTreePtrT> m_nodes;
  metaPagedArrayT<uint32_t> m_byHandle;
  metaPagedArrayT<uint32_t> m_byKey;
  metaTreePtrT m_root = nullptr;
  int64_t m_builtCounter = -1;  // -1: never built since setRoot
};

// The calling thread's node index, together with the root it was last set to (set the root with
// setRoot when a different tree is to be indexed).
metaNodeIndexC& metaNodeIndexForThread();

// Shell sort of `count` 32-bit entries by the 64-bit value `valueOf(entry)`, ascending; in place.
// The gaps are 1 when count / 9 is below 2, otherwise the first of 4, 13, 40, 121, ... not below
// count / 9, then each third down to 1. `gapSeen` (optional) is told each gap, in order.
template <class Array, class ValueOf>
void metaShellSort(Array& a, uint32_t count, ValueOf valueOf, void (*gapSeen)(void*, uint32_t) = nullptr,
                   void* gapContext = nullptr) {
  if (count == 0) return;
  uint32_t h = 1;
  const uint32_t ninth = count / 9;
  if (ninth >= 2) {
    h = 4;
    while (h < ninth) h = 3 * h + 1;
  }
  for (; h > 0; h /= 3) {
    if (gapSeen) gapSeen(gapContext, h);
    for (uint32_t i = h; i < count; ++i) {
      const uint32_t v = a[i];
      const uint64_t key = valueOf(v);
      uint32_t j = i;
      while (j >= h && valueOf(a[j - h]) > key) {
        a[j] = a[j - h];
        j -= h;
      }
      a[j] = v;
    }
  }
}
