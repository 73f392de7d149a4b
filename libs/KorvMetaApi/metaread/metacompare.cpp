/*
 * Finds nodes in a tree by walking it, by climbing outward from a node, or by looking them up in a
 * sorted table. The walk functions pass nodes one by one to a comparator and stop at the first it
 * accepts; since the comparator is passed by reference, any state it keeps runs on through the
 * walk. The outward search compares sort keys directly and uses no comparator. The index lists the
 * nodes once and then answers by binary search; it belongs to one thread and finds nothing until a
 * root is set.
 */
#include "KorvMetaApi/metaread/metacompare.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "KorvCore/loader/mztls.h"

// ---- comparators -------------------------------------------------------------------------------

bool metaNodeCompareNameBaseC::readName(metaTreePtrT node) {
  if (!metaTreeHasName(node)) return false;
  // The string is reused for each node, so its content belongs to the current node only after a
  // true result; after false it still holds an earlier name.
  metaTreeReadNameInto(node, m_name);
  return true;
}

bool metaNodeCompareKeyC::matches(metaTreePtrT node) { return readName(node) && m_name == m_key; }

bool metaNodeCompareKeyNrC::matches(metaTreePtrT node) {
  if (!readName(node) || m_name != m_key) return false;
  // With a counter of 2 the first two matches lower it to 1 and then 0 and are rejected, and the
  // third is accepted. The counter then stays at 0, so the same object would accept each further
  // match at once.
  if (m_counter == 0) return true;
  --m_counter;
  return false;
}

bool metaNodeCompareKeyContainsC::matches(metaTreePtrT node) { return readName(node) && m_name.contains(m_key, true); }

bool metaNodeCompareDoubleC::matches(metaTreePtrT node) {
  return metaTreeHoldsNumber(node) && metaTreeReadNumber(node) == m_value;
}

bool metaNodeCompareKeyDoubleC::matches(metaTreePtrT node) {
  if (!readName(node) || m_name != m_key) return false;
  metaTreePtrT value = metaTreeGetFirstChild(node);
  return metaTreeHoldsNumber(value) && metaTreeReadNumber(value) == m_value;
}

bool metaNodeCompareKeyStrC::matches(metaTreePtrT node) {
  if (!readName(node) || m_name != m_key) return false;
  metaTreePtrT value = metaTreeGetFirstChild(node);
  if (!metaTreeHoldsString(value)) return false;
  metaTreeReadStringInto(value, m_value);
  return m_value == m_text;
}

bool metaNodeCompareStrC::matches(metaTreePtrT node) {
  if (!metaTreeHoldsString(node)) return false;
  metaTreeReadStringInto(node, m_value);
  return m_value == m_text;
}

bool metaNodeCompareStrContainsC::matches(metaTreePtrT node) {
  if (!metaTreeHoldsString(node)) return false;
  metaTreeReadStringInto(node, m_value);
  return m_value.contains(m_text, true);
}

// ---- walks -------------------------------------------------------------------------------------

namespace {

struct WalkFrameS {
  metaTreePtrT node;  // a node whose subtree is being searched; the walk resumes after it
  int32_t depth;      // the depth allowed at the node's level
};

// Depth-first pre-order over the chain from `start` and, down to `depth`, the subtrees; calls
// visit(node) for each node and stops when it returns true. Returns the node it stopped at.
template <class Visit>
metaTreePtrT walkChain(metaTreePtrT start, int32_t depth, Visit&& visit) {
  // For a chain A, B where A has children a1 and a2, depth 1 visits A, a1, a2, B, and depth 0
  // visits A, B. The walk never climbs above the chain it started in.
  std::vector<WalkFrameS> stack;
  metaTreePtrT node = start;
  int32_t level = depth;
  for (;;) {
    while (node) {
      if (visit(node)) return node;
      metaTreePtrT child = level > 0 ? metaTreeGetFirstChild(node) : nullptr;
      if (child) {
        // The parent is saved with its own level before the descent, because the level has to be
        // restored when its subtree is done.
        stack.push_back({node, level});
        node = child;
        --level;
      } else {
        node = metaTreeGetNextSibling(node);
      }
    }
    // The current chain has ended. With an empty stack that was the start chain and the search
    // failed; otherwise the walk goes on after the parent, whose frame must be read before it is
    // popped.
    if (stack.empty()) return nullptr;
    node = metaTreeGetNextSibling(stack.back().node);
    level = stack.back().depth;
    stack.pop_back();
  }
}

}  // namespace

