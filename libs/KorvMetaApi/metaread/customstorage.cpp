#include "KorvMetaApi/metaread/customstorage.h"

#include <vector>

namespace {

// A custom-storage node has a name token that an implementation serves.
bool isCustomStorageNode(metaTreePtrT node, mzComStringC& nameScratch) {
  if (!metaTreeHasName(node)) return false;
  metaTreeReadNameInto(node, nameScratch);
  return metaObjectCustomStorageC::findByKey(nameScratch) != nullptr;
}

// Whether the node is a reference's binary data: "REFTRGPTR" under a custom-storage node.
bool isReferenceData(metaTreePtrT node, metaTreePtrT parent, mzComStringC& nameScratch) {
  static const mzComStringC kTarget("REFTRGPTR");
  if (!parent || !metaTreeHasName(node)) return false;
  metaTreeReadNameInto(node, nameScratch);
  return nameScratch == kTarget && isCustomStorageNode(parent, nameScratch);
}

// The same question asked of the node and each of its ancestors.
bool insideByAncestors(metaTreePtrT node, mzComStringC& nameScratch) {
  for (metaTreePtrT n = node; n; n = metaTreeGetParent(n)) {
    const metaTreePtrT parent = metaTreeGetParent(n);
    if (isReferenceData(n, parent, nameScratch)) return true;
  }
  return false;
}

// A pass's walk in progress on this thread. Its frames are the visited node and its ancestors up
// to the walk's start; whether each lies inside a reference's data is found once per frame, from
// the frame below it, so the checksums a pass stores cost no walk up the tree each.
struct PassFrame {
  metaTreePtrT node;
  bool single;
  int8_t inside = -1;  // unknown until asked
};
struct PassWalk {
  std::vector<PassFrame>* frames;
  PassWalk* outer;
};
thread_local PassWalk* tlPassWalk = nullptr;

// Whether frame i lies inside a reference's data; false in `known` when the frames no longer form
// a line of parents (a pass moved nodes), so the caller asks the tree instead.
bool insideAtFrame(std::vector<PassFrame>& frames, size_t i, bool* known) {
  *known = true;
  if (frames[i].inside >= 0) return frames[i].inside > 0;
  size_t first = i;
  while (first > 0 && frames[first - 1].inside < 0) --first;
  mzComStringC name;
  bool above = false;
  if (first == 0) {
    above = insideByAncestors(metaTreeGetParent(frames[0].node), name);
  } else {
    above = frames[first - 1].inside > 0;
  }
  for (size_t k = first; k <= i; ++k) {
    const metaTreePtrT parent = metaTreeGetParent(frames[k].node);
    if (k > 0 && parent != frames[k - 1].node) {
      *known = false;
      return false;
    }
    above = above || isReferenceData(frames[k].node, parent, name);
    frames[k].inside = above ? 1 : 0;
  }
  return frames[i].inside > 0;
}

// Releases a copy when the scope ends, unless it was handed on.
struct ChainGuard {
  metaTreePtrT chain = nullptr;
  ~ChainGuard() { metaTreeReleaseChain(chain); }
  metaTreePtrT take() {
    metaTreePtrT out = chain;
    chain = nullptr;
    return out;
  }
};

}  // namespace

// ---- the view ----------------------------------------------------------------------------------

int32_t metaObjectCustomStorageC::afterLoad(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::afterLoad, root);
}
metaTreePtrT metaObjectCustomStorageC::prepareWrite(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::prepareWrite, root);
}
int32_t metaObjectCustomStorageC::beforeWrite(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::beforeWrite, root);
}
int32_t metaObjectCustomStorageC::afterWrite(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::afterWrite, root);
}
int32_t metaObjectCustomStorageC::beforeLoad(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::beforeLoad, root);
}
int32_t metaObjectCustomStorageC::loadDone(metaTreePtrT root) {
  return metaForward(this, &metaObjectCustomStorageC::loadDone, root);
}

metaObjectCustomStorageC* metaObjectCustomStorageC::findByKey(const mzComStringC& key) {
  metaObjectC* found = metaObjectInterfaceHlpGlbC::findHelper(interfaceIndex(), key);
  return found ? dynamic_cast<metaObjectCustomStorageC*>(found) : nullptr;
}

// ---- walks -------------------------------------------------------------------------------------

