/*
 * Reads and edits a tree of nodes through light handles, each with a bit that says whether it must
 * release the node it holds. Construction, assignment and re-pointing settle that bit in the base
 * class; the methods above it check for a node, turn a key or position into a child and hand it to
 * the tree functions. Lookups feed the edits: removal releases what a find returned, and the
 * setters by key find or create the child before swapping its content. Handles returned by lookups
 * carry no ownership, so one kept across a removal or value change can refer to a released node.
 */
#include "KorvMetaApi/metaread/metaobject.h"

#include "KorvMetaApi/metaread/metacompare.h"

namespace {

// The key name of nodes without a name token.
const mzComStringC& emptyKeyName() {
  static const mzComStringC empty;
  return empty;
}

// True when `node` lies strictly below `ancestor`.
bool isBelow(metaTreePtrT node, metaTreePtrT ancestor) {
  if (!node || !ancestor) return false;
  // The walk starts at the parent, so a node does not count as lying below itself.
  for (metaTreePtrT p = metaTreeGetParent(node); p; p = metaTreeGetParent(p)) {
    if (p == ancestor) return true;
  }
  return false;
}

// Detaches and releases a child.
int32_t releaseChild(metaTreePtrT child) {
  // Accepting null lets the remove methods pass a failed lookup straight in and report 0.
  if (!child) return 0;
  metaTreeReleaseNode(metaTreeDetach(child));
  return 1;
}

// Gives the keyed child the value (or its copy) in place of its children. A value inside the
// keyed child's subtree is copied or taken out before the children are released.
metaTreePtrT putValue(metaTreePtrT keyed, metaTreePtrT value, int copy) {
  if (!keyed) return nullptr;
  metaTreePtrT put = value;
  if (value && copy) {
    // The copy takes in the siblings that follow value, so several nodes can end up under the
    // keyed child.
    put = metaTreeCopyChain(value);
  } else if (value && isBelow(value, keyed)) {
    put = metaTreeDetach(value);
  }
  // This runs even when there is nothing to put, so a null value simply empties the keyed child,
  // which is still returned.
  metaTreeDeleteChildren(keyed);
  if (put) metaTreeAppend(put, keyed);
  return keyed;
}

}  // namespace

// ---- virtual base ------------------------------------------------------------------------------

metaObjectVirtualDataBaseC::metaObjectVirtualDataBaseC(const metaObjectVirtualDataBaseC& other, int owned) {
  // The member initialisers have already left the view empty, so an empty source gives a
  // non-owning view even when owned is 1.
  if (!other.m_node) return;
  if (owned == 0) {
    // A view that must not own: share the node. Copying an owned node and then dropping
    // ownership of the copy would leave the copy to nobody.
    m_node = other.m_node;
    setOwned(false);
    return;
  }
  takeFrom(other);
  // With owned 1 and a sharing source, the handle taken above is the source's own node and this
  // view now becomes responsible for releasing it. No other view may own that node, or it would be
  // released twice.
  if (owned != -1) setOwned(owned != 0);
}

metaObjectVirtualDataBaseC::~metaObjectVirtualDataBaseC() { reset(); }

void metaObjectVirtualDataBaseC::reset() {
  // Both tests are needed: the bit can be set while the handle is null, for instance after
  // construction from a null node with owned 1.
  if (isOwned() && m_node) metaTreeReleaseNode(m_node);
  m_flags &= ~kOwnedBit;
  m_node = nullptr;
}

// Overwrites the handle without releasing it, so the view must be empty on entry. The copy
// constructor starts that way and operator= calls reset first.
void metaObjectVirtualDataBaseC::takeFrom(const metaObjectVirtualDataBaseC& other) {
  if (other.isOwned()) {
    // The node alone: a copy of its following siblings would belong to nobody.
    m_node = metaTreeCopyNode(other.m_node);
    // A copy that yields null leaves the view empty and not owning.
    setOwned(m_node != nullptr);
  } else {
    m_node = other.m_node;
    setOwned(false);
  }
}