metaTreePtrT metaTreeFindNode(metaTreePtrT start, metaNodeCompareInterfaceC& cmp, int32_t depth) {
  if (!start) return nullptr;
  return walkChain(start, depth, [&](metaTreePtrT n) { return cmp.matches(n); });
}

metaTreePtrT metaTreeFindChildByKey(metaTreePtrT start, const mzComStringC& key, int32_t depth) {
  metaNodeCompareKeyC cmp(key);
  return metaTreeFindNode(start, cmp, depth);
}

metaTreePtrT metaTreeFindNextNode(metaTreePtrT node, metaNodeCompareInterfaceC& cmp, int32_t depth) {
  if (!node) return nullptr;
  // Starting at the sibling leaves out the node's own subtree. Feeding each result back in
  // therefore steps through all matches of one chain when the depth is 0.
  return metaTreeFindNode(metaTreeGetNextSibling(node), cmp, depth);
}

metaTreePtrT metaTreeFindNextByKey(metaTreePtrT node, const mzComStringC& key, int32_t depth) {
  metaNodeCompareKeyC cmp(key);
  return metaTreeFindNextNode(node, cmp, depth);
}

metaTreePtrT metaTreeFindPrevNode(metaTreePtrT node, metaNodeCompareInterfaceC& cmp, int32_t depth) {
  if (!node) return nullptr;
  // Nearer siblings come first: from C in the chain A, B, C the order is B, B's subtree, A, A's
  // subtree. The children already lie one level down, so their search gets depth - 1.
  for (metaTreePtrT p = metaTreeGetPreviousSibling(node); p; p = metaTreeGetPreviousSibling(p)) {
    if (cmp.matches(p)) return p;
    if (depth > 0) {
      if (metaTreePtrT found = metaTreeFindNode(metaTreeGetFirstChild(p), cmp, depth - 1)) return found;
    }
  }
  return nullptr;
}

metaTreePtrT metaTreeFindPrevByKey(metaTreePtrT node, const mzComStringC& key, int32_t depth) {
  metaNodeCompareKeyC cmp(key);
  return metaTreeFindPrevNode(node, cmp, depth);
}

int32_t metaTreeCountMatches(metaTreePtrT start, metaNodeCompareInterfaceC& cmp, int32_t depth) {
  int32_t count = 0;
  if (start) {
    walkChain(start, depth, [&](metaTreePtrT n) {
      if (cmp.matches(n)) ++count;
      // Returning false even on a match keeps the walk going to the end, so its null result
      // carries no information and is dropped.
      return false;
    });
  }
  return count;
}

// ---- outward search ----------------------------------------------------------------------------

namespace {

// The chain from `start` at level `level` and the subtrees below it while the level stays at most
// `largest`; the first child `excluded` is not entered.
metaTreePtrT searchDown(metaTreePtrT start, int32_t level, int32_t largest, uint64_t key, metaTreePtrT excluded) {
  struct FrameS {
    metaTreePtrT node;
    int32_t level;
  };
  std::vector<FrameS> stack;
  metaTreePtrT node = start;
  for (;;) {
    while (node) {
      // The key is tested before the exclusion, so a node whose subtree is skipped can still be
      // the result itself.
      if (metaTreeGetSortKey(node) == key) return node;
      metaTreePtrT child = level < largest ? metaTreeGetFirstChild(node) : nullptr;
      // The excluded subtree is one of the start chain's: deeper chains are entered from their
      // own parent, which is never one of its children.
      if (child && (!stack.empty() || child != excluded)) {
        stack.push_back({node, level});
        node = child;
        ++level;
      } else {
        node = metaTreeGetNextSibling(node);
      }
    }
    if (stack.empty()) return nullptr;
    node = metaTreeGetNextSibling(stack.back().node);
    level = stack.back().level;
    stack.pop_back();
  }
}

}  // namespace

metaTreePtrT metaTreeFindNearByKey(metaTreePtrT start, int32_t smallest, int32_t largest, uint64_t sortKey,
                                   metaTreePtrT excluded) {
  int32_t level = 0;
  while (start) {
    // The start has level 0 and each step outward lowers it by one, so a window that does not
    // contain 0 gives null at once. With [-1, 0] the start chain is searched alone, then the
    // parent's chain and the children below it.
    if (level < smallest || level > largest) return nullptr;
    if (metaTreePtrT found = searchDown(start, level, largest, sortKey, excluded)) return found;
    // Then outward: the parent's chain, without the subtree just searched.
    metaTreePtrT parent = metaTreeGetParent(start);
    if (!parent || parent == excluded) return nullptr;
    // The exclusion takes effect only when this node is its parent's first child. If the search
    // began in the middle of a chain, the parent's children are walked again from the first one,
    // which brings in the siblings before the start.
    excluded = start;
    start = parent;
    --level;
  }
  return nullptr;
}

