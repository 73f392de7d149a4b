#pragma once
// Containers: views that list the children of their node, all of them (metaObjListContainerC) or
// those of one key (metaObjKeyContainerC), and the value lists built on them (lists of numbers,
// points, 4x4 matrices, strings).
//
// Counting and getting by index go through a per-container cache of the children found so far,
// so a loop over every index below the count walks the children once. The cache is valid for the
// same container node, the same thread, the same key and an unchanged tree change counter; any
// change to any tree empties it at the next use. Every cache access holds the cache's mutex, so
// two threads using one container object do not corrupt its list (each rebuilds it for itself).
//
// Indices are 0-based; out of range gives null, -1, false or an empty string. Without a node every
// operation does nothing.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metaregistry.h"
#include "KorvMetaApi/metaread/pagemem.h"

// ---- the cache ---------------------------------------------------------------------------------

class metaObjContainerCacheC {
 public:
  metaObjContainerCacheC() noexcept;
  ~metaObjContainerCacheC() = default;
  // A copy or assignment of a container starts with an empty cache.
  metaObjContainerCacheC(const metaObjContainerCacheC&) = delete;
  metaObjContainerCacheC& operator=(const metaObjContainerCacheC&) = delete;

  // Empties the cache (the pages stay allocated).
  void reset();

  // The child at index among the children of `container` (those with the key when key is given),
  // through the cache; index -1 finds all of them. `count` receives the number of children known
  // after the call (all of them for -1). Null when there is no such child or no container.
  metaTreePtrT lookup(metaTreePtrT container, int32_t index, const mzComStringC* key, int32_t* count);

 private:
  void emptyLocked();

  mzComMutexC m_mutex;                    // set up on its first lock
  pageMemC<metaTreePtrT, 32> m_nodes;     // the children found so far, in child order
  metaTreePtrT m_node = nullptr;          // the container node the list was filled for
  uint32_t m_counter = 0;                 // tree change counter at the last validation
  uint32_t m_thread = 0;                  // thread of the last validation
  // The key the list was filled for (key containers): a different key makes the list invalid.
  mzComStringC m_key;
  bool m_keyed = false;
  bool m_complete = false;                // the list holds every child (the walk reached the end)
};

// ---- list container ----------------------------------------------------------------------------

class metaObjListContainerC : public metaObjectC {
 public:
  metaObjListContainerC() noexcept = default;
  metaObjListContainerC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjListContainerC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjListContainerC(const metaObjListContainerC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  // Assigns the view (by the ownership rules) and empties the cache.
  metaObjListContainerC& operator=(const metaObjListContainerC& other);
  metaObjListContainerC& operator=(const metaObjectC& other);

  int32_t count() const;
  metaTreePtrT get(int32_t index) const;
  metaTreePtrT get(int32_t index, int32_t& found) const;
  metaTreePtrT getFirst() const;
  metaTreePtrT getLast() const;
  // The first child when previous is null, else previous's next sibling.
  metaTreePtrT next(metaTreePtrT previous) const;

  // The string value / name token of the child at index; found is 0 when there is no such child.
  void setString(int32_t index, const mzComStringC& text, int32_t& found);
  void setKeyAt(int32_t index, const mzComStringC& key, int32_t& found);
  mzComStringC getKeyAt(int32_t index, int32_t& found) const;

  // String lists: append one string node; append string nodes holding text until there are n
  // children (never removes); replace all children by one string node per element.
  void appendString(const mzComStringC& text);
  void resize(int32_t n, const mzComStringC& text);
  void assign(const pageMemC<mzComStringC>& texts);

  // The first child matching the template's node (the tree library's template match); all
  // matching children in order into `out`, returning their number.
  metaTreePtrT findChildMatching(const metaObjectC& templ) const;
  int32_t findAllChildrenMatching(const metaObjectC& templ, pageMemC<metaTreePtrT>& out) const;

  metaObjContainerCacheC& cache() const { return m_cache; }

 protected:
  mutable metaObjContainerCacheC m_cache;
};

// Children of any key, seen as T through the registry (T is an interface class).
class metaObjListObjectContainerC : public metaObjListContainerC {
 public:
  using metaObjListContainerC::metaObjListContainerC;
  metaObjListObjectContainerC(const metaObjListObjectContainerC& other)
      : metaObjectVirtualDataBaseC(), metaObjListContainerC(other) {}
  metaObjListObjectContainerC& operator=(const metaObjListObjectContainerC& other) = default;
};

template <class T>
class metaObjListObjectCommonBaseTemplateC : public metaObjListObjectContainerC {
 public:
  using metaObjListObjectContainerC::metaObjListObjectContainerC;
  metaObjListObjectCommonBaseTemplateC(const metaObjListObjectCommonBaseTemplateC& other)
      : metaObjectVirtualDataBaseC(), metaObjListObjectContainerC(other) {}
  metaObjListObjectCommonBaseTemplateC& operator=(const metaObjListObjectCommonBaseTemplateC& other) = default;