metaObjectVirtualDataBaseC& metaObjectVirtualDataBaseC::operator=(const metaObjectVirtualDataBaseC& other) {
  if (&other == this) return *this;
  // Sharing the node this view owns: releasing it first would leave both views a dead handle, so
  // the owner stays the owner.
  if (m_node && other.m_node == m_node && isOwned() && !other.isOwned()) return *this;
  reset();
  if (other.m_node) takeFrom(other);
  return *this;
}

metaTreePtrT metaObjectVirtualDataBaseC::setNode(metaTreePtrT node, int owned) {
  // Re-pointing at the held node keeps it alive.
  if (isOwned() && m_node && node != m_node) metaTreeReleaseNode(m_node);
  m_node = node;
  // Passing the held node with owned 0 only drops the bit. Nothing is released, so someone else
  // must then take care of the node.
  setOwned(owned != 0);
  return node;
}

// ---- metaObjectC -------------------------------------------------------------------------------

metaObjectC::metaObjectC(metaTreePtrT node, int owned) noexcept : metaObjectVirtualDataBaseC(node, owned) {
  if (!getNode() && node) {
    setHandle(node);
    setOwned(owned != 0);
  }
}

metaObjectC::metaObjectC(const metaObjectC& other, int owned) : metaObjectVirtualDataBaseC(other, owned) {
  if (!getNode() && other.getNode()) {
    metaObjectVirtualDataBaseC::operator=(other);
    if (owned != -1) setOwned(owned != 0);
  }
}

metaObjectC::metaObjectC(const mzComStringC& key, int owned) {
  if (!getNode()) {
    metaTreePtrT node = metaTreeNewElementNode(key);
    setHandle(node);
    // With owned 0 nobody is responsible for the new node yet; the caller has to attach it to a
    // tree or adopt it. A null node is not marked as owned.
    setOwned(node && owned);
  }
}

bool metaObjectC::hasName() const { return getNode() && metaTreeHasName(getNode()); }

mzComStringC metaObjectC::getKeyName() const {
  if (!hasName()) return emptyKeyName();
  return metaTreeReadName(getNode());
}

// A node without a name token matches no key, not even an empty one, although getKeyName returns
// an empty string for it.
bool metaObjectC::isKey(const mzComStringC& key) const { return hasName() && metaTreeReadName(getNode()) == key; }

int32_t metaObjectC::setKeyName(const mzComStringC& key) {
  if (!getNode()) return 0;
  metaTreeSetName(getNode(), key);
  return 1;
}

metaTreePtrT metaObjectC::findChild(const mzComStringC& key) const {
  if (!getNode()) return nullptr;
  return metaTreeFindChildByKey(metaTreeGetFirstChild(getNode()), key, 0);
}

bool metaObjectC::hasChild(const mzComStringC& key) const { return findChild(key) != nullptr; }

metaTreePtrT metaObjectC::getOrCreateChild(const mzComStringC& key) {
  if (!getNode()) return nullptr;
  if (metaTreePtrT found = findChild(key)) return found;
  return metaTreeCreateChildAt(getNode(), key, -1);
}

metaTreePtrT metaObjectC::getOrCreateChild(const char* key) { return getOrCreateChild(mzComStringC(key)); }

int32_t metaObjectC::countChildrenWithKey(const mzComStringC& key) const {
  if (!getNode()) return 0;
  metaNodeCompareKeyC cmp(key);
  return metaTreeCountMatches(metaTreeGetFirstChild(getNode()), cmp, 0);
}

metaTreePtrT metaObjectC::findChildByKeyNr(int32_t n, const mzComStringC& key) const {
  if (!getNode() || n < 0) return nullptr;
  metaNodeCompareKeyNrC cmp(key, n);
  return metaTreeFindNode(metaTreeGetFirstChild(getNode()), cmp, 0);
}

int32_t metaObjectC::indexOfChildWithKey(const mzComStringC& key, metaTreePtrT node) const {
  if (!getNode() || !node) return -1;
  metaNodeCompareKeyC cmp(key);
  int32_t index = 0;
  // Only matching children advance the index. With children A, B, A and key A, the last child
  // gives 1 here, while indexOfChild gives 2.
  for (metaTreePtrT c = metaTreeFindNode(metaTreeGetFirstChild(getNode()), cmp, 0); c;
       c = metaTreeFindNextNode(c, cmp, 0), ++index) {
    if (c == node) return index;
  }
  return -1;
}

