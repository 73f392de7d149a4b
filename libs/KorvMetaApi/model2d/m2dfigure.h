#pragma once
// The contents of a figure other than its shapes and hatches: shape attribute entries, dimensions
// ("DIMS", each with its point, reference points and exploded geometry), connection points
// ("CONNPOINTS2D") and the insert point ("INSERTPOINT"), with the scale and transform operations
// the documents call.
//
// Getters create the child they read when it is missing (an empty child reads 0 or the empty
// string); has-tests only test. Scales take a factor; 2D transforms a column-major 3x3 matrix,
// 3D transforms a column-major 4x4 matrix (translation in m12, m13, m14).
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model2d/m2dpointlist.h"
#include "KorvMetaApi/model2d/m2dshape.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"

// A direction "VEC3D": three doubles.
class mObjVec3dC : public metaObjPoint3dC {
 public:
  using metaObjPoint3dC::metaObjPoint3dC;
  mObjVec3dC(const mObjVec3dC& other) : metaObjectVirtualDataBaseC(), metaObjPoint3dC(other) {}
  mObjVec3dC& operator=(const mObjVec3dC& other) = default;
  static mzComStringC keyName() { return mzComStringC("VEC3D", -1); }
};

// A "SHAPEATTR" entry of a figure's items: it states the shape type and classification of the
// items that follow it.
class m2dShapeAttrC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("SHAPEATTR", -1); }
  META_VIEW_FORMS(m2dShapeAttrC, m2dBaseObjC)
  ~m2dShapeAttrC() override = default;

  int32_t getShapeType();
  mzComStringC getClassification();
  // Whether the node has a name and it is "SHAPEATTR".
  bool isShapeAttr() const;
};

// The exploded geometry of a dimension (or of a document): the dimension drawn as plain shapes.
class m2dExplodedDimsC : public mBaseShapes2dC, public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("EXPLDIMS", -1); }
  m2dExplodedDimsC() = default;
  m2dExplodedDimsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), mBaseShapes2dC(node, owned), m2dBaseObjC(node, owned) {}
  m2dExplodedDimsC(const m2dExplodedDimsC& other)
      : metaObjectVirtualDataBaseC(other, -1), mBaseShapes2dC(other), m2dBaseObjC(other) {}
  m2dExplodedDimsC& operator=(const m2dExplodedDimsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dExplodedDimsC() override = default;
};

// One reference point of a dimension: "POINT" and the radius "DIMRAD".
class m2dDimRefC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("DIMREF", -1); }
  META_VIEW_FORMS(m2dDimRefC, m2dBaseObjC)
  ~m2dDimRefC() override = default;

  mObjPoint2dC getPoint();
  double getRadius();
  void setRadius(double radius);
  bool hasRadius() const;
};