  // The implementation registered under T for the child at index (its prototype and the node).
  metaObjPrototypeRefC<T> getObject(int32_t index) const { return T::castFromNode(get(index)); }
};

// Children that are string value nodes.
class metaObjListStrContainerC : public metaObjListContainerC {
 public:
  using metaObjListContainerC::metaObjListContainerC;
  metaObjListStrContainerC(const metaObjListStrContainerC& other)
      : metaObjectVirtualDataBaseC(), metaObjListContainerC(other) {}
  metaObjListStrContainerC& operator=(const metaObjListStrContainerC& other) = default;

  // The string of the child at index; the empty string (found 0) when missing or not a string.
  mzComStringC get(int32_t index, int32_t& found) const;
  mzComStringC get(int32_t index) const;
  metaTreePtrT getNodeAt(int32_t index) const { return metaObjListContainerC::get(index); }
  // Index of the first child whose string equals the text (case-sensitive); -1 when none.
  int32_t find(const mzComStringC& text) const;
  // Every child's string (empty for children without one), in order.
  void getAll(pageMemC<mzComStringC>& out) const;
};

// ---- value lists -------------------------------------------------------------------------------

// Values read from a list: `data` holds bytes / sizeof(V) values; freed with the buffer.
template <class V>
struct metaObjValueBufferT {
  V* data = nullptr;
  int32_t bytes = 0;

  metaObjValueBufferT() noexcept = default;
  ~metaObjValueBufferT() { free(); }
  metaObjValueBufferT(const metaObjValueBufferT&) = delete;
  metaObjValueBufferT& operator=(const metaObjValueBufferT&) = delete;
  metaObjValueBufferT(metaObjValueBufferT&& other) noexcept : data(other.data), bytes(other.bytes) {
    other.data = nullptr;
    other.bytes = 0;
  }
  metaObjValueBufferT& operator=(metaObjValueBufferT&& other) noexcept {
    if (this != &other) {
      free();
      data = other.data;
      bytes = other.bytes;
      other.data = nullptr;
      other.bytes = 0;
    }
    return *this;
  }

  int32_t count() const noexcept { return bytes / static_cast<int32_t>(sizeof(V)); }
  void free() noexcept {
    delete[] data;
    data = nullptr;
    bytes = 0;
  }
};
using metaObjValueBufferC = metaObjValueBufferT<double>;

// A list whose children are number nodes, one value each (V is double or int32_t; integers are
// stored as numbers and read back as metaObjIntC reads them).
template <class V>
class metaObjListValContainerT : public metaObjListContainerC {
  static_assert(std::is_same_v<V, double> || std::is_same_v<V, int32_t>, "number lists hold doubles or ints");

 public:
  using metaObjListContainerC::metaObjListContainerC;
  metaObjListValContainerT(const metaObjListValContainerT& other)
      : metaObjectVirtualDataBaseC(), metaObjListContainerC(other) {}
  metaObjListValContainerT& operator=(const metaObjListValContainerT& other) = default;

  // The values of all children (a child without a number gives 0); empty without node or child.
  void getValues(metaObjValueBufferT<V>& out) const;
  // Appends count number nodes as the last children, in order.
  void appendValues(const V* values, int32_t count);
  // With exactly count children: sets each child's number in place; otherwise replaces all
  // children by count new number nodes.
  void setValues(const V* values, int32_t count);
  // Multiplies every child's number by the factor in place.
  void scaleValues(double factor);
};

extern template class metaObjListValContainerT<double>;
extern template class metaObjListValContainerT<int32_t>;

class metaObjPoint2dC : public metaObjListValContainerT<double> {
 public:
  using metaObjListValContainerT<double>::metaObjListValContainerT;
  metaObjPoint2dC(const metaObjPoint2dC& other) : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  metaObjPoint2dC& operator=(const metaObjPoint2dC& other) = default;

  // The point when the list holds exactly 2 values (ok 1), else (0, 0) with ok 0.
  void getPoint(double& x, double& y, int32_t& ok) const;
  void setPoint(double x, double y);
};

class metaObjPoint3dC : public metaObjListValContainerT<double> {
 public:
  using metaObjListValContainerT<double>::metaObjListValContainerT;
  metaObjPoint3dC(const metaObjPoint3dC& other) : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  metaObjPoint3dC& operator=(const metaObjPoint3dC& other) = default;

  // The point when the list holds exactly 3 values (ok 1), else (0, 0, 0) with ok 0.
  void getPoint(vectorC3d<double>& point, int32_t& ok) const;
  void setPoint(const vectorC3d<double>& point);
  // p becomes M * (p, 1) (column-major, no division by the fourth component).
  void transform(const matrixC4x4<double>& m);
};

class metaObjMatrix4x4C : public metaObjListValContainerT<double> {
 public:
  using metaObjListValContainerT<double>::metaObjListValContainerT;
  metaObjMatrix4x4C(const metaObjMatrix4x4C& other) : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  metaObjMatrix4x4C& operator=(const metaObjMatrix4x4C& other) = default;