metaTreePtrT metaObjectC::createChild(const mzComStringC& key, metaTreePtrT value, int copy) {
  if (!getNode()) return nullptr;
  metaTreePtrT child = metaTreeNewElementNode(key);
  if (!child) return nullptr;
  metaTreeAppend(child, getNode());
  if (value) {
    // Without copy the given node itself goes under the child. If copying yields null, the child
    // is still returned, without a value.
    metaTreePtrT put = copy ? metaTreeCopyChain(value) : value;
    if (put) metaTreeAppend(put, child);
  }
  return child;
}

metaTreePtrT metaObjectC::appendChild(metaTreePtrT node, int copy) {
  if (!getNode() || !node) return nullptr;
  metaTreePtrT put = copy ? metaTreeCopyChain(node) : node;
  if (put) metaTreeAppend(put, getNode());
  return put;
}

metaTreePtrT metaObjectC::insertChild(metaTreePtrT before, metaTreePtrT after, metaTreePtrT node, int copy) {
  if (!getNode() || !node) return nullptr;
  // The placing operations place one node: a copied chain would leave its tail behind.
  metaTreePtrT put = copy ? metaTreeCopyNode(node) : node;
  if (!put) return nullptr;
  // When both anchors are given, before wins. Neither is checked against this view's node, so the
  // caller must pass one of its children.
  if (before) {
    metaTreeInsertBefore(put, before);
  } else if (after) {
    metaTreeInsertAfter(put, after);
  } else {
    metaTreeAppend(put, getNode());
  }
  return put;
}

metaTreePtrT metaObjectC::getChildAt(int32_t index) const {
  if (!getNode() || index < 0) return nullptr;
  return metaTreeStepSiblings(metaTreeGetFirstChild(getNode()), index);
}

int32_t metaObjectC::getChildCount() const {
  if (!getNode()) return 0;
  return metaTreeChainLength(metaTreeGetFirstChild(getNode()));
}

int32_t metaObjectC::indexOfChild(metaTreePtrT node) const {
  if (!getNode() || !node) return -1;
  int32_t index = 0;
  for (metaTreePtrT c = metaTreeGetFirstChild(getNode()); c; c = metaTreeGetNextSibling(c), ++index) {
    if (c == node) return index;
  }
  return -1;
}

int32_t metaObjectC::removeChild(const mzComStringC& key) { return releaseChild(findChild(key)); }

int32_t metaObjectC::removeAt(int32_t index) { return releaseChild(getChildAt(index)); }

int32_t metaObjectC::removeChildByKeyNr(int32_t n, const mzComStringC& key) {
  return releaseChild(findChildByKeyNr(n, key));
}

void metaObjectC::removeAllChildren() {
  if (getNode()) metaTreeDeleteChildren(getNode());
}

metaTreePtrT metaObjectC::moveChild(int32_t from, int32_t to) {
  if (from == to) return nullptr;
  metaTreePtrT moved = getChildAt(from);
  if (!moved) return nullptr;
  if (to == -1) {
    metaTreeAppend(metaTreeDetach(moved), getNode());
    return moved;
  }
  // The target is looked up while the moved child is still in place, so both indices refer to the
  // old order. With A, B, C, D, moving 0 to 2 puts A before C and gives B, A, C, D, so A ends at
  // index 1; moving 3 to 1 gives A, D, B, C.
  metaTreePtrT target = getChildAt(to);
  // Checked before the detach, so a missing target leaves the children as they were.
  if (!target) return nullptr;
  metaTreeInsertBefore(metaTreeDetach(moved), target);
  return moved;
}

metaTreePtrT metaObjectC::setChildValue(const mzComStringC& key, metaTreePtrT value, int copy) {
  if (!getNode()) return nullptr;
  metaTreePtrT keyed = findChild(key);
  if (!keyed) keyed = metaTreeCreateChildAt(getNode(), key, -1);
  return putValue(keyed, value, copy);
}

