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

class hostTransientGeometryC final : public hostObjectC {
 public:
  explicit hostTransientGeometryC(hostApplicationC& app);
  void CreateMatrix(hostCallC& call);
  void CreatePoint(hostCallC& call);
  void CreatePoint2d(hostCallC& call);
  void CreateVector(hostCallC& call);
  void CreateUnitVector(hostCallC& call);
  void CreateUnitVector2d(hostCallC& call);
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

class hostPointC final : public hostObjectC {
 public:
  hostPointC(hostApplicationC& app, hostVec3S p);
  void getX(hostCallC& call);
  void putX(hostCallC& call);
  void getY(hostCallC& call);
  void putY(hostCallC& call);
  void getZ(hostCallC& call);
  void putZ(hostCallC& call);
  void DistanceTo(hostCallC& call);
  void TransformBy(hostCallC& call);
  hostVec3S p;
};

class hostPoint2dC final : public hostObjectC {
 public:
  hostPoint2dC(hostApplicationC& app, double x, double y);
  void getX(hostCallC& call);
  void putX(hostCallC& call);
  void getY(hostCallC& call);
  void putY(hostCallC& call);
  double x, y;
};

class hostVectorC final : public hostObjectC {
 public:
  hostVectorC(hostApplicationC& app, hostVec3S v);
  void getX(hostCallC& call);
  void putX(hostCallC& call);
  void getY(hostCallC& call);
  void putY(hostCallC& call);
  void getZ(hostCallC& call);
  void putZ(hostCallC& call);
  void getLength(hostCallC& call);
  void DotProduct(hostCallC& call);
  void TransformBy(hostCallC& call);
  hostVec3S v;
};

// Always of length 1: a put renormalises; a zero vector is refused with E_INVALIDARG.
class hostUnitVectorC final : public hostObjectC {
 public:
  hostUnitVectorC(hostApplicationC& app, hostVec3S v);
  void getX(hostCallC& call);
  void putX(hostCallC& call);
  void getY(hostCallC& call);
  void putY(hostCallC& call);
  void getZ(hostCallC& call);
  void putZ(hostCallC& call);
  void DotProduct(hostCallC& call);
  hostVec3S v;
};

class hostUnitVector2dC final : public hostObjectC {
 public:
  hostUnitVector2dC(hostApplicationC& app, double x, double y);
  void getX(hostCallC& call);
  void putX(hostCallC& call);
  void getY(hostCallC& call);
  void putY(hostCallC& call);
  double x, y;
};

// Normalises (x, y, z); throws hostErrorC(E_INVALIDARG) for a zero vector.
hostVec3S hostUnit(hostVec3S v);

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