class m2dDimRefsC : public metaObjKeyContainerTemplateC<m2dDimRefC>, public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("DIMREFS", -1); }
  m2dDimRefsC() = default;
  m2dDimRefsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerTemplateC<m2dDimRefC>(node, owned),
        m2dBaseObjC(node, owned) {}
  m2dDimRefsC(const m2dDimRefsC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerTemplateC<m2dDimRefC>(other), m2dBaseObjC(other) {}
  m2dDimRefsC& operator=(const m2dDimRefsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dDimRefsC() override = default;

  // The index-th "DIMREF" (a view without a node when out of range) and their number.
  m2dDimRefC getDimRef(int32_t index) const { return metaObjKeyContainerTemplateC<m2dDimRefC>::get(index); }
  int32_t countDimRefs() const { return metaObjKeyContainerTemplateC<m2dDimRefC>::count(); }
};

// A dimension (a child of "DIMS", whatever its key). A class registered for its key under
// "m2dDimBaseC" is called first by scale and transform; the work on the stored values below runs
// in any case.
class m2dDimBaseC : public m2dBaseObjC {
  META_INTERFACE_CLASS(m2dDimBaseC, "m2dDimBaseC")

 public:
  META_VIEW_FORMS(m2dDimBaseC, m2dBaseObjC)
  ~m2dDimBaseC() override = default;

  // Moves the point, the reference points and the exploded shapes; "DIMRAD", "DIMARSZ" and
  // "DIMFNTSZ" stay. A dimension without "POINT" gains one at (m6, m7). Answers 1.
  virtual int32_t transform(const double m[9]);
  // Scales the arrow and font sizes and the point where present, every reference point and radius,
  // and the exploded shapes. Answers 1.
  virtual int32_t scale(double factor);

  mObjPoint2dC getPoint();
  bool hasPoint() const;
  double getArrowSize();
  void setArrowSize(double size);
  bool hasArrowSize() const;
  double getFontSize();
  void setFontSize(double size);
  bool hasFontSize() const;
  m2dDimRefsC getDimRefs();
  m2dExplodedDimsC getExplodedDims();
};

// The dimensions of a document: children of any key, each a dimension.
class m2dDimsC : public m2dBaseObjC, public metaObjListObjectCommonBaseTemplateC<m2dDimBaseC> {
 public:
  static mzComStringC keyName() { return mzComStringC("DIMS", -1); }
  m2dDimsC() = default;
  m2dDimsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned),
        metaObjListObjectCommonBaseTemplateC<m2dDimBaseC>(node, owned) {}
  m2dDimsC(const m2dDimsC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other), metaObjListObjectCommonBaseTemplateC<m2dDimBaseC>(other) {}
  m2dDimsC& operator=(const m2dDimsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dDimsC() override = default;

  // The index-th child as a dimension (a view without a node when out of range) and the count.
  m2dDimBaseC getDim(int32_t index) const { return m2dDimBaseC(metaObjListContainerC::get(index), 0); }
  int32_t countDims() const { return metaObjListContainerC::count(); }
  // Scales / transforms every child in order. Both answer 1.
  int32_t scaleDims(double factor);
  int32_t transformDims(const double m[9]);
};

// A connection point: position "POINT3D" and direction "VEC3D".
class m2dConnPointC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("CONNPOINT2D", -1); }
  META_VIEW_FORMS(m2dConnPointC, m2dBaseObjC)
  ~m2dConnPointC() override = default;

  mObjPoint3dC getPosition();
  mObjVec3dC getDirection();
  // Scales the position; the direction stays. Answers 1.
  int32_t scale(double factor);
  // Position := M (p, 1); direction := the linear part of M applied to it, not renormalised.
  // Answers 1.
  int32_t transform(const matrixC4x4<double>& m);
};

class m2dConnectionsC : public metaObjKeyContainerTemplateC<m2dConnPointC>, public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("CONNPOINTS2D", -1); }
  m2dConnectionsC() = default;
  m2dConnectionsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerTemplateC<m2dConnPointC>(node, owned),
        m2dBaseObjC(node, owned) {}
  m2dConnectionsC(const m2dConnectionsC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerTemplateC<m2dConnPointC>(other), m2dBaseObjC(other) {}
  m2dConnectionsC& operator=(const m2dConnectionsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dConnectionsC() override = default;

  m2dConnPointC getConnPoint(int32_t index) const { return metaObjKeyContainerTemplateC<m2dConnPointC>::get(index); }
  int32_t countConnPoints() const { return metaObjKeyContainerTemplateC<m2dConnPointC>::count(); }
  // Every "CONNPOINT2D" in order. Both answer 1.
  int32_t scale(double factor);
  int32_t transform(const matrixC4x4<double>& m);
};

// The insert point of a figure: "POINT".
class m2dInsertPointC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("INSERTPOINT", -1); }
  META_VIEW_FORMS(m2dInsertPointC, m2dBaseObjC)
  ~m2dInsertPointC() override = default;

  mObjPoint2dC getPoint();
  // Multiplies the values of "POINT" by the factor.
  void scale(double factor);
};

// Keeps the items of a shape list whose classification contains one of the comma-separated
// tokens of the filter (case-sensitive; the first empty token ends the token list) and releases
// the others; with no token, releases every item that has a classification.
void m2dFilterByClassification(mBaseShapes2dC& shapes, const mzComStringC& filter);
