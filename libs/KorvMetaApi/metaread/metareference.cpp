#include "KorvMetaApi/metaread/metareference.h"

#include <unordered_set>
#include <vector>

#include "KorvCore/loader/mztls.h"
#include "KorvMetaApi/metaread/metacompare.h"

namespace {

const mzComStringC& keyTarget() {
  static const mzComStringC k("REFTRGPTR");
  return k;
}

// The root a thread is converting: its handle and identity (identities are never reused, so a new
// tree that happens to get a released root's handle is told apart), and the nodes the pass has
// released since the index was built (the index still lists them).
struct RefRootS {
  metaTreePtrT root = nullptr;
  uint32_t identity = 0;
  std::unordered_set<metaTreePtrT> released;
};

// The two thread-local slots: the current root and the node index over it.
class RefThreadSlotsC {
 public:
  RefThreadSlotsC()
      : m_root(mzTlsGlobal::instance().allocSlot(&releaseRoot)),
        m_index(mzTlsGlobal::instance().allocSlot(&releaseIndex)) {}
  ~RefThreadSlotsC() {
    // The manager is destroyed last and disposes of every value itself.
    if (!mzSingletonT<mzTlsGlobal, mzTlsGlobal::kExitPriority>::alive()) return;
    mzTlsGlobal::instance().freeSlot(m_index);
    mzTlsGlobal::instance().freeSlot(m_root);
  }
  RefThreadSlotsC(const RefThreadSlotsC&) = delete;
  RefThreadSlotsC& operator=(const RefThreadSlotsC&) = delete;

  RefRootS& root() {
    void*& cell = mzTlsGlobal::instance().getValueRef(m_root);
    if (!cell) cell = new RefRootS();
    return *static_cast<RefRootS*>(cell);
  }
  metaNodeIndexC& index() {
    void*& cell = mzTlsGlobal::instance().getValueRef(m_index);
    if (!cell) cell = new metaNodeIndexC();
    return *static_cast<metaNodeIndexC*>(cell);
  }
  // Whether the thread has a root cell at all (clearing needs nothing otherwise).
  RefRootS* rootIfAny() { return static_cast<RefRootS*>(mzTlsGlobal::instance().getValueRef(m_root)); }

 private:
  static void releaseRoot(void* value) { delete static_cast<RefRootS*>(value); }
  static void releaseIndex(void* value) { delete static_cast<metaNodeIndexC*>(value); }

