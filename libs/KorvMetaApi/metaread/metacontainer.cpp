/*
 * Gives typed access to the children of a tree node: by position, by key, as strings, numbers,
 * points or matrices. Counting and indexed access go through a cache that remembers the children
 * found so far and continues from the last one. Writers change the tree directly and leave the
 * cache alone, which discards its list when the tree's change counter, the thread, the container
 * or the key differs from the previous call. Functions that handle whole lists of strings or
 * numbers follow the sibling links themselves, without the cache.
 */
#include "KorvMetaApi/metaread/metacontainer.h"

#include <cstring>
#include <memory>

#include "KorvMetaApi/metaread/metacompare.h"
#include "KorvMetaApi/metaread/metaleaf.h"

// ---- cache -------------------------------------------------------------------------------------

metaObjContainerCacheC::metaObjContainerCacheC() noexcept {
  // The mutex becomes valid on its first lock and recognises validity by guard words at its own
  // address; on the stack or the heap those words must start out clear.
  std::memset(static_cast<void*>(&m_mutex), 0, sizeof(m_mutex));
}

// The caller must hold the mutex. The old key text may stay, because a null m_node matches no
// later lookup: lookup turns away a null container before it compares.
void metaObjContainerCacheC::emptyLocked() {
  m_nodes.truncate();
  m_node = nullptr;
  m_counter = 0;
  m_thread = 0;
  m_keyed = false;
  m_complete = false;
}

void metaObjContainerCacheC::reset() {
  mzComMutexLockC hold(m_mutex);
  emptyLocked();
}

metaTreePtrT metaObjContainerCacheC::lookup(metaTreePtrT container, int32_t index, const mzComStringC* key,
                                            int32_t* count) {
  mzComMutexLockC hold(m_mutex);
  // The count is cleared before the early return, so a null container reports 0 children and not
  // the caller's old value.
  if (count) *count = 0;
  if (!container || index < -1) return nullptr;

  const uint32_t counter = metaTreeGetChangeCounter();
  const uint32_t thread = mzCurrentThreadId();
  // Any difference discards the list. The key is compared separately below, because an unkeyed
  // lookup has none to compare.
  bool valid = m_node == container && m_thread == thread && m_counter == counter && m_keyed == (key != nullptr);
  if (valid && key) valid = m_key == *key;
  if (!valid) {
    m_nodes.truncate();
    m_complete = false;
    if (key) m_key = *key;
  }
  m_node = container;
  m_counter = counter;
  m_thread = thread;
  m_keyed = key != nullptr;

  metaTreePtrT result = nullptr;
  // An index of -1 fails this test and walks to the end, unless the list is already complete. With
  // children a, b, c, index 0 stores a and stops; index 2 resumes after a and adds b and c; a
  // later -1 finds nothing more and marks the list complete.
  if (index >= 0 && index < m_nodes.count()) {
    result = m_nodes[index];
  } else if (!m_complete) {
    // Continue the walk from the last node found (or from the first child).
    for (;;) {
      metaTreePtrT found;
      if (m_nodes.isEmpty()) {
        const metaTreePtrT first = metaTreeGetFirstChild(container);
        // Depth 0 keeps the keyed search to direct children. The first child has to be tested
        // itself, while later searches start after the last match.
        found = (key && first) ? metaTreeFindChildByKey(first, *key, 0) : first;
      } else {
        found = key ? metaTreeFindNextByKey(m_nodes.last(), *key, 0) : metaTreeGetNextSibling(m_nodes.last());
      }
      if (!found) {
        m_complete = true;
        break;
      }
      m_nodes.add(found);
      if (index >= 0 && m_nodes.count() == index + 1) {
        result = found;
        break;
      }
    }
  }
  // For an index of 0 or more the walk may have stopped early, so this can be less than the total;
  // only -1 is sure to give the full number.
  if (count) *count = m_nodes.count();
  return result;
}

// ---- list container ----------------------------------------------------------------------------

metaObjListContainerC& metaObjListContainerC::operator=(const metaObjListContainerC& other) {
  metaObjectC::operator=(other);
  // The cached nodes belong to the node viewed before the assignment; the cache of the other
  // object is not taken over.
  m_cache.reset();
  return *this;
}

metaObjListContainerC& metaObjListContainerC::operator=(const metaObjectC& other) {
  metaObjectC::operator=(other);
  m_cache.reset();
  return *this;
}