bool metaTreeHasCustomStorage(metaTreePtrT start, bool onlyThis) {
  if (!start) return false;
  mzComStringC name;
  // Pre-order over the chain and every subtree; `single` stops a frame at its first node.
  struct Frame {
    metaTreePtrT node;
    bool single;
  };
  std::vector<Frame> stack{{start, onlyThis}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    const metaTreePtrT node = top.node;
    if (!node) {
      stack.pop_back();
      continue;
    }
    top.node = top.single ? nullptr : metaTreeGetNextSibling(node);
    if (isCustomStorageNode(node, name)) return true;
    if (metaTreePtrT child = metaTreeGetFirstChild(node)) stack.push_back({child, false});
  }
  return false;
}

int32_t metaTreeCallCustomStorage(metaTreePtrT root, metaTreePtrT start, bool onlyThis, metaCustomStoragePassF pass) {
  if (!start || !pass) return 0;
  // One view without a node serves the whole walk; it is pointed at each node in turn.
  metaObjectCustomStorageC view;
  int32_t sum = 0;
  // Post-order: a frame is visited once every frame above it (its first-child chain) is done.
  std::vector<PassFrame> stack;
  auto descend = [&stack](metaTreePtrT node, bool single) {
    stack.push_back({node, single});
    for (metaTreePtrT c = metaTreeGetFirstChild(node); c; c = metaTreeGetFirstChild(c)) stack.push_back({c, false});
  };
  PassWalk walk{&stack, tlPassWalk};
  tlPassWalk = &walk;
  struct Restore {
    PassWalk* outer;
    ~Restore() { tlPassWalk = outer; }
  } restore{walk.outer};
  descend(start, onlyThis);
  while (!stack.empty()) {
    const PassFrame frame = stack.back();
    view.setNode(frame.node, 0);
    sum += (view.*pass)(root);
    // The next sibling is read after the pass, which may have changed the node's children.
    const metaTreePtrT next = frame.single ? nullptr : metaTreeGetNextSibling(frame.node);
    stack.pop_back();
    if (next) descend(next, false);
  }
  view.setNode(nullptr, 0);
  return sum;
}

bool metaTreeInsideReferenceData(metaTreePtrT node) {
  if (!node) return false;
  if (PassWalk* walk = tlPassWalk) {
    std::vector<PassFrame>& frames = *walk->frames;
    // The visited node or its parent (a checksum's default node).
    for (size_t back = 1; back <= 2 && back <= frames.size(); ++back) {
      const size_t i = frames.size() - back;
      if (frames[i].node != node) continue;
      bool known = false;
      const bool inside = insideAtFrame(frames, i, &known);
      if (known) return inside;
      break;
    }
  }
  mzComStringC name;
  return insideByAncestors(node, name);
}

void metaTreeAfterLoad(metaTreePtrT root, bool onlyThis) {
  if (!metaTreeHasCustomStorage(root, onlyThis)) return;
  metaTreeCallCustomStorage(root, root, onlyThis, &metaObjectCustomStorageC::beforeLoad);
  metaTreeCallCustomStorage(root, root, onlyThis, &metaObjectCustomStorageC::afterLoad);
  metaTreeCallCustomStorage(root, root, onlyThis, &metaObjectCustomStorageC::loadDone);
}

metaTreePtrT metaTreePrepareWrite(metaTreePtrT root, bool onlyThis) {
  if (!metaTreeHasCustomStorage(root, onlyThis)) return nullptr;
  metaTreeCallCustomStorage(root, root, onlyThis, &metaObjectCustomStorageC::beforeWrite);
  ChainGuard copy{metaTreeConvertForWrite(root, root, onlyThis)};
  if (copy.chain) metaTreeCallCustomStorage(copy.chain, copy.chain, onlyThis, &metaObjectCustomStorageC::afterWrite);
  return copy.take();
}