metaTreePtrT metaObjectC::setChildValueByKeyNr(int32_t n, const mzComStringC& key, metaTreePtrT value, int copy) {
  if (!getNode()) return nullptr;
  metaTreePtrT keyed = findChildByKeyNr(n, key);
  // The new child goes at the end whatever n was. With two children carrying the key and n 5, it
  // becomes number 2, and a repeated call with 5 adds yet another. A negative n also ends up here.
  if (!keyed) keyed = metaTreeCreateChildAt(getNode(), key, -1);
  return putValue(keyed, value, copy);
}

metaTreePtrT metaObjectC::setChildValueAt(int32_t index, metaTreePtrT value, int copy) {
  // There is no key to create a child from, so a missing index falls through to the null check in
  // putValue.
  return putValue(getChildAt(index), value, copy);
}

void metaObjectC::copyContentFrom(metaTreePtrT source, int childrenOnly) {
  metaTreePtrT node = getNode();
  if (!node || !source || source == node) return;
  // Copy first: the source may lie inside the subtree that is about to be released.
  metaTreePtrT first = metaTreeGetFirstChild(source);
  metaTreePtrT children = first ? metaTreeCopyChain(first) : nullptr;
  // This must come before the children are deleted, because a source inside this subtree is
  // released with them.
  if (!childrenOnly) metaTreeCopyContent(node, source);
  metaTreeDeleteChildren(node);
  if (children) metaTreeAppend(children, node);
}

metaTreePtrT metaObjectC::copyNode(int kind) const {
  if (!getNode()) return nullptr;
  if (kind == 0) return metaTreeCopyChain(getNode());
  if (kind == 1) return metaTreeCopyNode(getNode());
  return nullptr;
}

int32_t metaObjectC::detach(int owned) {
  if (!getNode()) return 0;
  metaTreeDetach(getNode());
  // Once unlinked, the node is no longer released along with its former parent. With owned 0 the
  // caller has to release it or attach it again.
  setOwned(owned != 0);
  return 1;
}

metaTreePtrT metaObjectC::getParentNode() const { return getNode() ? metaTreeGetParent(getNode()) : nullptr; }

metaTreePtrT metaObjectC::findAncestorWithKey(const mzComStringC& key) const {
  metaTreePtrT parent = getParentNode();
  if (key.isEmpty()) return parent;
  mzComStringC name;
  for (metaTreePtrT p = parent; p; p = metaTreeGetParent(p)) {
    // Unnamed ancestors are passed over and the climb goes on above them.
    if (!metaTreeHasName(p)) continue;
    metaTreeReadNameInto(p, name);
    if (name == key) return p;
  }
  return nullptr;
}

metaTreePtrT metaObjectC::findOutermostAncestorWithKey(const mzComStringC& key) const {
  if (key.isEmpty()) return getRootNode();
  metaTreePtrT found = nullptr;
  mzComStringC name;
  for (metaTreePtrT p = getParentNode(); p; p = metaTreeGetParent(p)) {
    if (!metaTreeHasName(p)) continue;
    metaTreeReadNameInto(p, name);
    // The climb does not stop at a match; each higher one replaces the last. With ancestors X, Y,
    // X from the top down, this returns the top X, while findAncestorWithKey returns the lower
    // one.
    if (name == key) found = p;
  }
  return found;
}

metaTreePtrT metaObjectC::getRootNode() const {
  metaTreePtrT root = nullptr;
  for (metaTreePtrT p = getParentNode(); p; p = metaTreeGetParent(p)) root = p;
  return root;
}

int32_t metaObjectC::compareNode(const metaObjectC& other, int32_t mode) const {
  // Two empty views therefore do not count as matching.
  if (!getNode() || !other.getNode()) return 0;
  return metaTreeNodesEqual(getNode(), other.getNode(), mode);
}

metaObjEnumC metaObjectC::enumChildren(bool fixed) const {
  if (!getNode()) return metaObjEnumC();
  return metaObjEnumC(metaTreeGetFirstChild(getNode()), fixed);
}
