#pragma once
// The element lists of a feature vector, one per value kind, each a view over its list child of
// the "PFEATVEC" node:
//   "PLELS"   integer value nodes (32-bit signed integers)
//   "PDELS"   double value nodes
//   "PSELS"   string value nodes
//   "PV2ELS"  "POINT" children, each a list of two doubles
//   "PV3ELS"  "POINT3D" children, each a list of three doubles
// Element order is child order; appends always add the last child, so an element's position is
// the number of elements appended before it. In the point lists only children of the point key
// count. Positions are 0-based; a negative position, or one at or beyond the count, finds
// nothing and reads the kind's default. A view without node reads defaults and writes nothing.
// The lists do not own their nodes; the nodes they append belong to the tree at once.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model2d/m2dpointlist.h"
#include "KorvMetaApi/model3d/mobjpoints3d.h"

class m3dParamFeatureVectorLongElementsC : public metaObjListValContainerT<int32_t> {
 public:
  static mzComStringC keyName() { return mzComStringC("PLELS", -1); }
  using metaObjListValContainerT<int32_t>::metaObjListValContainerT;
  m3dParamFeatureVectorLongElementsC(const m3dParamFeatureVectorLongElementsC& other)
      : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  m3dParamFeatureVectorLongElementsC& operator=(const m3dParamFeatureVectorLongElementsC& other) = default;
  ~m3dParamFeatureVectorLongElementsC() override = default;

  // Appends an integer value node holding value; the list itself.
  m3dParamFeatureVectorLongElementsC& append(int32_t value);
  // The element read as a number and truncated toward zero; 0 when there is none.
  int32_t getAt(int32_t index) const;
};

class m3dParamFeatureVectorDoubleElementsC : public metaObjListValContainerT<double> {
 public:
  static mzComStringC keyName() { return mzComStringC("PDELS", -1); }
  using metaObjListValContainerT<double>::metaObjListValContainerT;
  m3dParamFeatureVectorDoubleElementsC(const m3dParamFeatureVectorDoubleElementsC& other)
      : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  m3dParamFeatureVectorDoubleElementsC& operator=(const m3dParamFeatureVectorDoubleElementsC& other) = default;
  ~m3dParamFeatureVectorDoubleElementsC() override = default;

  // Appends a double value node holding value; the list itself.
  m3dParamFeatureVectorDoubleElementsC& append(double value);
  // The element's number; 0.0 when there is none or it holds no number.
  double getAt(int32_t index) const;
  // Writes value into the element when it exists and holds a number; whether it did.
  bool setAt(int32_t index, double value);
};

class m3dParamFeatureVectorStringElementsC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("PSELS", -1); }
  using metaObjListStrContainerC::metaObjListStrContainerC;
  m3dParamFeatureVectorStringElementsC(const m3dParamFeatureVectorStringElementsC& other)
      : metaObjectVirtualDataBaseC(), metaObjListStrContainerC(other) {}
  m3dParamFeatureVectorStringElementsC& operator=(const m3dParamFeatureVectorStringElementsC& other) = default;
  ~m3dParamFeatureVectorStringElementsC() override = default;

  // Appends a string value node holding text; the list itself.
  m3dParamFeatureVectorStringElementsC& append(const mzComStringC& text);
  // The element's string; empty when there is none.
  mzComStringC getAt(int32_t index) const;
};

class m3dParamFeatureVectorVector2dElementsC : public metaObjListPoint2dContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("PV2ELS", -1); }
  using metaObjListPoint2dContainerC::metaObjListPoint2dContainerC;
  m3dParamFeatureVectorVector2dElementsC(const m3dParamFeatureVectorVector2dElementsC& other)
      : metaObjectVirtualDataBaseC(), metaObjListPoint2dContainerC(other) {}
  m3dParamFeatureVectorVector2dElementsC& operator=(const m3dParamFeatureVectorVector2dElementsC& other) = default;
  ~m3dParamFeatureVectorVector2dElementsC() override = default;

  // A new last "POINT" child, viewed without owning it; a view without node when the list has none.
  mObjPoint2dC createPoint();
  // createPoint, then the point holds exactly the two values xy[0], xy[1].
  mObjPoint2dC appendPoint(const double* xy);
  // The index-th point when it holds exactly two values, else (0, 0); ok says which.
  vectorC2d getAt(int32_t index, bool* ok = nullptr) const;
  // The index-th point then holds exactly (x, y); nothing (false) when there is no such point.
  bool setPoint(int32_t index, double x, double y);
};

class m3dParamFeatureVectorVector3dElementsC : public metaObjListPoint3dContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("PV3ELS", -1); }
  using metaObjListPoint3dContainerC::metaObjListPoint3dContainerC;
  m3dParamFeatureVectorVector3dElementsC(const m3dParamFeatureVectorVector3dElementsC& other)
      : metaObjectVirtualDataBaseC(), metaObjListPoint3dContainerC(other) {}
  m3dParamFeatureVectorVector3dElementsC& operator=(const m3dParamFeatureVectorVector3dElementsC& other) = default;
  ~m3dParamFeatureVectorVector3dElementsC() override = default;

  // A new last "POINT3D" child, viewed without owning it; a view without node when the list has
  // none.
  mObjPoint3dC createPoint();
  // createPoint, then the point holds exactly the three values xyz[0..2].
  mObjPoint3dC appendPoint(const double* xyz);
  // The index-th point when it holds exactly three values, else (0, 0, 0); ok says which.
  vectorC3d<double> getAt(int32_t index, bool* ok = nullptr) const;
  // The index-th point then holds exactly the point; nothing (false) when there is no such point.
  bool setPoint(int32_t index, const vectorC3d<double>& point);
};
