#pragma once
// Transient objects: geometry values (matrix, points, vectors) made by TransientGeometry, the
// objects TransientObjects makes (name-value maps, object collections, translation contexts, data
// media), and the small application-wide objects (software version, error report). Each is a new
// object per call, with no model element behind it.
#include <array>

#include "platform/inventor/core/collection.h"

struct hostVec3S {
  double x = 0, y = 0, z = 0;
};
struct hostVec2S {
  double x = 0, y = 0;
};

class hostTransientGeometryC final : public hostObjectC {
 public:
  explicit hostTransientGeometryC(hostApplicationC& app);
  void CreateMatrix(hostCallC& call);
  void CreatePoint(hostCallC& call);
  void CreatePoint2d(hostCallC& call);
  void CreateVector(hostCallC& call);
  void CreateUnitVector(hostCallC& call);
  void CreateUnitVector2d(hostCallC& call);
  // A plane by root point and normal (a unit vector or vector; model/planes.cpp).
  void CreatePlane(hostCallC& call);
};

// m[row][column]; the upper 3x3 rotates, column 3 translates (cm). New matrices are the identity.
class hostMatrixC final : public hostObjectC {
 public:
  explicit hostMatrixC(hostApplicationC& app);
  void GetCoordinateSystem(hostCallC& call);
  void SetCoordinateSystem(hostCallC& call);
  void SetToIdentity(hostCallC& call);
  void Invert(hostCallC& call);
  void TransformBy(hostCallC& call);
  void getCell(hostCallC& call);
  void SetCell(hostCallC& call);
  void getIsIdentity(hostCallC& call);

  std::array<std::array<double, 4>, 4> m{};
};

// Normalises (x, y, z); throws hostErrorC(E_INVALIDARG) for a zero vector.
hostVec3S hostUnit(hostVec3S v);

// The coordinate members of a 3D value D (its coordinates are `D::xyz()`): X, Y and Z get and
// put; a put passes the new coordinates through `D::fix` (the unit vector renormalises). Vectors
// add the dot product.
template <class D>
class hostXyzT : public hostObjectC {
 public:
  using hostObjectC::hostObjectC;
  void getX(hostCallC& call) { call.setResult(self().xyz().x); }
  void putX(hostCallC& call) { set(&hostVec3S::x, call.r8(0)); }
  void getY(hostCallC& call) { call.setResult(self().xyz().y); }
  void putY(hostCallC& call) { set(&hostVec3S::y, call.r8(0)); }
  void getZ(hostCallC& call) { call.setResult(self().xyz().z); }
  void putZ(hostCallC& call) { set(&hostVec3S::z, call.r8(0)); }
  static hostVec3S fix(hostVec3S v) { return v; }

 protected:
  D& self() { return static_cast<D&>(*this); }

 private:
  void set(double hostVec3S::*coordinate, double value) {
    hostVec3S n = self().xyz();
    n.*coordinate = value;
    self().xyz() = D::fix(n);
  }
};

template <class D>
class hostDirectionT : public hostXyzT<D> {
 public:
  using hostXyzT<D>::hostXyzT;
  void DotProduct(hostCallC& call);
};

// The same for a 2D value (members `x`, `y`; `D::fix`).
template <class D>
class hostXyT : public hostObjectC {
 public:
  using hostObjectC::hostObjectC;
  void getX(hostCallC& call) { call.setResult(self().x); }
  void putX(hostCallC& call) { set({call.r8(0), self().y}); }
  void getY(hostCallC& call) { call.setResult(self().y); }
  void putY(hostCallC& call) { set({self().x, call.r8(0)}); }
  static hostVec2S fix(hostVec2S v) { return v; }

 private:
  D& self() { return static_cast<D&>(*this); }
  void set(hostVec2S v) {
    v = D::fix(v);
    self().x = v.x;
    self().y = v.y;
  }
};

class hostPointC final : public hostXyzT<hostPointC> {
 public:
  hostPointC(hostApplicationC& app, hostVec3S p);
  void DistanceTo(hostCallC& call);
  void TransformBy(hostCallC& call);
  hostVec3S& xyz() noexcept { return p; }
  hostVec3S p;
};

class hostPoint2dC final : public hostXyT<hostPoint2dC> {
 public:
  hostPoint2dC(hostApplicationC& app, double x, double y);
  double x, y;
};

class hostVectorC final : public hostDirectionT<hostVectorC> {
 public:
  hostVectorC(hostApplicationC& app, hostVec3S v);
  void getLength(hostCallC& call);
  void TransformBy(hostCallC& call);
  hostVec3S& xyz() noexcept { return v; }
  hostVec3S v;
};

// Always of length 1: a put renormalises; a zero vector is refused with E_INVALIDARG.
class hostUnitVectorC final : public hostDirectionT<hostUnitVectorC> {
 public:
  hostUnitVectorC(hostApplicationC& app, hostVec3S v);
  hostVec3S& xyz() noexcept { return v; }
  static hostVec3S fix(hostVec3S v) { return hostUnit(v); }
  hostVec3S v;
};

class hostUnitVector2dC final : public hostXyT<hostUnitVector2dC> {
 public:
  hostUnitVector2dC(hostApplicationC& app, double x, double y);
  static hostVec2S fix(hostVec2S v);
  double x, y;
};

class hostTransientObjectsC final : public hostObjectC {
 public:
  explicit hostTransientObjectsC(hostApplicationC& app);
  void CreateTranslationContext(hostCallC& call);
  void CreateDataMedium(hostCallC& call);
  void CreateNameValueMap(hostCallC& call);
  void CreateObjectCollection(hostCallC& call);
  void CreateEdgeCollection(hostCallC& call);
  void CreateColor(hostCallC& call);  // model/assets.cpp
};

class hostTranslationContextC final : public hostObjectC {
 public:
  explicit hostTranslationContextC(hostApplicationC& app);
  void getType(hostCallC& call);
  void putType(hostCallC& call);
  int32_t type = 0;
};

class hostDataMediumC final : public hostObjectC {
 public:
  explicit hostDataMediumC(hostApplicationC& app);
  void getFileName(hostCallC& call);
  void putFileName(hostCallC& call);
  std::u16string fileName;
};

// Names with values in insertion order; Add of an existing name replaces its value.
class hostNameValueMapC final : public hostObjectC {
 public:
  explicit hostNameValueMapC(hostApplicationC& app);
  void Add(hostCallC& call);
  void getCount(hostCallC& call);
  void getItem(hostCallC& call);
  void getName(hostCallC& call);
  void Remove(hostCallC& call);
  void Clear(hostCallC& call);
  // The value of a name.
  void getValue(hostCallC& call);

  void set(const std::u16string& name, _variant_t value);
  std::vector<std::pair<std::u16string, _variant_t>> entries;

 private:
  size_t indexOf(hostCallC& call, size_t arg) const;
};

class hostSoftwareVersionC final : public hostObjectC {
 public:
  explicit hostSoftwareVersionC(hostApplicationC& app);
  void getMajor(hostCallC& call);
  void getMinor(hostCallC& call);
  void getDisplayVersion(hostCallC& call);
};

class hostErrorManagerC final : public hostObjectC {
 public:
  explicit hostErrorManagerC(hostApplicationC& app);
  void getLastMessage(hostCallC& call);
  void putLastMessage(hostCallC& call);
};
