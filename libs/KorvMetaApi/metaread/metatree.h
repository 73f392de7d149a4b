#pragma once
// The meta tree interface as the system reaches it.
//
// The tree library KorvMetaApi is loaded from the engine folder on first use and entered through
// its export "getIMetaTreeApi", which hands out the operation table `iKorvMetaApi`. The table is
// bound once per process and never released. Every function below fetches the table with one load
// and test (getMetaTreeApi) and makes one call; a null node handle is passed through unchanged.
//
// While the library cannot be bound (the fatal start-up message has been shown for the attempt),
// every function gives the absence result: a null node, false, 0 or an empty string.
//
// Node handles (`metaTreePtrT`) are plain values: copying one neither copies nor owns the node.
// Nodes that a creation or copy returns are free until appended or inserted somewhere; releasing a
// node frees its whole subtree.
#include <atomic>
#include <cstdint>

#include "korvmetaapi/tree_api.h"
#include "KorvCore/loader/mzstring.h"

class mzComVariantC;

// The handle of one node; null means no node.
typedef mzMetaNodeH metaTreePtrT;

// ---- binding -----------------------------------------------------------------------------------

// Binds the tree library when the process-wide slot is empty and returns the slot's content (null
// when the library or its export is missing; the message "Error Load Service:getIMetaTreeApi" has
// then been shown, and the next call tries again).
const iKorvMetaApi* bindMetaTreeApi();

namespace metaTreeDetail {
// The cache that getMetaTreeApi reads; filled from bindMetaTreeApi, never cleared.
extern std::atomic<const iKorvMetaApi*> g_apiCache;
const iKorvMetaApi* bindAndCache();
}  // namespace metaTreeDetail

// The cached interface; binds on the first use (or after a failed binding).
inline const iKorvMetaApi* getMetaTreeApi() {
  if (const iKorvMetaApi* api = metaTreeDetail::g_apiCache.load(std::memory_order_acquire)) return api;
  return metaTreeDetail::bindAndCache();
}

// ---- calling helpers ---------------------------------------------------------------------------
namespace metaTreeDetail {
// Calls `op` of the table with the arguments and a zeroed out-value; returns the out-value.
template <class R, class Op, class... Args>
inline R get(Op iKorvMetaApi::*op, Args... args) {
  R out{};
  if (const iKorvMetaApi* api = getMetaTreeApi()) (api->*op)(args..., &out);
  return out;
}
template <class Op, class... Args>
inline void call(Op iKorvMetaApi::*op, Args... args) {
  if (const iKorvMetaApi* api = getMetaTreeApi()) (api->*op)(args...);
}
template <class Op>
inline bool test(Op iKorvMetaApi::*op, metaTreePtrT node) {
  return get<uint8_t>(op, node) != 0;
}
}  // namespace metaTreeDetail

// ---- wrappers ----------------------------------------------------------------------------------

// The library-wide change counter; it differs after any change to any tree.
inline uint32_t metaTreeGetChangeCounter() { return metaTreeDetail::get<uint32_t>(&iKorvMetaApi::changeCounter); }

// Root of a new free tree read from a file / built from text; null when unreadable.
inline metaTreePtrT metaTreeLoadFile(const mzComStringC& path) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::loadFile, &path);
}
inline metaTreePtrT metaTreeFromString(const mzComStringC& text) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::fromText, &text);
}
// Why the calling thread's last load or build from text gave no tree ("line L, column C: ..."
// where the library can name the place); empty after a load that worked, or when the library does
// not export its reason.
mzComStringC metaTreeLastLoadError();

// Appends the text form of the node alone (without its children) to `text`.
inline void metaTreeAppendNodeText(metaTreePtrT node, mzComStringC& text) {
  metaTreeDetail::call(&iKorvMetaApi::appendNodeText, node, &text);
}

// New free node with the node's name token and value and no children.
inline metaTreePtrT metaTreeCopyNodeShallow(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::copyShallow, node);
}

// New free nodes.
inline metaTreePtrT metaTreeNewKeyNode(const mzComStringC& key) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newKeyNode, &key);
}
inline metaTreePtrT metaTreeNewIntNode(int32_t value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newIntNode, value);
}
inline metaTreePtrT metaTreeNewDoubleNode(double value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newNumberNode, value);
}
inline metaTreePtrT metaTreeNewStringNode(const mzComStringC& text) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newStringNode, &text);
}
// A node without value, to be given one in place.
inline metaTreePtrT metaTreeNewValueNode() { return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newValueNode); }
// A value node holding the variant.
metaTreePtrT metaTreeNewVariantNode(const mzComVariantC& value);
// New free node named by the key, ready to take children.
inline metaTreePtrT metaTreeNewElementNode(const mzComStringC& key) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::newElementNode, &key);
}