metaTreePtrT metaTreeConvertForWrite(metaTreePtrT root, metaTreePtrT start, bool onlyThis) {
  if (!start) return nullptr;
  metaObjectCustomStorageC view;
  // One frame per sibling chain being converted: the source node it stands on, the converted
  // chain so far (first and last result; the first frame only, the results of the others go
  // straight under the copy waiting for them) and, while the node's children are converted, the
  // copy of the node that receives them.
  struct Frame {
    metaTreePtrT node;
    bool single;
    metaTreePtrT first = nullptr;
    metaTreePtrT last = nullptr;
    metaTreePtrT pending = nullptr;
  };
  std::vector<Frame> stack{{start, onlyThis}};

  // Places a result (as the last child of the copy below, so that a wide list is built in time
  // linear in its width; in the first frame at the end of the converted chain) and moves the frame
  // to its next source node.
  auto finishNode = [&stack](size_t index, metaTreePtrT result) {
    Frame& f = stack[index];
    if (result && index > 0) {
      metaTreeAppend(result, stack[index - 1].pending);
    } else if (result) {
      if (f.last) metaTreeLinkAfter(result, f.last);
      else f.first = result;
      f.last = result;
    }
    f.node = f.single ? nullptr : metaTreeGetNextSibling(f.node);
  };

  try {
    for (;;) {
      const size_t index = stack.size() - 1;
      const metaTreePtrT node = stack[index].node;
      if (!node) {
        // The chain is converted (and, below the first frame, under the copy waiting for it).
        const metaTreePtrT converted = stack[index].first;
        stack.pop_back();
        if (stack.empty()) {
          view.setNode(nullptr, 0);
          return converted;
        }
        Frame& parent = stack.back();
        const metaTreePtrT copy = parent.pending;
        parent.pending = nullptr;
        finishNode(stack.size() - 1, copy);
        continue;
      }
      view.setNode(node, 0);
      if (metaTreePtrT replacement = view.prepareWrite(root)) {
        finishNode(index, replacement);  // stands for the node and its whole subtree
        continue;
      }
      const metaTreePtrT copy = metaTreeCopyNodeShallow(node);
      const metaTreePtrT child = metaTreeGetFirstChild(node);
      if (!child || !copy) {
        finishNode(index, copy);
        continue;
      }
      stack[index].pending = copy;
      stack.push_back({child, false});
    }
  } catch (...) {
    view.setNode(nullptr, 0);
    for (const Frame& f : stack) {
      metaTreeReleaseChain(f.first);
      if (f.pending) metaTreeReleaseNode(f.pending);
    }
    throw;
  }
}

void metaTreeReleaseChain(metaTreePtrT first) {
  while (first) {
    const metaTreePtrT next = metaTreeGetNextSibling(first);
    metaTreeReleaseNode(first);
    first = next;
  }
}

// ---- whole trees -------------------------------------------------------------------------------

namespace {

// The view over a freshly read root, built by the ownership rules. The root is released when the
// load passes throw (nobody else holds it yet).
metaObjectC adoptLoaded(metaTreePtrT root, int owned, int afterLoad) {
  if (root && afterLoad) {
    try {
      metaTreeAfterLoad(root, false);
    } catch (...) {
      metaTreeReleaseNode(root);
      throw;
    }
  }
  const metaObjectC temporary(root, owned);
  return metaObjectC(temporary);
}

// Writes the converted copy when the write preparation makes one, the tree itself otherwise.
template <class WriteF>
void writePrepared(metaTreePtrT node, int32_t layout, WriteF&& write) {
  ChainGuard copy{metaTreePrepareWrite(node, layout != 0)};
  write(copy.chain ? copy.chain : node);
}

}  // namespace

metaObjectC metaObjectC::loadFromFile(const mzComStringC& path, int owned, int afterLoad) {
  return adoptLoaded(metaTreeLoadFile(path), owned, afterLoad);
}

metaObjectC metaObjectC::fromString(const mzComStringC& text, int owned, int afterLoad) {
  return adoptLoaded(metaTreeFromString(text), owned, afterLoad);
}

int32_t metaObjectC::saveToFile(const mzComStringC& path, int32_t layout, int32_t reserved) const {
  if (!getNode()) return 0;
  int32_t result = 0;
  writePrepared(getNode(), layout, [&](metaTreePtrT tree) {
    if (const iKorvMetaApi* api = getMetaTreeApi()) api->saveFile(tree, &path, layout, reserved, &result);
  });
  return result;
}

int32_t metaObjectC::writeToString(mzComStringC& out, int32_t layout, int32_t reserved) const {
  out = "";
  if (!getNode()) return 0;
  writePrepared(getNode(), layout, [&](metaTreePtrT tree) {
    if (const iKorvMetaApi* api = getMetaTreeApi()) api->treeText(tree, &out, layout, reserved);
  });
  return 1;
}

mzComStringC metaObjectC::toString(int32_t layout, int32_t reserved) const {
  mzComStringC text;
  writeToString(text, layout, reserved);
  return text;
}
