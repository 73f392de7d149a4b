#pragma once
// Custom storage nodes.
//
// Some node kinds hold data whose stored form differs from its form in memory (a reference
// "MOREF" points at another node of its tree; a checksum "MOCRC" is recomputed just before the
// tree is written). A custom-storage node is a node whose key has an implementation registered
// under the interface name "metaObjectCustomStorageC"; such implementations derive from
// metaObjectCustomStorageC and override the passes they need. The base version of each pass
// forwards to the implementation registered for the node's key and answers 0 (null) when there is
// none, when the node has no name token, or when it runs on the implementation's prototype itself
// (the implementation does not override that pass).
//
// Loading (metaObjectC::loadFromFile / fromString with after-load set) runs three passes over the
// whole new tree: beforeLoad, afterLoad, loadDone. Writing (saveToFile, writeToString, toString)
// runs beforeWrite over the source tree, writes a converted copy in which every node whose
// prepareWrite returns a node is replaced by that node (with its subtree), and runs afterWrite over
// the copy. A pass visits every node once, children before their parent and siblings in order;
// each pass ends before the next begins. A tree without custom-storage nodes is neither walked nor
// copied. The walks keep their own stack, so a tree of any depth is processed.
//
// Sort keys and copies: a copy of a node keeps its source's sort key (the tree library gives new
// identities only). Loading with ownership therefore keeps whatever the load passes built on sort
// keys: the result owns a copy of the loaded tree made after the passes, the loaded tree itself is
// released, and references converted to sort keys resolve to nodes of the kept copy. (Per-thread
// state that a pass keys by the loaded root handle must not be trusted after the load: that root
// is gone.) Copies made inside one tree share sort keys with their sources.
//
// The integer results of the passes carry no meaning: each walk adds them up.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metaregistry.h"
#include "KorvMetaApi/metaread/metatree.h"

class metaObjectCustomStorageC : public metaObjectC {
  META_INTERFACE_CLASS(metaObjectCustomStorageC, "metaObjectCustomStorageC")

 public:
  metaObjectCustomStorageC() noexcept = default;
  metaObjectCustomStorageC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  ~metaObjectCustomStorageC() override = default;

  // Each pass receives the root of the tree being processed.
  virtual int32_t afterLoad(metaTreePtrT root);
  // The node to write in place of this node and its whole subtree (a free node the conversion
  // takes over), or null to write a copy of the node itself.
  virtual metaTreePtrT prepareWrite(metaTreePtrT root);
  virtual int32_t beforeWrite(metaTreePtrT root);
  virtual int32_t afterWrite(metaTreePtrT root);
  virtual int32_t beforeLoad(metaTreePtrT root);
  virtual int32_t loadDone(metaTreePtrT root);

  // The calling thread's prototype of the implementation registered for the key, or null.
  static metaObjectCustomStorageC* findByKey(const mzComStringC& key);
};

using metaCustomStoragePassF = int32_t (metaObjectCustomStorageC::*)(metaTreePtrT root);

// Whether the start node (and, unless onlyThis, a following sibling) or a node below is a
// custom-storage node.
bool metaTreeHasCustomStorage(metaTreePtrT start, bool onlyThis);

// One pass: calls `pass` with `root` for every node of the start node's subtree (and, unless
// onlyThis, of its following siblings' subtrees), children first, siblings in order; the sum of
// the results.
int32_t metaTreeCallCustomStorage(metaTreePtrT root, metaTreePtrT start, bool onlyThis, metaCustomStoragePassF pass);

// Whether the node is the binary data of a reference ("REFTRGPTR" under a custom-storage node) or
// lies inside it. Asked during a pass of the visited node or its parent, the answer comes from
// what the walk learnt on its way down, found once per node.
bool metaTreeInsideReferenceData(metaTreePtrT node);

// The load passes (beforeLoad, afterLoad, loadDone) over the tree, when it has custom-storage nodes.
void metaTreeAfterLoad(metaTreePtrT root, bool onlyThis);

// The write preparation: null when the tree has no custom-storage nodes (the source is written
// as it is); otherwise beforeWrite runs over the source, and the converted copy, after afterWrite
// ran over it, is returned. The caller writes and releases the copy (metaTreeReleaseChain).
metaTreePtrT metaTreePrepareWrite(metaTreePtrT root, bool onlyThis);

// The converted copy of the start node (and, unless onlyThis, its following siblings) as a free
// chain; null when no node produced one. Nothing of a partial copy is left when a pass throws.
metaTreePtrT metaTreeConvertForWrite(metaTreePtrT root, metaTreePtrT start, bool onlyThis);

// Releases a free chain: the node and every sibling linked after it, each with its subtree.
void metaTreeReleaseChain(metaTreePtrT first);