int32_t metaObjListContainerC::count() const {
  int32_t n = 0;
  m_cache.lookup(getNode(), -1, nullptr, &n);
  return n;
}

metaTreePtrT metaObjListContainerC::get(int32_t index) const {
  // Negative values are stopped here because lookup reads -1 as a request to count.
  return index < 0 ? nullptr : m_cache.lookup(getNode(), index, nullptr, nullptr);
}

metaTreePtrT metaObjListContainerC::get(int32_t index, int32_t& found) const {
  const metaTreePtrT node = get(index);
  found = node ? 1 : 0;
  return node;
}

metaTreePtrT metaObjListContainerC::getFirst() const { return get(0); }

metaTreePtrT metaObjListContainerC::getLast() const {
  // Counting completes the cached list, so the get that follows normally reads the last entry
  // without another walk.
  const int32_t n = count();
  return n > 0 ? get(n - 1) : nullptr;
}

metaTreePtrT metaObjListContainerC::next(metaTreePtrT previous) const {
  if (!getNode()) return nullptr;
  // Passing null starts the iteration and passing each result back continues it. The sibling link
  // is followed without checking that the previous node belongs to this container.
  return previous ? metaTreeGetNextSibling(previous) : metaTreeGetFirstChild(getNode());
}

void metaObjListContainerC::setString(int32_t index, const mzComStringC& text, int32_t& found) {
  const metaTreePtrT node = get(index, found);
  if (node) metaTreeSetString(node, text);
}

void metaObjListContainerC::setKeyAt(int32_t index, const mzComStringC& key, int32_t& found) {
  const metaTreePtrT node = get(index, found);
  if (node) metaTreeSetName(node, key);
}

mzComStringC metaObjListContainerC::getKeyAt(int32_t index, int32_t& found) const {
  const metaTreePtrT node = get(index, found);
  return node ? metaTreeReadName(node) : mzComStringC();
}

void metaObjListContainerC::appendString(const mzComStringC& text) {
  if (!getNode()) return;
  if (const metaTreePtrT node = metaTreeNewStringNode(text)) metaTreeAppend(node, getNode());
}

void metaObjListContainerC::resize(int32_t n, const mzComStringC& text) {
  if (!getNode()) return;
  // Only grows the list: with 3 children and n = 5 two are appended, with n = 2 nothing changes.
  // The loop counts attempts, so a node that could not be created leaves the list shorter.
  for (int32_t have = count(); have < n; ++have) appendString(text);
}

void metaObjListContainerC::assign(const pageMemC<mzComStringC>& texts) {
  if (!getNode()) return;
  metaTreeDeleteChildren(getNode());
  for (int32_t i = 0; i < texts.count(); ++i) appendString(texts[i]);
}

metaTreePtrT metaObjListContainerC::findChildMatching(const metaObjectC& templ) const {
  return metaFindChildMatching(*this, templ);
}

int32_t metaObjListContainerC::findAllChildrenMatching(const metaObjectC& templ, pageMemC<metaTreePtrT>& out) const {
  return metaFindAllChildrenMatching(*this, templ, out);
}

// ---- string list -------------------------------------------------------------------------------

mzComStringC metaObjListStrContainerC::get(int32_t index, int32_t& found) const {
  // The qualified call selects the base version that returns the node, since the get functions of
  // this class return strings.
  const metaTreePtrT node = metaObjListContainerC::get(index);
  // The flag is what tells a missing or non-string child from a child holding an empty string.
  found = (node && metaTreeHoldsString(node)) ? 1 : 0;
  return found ? metaTreeReadString(node) : mzComStringC();
}

mzComStringC metaObjListStrContainerC::get(int32_t index) const {
  int32_t found = 0;
  return get(index, found);
}

int32_t metaObjListStrContainerC::find(const mzComStringC& text) const {
  if (!getNode()) return -1;
  mzComStringC value;
  int32_t index = 0;
  // The index advances for children that are not strings too, so the result is a child position
  // that get accepts. For the children 7, "a" a search for "a" returns 1.
  for (metaTreePtrT node = metaTreeGetFirstChild(getNode()); node; node = metaTreeGetNextSibling(node), ++index) {
    if (!metaTreeHoldsString(node)) continue;
    metaTreeReadStringInto(node, value);
    if (value == text) return index;
  }
  return -1;
}