  int32_t m_root;
  int32_t m_index;
};

RefThreadSlotsC& slots() {
  static RefThreadSlotsC s;
  return s;
}

// The thread's index, pointed at `root` when the pass's root differs from the current one.
metaNodeIndexC& indexFor(metaTreePtrT root) {
  RefRootS& current = slots().root();
  metaNodeIndexC& index = slots().index();
  const uint32_t identity = metaTreeGetIdentity(root);
  if (current.root != root || current.identity != identity || index.root() != root) {
    index.setRoot(root);
    current.root = root;
    current.identity = identity;
    current.released.clear();
  }
  return index;
}

void storeLittleEndian(uint8_t* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t readLittleEndian(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

// Adds every node below `node` to the set.
void collectDescendants(metaTreePtrT node, std::unordered_set<metaTreePtrT>& out) {
  std::vector<metaTreePtrT> stack;
  if (metaTreePtrT c = metaTreeGetFirstChild(node)) stack.push_back(c);
  while (!stack.empty()) {
    const metaTreePtrT n = stack.back();
    stack.pop_back();
    out.insert(n);
    if (metaTreePtrT next = metaTreeGetNextSibling(n)) stack.push_back(next);
    if (metaTreePtrT c = metaTreeGetFirstChild(n)) stack.push_back(c);
  }
}

}  // namespace

META_REGISTER_HELPER(metaObjectRefC, metaObjectCustomStorageC, "metaObjectCustomStorageC")

void metaRefClearThreadState() {
  if (RefRootS* current = slots().rootIfAny()) {
    current->root = nullptr;
    current->identity = 0;
    current->released.clear();
  }
}

void metaObjectRefC::getTargetData(mRefTargetPtrC& out) {
  out.setNode(getNode() ? getOrCreateChild(keyTarget()) : nullptr, 0);
}

uint64_t metaObjectRefC::storedKey() {
  mRefTargetPtrC data;
  getTargetData(data);
  uint8_t bytes[8] = {};
  const int32_t n = data.get(bytes, 8);
  return n > 0 ? readLittleEndian(bytes, n) : 0;
}

metaTreePtrT metaObjectRefC::getTarget() {
  if (!getNode()) return nullptr;
  const uint64_t key = storedKey();
  return key ? metaTreeFindNearByKey(getNode(), key, nullptr) : nullptr;
}

metaTreePtrT metaObjectRefC::getTarget(int32_t up, int32_t down) {
  if (!getNode()) return nullptr;
  const uint64_t key = storedKey();
  return key ? metaTreeFindNearByKeyAround(getNode(), up, down, key, nullptr) : nullptr;
}

void metaObjectRefC::setTarget(metaTreePtrT node) {
  if (!getNode()) return;
  uint8_t bytes[8];
  storeLittleEndian(bytes, node ? metaTreeGetSortKey(node) : 0, 8);
  mRefTargetPtrC data;
  getTargetData(data);
  data.set(bytes, 8, 0);
}

int32_t metaObjectRefC::getStoredPosition() {
  if (!getNode()) return 0;
  mRefTargetPtrC data;
  getTargetData(data);
  uint8_t bytes[4] = {};
  return data.get(bytes, 4) == 4 ? static_cast<int32_t>(static_cast<uint32_t>(readLittleEndian(bytes, 4))) : 0;
}

void metaObjectRefC::setStoredPosition(int32_t position) {
  if (!getNode()) return;
  uint8_t bytes[4];
  storeLittleEndian(bytes, static_cast<uint32_t>(position), 4);
  mRefTargetPtrC data;
  getTargetData(data);
  data.set(bytes, 4, 0);
}

int32_t metaObjectRefC::beforeLoad(metaTreePtrT) {
  metaRefClearThreadState();
  return 1;
}

int32_t metaObjectRefC::beforeWrite(metaTreePtrT) {
  metaRefClearThreadState();
  return 1;
}

int32_t metaObjectRefC::afterLoad(metaTreePtrT root) {
  if (!getNode() || !root) return 1;
  metaNodeIndexC& index = indexFor(root);
  // Built before this pass releases anything, so that every released node the index lists is
  // one of the nodes collected below.
  index.refresh(0);
  RefRootS& current = slots().root();
  const int32_t position = getStoredPosition();
  metaTreePtrT target = nullptr;
  if (position > 0) {
    target = index.nodeAt(static_cast<uint32_t>(position));
    // A node that an earlier conversion of this pass replaced is gone: no target.
    if (target && current.released.count(target)) target = nullptr;
  }
  // The old content of "REFTRGPTR" is released by the rewrite; the index must not hand it out.
  collectDescendants(getOrCreateChild(keyTarget()), current.released);
  setTarget(target);
  return 1;
}

metaTreePtrT metaObjectRefC::prepareWrite(metaTreePtrT root) {
  if (!getNode()) return nullptr;
  metaNodeIndexC& index = indexFor(root);
  const metaTreePtrT copy = metaTreeCopyNode(getNode());
  if (!copy) return nullptr;
  // The copy stands for this reference's whole subtree, so references inside it are converted
  // here: the source and the copy have the same shape, and each pair is found by walking both.
  // Positions are stored after the walk, since storing one can add a missing "REFTRGPTR".
  std::vector<std::pair<metaTreePtrT, metaTreePtrT>> references{{getNode(), copy}};
  std::vector<std::pair<metaTreePtrT, metaTreePtrT>> stack;
  mzComStringC name;
  auto push = [&stack](metaTreePtrT source, metaTreePtrT copied) {
    if (source && copied) stack.emplace_back(source, copied);
  };
  push(metaTreeGetFirstChild(getNode()), metaTreeGetFirstChild(copy));
  while (!stack.empty()) {
    const auto [source, copied] = stack.back();
    stack.pop_back();
    push(metaTreeGetNextSibling(source), metaTreeGetNextSibling(copied));
    push(metaTreeGetFirstChild(source), metaTreeGetFirstChild(copied));
    if (!metaTreeHasName(source)) continue;
    metaTreeReadNameInto(source, name);
    if (dynamic_cast<metaObjectRefC*>(metaObjectCustomStorageC::findByKey(name))) references.emplace_back(source, copied);
  }
  std::vector<int32_t> positions;
  positions.reserve(references.size());
  for (const auto& [source, copied] : references) {
    const metaTreePtrT target = metaObjectRefC(source, 0).getTarget();
    positions.push_back(target ? static_cast<int32_t>(index.positionOf(target)) : 0);
  }
  for (size_t i = 0; i < references.size(); ++i) metaObjectRefC(references[i].second, 0).setStoredPosition(positions[i]);
  return copy;
}
