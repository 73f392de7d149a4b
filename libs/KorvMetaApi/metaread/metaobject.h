#pragma once
// Views over meta tree nodes.
//
// Every model class is a view over one node. `metaObjectVirtualDataBaseC` is the one virtual base
// of every view and holds the node handle and the owned bit; `metaObjectC` derives from it
// virtually, so a view combining several view classes still holds exactly one node and one bit.
// (Only the most-derived class builds the virtual base; the constructors of `metaObjectC` adopt
// the node they are given only when the virtual base holds none yet.)
//
// Ownership:
// - A view that owns its node releases it (with its subtree) when destroyed, re-pointed, reset
//   or assigned. A view that does not own its node never releases it.
// - Copying or assigning never moves ownership: from an owning source the target receives its own
//   copy of the node and owns it; from a non-owning source the target shares the handle.
// - Copy construction with owned 1 from a non-owning view adopts the node without copying it
//   (how a freshly loaded tree gets its single owner).
//
// Views report absence, never errors: without a node every operation does nothing and gives a
// null handle, false, 0, -1 or an empty string. Keys compare case-sensitively; keyed lookups look
// at the direct children only, from the first child on, and take the first match.
//
// Non-owning views neither allocate nor call the tree library when constructed, copied or
// destroyed. Views are not locked: a view and the nodes it reaches are used by one thread at a time.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaenum.h"
#include "KorvMetaApi/metaread/metatree.h"

class metaObjectVirtualDataBaseC {
 public:
  static constexpr int32_t kOwnedBit = 1;

  // No node, not owning.
  metaObjectVirtualDataBaseC() noexcept = default;
  // Holds the node; owns it when owned is non-zero.
  metaObjectVirtualDataBaseC(metaTreePtrT node, int owned) noexcept
      : m_flags(owned ? kOwnedBit : 0), m_node(node) {}
  // Starts empty; when other holds a node, assigns from other (an owned node is copied, a shared
  // one shared), then sets the owned bit from `owned` unless it is -1.
  metaObjectVirtualDataBaseC(const metaObjectVirtualDataBaseC& other, int owned = -1);
  // Releases the node when it is owned.
  virtual ~metaObjectVirtualDataBaseC();

  // Nothing for self-assignment; otherwise releases an owned node and takes other's node by the
  // ownership rules.
  metaObjectVirtualDataBaseC& operator=(const metaObjectVirtualDataBaseC& other);

  // Releases an owned node, then holds `node`, owned when `owned` is non-zero; returns the node.
  metaTreePtrT setNode(metaTreePtrT node, int owned);
  metaTreePtrT getNode() const noexcept { return m_node; }

  // Small accessors: they never release anything.
  bool isOwned() const noexcept { return (m_flags & kOwnedBit) != 0; }
  void setOwned(bool owned) noexcept { m_flags = owned ? (m_flags | kOwnedBit) : (m_flags & ~kOwnedBit); }
  void setHandle(metaTreePtrT node) noexcept { m_node = node; }
  void clearHandle() noexcept { m_node = nullptr; }
  int32_t flags() const noexcept { return m_flags; }

  // Releases an owned node and empties the view.
  void reset();

 private:
  // Takes other's node: a copy of it when other owns it, the shared handle otherwise.
  void takeFrom(const metaObjectVirtualDataBaseC& other);

  int32_t m_flags = 0;
  metaTreePtrT m_node = nullptr;
};

class metaObjectC : public virtual metaObjectVirtualDataBaseC {
 public:
  metaObjectC() noexcept = default;
  // Holds node with the owned flag, unless the view already holds a node.
  metaObjectC(metaTreePtrT node, int owned) noexcept;
  // Copy by the ownership rules (owned -1 keeps other's bit); nothing when the view already holds
  // a node.
  metaObjectC(const metaObjectC& other, int owned = -1);
  // A new free node named by the key, held with the owned flag.
  metaObjectC(const mzComStringC& key, int owned);
  ~metaObjectC() override = default;

  metaObjectC& operator=(const metaObjectC& other) {
    metaObjectVirtualDataBaseC::operator=(other);
    return *this;
  }

  bool isValid() const noexcept { return getNode() != nullptr; }
  // The handle held by the virtual base; ownership does not change.
  metaTreePtrT getNodeOfBase() const noexcept { return getNode(); }

  // ---- name
  bool hasName() const;
  // The key; the empty string when the node has no name token.
  mzComStringC getKeyName() const;
  bool isKey(const mzComStringC& key) const;
  // 1, or 0 without a node.
  int32_t setKeyName(const mzComStringC& key);