// The node's name token (empty without one) and string value (empty unless it holds a string).
mzComStringC metaTreeReadName(metaTreePtrT node);
mzComStringC metaTreeReadString(metaTreePtrT node);
// The same reads into an existing string (emptied first); saves a string object in loops.
void metaTreeReadNameInto(metaTreePtrT node, mzComStringC& out);
void metaTreeReadStringInto(metaTreePtrT node, mzComStringC& out);

inline void metaTreeSetName(metaTreePtrT node, const mzComStringC& key) {
  metaTreeDetail::call(&iKorvMetaApi::setName, node, &key);
}
// The target takes the source's name token and value; the children of both stay.
inline void metaTreeCopyContent(metaTreePtrT target, metaTreePtrT source) {
  metaTreeDetail::call(&iKorvMetaApi::takeContent, target, source);
}
// The first node from `start` on along its following siblings that matches the template.
inline metaTreePtrT metaTreeFindMatching(metaTreePtrT templ, metaTreePtrT start) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::findMatching, templ, start, int32_t{1});
}
// The node's persistent sort key; 0 when it has none.
inline uint64_t metaTreeGetSortKey(metaTreePtrT node) { return metaTreeDetail::get<uint64_t>(&iKorvMetaApi::sortKey, node); }
// A free copy of the node and of every sibling after it, each with its subtree, in order.
inline metaTreePtrT metaTreeCopyChain(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::copyChain, node);
}
inline metaTreePtrT metaTreeGetNextSibling(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::nextSibling, node);
}
inline metaTreePtrT metaTreeGetPreviousSibling(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::previousSibling, node);
}
inline metaTreePtrT metaTreeGetFirstChild(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::firstChild, node);
}
// Non-zero when the two nodes match.
inline int32_t metaTreeNodesEqual(metaTreePtrT a, metaTreePtrT b, int32_t mode = 1) {
  return metaTreeDetail::get<int32_t>(&iKorvMetaApi::nodesEqual, a, b, mode);
}
// New child named by the key at the position (-1: at the end).
inline metaTreePtrT metaTreeCreateChildAt(metaTreePtrT parent, const mzComStringC& key, int32_t position) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::createChildAt, parent, &key, position);
}

// Positions the library reserves; nothing in the system relies on them.
inline metaTreePtrT metaTreeReserved8(void* a, int32_t b, void* c, void* d) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved8, a, b, c, d);
}
inline metaTreePtrT metaTreeReserved10(void* a, int32_t b, void* c, void* d) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved10, a, b, c, d);
}
inline int64_t metaTreeReserved15(metaTreePtrT node, void* value, int32_t flags) {
  const iKorvMetaApi* api = getMetaTreeApi();
  return api ? api->reserved15(node, value, flags) : 0;
}
inline int64_t metaTreeReserved16(metaTreePtrT node, void* value, int32_t flags) {
  const iKorvMetaApi* api = getMetaTreeApi();
  return api ? api->reserved16(node, value, flags) : 0;
}
inline metaTreePtrT metaTreeReserved69(metaTreePtrT node, uint64_t value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved69, node, value);
}
inline metaTreePtrT metaTreeReserved70(metaTreePtrT node, int32_t value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved70, node, value);
}
inline metaTreePtrT metaTreeReserved71(metaTreePtrT node, double value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved71, node, value);
}
inline metaTreePtrT metaTreeReserved72(metaTreePtrT node, uint64_t value) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::reserved72, node, value);
}

// ---- direct operations -------------------------------------------------------------------------
// The remaining operations the views use, with the same absence results.

