#pragma once
// Annotations of a 3D document and the sets that list them: the annotation kinds (face, edge,
// point, thread, cosmetic sketch), the six annotation sets, each a list of children of any key
// seen as m3dAnnotationC, and the list of annotation sets "ANNOTATIONSETS". All are registered
// under "m3dGeomOpBaseC".
//
// Every annotation carries a "FACD" text: the text form of a run-time class instance whose "NAME"
// is the annotation's class. The searches below parse that text for each annotation and compare
// the instance with what is asked for; an empty or unreadable text matches nothing.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dshape.h"

class mDocClassifyIdInfoC;

class m3dAnnotationC : public m3dGeomOpBaseC {
  // The prototype of a child's key, when its class is an annotation.
  META_SUBINTERFACE_CAST(m3dAnnotationC)

 public:
  META_VIEW_FORMS(m3dAnnotationC, m3dGeomOpBaseC)
  ~m3dAnnotationC() override = default;

  // The "FACD" text (created empty when missing).
  mzComStringC getFacd();
};

#define M3D_ANNOTATION_KIND(Cls)                      \
  class Cls : public m3dAnnotationC {                 \
   public:                                            \
    META_CLASS_KEYNAME(Cls)                           \
    META_VIEW_FORMS(Cls, m3dAnnotationC)              \
    ~Cls() override = default;                        \
  };

// An annotation kind that scales and moves itself.
#define M3D_ANNOTATION_GEOM_KIND(Cls)                 \
  class Cls : public m3dAnnotationC {                 \
   public:                                            \
    META_CLASS_KEYNAME(Cls)                           \
    META_VIEW_FORMS(Cls, m3dAnnotationC)              \
    ~Cls() override = default;                        \
    int32_t scale(double factor) override;            \
    int32_t transform(const matrixC4x4<double>& m) override; \
  };

// The cosmetic sketch: a placement "MAT", its 2D shapes "COSSHAPES" and an optional centre line
// "CENTER", in sketch coordinates like a sketch.
class m3dAnnotationCosSketchC : public m3dAnnotationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCosSketchC)
  META_VIEW_FORMS(m3dAnnotationCosSketchC, m3dAnnotationC)
  ~m3dAnnotationCosSketchC() override = default;
  int32_t scale(double factor) override;
  // A mirroring move keeps the placement right-handed (y axis negated) and mirrors the 2D shapes
  // in y, so that every shape lands where the move takes it.
  int32_t transform(const matrixC4x4<double>& m) override;
  // "MAT" when it holds 16 values (ok true), else the identity (ok false); nothing created.
  matrixC4x4<double> getMatrix(bool* ok = nullptr) const;
  metaObjMatrix4x4C getMatrixObject();
  void setMatrix(const matrixC4x4<double>& m);
  // "COSSHAPES" and "CENTER", both created when missing.
  m3dCosShapesC getCosShapes();
  m3dCenterLineC getCenterLine();
  // The centre line's 2D end points (result of its getEndPoints), and the same mapped through
  // "MAT" into part space (always 1).
  int32_t getCenterLinePoints(vectorC2d& start, vectorC2d& end);
  int32_t getCenterLinePoints3d(vectorC3d<double>& start, vectorC3d<double>& end);
  // 1 when the sketch has a "CENTER".
  int32_t hasCenterLine() const;
  // The document number of the part the sketch was collected from ("COSSKETCHOWNERPARTNR").
  void setOwnerPartNumber(int32_t number);
};

// The view of a returned copy of a cosmetic sketch.
class m3dCosSketchRetC : public m3dAnnotationCosSketchC {
 public:
  META_VIEW_FORMS(m3dCosSketchRetC, m3dAnnotationCosSketchC)
  ~m3dCosSketchRetC() override = default;
};

M3D_ANNOTATION_GEOM_KIND(m3dAnnotationEdgeC)
M3D_ANNOTATION_GEOM_KIND(m3dAnnotationFaceC)
M3D_ANNOTATION_GEOM_KIND(m3dAnnotationPointC)
class m3dAnnotationThreadSpecificationContainerC;
class m3dAnnotationThreadSpecificationC;

// A thread annotation: its specification sits in the "ANNOTATIONTHREADSPEC" container.
class m3dAnnotationThreadC : public m3dAnnotationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationThreadC)
  META_VIEW_FORMS(m3dAnnotationThreadC, m3dAnnotationC)
  ~m3dAnnotationThreadC() override = default;
  // The specification's operation, through the container.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // The container (created when missing) and its specification.
  m3dAnnotationThreadSpecificationContainerC getSpecificationContainer();
  m3dAnnotationThreadSpecificationC getThreadSpecification();
};