  // The matrix when the list holds exactly 16 values (ok 1), else the identity with ok 0.
  void getMatrix(matrixC4x4<double>& m, int32_t& ok) const;
  void setMatrix(const matrixC4x4<double>& m);
  // Multiplies the translation (elements 12, 13, 14) by the factor.
  void scaleTranslation(double factor);
};

// ---- key container -----------------------------------------------------------------------------

class metaObjKeyContainerC : public metaObjectC {
 public:
  metaObjKeyContainerC() noexcept = default;
  metaObjKeyContainerC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjKeyContainerC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjKeyContainerC(const metaObjKeyContainerC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  // Assigns the view (by the ownership rules) and empties the cache.
  metaObjKeyContainerC& operator=(const metaObjKeyContainerC& other);
  metaObjKeyContainerC& operator=(const metaObjectC& other);

  int32_t count(const mzComStringC& key) const;
  metaTreePtrT get(const mzComStringC& key, int32_t index) const;
  metaTreePtrT get(const mzComStringC& key, int32_t index, int32_t& found) const;
  metaTreePtrT getFirst(const mzComStringC& key) const;
  metaTreePtrT getLast(const mzComStringC& key) const;
  // The children with the key, in order, into `out` (emptied first); returns their number.
  int32_t getAll(const mzComStringC& key, pageMemC<metaTreePtrT>& out) const;
  // Appends children named by the key (in one chain) until at least n carry the key.
  void ensureCount(const mzComStringC& key, int32_t n);
  // ensureCount(index + 1), then the child at index.
  metaTreePtrT getOrCreate(const mzComStringC& key, int32_t index);
  // The next child with the key after previous (from the first child when previous is null).
  metaTreePtrT next(metaTreePtrT previous, const mzComStringC& key) const;
  // Removes (and releases) every child with the key; returns how many.
  int32_t removeAll(const mzComStringC& key);

  metaObjContainerCacheC& cache() const { return m_cache; }

 protected:
  mutable metaObjContainerCacheC m_cache;
};

// A key container of T's key (T::keyName()) that hands children out as T views.
template <class T>
class metaObjKeyContainerTemplateC : public metaObjKeyContainerC {
 public:
  using metaObjKeyContainerC::metaObjKeyContainerC;
  metaObjKeyContainerTemplateC(const metaObjKeyContainerTemplateC& other)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerC(other) {}
  metaObjKeyContainerTemplateC& operator=(const metaObjKeyContainerTemplateC& other) = default;

  using metaObjKeyContainerC::count;
  using metaObjKeyContainerC::get;
  int32_t count() const { return count(T::keyName()); }
  metaTreePtrT getNodeAt(int32_t index) const { return get(T::keyName(), index); }
  // A non-owning T view of the child at index (empty when there is none).
  T get(int32_t index) const { return T(getNodeAt(index), 0); }
};

// Key containers of "POINT" (2D) and "POINT3D" children, each a list of numbers.
class metaObjListPoint2dContainerC : public metaObjKeyContainerC {
 public:
  using metaObjKeyContainerC::metaObjKeyContainerC;
  metaObjListPoint2dContainerC(const metaObjListPoint2dContainerC& other)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerC(other) {}
  metaObjListPoint2dContainerC& operator=(const metaObjListPoint2dContainerC& other) = default;

  static mzComStringC keyName() { return mzComStringC("POINT", -1); }
  using metaObjKeyContainerC::count;
  int32_t count() const { return count(keyName()); }
  metaTreePtrT getNodeAt(int32_t index) const { return get(keyName(), index); }
  void getPoint(int32_t index, double& x, double& y, int32_t& ok) const;
};

class metaObjListPoint3dContainerC : public metaObjKeyContainerC {
 public:
  using metaObjKeyContainerC::metaObjKeyContainerC;
  metaObjListPoint3dContainerC(const metaObjListPoint3dContainerC& other)
      : metaObjectVirtualDataBaseC(), metaObjKeyContainerC(other) {}
  metaObjListPoint3dContainerC& operator=(const metaObjListPoint3dContainerC& other) = default;

  static mzComStringC keyName() { return mzComStringC("POINT3D", -1); }
  using metaObjKeyContainerC::count;
  int32_t count() const { return count(keyName()); }
  metaTreePtrT getNodeAt(int32_t index) const { return get(keyName(), index); }
  void getPoint(int32_t index, vectorC3d<double>& point, int32_t& ok) const;
};

// ---- searching by template (free forms) --------------------------------------------------------

// The first child of the container matching the template's node; null when none.
metaTreePtrT metaFindChildMatching(const metaObjectC& container, const metaObjectC& templ);
// Every matching child in order into `out` (emptied first); returns their number.
int32_t metaFindAllChildrenMatching(const metaObjectC& container, const metaObjectC& templ,
                                    pageMemC<metaTreePtrT>& out);