  // ---- keyed children
  metaTreePtrT findChild(const mzComStringC& key) const;
  bool hasChild(const mzComStringC& key) const;
  // The first child with the key; a new last child with the key when there is none.
  metaTreePtrT getOrCreateChild(const mzComStringC& key);
  metaTreePtrT getOrCreateChild(const char* key);
  int32_t countChildrenWithKey(const mzComStringC& key) const;
  // The n-th (0-based) child with the key, or null.
  metaTreePtrT findChildByKeyNr(int32_t n, const mzComStringC& key) const;
  // 0-based position of node among the children carrying the key; -1 when absent.
  int32_t indexOfChildWithKey(const mzComStringC& key, metaTreePtrT node) const;

  // ---- creation and insertion (a copy is a copy of the node with the siblings that follow it,
  // appended in order, except for insertChild, which places the node alone)
  // New last child named by the key; a given value node (or its copy) goes under it.
  metaTreePtrT createChild(const mzComStringC& key, metaTreePtrT value = nullptr, int copy = 0);
  // Appends the node (or its copy) as last child; what was appended, null for a null node.
  metaTreePtrT appendChild(metaTreePtrT node, int copy = 0);
  // Places the node (or its copy) before `before` when given, else after `after` when given, else
  // at the end; returns what was placed.
  metaTreePtrT insertChild(metaTreePtrT before, metaTreePtrT after, metaTreePtrT node, int copy = 0);

  // ---- children by position
  metaTreePtrT getChildAt(int32_t index) const;
  int32_t getChildCount() const;
  // 0-based position of node among the children; -1 when absent.
  int32_t indexOfChild(metaTreePtrT node) const;

  // ---- removal (1 when a child was removed, else 0)
  int32_t removeChild(const mzComStringC& key);
  int32_t removeAt(int32_t index);
  int32_t removeChildByKeyNr(int32_t n, const mzComStringC& key);
  void removeAllChildren();
  // Moves the child at `from` before the child at `to` (to -1: to the end); the moved child, or
  // null when nothing moved.
  metaTreePtrT moveChild(int32_t from, int32_t to);

  // ---- values in keyed children
  // The first child with the key (created at the end when missing) loses its children and
  // receives the value node or its copy; returns the keyed child.
  metaTreePtrT setChildValue(const mzComStringC& key, metaTreePtrT value, int copy = 0);
  // The same for the n-th child with the key (one created at the end when missing).
  metaTreePtrT setChildValueByKeyNr(int32_t n, const mzComStringC& key, metaTreePtrT value, int copy = 0);
  // The same for the child at an index; null when there is none.
  metaTreePtrT setChildValueAt(int32_t index, metaTreePtrT value, int copy = 0);

  // ---- copying
  // Gives the node copies of the source's children (and, unless childrenOnly, its name and
  // value). A source inside this node's own subtree is copied before anything is released.
  void copyContentFrom(metaTreePtrT source, int childrenOnly = 0);
  // A new free copy: kind 0 the node with its following siblings, kind 1 the node alone.
  metaTreePtrT copyNode(int kind = 1) const;
  // Unlinks the node from its parent; the view keeps the handle and owns it when `owned` is set.
  int32_t detach(int owned = 1);

  // ---- ancestors
  metaTreePtrT getParentNode() const;
  // Nearest ancestor (from the parent on) with the key; with an empty key the parent.
  metaTreePtrT findAncestorWithKey(const mzComStringC& key) const;
  // Farthest ancestor with the key; with an empty key the root.
  metaTreePtrT findOutermostAncestorWithKey(const mzComStringC& key) const;
  // Topmost ancestor; null for a node without parent.
  metaTreePtrT getRootNode() const;

  // The tree library's comparison of the two nodes; non-zero when they match.
  int32_t compareNode(const metaObjectC& other, int32_t mode = 1) const;

  // An enumerator standing on the first child (empty without a node).
  metaObjEnumC enumChildren(bool fixed = false) const;

  // ---- whole trees (defined with the custom-storage processing, customstorage.cpp)
  // A view over the root of the tree read from the file / built from the text; empty when it
  // cannot be read. With `afterLoad` set the custom-storage load passes run on the new root. With
  // owned 0 the view shares the root (the caller adopts it); with owned 1 it owns a copy.
  static metaObjectC loadFromFile(const mzComStringC& path, int owned, int afterLoad = 1);
  static metaObjectC fromString(const mzComStringC& text, int owned, int afterLoad = 1);
  // Writes the tree under the node (after the custom-storage write preparation); the tree
  // library's result, 0 without a node.
  int32_t saveToFile(const mzComStringC& path, int32_t layout = 1, int32_t reserved = 0) const;
  // Sets `out` to "" and then to the text of the tree; 1, or 0 without a node.
  int32_t writeToString(mzComStringC& out, int32_t layout = 1, int32_t reserved = 0) const;
  // The text of the tree as a new string; empty without a node.
  mzComStringC toString(int32_t layout = 1, int32_t reserved = 0) const;
};