inline metaTreePtrT metaTreeCopyNode(metaTreePtrT node) {  // node with its subtree, no siblings
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::copyNode, node);
}
inline void metaTreeReleaseNode(metaTreePtrT node) { metaTreeDetail::call(&iKorvMetaApi::releaseNode, node); }
inline bool metaTreeHasName(metaTreePtrT node) { return metaTreeDetail::test(&iKorvMetaApi::hasName, node); }
inline bool metaTreeHoldsString(metaTreePtrT node) { return metaTreeDetail::test(&iKorvMetaApi::holdsString, node); }
inline bool metaTreeHoldsNumber(metaTreePtrT node) { return metaTreeDetail::test(&iKorvMetaApi::holdsNumber, node); }
inline bool metaTreeHoldsVariant(metaTreePtrT node) { return metaTreeDetail::test(&iKorvMetaApi::holdsVariant, node); }
inline double metaTreeReadNumber(metaTreePtrT node) { return metaTreeDetail::get<double>(&iKorvMetaApi::readNumber, node); }
// Writes the node's variant into `out` (a default-constructed variant).
inline void metaTreeReadVariant(metaTreePtrT node, mzComVariantC* out) {
  metaTreeDetail::call(&iKorvMetaApi::readVariant, node, out);
}
inline uint32_t metaTreeGetLocation(metaTreePtrT node) { return metaTreeDetail::get<uint32_t>(&iKorvMetaApi::location, node); }
inline void metaTreeSetInt(metaTreePtrT node, int32_t value) { metaTreeDetail::call(&iKorvMetaApi::setInt, node, value); }
inline void metaTreeSetDouble(metaTreePtrT node, double value) { metaTreeDetail::call(&iKorvMetaApi::setNumber, node, value); }
inline void metaTreeSetString(metaTreePtrT node, const mzComStringC& text) {
  metaTreeDetail::call(&iKorvMetaApi::setString, node, &text);
}
inline void metaTreeSetVariant(metaTreePtrT node, const mzComVariantC* value) {
  metaTreeDetail::call(&iKorvMetaApi::setVariant, node, value);
}
inline int32_t metaTreeCompareNodes(metaTreePtrT a, metaTreePtrT b, int32_t mode = 1) {
  return metaTreeDetail::get<int32_t>(&iKorvMetaApi::compareNodes, a, b, mode);
}
inline metaTreePtrT metaTreeGetParent(metaTreePtrT node) { return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::parent, node); }
inline metaTreePtrT metaTreeGetFirstSibling(metaTreePtrT node) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::firstSibling, node);
}
// Unlinks the node from its parent (it becomes free) and returns it.
inline metaTreePtrT metaTreeDetach(metaTreePtrT node) { return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::detach, node); }
// Nodes from this one to the end of its sibling chain, itself included; 0 for null.
inline int32_t metaTreeChainLength(metaTreePtrT node) { return metaTreeDetail::get<int32_t>(&iKorvMetaApi::chainLength, node); }
inline void metaTreeDeleteChildren(metaTreePtrT node) { metaTreeDetail::call(&iKorvMetaApi::deleteChildren, node); }
inline void metaTreeInsertFirstChild(metaTreePtrT node, metaTreePtrT parent) {
  metaTreeDetail::call(&iKorvMetaApi::insertFirstChild, node, parent);
}
// The node becomes the reference's next sibling (also in a free chain).
inline void metaTreeLinkAfter(metaTreePtrT node, metaTreePtrT ref) { metaTreeDetail::call(&iKorvMetaApi::linkAfter, node, ref); }
inline void metaTreeInsertAfter(metaTreePtrT node, metaTreePtrT ref) { metaTreeDetail::call(&iKorvMetaApi::insertAfter, node, ref); }
inline void metaTreeInsertBefore(metaTreePtrT node, metaTreePtrT ref) { metaTreeDetail::call(&iKorvMetaApi::insertBefore, node, ref); }
// The node, with the free siblings linked after it, becomes the parent's last children.
inline void metaTreeAppend(metaTreePtrT node, metaTreePtrT parent) { metaTreeDetail::call(&iKorvMetaApi::append, node, parent); }
// The node n places further along its sibling chain; 0 gives the node, null past the end.
inline metaTreePtrT metaTreeStepSiblings(metaTreePtrT node, int32_t count) {
  return metaTreeDetail::get<metaTreePtrT>(&iKorvMetaApi::stepSiblings, node, count);
}
// 32-bit identity of the node, stable while it exists.
inline uint32_t metaTreeGetIdentity(metaTreePtrT node) { return metaTreeDetail::get<uint32_t>(&iKorvMetaApi::nodeIdentity, node); }
// The text of the node with its subtree (options 1 and 0 as the callers pass them).
mzComStringC metaTreeNodeText(metaTreePtrT node, int32_t layout = 1, int32_t reserved = 0);