// A set of annotations: its children of any key, each seen as the annotation registered for it.
class m3dAnnotationSetC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>, public m3dGeomOpBaseC {
  META_SUBINTERFACE_CAST(m3dAnnotationSetC)

 public:
  META_VIEW_FORMS2(m3dAnnotationSetC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>, m3dGeomOpBaseC)
  ~m3dAnnotationSetC() override = default;

  // The index-th child (any key); a view without node when out of range. Nothing is created.
  m3dAnnotationC getAnnotation(int32_t index) const;
  // A cosmetic-sketch view of every child, in order.
  pageMemC<m3dAnnotationCosSketchC> getCosmeticSketches() const;

  // The annotations whose class instance is named className (exact), in child order. Reading the
  // texts creates an empty "FACD" in annotations that have none.
  pageMemC<m3dAnnotationC> findAnnotationsByClassName(const mzComStringC& className);
  // The annotations that refer to the classification class className used by the record: the
  // instance is named "ECLASSREF" and its string properties "CLASSNAME", "CLASSID" and "INSTID"
  // equal className and the record's class and instance ids (a missing property reads as "").
  // In child order; the record's "CLASSID" and "INSTID" are created when missing.
  pageMemC<m3dAnnotationC> findAnnotationsByClassReference(const mzComStringC& className,
                                                           const mDocClassifyIdInfoC& idInfo);
};

#define M3D_ANNOTATION_SET_KIND(Cls)                  \
  class Cls : public m3dAnnotationSetC {              \
   public:                                            \
    META_CLASS_KEYNAME(Cls)                           \
    META_VIEW_FORMS(Cls, m3dAnnotationSetC)           \
    ~Cls() override = default;                        \
  };

// A set that scales and moves every child registered for the operations, whatever its key.
#define M3D_ANNOTATION_SET_GEOM_KIND(Cls)                                 \
  class Cls : public m3dAnnotationSetC {                                 \
   public:                                                               \
    META_CLASS_KEYNAME(Cls)                                              \
    META_VIEW_FORMS(Cls, m3dAnnotationSetC)                              \
    ~Cls() override = default;                                           \
    int32_t scale(double factor) override {                              \
      scaleChildren(factor, mzComStringC());                             \
      return 1;                                                          \
    }                                                                    \
    int32_t transform(const matrixC4x4<double>& m) override {            \
      transformChildren(m, mzComStringC());                              \
      return 1;                                                          \
    }                                                                    \
  };

// The cosmetic drawings: only its "ANNOTATIONCOSSKETCH" children are scaled and moved.
class m3dAnnotationSetCosmeticDrawsC : public m3dAnnotationSetC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationSetCosmeticDrawsC)
  META_VIEW_FORMS(m3dAnnotationSetCosmeticDrawsC, m3dAnnotationSetC)
  ~m3dAnnotationSetCosmeticDrawsC() override = default;
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
  // The number of "ANNOTATIONCOSSKETCH" children, and the index-th of them (a view without node
  // when out of range).
  int32_t getCosSketchCount() const;
  m3dCosSketchRetC getCosSketch(int32_t index) const;
};

M3D_ANNOTATION_SET_GEOM_KIND(m3dAnnotationSetCustomDimC)
M3D_ANNOTATION_SET_GEOM_KIND(m3dAnnotationSetEdgeC)
M3D_ANNOTATION_SET_GEOM_KIND(m3dAnnotationSetFaceC)
M3D_ANNOTATION_SET_GEOM_KIND(m3dAnnotationSetPointC)
// The thread set scales and moves its thread annotations with the feature that carries it.
M3D_ANNOTATION_SET_GEOM_KIND(m3dAnnotationSetThreadC)

// The annotation sets of a document: children of any key whose class is an annotation set.
class m3dAnnotationSetsC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationSetsC)
  META_VIEW_FORMS2(m3dAnnotationSetsC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>, m3dGeomOpBaseC)
  ~m3dAnnotationSetsC() override = default;
  // The index-th set (any key); a view without node when out of range. Nothing is created.
  m3dAnnotationSetC getSet(int32_t index) const;
  // The first set with the key, appended when missing.
  m3dAnnotationSetC getSetByKey(const mzComStringC& key);
  // The search by class name over every set in child order: the first set's matches first.
  pageMemC<m3dAnnotationC> findAnnotationsByClassName(const mzComStringC& className);
  // Every annotation set.
  int32_t scale(double factor) override {
    scaleChildren(factor, mzComStringC());
    return 1;
  }
  int32_t transform(const matrixC4x4<double>& m) override {
    transformChildren(m, mzComStringC());
    return 1;
  }
};
