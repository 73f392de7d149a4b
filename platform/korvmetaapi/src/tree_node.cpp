// Node storage, keys, counters and the structural operations of the tree.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "tree_core.h"
#include "tree_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


namespace korvtree {

struct HeapString {
  uint32_t length;
  char data[1];
};

namespace {

// ---- node pool (shared part; see tree_pool.h) -------------------------------------------------
constexpr size_t kSlabBytes = 2 * 1024 * 1024;

struct Batch {
  Node* head;
  uint32_t count;
};

struct SharedPool {
  std::mutex lock;
  std::vector<Batch> batches;
  std::vector<void*> slabs;
  char* slabNext = nullptr;
  char* slabEnd = nullptr;

  // Pages are cut from 2 MiB slabs, aligned so that the system may back them with huge pages: a
  // large tree then costs a few page faults instead of one per 4 KiB. Called under the lock.
  void* takePage() {
    if (slabNext == slabEnd) {
      void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
      if (!slab) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
      madvise(slab, kSlabBytes, MADV_HUGEPAGE);  // a hint; refused or ignored, nothing changes
#endif
      slabs.push_back(slab);
      slabNext = static_cast<char*>(slab);
      slabEnd = slabNext + kSlabBytes;
    }
    void* page = slabNext;
    slabNext += kPageBytes;
    return page;
  }
  std::atomic<uint64_t> pageBytes{0};
  std::atomic<int64_t> liveNodes{0};
  // Released subtrees waiting whole, each by its next node in walk order (see LocalPool).
  std::vector<Node*> released;

  Node* popReleased() {  // under the lock
    if (released.empty()) return nullptr;
    Node* rest = released.back();
    released.pop_back();
    return rest;
  }
  Node* takeReleased() {
    std::lock_guard<std::mutex> guard(lock);
    return popReleased();
  }
};

SharedPool& sharedPool() {
  static SharedPool* pool = new SharedPool;  // lives as long as the process
  return *pool;
}

std::atomic<uint32_t> gNextIdentity{1};
std::atomic<uint64_t> gNextSortKey{1};

}  // namespace

LocalPool::~LocalPool() {
  settle();
  SharedPool& sp = sharedPool();
  std::lock_guard<std::mutex> guard(sp.lock);
  while (bump != bumpEnd) {
    Node* n = bump++;
    KORV_UNPOISON(n, sizeof(Node));
    freeLink(n) = head;
    KORV_POISON(reinterpret_cast<char*>(n) + sizeof(Node*), sizeof(Node) - sizeof(Node*));
    head = n;
    ++count;
  }
  if (head) sp.batches.push_back({head, count});
  sp.liveNodes.fetch_add(live, std::memory_order_relaxed);
}

void LocalPool::flushLive() {
  sharedPool().liveNodes.fetch_add(live, std::memory_order_relaxed);
  live = 0;
}

void LocalPool::refill() {
  SharedPool& sp = sharedPool();
  {
    std::lock_guard<std::mutex> guard(sp.lock);
    if (!sp.batches.empty()) {
      Batch b = sp.batches.back();
      sp.batches.pop_back();
      head = b.head;
      count = b.count;
      cut = nullptr;
      return;
    }
    if ((reuse = sp.popReleased())) return;
  }
  void* page = nullptr;
  {
    std::lock_guard<std::mutex> guard(sp.lock);
    page = sp.takePage();
  }
  KORV_POISON(page, kPageBytes);
  sp.pageBytes.fetch_add(kPageBytes, std::memory_order_relaxed);
  bump = static_cast<Node*>(page);
  bumpEnd = bump + kNodesPerPage;
}

void LocalPool::putChain(Node* newest, Node* oldest, uint32_t n) {
  if (n == kBatch && count >= kBatch) {  // this thread holds enough: the batch is shared
    SharedPool& sp = sharedPool();
    std::lock_guard<std::mutex> guard(sp.lock);
    sp.batches.push_back({newest, n});
    return;
  }
  freeLink(oldest) = head;
  head = newest;
  count += n;
  cut = nullptr;
  while (count >= 2 * kBatch) giveBack();
}

// Hands kBatch nodes of the free list to the shared pool. When the list grew from kBatch to
// 2 * kBatch by releases, `cut` is the node released when it passed kBatch: the newest kBatch
// nodes run from the head to it. Otherwise (a batch of another size was taken over) the oldest
// kBatch nodes are found by a walk.
void LocalPool::giveBack() {
  Node* rest = nullptr;
  if (cut && count == 2 * kBatch) {
    rest = head;
    KORV_UNPOISON(cut, sizeof(Node*));
    head = freeLink(cut);
    freeLink(cut) = nullptr;
  } else {
    Node* keep = head;
    for (uint32_t i = 1; i < count - kBatch; ++i) {
      KORV_UNPOISON(keep, sizeof(Node*));
      keep = freeLink(keep);
    }
    rest = freeLink(keep);
    freeLink(keep) = nullptr;
  }
  cut = nullptr;
  count -= kBatch;
  SharedPool& sp = sharedPool();
  std::lock_guard<std::mutex> guard(sp.lock);
  sp.batches.push_back({rest, kBatch});
}

void LocalPool::settle() {
  while (reuse) put(takeReleased());
}

void LocalIds::reserve() {
  uint32_t start = gNextIdentity.fetch_add(kIdBlock, std::memory_order_relaxed);
  if (start == 0 || start + kIdBlock < start) {
    // The 32-bit range wrapped around: identity 0 stays unused.
    start = gNextIdentity.fetch_add(kIdBlock, std::memory_order_relaxed);
  }
  nextId = start;
  endId = start + kIdBlock;
  keyOffset = gNextSortKey.fetch_add(kIdBlock, std::memory_order_relaxed) - start;
}

namespace {

std::atomic<uint64_t> gHeapBytes{0};
// Nodes holding a variant: while there are none, no released subtree can hold one, and its release
// may wait (a variant may own an engine value, which must be released with its node).
std::atomic<int64_t> gVariantNodes{0};

std::atomic<uint32_t> gChange{1};

}  // namespace

namespace {

thread_local ThreadData tlData;

// The calling thread's data through a call the compiler keeps: loops that hold on to it then use
// one address instead of asking for the thread-local address again at every node.
[[gnu::noinline]] ThreadData& localData() { return tlData; }

OpaqueHooks gHooks;

// ---- keys -------------------------------------------------------------------------------------
struct KeyEntry {
  std::string utf8;
  std::u16string utf16;
  uint32_t folded = 0;
  bool ident = false;  // written without quotes
};

constexpr uint32_t kKeyChunkBits = 10;
constexpr uint32_t kKeyChunk = 1u << kKeyChunkBits;
constexpr uint32_t kKeyChunks = 1u << 16;

struct KeyTable {
  std::shared_mutex lock;
  std::unordered_map<std::string, uint32_t> byText;
  std::atomic<KeyEntry*> chunks[kKeyChunks] = {};
  uint32_t count = 1;  // token 0 means "no name"

