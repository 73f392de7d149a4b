#pragma once
// Work planes "PLANE": a feature, registered under "m3dFeatGenC" and "m3dGeomOpBaseC" (two
// helpers). "TYP" tells the kind: "ABS_PLANE" (placed by its matrix), "OFF_TO_PLANE" (offset from
// another plane), "ROT_TO_PLANE" (rotated about an axis of another plane), "XY", "YZ", "ZX" (the
// basic planes). "MAT" holds the placement: column 0 the x direction, column 1 the y direction,
// column 2 the normal, elements 12 to 14 the origin. The subclasses only name a reading of the
// node; they add no data.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class m3dPlaneC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dPlaneC)
  META_VIEW_FORMS(m3dPlaneC, m3dFeatGenC)
  m3dPlaneC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dFeatGenC(other, owned) {}
  // A new free-standing "PLANE" node without children, owned when owned is non-zero.
  explicit m3dPlaneC(int owned);
  ~m3dPlaneC() override = default;

  // "TYP" (created when missing).
  mzComStringC getType();
  // Kind tests on "TYP"; nothing is created.
  bool isAbsPlane() const;
  bool isOffsetPlane() const;
  bool isRotPlane() const;
  bool isPlaneXY() const;
  bool isPlaneYZ() const;
  bool isPlaneZX() const;
  // 1 for "XY", "ZX" or "YZ", else 0.
  int32_t isBasicPlane() const;

  // Plane slots (m3dfeatops.cpp): scaling moves the origin (and an offset), a transform makes the
  // plane absolute; offset and rotated planes use their reference plane.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  int32_t collectUsedNames(pageMemC<mzComStringC>& names) override;
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName) override;
};

// A plane placed by its matrix alone.
class m3dAbsPlaneC : public m3dPlaneC {
 public:
  m3dAbsPlaneC(const m3dAbsPlaneC& other) : metaObjectVirtualDataBaseC(other, -1), m3dPlaneC(other) {}
  m3dAbsPlaneC& operator=(const m3dAbsPlaneC& other) = default;
  m3dAbsPlaneC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dPlaneC(other, owned) {}
  // A new free-standing absolute plane: "NAME", "MAT" (stored unchanged), "TYP" "ABS_PLANE".
  m3dAbsPlaneC(const mzComStringC& name, const matrixC4x4<double>& matrix, int owned);
  ~m3dAbsPlaneC() override = default;
};

// One of the three basic planes "Plane XY", "Plane YZ", "Plane ZX".
class m3dBasicPlaneC : public m3dPlaneC {
 public:
  m3dBasicPlaneC(const m3dBasicPlaneC& other) : metaObjectVirtualDataBaseC(other, -1), m3dPlaneC(other) {}
  m3dBasicPlaneC& operator=(const m3dBasicPlaneC& other) = default;
  m3dBasicPlaneC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dPlaneC(other, owned) {}
  // A new free-standing basic plane of the type "XY", "YZ" or "ZX"; any other type gives a bare
  // "PLANE" node.
  m3dBasicPlaneC(const mzComStringC& type, int owned);
  ~m3dBasicPlaneC() override = default;

  // The matrix of a basic plane type (the identity for a type that is none).
  static matrixC4x4<double> basicMatrix(const mzComStringC& type);
};

// A plane parallel to another plane, at a distance along its normal.
class m3dOffsetPlaneC : public m3dPlaneC {
 public:
  META_VIEW_FORMS(m3dOffsetPlaneC, m3dPlaneC)
  m3dOffsetPlaneC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dPlaneC(other, owned) {}
  // A new free-standing offset plane: the reference's orientation, its origin moved by offset
  // along the reference normal (against it when flip is non-zero), and the offset parameters.
  // A reference that is not a "PLANE" node gives a view without node, and nothing is created.
  m3dOffsetPlaneC(const m3dFeatGenC& reference, const mzComStringC& name, int flip, double offset, int owned);
  ~m3dOffsetPlaneC() override = default;
};

// A plane rotated about an axis of another plane (read, never built).
class m3dRotPlaneC : public m3dPlaneC {
 public:
  m3dRotPlaneC(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), m3dPlaneC(node, owned) {}
  m3dRotPlaneC(const m3dRotPlaneC& other) : metaObjectVirtualDataBaseC(other, -1), m3dPlaneC(other) {}
  m3dRotPlaneC& operator=(const m3dRotPlaneC& other) = default;
  ~m3dRotPlaneC() override = default;
};

// "PARAM" of an offset plane: flip (int 0 or 1), offset (double), reference plane name (string).
class m3dOffsetPlaneParamC : public metaObjListContainerC {
 public:
  m3dOffsetPlaneParamC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjListContainerC(node, owned) {}
  m3dOffsetPlaneParamC(const m3dOffsetPlaneParamC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjListContainerC(other) {}
  m3dOffsetPlaneParamC& operator=(const m3dOffsetPlaneParamC& other) = default;
  ~m3dOffsetPlaneParamC() override = default;

  // The three values when the list holds exactly three children (true); otherwise flip 0,
  // offset 0 and an empty name (false).
  bool read(int32_t& flip, double& offset, mzComStringC& referenceName) const;
  // Overwrites the three children in place when there are three; otherwise replaces all children
  // by an int (flip as 0 or 1), a double and a string. Nothing without a node.
  void write(int32_t flip, double offset, const mzComStringC& referenceName);
};

// "PARAM" of a rotated plane: angle (double), reference plane name (string), axis key "PA_X",
// "PA_Y" or "PA_Z" (axis 0, 1, 2).
class m3dRotPlaneParamC : public metaObjListContainerC {
 public:
  m3dRotPlaneParamC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjListContainerC(node, owned) {}
  m3dRotPlaneParamC(const m3dRotPlaneParamC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjListContainerC(other) {}
  m3dRotPlaneParamC& operator=(const m3dRotPlaneParamC& other) = default;
  ~m3dRotPlaneParamC() override = default;

  // The values when element 0 holds a number, element 1 a string and element 2 one of the axis
  // keys (true); otherwise angle 0, an empty name and axis 0 (false).
  bool read(double& angle, mzComStringC& referenceName, int32_t& axis) const;
  // Replaces all children by the three values; an axis other than 0, 1, 2 writes an empty key.
  void write(double angle, const mzComStringC& referenceName, int32_t axis);
};
