#include "KorvMetaApi/metaread/metaenum.h"

#include <map>

class metaObjEnumCPrivate : public PPrivateData<metaObjEnumC> {
 public:
  using PPrivateData::PPrivateData;

  // Forgets the handed-out nodes; stands on `node` (when there is one) under its parent.
  void reset(metaTreePtrT node) {
    visited.clear();
    if (!node) return;
    current = node;
    parent = metaTreeGetParent(node);
    counter = metaTreeGetChangeCounter();
  }

  // Stands on the first node from `node` on that was not handed out yet, and records it.
  void moveTo(metaTreePtrT node) {
    if (!node) return;
    while (node && visited.count(metaTreeGetIdentity(node))) node = metaTreeGetNextSibling(node);
    if (node) visited.emplace(metaTreeGetIdentity(node), node);
    current = node;
  }

  // Continues with the parent's first child not handed out yet; none when the parent has no
  // children left (the old current node may be gone).
  void restartUnderParent(uint32_t now) {
    counter = now;
    metaTreePtrT first = metaTreeGetFirstChild(parent);
    if (first) {
      moveTo(first);
    } else {
      current = nullptr;
    }
  }

  bool isChildOfParent(metaTreePtrT node) const {
    if (!node) return false;
    for (metaTreePtrT c = metaTreeGetFirstChild(parent); c; c = metaTreeGetNextSibling(c)) {
      if (c == node) return true;
    }
    return false;
  }

  void synchronise() {
    if (fixed || !parent) return;
    const uint32_t now = metaTreeGetChangeCounter();
    if (now == counter) return;
    // Still a child: stay (the counter is kept, so the test repeats until a resynchronisation).
    if (isChildOfParent(current)) return;
    restartUnderParent(now);
  }

  std::map<uint32_t, metaTreePtrT> visited;
  metaTreePtrT parent = nullptr;
  metaTreePtrT current = nullptr;
  uint32_t counter = 0;
  bool fixed = false;
};

metaObjEnumC::metaObjEnumC() : d(new metaObjEnumCPrivate(this)) {}

metaObjEnumC::metaObjEnumC(metaTreePtrT first, bool fixed) : d(new metaObjEnumCPrivate(this)) {
  if (!d) return;
  d->fixed = fixed;
  d->reset(first);
  d->moveTo(first);
}

metaObjEnumC::metaObjEnumC(const metaObjEnumC& other)
    : metaObjEnumC(other, other.d ? static_cast<int>(other.d->fixed) : 0) {}

metaObjEnumC::metaObjEnumC(const metaObjEnumC& other, int fixed) : d(new metaObjEnumCPrivate(this)) {
  if (!d) return;
  d->fixed = fixed != 0;
  const metaTreePtrT at = other.d ? other.d->current : nullptr;
  d->reset(at);
  d->moveTo(at);
}

metaObjEnumC::~metaObjEnumC() { delete d; }

metaObjEnumC& metaObjEnumC::operator=(const metaObjEnumC& other) {
  if (!d) return *this;
  const metaTreePtrT at = other.d ? other.d->current : nullptr;
  d->fixed = other.d ? other.d->fixed : false;
  d->reset(at);
  d->moveTo(at);
  return *this;
}

metaObjEnumC& metaObjEnumC::operator=(metaTreePtrT node) {
  if (!d) return *this;
  d->reset(node);
  d->moveTo(node);
  return *this;
}

void metaObjEnumC::restart() {
  if (!d) return;
  const metaTreePtrT first = d->parent ? metaTreeGetFirstChild(d->parent) : nullptr;
  d->reset(first);
  d->moveTo(first);
}

int metaObjEnumC::isValid() {
  if (!d) return 0;
  d->synchronise();
  return d->current ? 1 : 0;
}

metaTreePtrT metaObjEnumC::current() {
  if (!d) return nullptr;
  d->synchronise();
  return d->current;
}

int metaObjEnumC::currentIsKey(const mzComStringC& key) {
  if (!d) return 0;
  d->synchronise();
  if (!d->current || !metaTreeHasName(d->current)) return 0;
  return metaTreeReadName(d->current) == key ? 1 : 0;
}

int metaObjEnumC::hasNext() {
  if (!d) return 0;
  d->synchronise();
  return d->current && metaTreeGetNextSibling(d->current) ? 1 : 0;
}

int metaObjEnumC::countRemaining() {
  if (!d) return 0;
  d->synchronise();
  return d->current ? metaTreeChainLength(d->current) : 0;
}

int metaObjEnumC::countChain() {
  if (!d) return 0;
  d->synchronise();
  return d->current ? metaTreeChainLength(metaTreeGetFirstSibling(d->current)) : 0;
}

int metaObjEnumC::next() {
  if (!d) return 0;
  if (!d->fixed && d->parent) {
    const uint32_t now = metaTreeGetChangeCounter();
    if (now != d->counter) {
      // Restart under the parent even when the current node is still a child: nodes may have been
      // inserted before it.
      d->restartUnderParent(now);
      return d->current ? 1 : 0;
    }
  }
  if (!d->current) return 0;
  metaTreePtrT following = metaTreeGetNextSibling(d->current);
  if (!following) return 0;
  d->moveTo(following);
  return d->current ? 1 : 0;
}

bool metaObjEnumC::isFixed() const { return d && d->fixed; }