void metaObjListStrContainerC::getAll(pageMemC<mzComStringC>& out) const {
  out.clear();
  if (!getNode()) return;
  for (metaTreePtrT node = metaTreeGetFirstChild(getNode()); node; node = metaTreeGetNextSibling(node)) {
    // A slot is taken for each child, string or not, so positions in the output match child
    // positions.
    mzComStringC& slot = out.next();
    if (metaTreeHoldsString(node)) metaTreeReadStringInto(node, slot);
  }
}

// ---- value lists -------------------------------------------------------------------------------

namespace {

template <class V>
V readValue(metaTreePtrT node) {
  // A child that is not a number reads as 0 and still takes its place in the list.
  if (!metaTreeHoldsNumber(node)) return V{};
  const double value = metaTreeReadNumber(node);
  if constexpr (std::is_same_v<V, double>) {
    return value;
  } else {
    int32_t found = 0;
    return metaNumberToInt32(value, found);
  }
}

template <class V>
metaTreePtrT newValueNode(V value) {
  if constexpr (std::is_same_v<V, double>) return metaTreeNewDoubleNode(value);
  else return metaTreeNewIntNode(value);
}

template <class V>
void setValueInPlace(metaTreePtrT node, V value) {
  if constexpr (std::is_same_v<V, double>) metaTreeSetDouble(node, value);
  else metaTreeSetInt(node, value);
}

}  // namespace

template <class V>
void metaObjListValContainerT<V>::getValues(metaObjValueBufferT<V>& out) const {
  out.free();
  const metaTreePtrT first = this->getNode() ? metaTreeGetFirstChild(this->getNode()) : nullptr;
  const int32_t n = metaTreeChainLength(first);
  if (n <= 0) return;
  // The smart pointer owns the array until it is filled; release then hands it to the output
  // buffer.
  std::unique_ptr<V[]> values(new V[static_cast<size_t>(n)]);
  int32_t i = 0;
  for (metaTreePtrT node = first; node && i < n; node = metaTreeGetNextSibling(node)) values[i++] = readValue<V>(node);
  out.data = values.release();
  // The size is stored in bytes: three doubles give 24, three 32-bit integers give 12.
  out.bytes = i * static_cast<int32_t>(sizeof(V));
}

template <class V>
void metaObjListValContainerT<V>::appendValues(const V* values, int32_t count) {
  if (!this->getNode() || !values || count <= 0) return;
  // Build the new nodes as one free chain and append it at once.
  metaTreePtrT head = nullptr;
  metaTreePtrT tail = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const metaTreePtrT node = newValueNode<V>(values[i]);
    // A node that could not be created is skipped, so fewer values than requested may be appended,
    // still in order.
    if (!node) continue;
    if (tail) metaTreeLinkAfter(node, tail);
    else head = node;
    tail = node;
  }
  if (head) metaTreeAppend(head, this->getNode());
}

template <class V>
void metaObjListValContainerT<V>::setValues(const V* values, int32_t count) {
  if (!this->getNode()) return;
  // A negative count or a null array is treated as an empty list, which removes the existing
  // children.
  if (count < 0 || (count > 0 && !values)) count = 0;
  const metaTreePtrT first = metaTreeGetFirstChild(this->getNode());
  // With an equal number of children the values are written into the existing nodes, so node
  // pointers held elsewhere stay usable. Otherwise the children are deleted and built anew, and
  // such pointers must be fetched again.
  if (metaTreeChainLength(first) == count) {
    int32_t i = 0;
    for (metaTreePtrT node = first; node && i < count; node = metaTreeGetNextSibling(node)) setValueInPlace<V>(node, values[i++]);
    return;
  }
  metaTreeDeleteChildren(this->getNode());
  appendValues(values, count);
}

template <class V>
void metaObjListValContainerT<V>::scaleValues(double factor) {
  if (!this->getNode()) return;
  for (metaTreePtrT node = metaTreeGetFirstChild(this->getNode()); node; node = metaTreeGetNextSibling(node)) {
    if (!metaTreeHoldsNumber(node)) continue;
    // The product is formed in double and converted once afterwards, so a fractional factor also
    // works on integer lists: 10 * 0.25 is 2.5 before the conversion.
    const double scaled = metaTreeReadNumber(node) * factor;
    if constexpr (std::is_same_v<V, double>) {
      setValueInPlace<double>(node, scaled);
    } else {
      int32_t found = 0;
      setValueInPlace<int32_t>(node, metaNumberToInt32(scaled, found));
    }
  }
}

