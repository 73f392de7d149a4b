#pragma once
// Leaf value views: single values of the model.
//
// Keyed leaf views (metaObjIntC, metaObjDoubleC, metaObjStrC, metaObjKeyC, metaObjVariantC) stand
// on a keyed node (the child "VAL" or "ANGLE" of a model node, for example); the value is that
// node's first child, a value node. Node leaf views (metaObjIntNodeC, metaObjDoubleNodeC,
// metaObjStrNodeC) stand on the value node itself.
//
// Reads give the value when the node holds one of the view's kind, else the default (0, 0.0, the
// empty string, an empty variant); the found forms set found to 1 or 0. Integers are stored as
// numbers and read back truncated toward zero; a number outside the 32-bit range reads as the
// nearest 32-bit value, and a NaN reads as absent.
//
// A keyed set changes the first child in place when it holds a value of the view's kind, does
// nothing when it holds another kind, and inserts a new value node as first child when there is
// none. A node leaf set changes the node only when it already holds a value of the view's kind.
// Without a node every operation does nothing.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"
#include "KorvMetaApi/metaread/metaobject.h"

// The number as a 32-bit integer: truncated toward zero, clamped to the 32-bit range; found is 0
// (and the result 0) for NaN.
int32_t metaNumberToInt32(double value, int32_t& found);

// ---- keyed leaf views --------------------------------------------------------------------------

class metaObjIntC : public metaObjectC {
 public:
  metaObjIntC() noexcept = default;
  metaObjIntC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjIntC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjIntC(const metaObjIntC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjIntC& operator=(const metaObjIntC& other) = default;

  int32_t get(int32_t& found) const;
  int32_t get() const;
  void set(int32_t value);
};

class metaObjDoubleC : public metaObjectC {
 public:
  metaObjDoubleC() noexcept = default;
  metaObjDoubleC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjDoubleC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjDoubleC(const metaObjDoubleC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjDoubleC& operator=(const metaObjDoubleC& other) = default;

  double get(int32_t& found) const;
  double get() const;
  void set(double value);
};

class metaObjStrC : public metaObjectC {
 public:
  metaObjStrC() noexcept = default;
  metaObjStrC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjStrC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjStrC(const metaObjStrC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjStrC& operator=(const metaObjStrC& other) = default;

  mzComStringC get(int32_t& found) const;
  mzComStringC get() const;
  void set(const mzComStringC& value);
  void set(const char* value);

  // The string of owner's child named key, the child created when missing; "" and ok false when it
  // holds none.
  static mzComStringC getChildString(metaObjectC& owner, const char* key, bool* ok);
};

class metaObjKeyC : public metaObjectC {
 public:
  metaObjKeyC() noexcept = default;
  metaObjKeyC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjKeyC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjKeyC(const metaObjKeyC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjKeyC& operator=(const metaObjKeyC& other) = default;

  // The first child's name token.
  mzComStringC get(int32_t& found) const;
  mzComStringC get() const;
  void set(const mzComStringC& key);
};

class metaObjVariantC : public metaObjectC {
 public:
  metaObjVariantC() noexcept = default;
  metaObjVariantC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjVariantC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjVariantC(const metaObjVariantC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjVariantC& operator=(const metaObjVariantC& other) = default;

  mzComVariantC get(int32_t& found) const;
  mzComVariantC get() const;
  void set(const mzComVariantC& value);
};

// ---- node leaf views ---------------------------------------------------------------------------

class metaObjIntNodeC : public metaObjectC {
 public:
  metaObjIntNodeC() noexcept = default;
  metaObjIntNodeC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjIntNodeC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjIntNodeC(const metaObjIntNodeC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjIntNodeC& operator=(const metaObjIntNodeC& other) = default;

  int32_t get(int32_t& found) const;
  int32_t get() const;
  void set(int32_t value);
};

class metaObjDoubleNodeC : public metaObjectC {
 public:
  metaObjDoubleNodeC() noexcept = default;
  metaObjDoubleNodeC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjDoubleNodeC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjDoubleNodeC(const metaObjDoubleNodeC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjDoubleNodeC& operator=(const metaObjDoubleNodeC& other) = default;

  double get(int32_t& found) const;
  double get() const;
  void set(double value);
};

class metaObjStrNodeC : public metaObjectC {
 public:
  metaObjStrNodeC() noexcept = default;
  metaObjStrNodeC(metaTreePtrT node, int owned) noexcept : metaObjectC(node, owned) {}
  explicit metaObjStrNodeC(const metaObjectC& other, int owned = -1) : metaObjectC(other, owned) {}
  metaObjStrNodeC(const metaObjStrNodeC& other) : metaObjectVirtualDataBaseC(), metaObjectC(other, -1) {}
  metaObjStrNodeC& operator=(const metaObjStrNodeC& other) = default;

  mzComStringC get(int32_t& found) const;
  mzComStringC get() const;
  void set(const mzComStringC& value);
};