metaTreePtrT metaTreeFindNearByKeyAround(metaTreePtrT start, int32_t up, int32_t down, uint64_t sortKey,
                                         metaTreePtrT excluded) {
  // Both 3 and -3 give -3. Only values of zero or more are negated, so the negation cannot
  // overflow.
  const int32_t smallest = up == INT32_MIN ? INT32_MIN : (up < 0 ? up : -up);
  return metaTreeFindNearByKey(start, smallest, down, sortKey, excluded);
}

metaTreePtrT metaTreeFindNearByKey(metaTreePtrT start, uint64_t sortKey, metaTreePtrT excluded) {
  return metaTreeFindNearByKey(start, -1000, 1000, sortKey, excluded);
}

// ---- paged arrays ------------------------------------------------------------------------------

template <class T>
metaPagedArrayT<T>::~metaPagedArrayT() {
  for (uint32_t i = 0; i < m_pageCount; ++i) std::free(m_pages[i]);
  std::free(m_pages);
}

template <class T>
bool metaPagedArrayT<T>::addPage() {
  // Entries are raw zeroed memory and no constructor or destructor runs, so T must be a type for
  // which that is valid, such as the pointer and integer types instantiated below.
  T* page = static_cast<T*>(std::calloc(kPageEntries, sizeof(T)));
  if (!page) return false;
  // Only the table of page pointers may move here, not the pages. If realloc fails the old table
  // is still intact, so freeing the new page is all the cleanup needed.
  T** table = static_cast<T**>(std::realloc(m_pages, (m_pageCount + 1) * sizeof(T*)));
  if (!table) {
    std::free(page);
    return false;
  }
  m_pages = table;
  m_pages[m_pageCount++] = page;
  m_tableBytes = m_pageCount * sizeof(T*);
  return true;
}

template <class T>
bool metaPagedArrayT<T>::push(const T& value) {
  if (m_count == UINT32_MAX) return false;
  // Entry 65536 is the first on the second page: 65536 / 65536 = 1 is not below a page count of 1,
  // so a page is added. After clear the kept pages are filled again before new ones are allocated.
  if (m_count / kPageEntries >= m_pageCount && !addPage()) return false;
  (*this)[m_count++] = value;
  return true;
}

template <class T>
bool metaPagedArrayT<T>::resize(uint32_t count) {
  // The product is formed in 64 bits because 65536 pages of 65536 entries would wrap to 0 in 32
  // bits.
  while (static_cast<uint64_t>(m_pageCount) * kPageEntries < count) {
    if (!addPage()) return false;
  }
  // Pages kept by clear still hold old values, so new entries are zeroed here and not left to
  // calloc.
  for (uint32_t i = m_count; i < count; ++i) (*this)[i] = T{};
  m_count = count;
  return true;
}

// The member definitions are in this source file, so another element type needs its own
// instantiation here.
template class metaPagedArrayT<metaTreePtrT>;
template class metaPagedArrayT<uint32_t>;

// ---- sorted node index -------------------------------------------------------------------------

namespace {

// Over a list sorted by valueOf: the position of an entry equal to w when there is one, otherwise
// a neighbouring position; -1 for an empty list.
template <class ValueOf>
int64_t binarySearch(const metaPagedArrayT<uint32_t>& list, uint64_t w, ValueOf valueOf) {
  // Position 0 can be returned without having been compared: in 10, 20, 30 a search for 10 probes
  // 20, sets hi to 1 and returns 0, and a search for 5 does the same. Callers must therefore check
  // the entry they get. Among equal values any one may be returned.
  const uint64_t count = list.size();
  if (count == 0) return -1;
  uint64_t lo = 0, hi = count;
  for (;;) {
    const uint64_t mid = (hi + lo) / 2;
    const uint64_t v = valueOf(list[static_cast<uint32_t>(mid)]);
    if (v <= w) {
      if (v == w) return static_cast<int64_t>(mid);
      lo = mid;
    } else {
      hi = mid;
    }
    if (hi - lo <= 1) return static_cast<int64_t>((hi + lo) / 2);
  }
}

}  // namespace