template class metaObjListValContainerT<double>;
template class metaObjListValContainerT<int32_t>;

void metaObjPoint2dC::getPoint(double& x, double& y, int32_t& ok) const {
  metaObjValueBufferC buffer;
  getValues(buffer);
  // Exactly two children are required; one or three give ok = 0 and the point 0, 0. A child that
  // is not a number counts as well and reads as 0.
  ok = buffer.count() == 2 ? 1 : 0;
  x = ok ? buffer.data[0] : 0.0;
  y = ok ? buffer.data[1] : 0.0;
}

void metaObjPoint2dC::setPoint(double x, double y) {
  const double values[2] = {x, y};
  setValues(values, 2);
}

void metaObjPoint3dC::getPoint(vectorC3d<double>& point, int32_t& ok) const {
  metaObjValueBufferC buffer;
  getValues(buffer);
  ok = buffer.count() == 3 ? 1 : 0;
  point = ok ? vectorC3d<double>{buffer.data[0], buffer.data[1], buffer.data[2]} : vectorC3d<double>{};
}

void metaObjPoint3dC::setPoint(const vectorC3d<double>& point) {
  const double values[3] = {point.x, point.y, point.z};
  setValues(values, 3);
}

void metaObjPoint3dC::transform(const matrixC4x4<double>& m) {
  vectorC3d<double> p;
  int32_t ok = 0;
  getPoint(p, ok);
  // The matrix is stored by columns, with the translation in elements 12 to 14, and the fourth row
  // is not used. An identity matrix with 5 in element 12 moves (1, 2, 3) to (6, 2, 3).
  const double values[3] = {
      m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
      m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14],
  };
  setValues(values, 3);
}

void metaObjMatrix4x4C::getMatrix(matrixC4x4<double>& m, int32_t& ok) const {
  metaObjValueBufferC buffer;
  getValues(buffer);
  ok = buffer.count() == 16 ? 1 : 0;
  // The default matrix is assigned first, so that is what the caller gets when there are not
  // exactly 16 children.
  m = matrixC4x4<double>();
  if (ok) std::memcpy(m.data(), buffer.data, 16 * sizeof(double));
}

void metaObjMatrix4x4C::setMatrix(const matrixC4x4<double>& m) { setValues(m.data(), 16); }

void metaObjMatrix4x4C::scaleTranslation(double factor) {
  matrixC4x4<double> m;
  int32_t ok = 0;
  getMatrix(m, ok);
  // Elements 12 to 14 are the offset that transform adds, so a factor of 1000 turns an offset of 2
  // into 2000 and leaves the other elements as they were.
  m[12] *= factor;
  m[13] *= factor;
  m[14] *= factor;
  setValues(m.data(), 16);
}

// ---- key container -----------------------------------------------------------------------------

metaObjKeyContainerC& metaObjKeyContainerC::operator=(const metaObjKeyContainerC& other) {
  metaObjectC::operator=(other);
  m_cache.reset();
  return *this;
}

metaObjKeyContainerC& metaObjKeyContainerC::operator=(const metaObjectC& other) {
  metaObjectC::operator=(other);
  m_cache.reset();
  return *this;
}

int32_t metaObjKeyContainerC::count(const mzComStringC& key) const {
  int32_t n = 0;
  // The cache holds the list of one key at a time, so calls that alternate between two keys walk
  // the children again at each switch.
  m_cache.lookup(getNode(), -1, &key, &n);
  return n;
}

metaTreePtrT metaObjKeyContainerC::get(const mzComStringC& key, int32_t index) const {
  return index < 0 ? nullptr : m_cache.lookup(getNode(), index, &key, nullptr);
}

metaTreePtrT metaObjKeyContainerC::get(const mzComStringC& key, int32_t index, int32_t& found) const {
  const metaTreePtrT node = get(key, index);
  found = node ? 1 : 0;
  return node;
}

metaTreePtrT metaObjKeyContainerC::getFirst(const mzComStringC& key) const { return get(key, 0); }

metaTreePtrT metaObjKeyContainerC::getLast(const mzComStringC& key) const {
  const int32_t n = count(key);
  return n > 0 ? get(key, n - 1) : nullptr;
}

