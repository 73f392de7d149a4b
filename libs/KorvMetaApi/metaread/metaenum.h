#pragma once
// Enumerator over a chain of sibling nodes (as a rule the children of one node) that stays usable
// while the tree changes during the walk.
//
// It remembers every node it has handed out (by the tree's node identity). When the tree's change
// counter moves, it continues with the first child of the same parent that it has not handed out
// yet, so nodes inserted before, between or after visited nodes are handed out once and visited
// nodes are not handed out again. A fixed enumerator ignores changes and only follows next-sibling
// links.
//
// Typical loop:
//   metaObjEnumC e(first);
//   if (e.isValid()) do { use(e.current()); } while (e.next());
// When a loop ends because the last node has no next sibling, the enumerator still stands on that
// node; when it ends because every remaining sibling had been handed out, it stands on none.
//
// An enumerator is used by one thread.
#include <cstdint>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"

class metaObjEnumCPrivate;

class metaObjEnumC {
 public:
  // No node.
  metaObjEnumC();
  // Stands on the first node.
  explicit metaObjEnumC(metaTreePtrT first, bool fixed = false);
  // Stands on the other's current node, with a fresh record of handed-out nodes.
  metaObjEnumC(const metaObjEnumC& other);
  metaObjEnumC(const metaObjEnumC& other, int fixed);
  ~metaObjEnumC();

  // Reset to the other's current node (fixed copied from the other).
  metaObjEnumC& operator=(const metaObjEnumC& other);
  // Reset to the node (fixed unchanged).
  metaObjEnumC& operator=(metaTreePtrT node);

  // Reset to the first child of the parent.
  void restart();

  // The queries synchronise with the tree first.
  int isValid();
  metaTreePtrT current();
  int currentIsKey(const mzComStringC& key);
  int hasNext();
  // Chain length from the current node / of the current node's whole sibling chain; 0 without one.
  int countRemaining();
  int countChain();

  // Moves to the next node not yet handed out; 1 when there is a current node afterwards.
  int next();

  bool isFixed() const;

 private:
  metaObjEnumCPrivate* d;
};