void metaNodeIndexC::setRoot(metaTreePtrT root) {
  m_root = root;
  m_builtCounter = -1;
  // The lists are emptied at once because refresh does nothing for a null root, and lookups must
  // then find nothing.
  m_nodes.clear();
  m_byHandle.clear();
  m_byKey.clear();
}

void metaNodeIndexC::refresh(int force) {
  if (!m_root) return;
  // Without force a built index is kept even if the tree has changed since, so a caller that
  // altered the tree must pass force to see the change.
  if (!force && m_builtCounter != -1) return;
  const uint32_t counter = metaTreeGetChangeCounter();
  // The stored counter is 64 bits wide so that -1 differs from every 32-bit counter value.
  if (m_builtCounter == static_cast<int64_t>(counter)) return;
  build();
  m_builtCounter = counter;
}

void metaNodeIndexC::build() {
  m_nodes.clear();
  m_byHandle.clear();
  m_byKey.clear();

  // Pre-order over the root, its following siblings and their subtrees.
  std::vector<metaTreePtrT> resume;  // nodes whose next sibling comes after their subtree
  metaTreePtrT node = m_root;
  while (node) {
    if (!m_nodes.push(node)) break;  // out of memory: the index holds what fitted
    if (metaTreePtrT child = metaTreeGetFirstChild(node)) {
      resume.push_back(node);
      node = child;
      continue;
    }
    node = metaTreeGetNextSibling(node);
    // Climbs until some ancestor has a next sibling; when the stack runs out with no node left,
    // the table is complete.
    while (!node && !resume.empty()) {
      node = metaTreeGetNextSibling(resume.back());
      resume.pop_back();
    }
  }

  const uint32_t count = m_nodes.size();
  if (!m_byHandle.resize(count)) {
    m_nodes.clear();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The sorted lists hold positions in m_nodes, not nodes, so sorting them leaves the pre-order
    // table untouched. Nodes with sort key 0 are left out of the key list.
    m_byHandle[i] = i;
    if (metaTreeGetSortKey(m_nodes[i]) != 0 && !m_byKey.push(i)) break;
  }

  metaShellSort(m_byHandle, count,
                [this](uint32_t pos) { return reinterpret_cast<uint64_t>(m_nodes[pos]); });
  metaShellSort(m_byKey, m_byKey.size(), [this](uint32_t pos) { return metaTreeGetSortKey(m_nodes[pos]); });
}

uint32_t metaNodeIndexC::positionOf(metaTreePtrT node, int force) {
  refresh(force);
  if (!node) return 0;
  const int64_t at = binarySearch(m_byHandle, reinterpret_cast<uint64_t>(node),
                                  [this](uint32_t pos) { return reinterpret_cast<uint64_t>(m_nodes[pos]); });
  if (at < 0) return 0;
  const uint32_t pos = m_byHandle[static_cast<uint32_t>(at)];
  // The search may return a neighbour, so the handle is compared before the position is reported,
  // one higher because 0 means absent.
  return m_nodes[pos] == node ? pos + 1 : 0;
}

metaTreePtrT metaNodeIndexC::nodeAt(uint32_t position, int force) {
  refresh(force);
  if (position == 0 || position > m_nodes.size()) return nullptr;
  return m_nodes[position - 1];
}

metaTreePtrT metaNodeIndexC::findByKey(uint64_t sortKey, int force) {
  refresh(force);
  // Sort keys are read from the nodes during the search, not stored, so the list is in order only
  // while the keys are those of the last build.
  const int64_t at = binarySearch(m_byKey, sortKey, [this](uint32_t pos) { return metaTreeGetSortKey(m_nodes[pos]); });
  if (at < 0) return nullptr;
  metaTreePtrT node = m_nodes[m_byKey[static_cast<uint32_t>(at)]];
  return metaTreeGetSortKey(node) == sortKey ? node : nullptr;
}

namespace {

// The per-thread cell: one index, made on the thread's first use.
struct NodeIndexCellS {
  NodeIndexCellS() = default;
  // A copied cell starts without an index; sharing the pointer would make both destructors delete
  // the same object.
  NodeIndexCellS(const NodeIndexCellS&) {}
  NodeIndexCellS& operator=(const NodeIndexCellS&) = delete;
  ~NodeIndexCellS() { delete index; }
  metaNodeIndexC* index = nullptr;
};

}  // namespace

metaNodeIndexC& metaNodeIndexForThread() {
  static mzThreadLocalStorageMgrT<NodeIndexCellS> cells;
  NodeIndexCellS& cell = cells.get();
  if (!cell.index) cell.index = new metaNodeIndexC();
  return *cell.index;
}
