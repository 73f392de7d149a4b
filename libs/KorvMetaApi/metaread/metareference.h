#pragma once
// References between nodes of one meta tree.
//
// A reference is a node "MOREF" whose child "REFTRGPTR" is binary data (code 0):
// - in memory 8 bytes, the target's sort key in little-endian order (0: no target);
// - in written text 4 bytes, the target's 1-based position in the depth-first pre-order numbering
//   of the whole tree written (0: no target, or a target outside that tree).
// Writing converts a copy of each reference, and of every reference inside its subtree, to the
// position form (prepareWrite) and leaves the live tree in the sort-key form; loading turns positions back into sort keys (afterLoad). A
// position that is negative or beyond the loaded tree resolves to no target.
//
// A reference is resolved by an outward search for its sort key: the reference's own subtree and
// following siblings first, then one level up at a time, within a window of levels (-1000 to 1000
// unless given). Copies of nodes keep their sort keys, so a reference in a copy of a tree finds
// the copy's node.
//
// Each thread keeps the root of the pass it is converting and a node index over it; beforeLoad
// and beforeWrite clear them, so the first reference of a pass indexes that pass's tree. Nodes
// released during a pass are never handed out from the index.
#include <cstdint>

#include "KorvMetaApi/metaread/customstorage.h"
#include "KorvMetaApi/metaread/metabinary.h"
#include "KorvMetaApi/metaread/metaclasses.h"

// The view over "REFTRGPTR". C++ lets the most-derived class build the virtual base, so the
// builds-virtual-base flag has nothing to decide and is accepted for the constructor's form only.
class mRefTargetPtrC : public metaObjBinDataC {
 public:
  mRefTargetPtrC() noexcept = default;
  mRefTargetPtrC(metaTreePtrT node, int owned, int buildsVirtualBase = 1) noexcept
      : metaObjectVirtualDataBaseC(), metaObjBinDataC(node, owned) {
    (void)buildsVirtualBase;
  }
  mRefTargetPtrC(const mRefTargetPtrC& other) : metaObjectVirtualDataBaseC(), metaObjBinDataC(other) {}
  mRefTargetPtrC& operator=(const mRefTargetPtrC& other) = default;
};

class metaObjectRefC : public metaObjectCustomStorageC {
 public:
  META_CLASS_KEYNAME(metaObjectRefC)

  // The levels the default search may go up and down.
  static constexpr int32_t kSearchLevels = 1000;

  // A view without a node (the registry's prototype).
  metaObjectRefC() noexcept = default;
  explicit metaObjectRefC(int buildsVirtualBase) noexcept { (void)buildsVirtualBase; }
  metaObjectRefC(metaTreePtrT node, int owned, int buildsVirtualBase = 1) noexcept
      : metaObjectVirtualDataBaseC(), metaObjectCustomStorageC(node, owned) {
    (void)buildsVirtualBase;
  }
  metaObjectRefC(const metaObjectRefC& other) : metaObjectVirtualDataBaseC(), metaObjectCustomStorageC(other) {}
  metaObjectRefC& operator=(const metaObjectRefC& other) {
    metaObjectVirtualDataBaseC::operator=(other);
    return *this;
  }
  ~metaObjectRefC() override = default;

  // The referenced node, or null (no target, or none with the sort key within the window).
  metaTreePtrT getTarget();
  // The same search within the levels [-|up|, down].
  metaTreePtrT getTarget(int32_t up, int32_t down);
  // Stores the node's sort key (0 for null).
  void setTarget(metaTreePtrT node);
  // The 4-byte value of "REFTRGPTR"; 0 when it holds none.
  int32_t getStoredPosition();
  void setStoredPosition(int32_t position);
  // Points `out` at "REFTRGPTR" (created when missing), not owning it.
  void getTargetData(mRefTargetPtrC& out);

  // Passes of the custom storage.
  int32_t afterLoad(metaTreePtrT root) override;
  metaTreePtrT prepareWrite(metaTreePtrT root) override;
  int32_t beforeWrite(metaTreePtrT root) override;
  int32_t beforeLoad(metaTreePtrT root) override;

 private:
  // The stored sort key; 0 when there is none.
  uint64_t storedKey();
};

// Forgets the calling thread's conversion root and index (what beforeLoad and beforeWrite do).
void metaRefClearThreadState();