  KeyEntry& at(uint32_t token) {
    return chunks[token >> kKeyChunkBits].load(std::memory_order_acquire)[token & (kKeyChunk - 1)];
  }
};

KeyTable& keyTable() {
  static KeyTable* table = new KeyTable;  // lives as long as the process
  return *table;
}

std::string foldText(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00C0..U+00DE without U+00D7: the second byte 0x80..0x9E maps to 0xA0..0xBE.
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

uint32_t internLocked(KeyTable& t, std::string_view utf8, bool* created) {
  auto it = t.byText.find(std::string(utf8));
  if (it != t.byText.end()) return it->second;
  if (t.count >= kKeyChunk * kKeyChunks) throw std::bad_alloc();
  uint32_t token = t.count;
  uint32_t chunk = token >> kKeyChunkBits;
  if (!t.chunks[chunk].load(std::memory_order_relaxed)) {
    t.chunks[chunk].store(new KeyEntry[kKeyChunk], std::memory_order_release);
  }
  KeyEntry& e = t.at(token);
  e.utf8.assign(utf8);
  utf8ToUtf16(utf8, e.utf16);
  e.ident = isIdentifier(utf8);
  e.folded = token;
  ++t.count;
  t.byText.emplace(e.utf8, token);
  *created = true;
  return token;
}

}  // namespace

// ---- keys -------------------------------------------------------------------------------------
uint32_t internKey(std::string_view utf8) {
  KeyTable& t = keyTable();
  {
    std::shared_lock<std::shared_mutex> guard(t.lock);
    auto it = t.byText.find(std::string(utf8));
    if (it != t.byText.end()) return it->second;
  }
  std::unique_lock<std::shared_mutex> guard(t.lock);
  bool created = false;
  uint32_t token = internLocked(t, utf8, &created);
  if (created) {
    std::string folded = foldText(utf8);
    if (folded != utf8) {
      bool dummy = false;
      uint32_t f = internLocked(t, folded, &dummy);
      t.at(token).folded = f;
    }
  }
  return token;
}

std::string_view keyText(uint32_t token) {
  if (token == kNoName) return {};
  return keyTable().at(token).utf8;
}

std::string_view keyText(uint32_t token, bool* ident) {
  if (token == kNoName) {
    *ident = false;
    return {};
  }
  const KeyEntry& e = keyTable().at(token);
  *ident = e.ident;
  return e.utf8;
}

const std::u16string& keyText16(uint32_t token) {
  static const std::u16string empty;
  if (token == kNoName) return empty;
  return keyTable().at(token).utf16;
}

uint32_t foldedKey(uint32_t token) {
  if (token == kNoName) return kNoName;
  return keyTable().at(token).folded;
}

void setOpaqueHooks(const OpaqueHooks& hooks) { gHooks = hooks; }

// ---- counters ---------------------------------------------------------------------------------
uint32_t changeCounter() { return gChange.load(std::memory_order_acquire); }

void noteChange() {
  // The value 0xFFFFFFFF is skipped: callers use -1 as "never seen".
  if (gChange.fetch_add(1, std::memory_order_acq_rel) + 1 == UINT32_MAX) {
    gChange.fetch_add(1, std::memory_order_acq_rel);
  }
}

Stats stats() {
  // Released subtrees still waiting are put on the free list first, so that the counts are exact.
  LocalPool& pool = tlData.pool;
  pool.settle();
  while (Node* rest = sharedPool().takeReleased()) {
    pool.reuse = rest;
    pool.settle();
  }
  pool.flushLive();
  SharedPool& sp = sharedPool();
  return Stats{static_cast<uint64_t>(std::max<int64_t>(0, sp.liveNodes.load())),
               sp.pageBytes.load(), gHeapBytes.load(), tlData.ids.siblingSteps};
}

// ---- values -----------------------------------------------------------------------------------
namespace {

void freeValue(Node* n) {
  if (n->kind == Kind::String && n->inlineLen == 0) {
    gHeapBytes.fetch_sub(sizeof(HeapString) + n->v.str->length, std::memory_order_relaxed);
    std::free(n->v.str);
  } else if (n->kind == Kind::Variant) {
    VariantValue* var = n->v.var;
    if (var->kind == VarKind::Opaque && var->opaque && gHooks.release) gHooks.release(var->opaque);
    gHeapBytes.fetch_sub(sizeof(VariantValue) + var->s.capacity(), std::memory_order_relaxed);
    gVariantNodes.fetch_sub(1, std::memory_order_relaxed);
    delete var;
  }
  n->kind = Kind::None;
  n->inlineLen = 0;
  n->v.num = 0;
}

void storeString(Node* n, std::string_view s) {
  if (s.size() <= sizeof(n->v.inl)) {
    std::memcpy(n->v.inl, s.data(), s.size());
    n->inlineLen = static_cast<uint8_t>(s.size() + 1);
  } else {
    if (s.size() > UINT32_MAX - sizeof(HeapString)) throw std::bad_alloc();
    auto* h = static_cast<HeapString*>(std::malloc(sizeof(HeapString) + s.size()));
    if (!h) throw std::bad_alloc();
    h->length = static_cast<uint32_t>(s.size());
    std::memcpy(h->data, s.data(), s.size());
    gHeapBytes.fetch_add(sizeof(HeapString) + s.size(), std::memory_order_relaxed);
    n->v.str = h;
    n->inlineLen = 0;
  }
  n->kind = Kind::String;
}

VariantValue* cloneVariant(const VariantValue& src) {
  auto* v = new VariantValue(src);
  if (v->kind == VarKind::Opaque) {
    v->opaque = (src.opaque && gHooks.copy) ? gHooks.copy(src.opaque) : nullptr;
  }
  gHeapBytes.fetch_add(sizeof(VariantValue) + v->s.capacity(), std::memory_order_relaxed);
  gVariantNodes.fetch_add(1, std::memory_order_relaxed);
  return v;
}

void copyValue(Node* dst, const Node* src) {
  switch (src->kind) {
    case Kind::None: break;
    case Kind::Number: dst->v.num = src->v.num; dst->kind = Kind::Number; break;
    case Kind::KeyToken: dst->v.token = src->v.token; dst->kind = Kind::KeyToken; break;
    case Kind::String: storeString(dst, stringValue(src)); break;
    case Kind::Variant: dst->v.var = cloneVariant(*src->v.var); dst->kind = Kind::Variant; break;
  }
}

Node* rawNode(ThreadData& td) {
  Node* n = td.pool.allocate();
  return initNode(td, n, nullptr, n, 0);  // a lone node's chain is itself
}

Node* cloneContent(ThreadData& td, const Node* src) {
  Node* n = rawNode(td);
  n->name = src->name;
  n->sortKey = src->sortKey;
  n->location = src->location;
  copyValue(n, src);
  return n;
}

// The rest of a released subtree (its next node in walk order; see LocalPool) waits whole in the
// shared pool. Under AddressSanitizer its nodes are poisoned from the sort key on, so that a use
// after release is still caught; the links that its walk follows stay readable, and so does the
// value slot, where the leak checker finds the long strings that are freed when their nodes are
// reused. The walk sets the links where it continues as handing the nodes out does.
void deferRelease(Node* rest) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr size_t kLinks = offsetof(Node, sortKey);
  for (Node* x = rest; x;) {
    KORV_POISON(reinterpret_cast<char*>(x) + kLinks, sizeof(Node) - kLinks);
    if (Node* c = x->first) {
      c->prev->next = x->next;
      x = c;
    } else {
      x = x->next;
    }
  }
#endif
  SharedPool& sp = sharedPool();
  std::lock_guard<std::mutex> guard(sp.lock);
  sp.released.push_back(rest);
}

// Releases so far, in every thread: a node remembered from before a release may have been freed,
// and is not read.
std::atomic<uint64_t> gReleases{0};

// Frees a node that is no longer linked anywhere, with its subtree, without recursion: the
// children of every freed node are spliced into the work list through their sibling links.
void freeSubtree(Node* n) {
  gReleases.fetch_add(1, std::memory_order_relaxed);
  n->next = nullptr;
  LocalPool& pool = localData().pool;
  Node* work = n;
  // Freed nodes are pushed onto a chain of their own (the newest first, as on the free list) that
  // goes to the pool a batch at a time. The work list is the rest of the subtree in walk order, as
  // a released subtree is handed out again: after the first batch, a large subtree without
  // variants leaves the rest to wait whole.
  Node* chain = nullptr;
  Node* oldest = nullptr;
  uint32_t length = 0;
  int64_t freed = 0;
  while (work) {
    Node* x = work;
    work = x->next;
    if (x->first) {
      Node* tail = x->first->prev;
      tail->next = work;
      work = x->first;
    }
    if (x->kind == Kind::String || x->kind == Kind::Variant) freeValue(x);
    KORV_POISON(reinterpret_cast<char*>(x) + sizeof(Node*), sizeof(Node) - sizeof(Node*));
    if (!chain) oldest = x;
    freeLink(x) = chain;
    chain = x;
    if (++length == kBatch) {
      pool.putChain(chain, oldest, length);
      freed += length;
      chain = nullptr;
      length = 0;
      if (work && gVariantNodes.load(std::memory_order_relaxed) == 0) {
        deferRelease(work);
        break;
      }
    }
  }
  if (chain) pool.putChain(chain, oldest, length);
  pool.addLive(-(freed + length));
}

Node* chainHead(Node* n) {
  if (n->parent) return n->parent->first;
  while (!isChainHead(n)) n = n->prev;
  return n;
}

// Removes a node from its parent or free chain; it stays a single free node.
void unlinkSingle(Node* n) {
  Node* p = n->parent;
  Node* nx = n->next;
  if (isChainHead(n)) {
    if (nx) nx->prev = n->prev;
    if (p) p->first = nx;
  } else {
    Node* pv = n->prev;
    pv->next = nx;
    if (nx) {
      nx->prev = pv;
    } else {
      chainHead(pv)->prev = pv;
    }
  }
  n->parent = nullptr;
  n->next = nullptr;
  n->prev = n;
}

bool isLinked(const Node* n) { return n->parent || n->next || n->prev != n; }

// True when `n` is `target` or one of its ancestors; also true when `target`'s topmost node is
// `n` or one of the nodes of n's free chain segment from n on (when wholeSegment is set).
bool wouldCycle(const Node* n, const Node* target, bool wholeSegment) {
  bool segment = wholeSegment && !n->parent;
  bool leaves = !n->first;
  for (const Node* s = n->next; segment && leaves && s; s = s->next) leaves = !s->first;
  if (leaves) {
    // Nodes without children can only meet themselves: no walk up the (possibly deep) target.
    if (target == n) return true;
    for (const Node* s = n->next; segment && !target->parent && s; s = s->next) {
      if (s == target) return true;
    }
    return false;
  }
  const Node* top = target;
  for (const Node* a = target; a; a = a->parent) {
    if (a == n) return true;
    top = a;
  }
  if (wholeSegment && !n->parent) {
    for (const Node* s = n->next; s; s = s->next) {
      if (s == top) return true;
    }
  }
  return false;
}

// The free chain this thread last linked a node at the end of: its new tail and its head. A chain
// built by linking each node after the last one finds its head here (the head keeps the tail)
// instead of walking back the whole chain every time. It is believed only while no node has been
// released since and the head still names the node as its tail.
struct FreeChainEnd {
  const Node* tail = nullptr;
  Node* head = nullptr;
  uint64_t releases = 0;
};
thread_local FreeChainEnd tlFreeChainEnd;

// The head of the free chain whose last node is `tail`.
Node* freeChainHead(Node* tail) {
  const FreeChainEnd& end = tlFreeChainEnd;
  if (end.tail == tail && end.releases == gReleases.load(std::memory_order_relaxed) && end.head->prev == tail &&
      !end.head->parent)
    return end.head;
  return chainHead(tail);
}

// Links a single free node after ref (which is in a tree or a free chain).
void linkSingleAfter(Node* n, Node* ref) {
  Node* nx = ref->next;
  n->parent = ref->parent;
  n->prev = ref;
  n->next = nx;
  ref->next = n;
  if (nx) {
    nx->prev = n;
  } else if (ref->parent) {
    ref->parent->first->prev = n;
  } else {
    Node* head = freeChainHead(ref);
    head->prev = n;
    tlFreeChainEnd = FreeChainEnd{n, head, gReleases.load(std::memory_order_relaxed)};
  }
}

// Links a single free node before ref.
void linkSingleBefore(Node* n, Node* ref) {
  if (!isChainHead(ref)) {
    linkSingleAfter(n, ref->prev);
    return;
  }
  n->parent = ref->parent;
  n->next = ref;
  n->prev = ref->prev;  // the tail
  ref->prev = n;
  if (n->parent) n->parent->first = n;
}

// Walks two subtrees in step; `visit` compares the current pair and returns non-zero to stop.
template <typename Visit>
int32_t walkPair(const Node* a, const Node* b, Visit visit) {
  const Node* ra = a;
  for (;;) {
    if (int32_t r = visit(a, b)) return r;
    if (a->first || b->first) {
      if (!a->first) return -1;
      if (!b->first) return 1;
      a = a->first;
      b = b->first;
      continue;
    }
    for (;;) {
      if (a == ra) return 0;
      if (a->next || b->next) {
        if (!a->next) return -1;
        if (!b->next) return 1;
        a = a->next;
        b = b->next;
        break;
      }
      a = a->parent;
      b = b->parent;
    }
  }
}

int32_t compareNumbers(double x, double y) {
  // Total order: -inf .. -0 == 0 .. +inf, then every NaN (all NaNs equal).
  bool nx = x != x, ny = y != y;
  if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t compareText(std::string_view x, std::string_view y) {
  int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t compareKeys(uint32_t x, uint32_t y) {
  if (keysMatch(x, y)) return 0;
  if (x == kNoName) return -1;
  if (y == kNoName) return 1;
  return compareText(keyText(foldedKey(x)), keyText(foldedKey(y)));
}

int32_t compareVariants(const VariantValue& x, const VariantValue& y) {
  if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
  switch (x.kind) {
    case VarKind::Empty:
    case VarKind::Null: return 0;
    case VarKind::Bool: return x.b == y.b ? 0 : (x.b ? 1 : -1);
    case VarKind::Int:
    case VarKind::Int64: return x.i == y.i ? 0 : (x.i < y.i ? -1 : 1);
    case VarKind::Double: return compareNumbers(x.d, y.d);
    case VarKind::String: return compareText(x.s, y.s);
    case VarKind::Opaque: return x.opaque == y.opaque ? 0 : (x.opaque < y.opaque ? -1 : 1);
  }
  return 0;
}

int32_t compareValues(const Node* a, const Node* b) {
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  switch (a->kind) {
    case Kind::None: return 0;
    case Kind::Number: return compareNumbers(a->v.num, b->v.num);
    case Kind::String: return compareText(stringValue(a), stringValue(b));
    case Kind::KeyToken: return compareKeys(a->v.token, b->v.token);
    case Kind::Variant: return compareVariants(*a->v.var, *b->v.var);
  }
  return 0;
}

int32_t compareContent(const Node* a, const Node* b) {
  if (int32_t c = compareKeys(a->name, b->name)) return c;
  return compareValues(a, b);
}

struct CursorEntry {
  const Node* start = nullptr;
  uint32_t counter = 0;
  int32_t index = 0;
  Node* node = nullptr;
};
struct LengthEntry {
  const Node* start = nullptr;
  uint32_t counter = 0;
  int32_t length = 0;
};
struct LocalCursors {
  CursorEntry steps[4];
  LengthEntry lengths[2];
  uint32_t nextStep = 0, nextLength = 0;
};
thread_local LocalCursors tlCursors;

}  // namespace

void LocalPool::dropString(Node* n) { freeValue(n); }

// ---- creation and release ---------------------------------------------------------------------
ThreadData& threadData() { return tlData; }
Node* newNode(ThreadData& td) { return rawNode(td); }

Node* newNode() { return rawNode(tlData); }

Node* newNamed(std::string_view key) {
  Node* n = rawNode(tlData);
  n->name = internKey(key);
  return n;
}

Node* newNumber(double value) {
  Node* n = rawNode(tlData);
  n->kind = Kind::Number;
  n->v.num = value;
  return n;
}

Node* newString(std::string_view utf8) {
  Node* n = rawNode(tlData);
  storeString(n, utf8);
  return n;
}

void releaseNode(Node* n) {
  if (!n) return;
  if (isLinked(n)) unlinkSingle(n);
  freeSubtree(n);
  noteChange();
}

// ---- content ----------------------------------------------------------------------------------
std::string_view stringValue(const Node* n) {
  if (!n || n->kind != Kind::String) return {};
  if (n->inlineLen) return std::string_view(n->v.inl, n->inlineLen - 1u);
  return std::string_view(n->v.str->data, n->v.str->length);
}

void setName(Node* n, std::string_view key) { setNameToken(n, internKey(key)); }

void setNameToken(Node* n, uint32_t token) {
  if (!n) return;
  n->name = token;
  noteChange();
}

void setNumber(Node* n, double value) {
  if (!n) return;
  freeValue(n);
  n->kind = Kind::Number;
  n->v.num = value;
  noteChange();
}

void setString(Node* n, std::string_view utf8) {
  if (!n) return;
  freeValue(n);
  storeString(n, utf8);
  noteChange();
}

void setKeyToken(Node* n, std::string_view key) {
  if (!n) return;
  uint32_t token = internKey(key);
  freeValue(n);
  n->kind = Kind::KeyToken;
  n->v.token = token;
  noteChange();
}

void setVariant(Node* n, VariantValue value) {
  if (!n) {
    if (value.kind == VarKind::Opaque && value.opaque && gHooks.release) gHooks.release(value.opaque);
    return;
  }
  auto* v = new VariantValue(std::move(value));
  freeValue(n);
  gHeapBytes.fetch_add(sizeof(VariantValue) + v->s.capacity(), std::memory_order_relaxed);
  gVariantNodes.fetch_add(1, std::memory_order_relaxed);
  n->kind = Kind::Variant;
  n->v.var = v;
  noteChange();
}

void assignString(Node* n, std::string_view utf8) {
  freeValue(n);
  storeString(n, utf8);
}

void assignVariant(Node* n, VariantValue value) {
  auto* v = new VariantValue(std::move(value));
  freeValue(n);
  gHeapBytes.fetch_add(sizeof(VariantValue) + v->s.capacity(), std::memory_order_relaxed);
  gVariantNodes.fetch_add(1, std::memory_order_relaxed);
  n->kind = Kind::Variant;
  n->v.var = v;
}

void clearValue(Node* n) {
  if (!n) return;
  freeValue(n);
  noteChange();
}

void takeContent(Node* target, const Node* source) {
  if (!target || !source || target == source) return;
  freeValue(target);
  target->name = source->name;
  copyValue(target, source);
  noteChange();
}

// ---- navigation -------------------------------------------------------------------------------
Node* firstSibling(Node* n) { return n ? chainHead(n) : nullptr; }

int32_t chainLength(Node* n) {
  if (!n) return 0;
  LocalCursors& lc = tlCursors;
  uint32_t counter = changeCounter();
  for (const LengthEntry& e : lc.lengths) {
    if (e.start == n && e.counter == counter) return e.length;
  }
  int32_t length = 0;
  for (Node* s = n; s; s = s->next) ++length;
  LengthEntry& slot = lc.lengths[lc.nextLength++ % 2];
  slot = LengthEntry{n, counter, length};
  return length;
}

Node* stepSiblings(Node* n, int32_t count) {
  if (!n || count < 0) return nullptr;
  if (count == 0) return n;
  LocalCursors& lc = tlCursors;
  uint32_t counter = changeCounter();
  CursorEntry* hit = nullptr;
  for (CursorEntry& e : lc.steps) {
    if (e.start == n && e.counter == counter && e.index <= count) {
      if (!hit || e.index > hit->index) hit = &e;
    }
  }
  Node* cur = hit ? hit->node : n;
  int32_t at = hit ? hit->index : 0;
  uint64_t steps = 0;
  while (cur && at < count) {
    cur = cur->next;
    ++at;
    ++steps;
  }
  tlData.ids.siblingSteps += steps;
  if (!cur) return nullptr;
  CursorEntry* slot = hit;
  if (!slot) {
    for (CursorEntry& e : lc.steps) {
      if (e.start == n) slot = &e;
    }
  }
  if (!slot) slot = &lc.steps[lc.nextStep++ % 4];
  *slot = CursorEntry{n, counter, count, cur};
  return cur;
}

// ---- structure --------------------------------------------------------------------------------
bool appendChain(Node* node, Node* parent) {
  if (!node || !parent || wouldCycle(node, parent, true)) return false;
  if (node->parent) {
    unlinkSingle(node);
  } else if (!isChainHead(node)) {
    // Cut the free chain in front of the node: node .. tail become a chain of their own.
    Node* pv = node->prev;
    Node* head = chainHead(pv);
    Node* tail = head->prev;
    pv->next = nullptr;
    head->prev = pv;
    node->prev = tail;
  }
  Node* tail = node->prev;
  for (Node* s = node; s; s = s->next) s->parent = parent;
  if (Node* f = parent->first) {
    Node* oldTail = f->prev;
    oldTail->next = node;
    node->prev = oldTail;
    f->prev = tail;
  } else {
    parent->first = node;
  }
  noteChange();
  return true;
}

bool insertFirstChild(Node* node, Node* parent) {
  if (!node || !parent || wouldCycle(node, parent, false)) return false;
  if (isLinked(node)) unlinkSingle(node);
  if (parent->first) {
    linkSingleBefore(node, parent->first);
  } else {
    node->parent = parent;
    parent->first = node;
  }
  noteChange();
  return true;
}

bool linkAfter(Node* node, Node* ref) {
  if (!node || !ref || wouldCycle(node, ref, false)) return false;
  if (isLinked(node)) unlinkSingle(node);
  linkSingleAfter(node, ref);
  noteChange();
  return true;
}

bool insertBefore(Node* node, Node* ref) {
  if (!node || !ref || wouldCycle(node, ref, false)) return false;
  if (isLinked(node)) unlinkSingle(node);
  linkSingleBefore(node, ref);
  noteChange();
  return true;
}

Node* detach(Node* n) {
  if (!n) return nullptr;
  if (isLinked(n)) {
    unlinkSingle(n);
    noteChange();
  }
  return n;
}

void deleteChildren(Node* n) {
  if (!n || !n->first) return;
  Node* work = n->first;
  n->first = nullptr;
  work->prev->next = nullptr;
  while (work) {
    Node* x = work;
    work = x->next;
    x->parent = nullptr;
    x->prev = x;
    freeSubtree(x);
  }
  noteChange();
}

Node* createChildAt(Node* parent, std::string_view key, int32_t position) {
  if (!parent) return nullptr;
  Node* child = newNamed(key);
  Node* at = position < 0 ? nullptr : stepSiblings(parent->first, position);
  if (at) {
    linkSingleBefore(child, at);
    noteChange();
  } else {
    appendChain(child, parent);
  }
  return child;
}

// ---- copies -----------------------------------------------------------------------------------
Node* copyShallow(const Node* n) { return n ? cloneContent(tlData, n) : nullptr; }

Node* copyNode(const Node* src) {
  if (!src) return nullptr;
  ThreadData& td = localData();
  Node* root = cloneContent(td, src);
  const Node* s = src;
  Node* d = root;
  for (;;) {
    if (s->first) {
      s = s->first;
      Node* c = cloneContent(td, s);
      c->parent = d;
      d->first = c;
      d = c;
      continue;
    }
    while (s != src && !s->next) {
      s = s->parent;
      d = d->parent;
    }
    if (s == src) break;
    s = s->next;
    Node* c = cloneContent(td, s);
    Node* head = d->parent->first;
    c->parent = d->parent;
    c->prev = d;
    d->next = c;
    head->prev = c;
    d = c;
  }
  return root;
}

Node* copyChain(const Node* n) {
  if (!n) return nullptr;
  Node* head = copyNode(n);
  Node* tail = head;
  for (const Node* s = n->next; s; s = s->next) {
    Node* c = copyNode(s);
    tail->next = c;
    c->prev = tail;
    head->prev = c;
    tail = c;
  }
  return head;
}

// ---- matching ---------------------------------------------------------------------------------
int32_t compareNodes(const Node* a, const Node* b, int32_t mode) {
  if (a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  if (mode == 0) return compareContent(a, b);
  return walkPair(a, b, [](const Node* x, const Node* y) { return compareContent(x, y); });
}

bool nodesEqual(const Node* a, const Node* b, int32_t mode) {
  return a && b && compareNodes(a, b, mode) == 0;
}

namespace {

// The template node's own name and value against the node's.
bool headMatches(const Node* tmpl, const Node* n) {
  if (tmpl->name != kNoName && !keysMatch(tmpl->name, n->name)) return false;
  return tmpl->kind == Kind::None || compareValues(tmpl, n) == 0;
}

}  // namespace

bool matchesTemplate(const Node* tmpl, const Node* n, int32_t mode) {
  if (!tmpl || !n || !headMatches(tmpl, n)) return false;
  if (mode == 0 || !tmpl->first) return true;
  // Each child of the template must match a distinct child of the node, in order; the first
  // child that matches is taken. One frame per template level being matched, on the heap, so a
  // template of any depth is handled: `tc` is the template child to place, `c` the next
  // candidate among the node's children.
  struct Frame {
    const Node* tc;
    const Node* c;
  };
  std::vector<Frame> stack{{tmpl->first, n->first}};
  for (;;) {
    Frame& f = stack.back();
    while (f.tc) {
      while (f.c && !headMatches(f.tc, f.c)) f.c = f.c->next;
      if (!f.c) break;
      if (f.tc->first) break;  // the candidate's children decide: match them in a frame of their own
      f.tc = f.tc->next;       // a leaf template child matches by its head alone
      f.c = f.c->next;
    }
    bool matched;
    if (!f.tc) {
      matched = true;
    } else if (f.c) {
      const Frame inner{f.tc->first, f.c->first};
      stack.push_back(inner);
      continue;
    } else {
      matched = false;
    }
    // The frame is decided: its result places (or rejects) the candidate of the frame below.
    stack.pop_back();
    if (stack.empty()) return matched;
    Frame& outer = stack.back();
    if (matched) outer.tc = outer.tc->next;
    outer.c = outer.c->next;
  }
}

Node* findMatching(const Node* tmpl, Node* start, int32_t mode) {
  if (!tmpl) return nullptr;
  for (Node* s = start; s; s = s->next) {
    if (matchesTemplate(tmpl, s, mode)) return s;
  }
  return nullptr;
}

// ---- text helpers -----------------------------------------------------------------------------
void utf16ToUtf8(std::u16string_view in, std::string& out) {
  out.resize(in.size() * 3);  // the most one code unit can take
  char* o = out.data();
  const char16_t* p = in.data();
  const char16_t* e = p + in.size();
  while (p < e) {
    uint32_t c = *p++;
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    }
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

void utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.resize(in.size());  // never more code units than bytes
  out.resize(utf8ToUtf16(in, out.data()));
}

size_t utf8ToUtf16(std::string_view in, char16_t* out) {
  char16_t* o = out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* e = p + in.size();
  while (p < e) {
    // Runs of ASCII, the bulk of every text, go sixteen or eight bytes at a time.
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (e - p >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(bytes)) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
      p += 16;
      o += 16;
    }
#endif
    while (e - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (word & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) o[k] = static_cast<char16_t>(p[k]);
      p += 8;
      o += 8;
    }
    if (p == e) break;
    uint32_t c = *p;
    if (c < 0x80) {
      *o++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    uint32_t v = c & (0x3F >> (extra < 0 ? 0 : extra));
    bool ok = extra > 0 && e - p > extra;
    for (int k = 1; ok && k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) ok = false;
      v = (v << 6) | (p[k] & 0x3F);
    }
    if (ok && ((extra == 2 && v < 0x800) || (extra == 3 && (v < 0x10000 || v > 0x10FFFF)))) ok = false;
    if (!ok) {
      *o++ = u'\uFFFD';
      ++p;
      continue;
    }
    p += extra + 1;
    if (v >= 0x10000) {
      v -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(v);
    }
  }
  return static_cast<size_t>(o - out);
}

}  // namespace korvtree