int32_t metaObjKeyContainerC::getAll(const mzComStringC& key, pageMemC<metaTreePtrT>& out) const {
  out.clear();
  // Counting first fills the cache for this key, so the gets below read from the list and do not
  // search again.
  const int32_t n = count(key);
  for (int32_t i = 0; i < n; ++i) out.add(get(key, i));
  return out.count();
}

void metaObjKeyContainerC::ensureCount(const mzComStringC& key, int32_t n) {
  if (!getNode()) return;
  const int32_t have = count(key);
  if (have >= n) return;
  metaTreePtrT head = nullptr;
  metaTreePtrT tail = nullptr;
  // With one matching child and n = 3 two nodes are made, linked to each other and appended in one
  // step behind all existing children. Surplus matches are not removed.
  for (int32_t i = have; i < n; ++i) {
    const metaTreePtrT node = metaTreeNewKeyNode(key);
    if (!node) continue;
    if (tail) metaTreeLinkAfter(node, tail);
    else head = node;
    tail = node;
  }
  if (head) metaTreeAppend(head, getNode());
}

metaTreePtrT metaObjKeyContainerC::getOrCreate(const mzComStringC& key, int32_t index) {
  if (index < 0) return nullptr;
  // Gaps are filled as well: index 2 with no matching child creates three nodes. The get can still
  // return null when the container has no node or a node could not be created.
  ensureCount(key, index + 1);
  return get(key, index);
}

metaTreePtrT metaObjKeyContainerC::next(metaTreePtrT previous, const mzComStringC& key) const {
  if (!getNode()) return nullptr;
  if (previous) return metaTreeFindNextByKey(previous, key, 0);
  const metaTreePtrT first = metaTreeGetFirstChild(getNode());
  return first ? metaTreeFindChildByKey(first, key, 0) : nullptr;
}

int32_t metaObjKeyContainerC::removeAll(const mzComStringC& key) {
  if (!getNode()) return 0;
  int32_t removed = 0;
  metaTreePtrT first = metaTreeGetFirstChild(getNode());
  metaTreePtrT node = first ? metaTreeFindChildByKey(first, key, 0) : nullptr;
  while (node) {
    // The next sibling must be read before the node is detached, because the link is needed to
    // continue and the node may be gone afterwards.
    const metaTreePtrT after = metaTreeGetNextSibling(node);
    {
      metaObjectC doomed(node, 0);
      doomed.detach(1);  // the view owns it now and releases it when it ends
    }
    ++removed;
    // The saved sibling may itself match, so the search must test it first; starting after it
    // would miss the second of two adjacent matches.
    node = after ? metaTreeFindChildByKey(after, key, 0) : nullptr;
  }
  return removed;
}

void metaObjListPoint2dContainerC::getPoint(int32_t index, double& x, double& y, int32_t& ok) const {
  // The temporary view lasts for this call only. If there is no node at the index, the view has
  // nothing to read and ok becomes 0.
  metaObjPoint2dC(getNodeAt(index), 0).getPoint(x, y, ok);
}

void metaObjListPoint3dContainerC::getPoint(int32_t index, vectorC3d<double>& point, int32_t& ok) const {
  metaObjPoint3dC(getNodeAt(index), 0).getPoint(point, ok);
}

// ---- searching by template ---------------------------------------------------------------------

metaTreePtrT metaFindChildMatching(const metaObjectC& container, const metaObjectC& templ) {
  if (!container.getNode() || !templ.getNode()) return nullptr;
  const metaTreePtrT first = metaTreeGetFirstChild(container.getNode());
  return first ? metaTreeFindMatching(templ.getNode(), first) : nullptr;
}

int32_t metaFindAllChildrenMatching(const metaObjectC& container, const metaObjectC& templ,
                                    pageMemC<metaTreePtrT>& out) {
  out.clear();
  // If either the container or the template has no node, the first search gives null and the loop
  // that uses the template is not entered.
  for (metaTreePtrT match = metaFindChildMatching(container, templ); match;) {
    out.add(match);
    const metaTreePtrT after = metaTreeGetNextSibling(match);
    // The search resumes at the sibling after the match; starting at the match itself would find
    // it again without end.
    match = after ? metaTreeFindMatching(templ.getNode(), after) : nullptr;
  }
  return out.count();
}
