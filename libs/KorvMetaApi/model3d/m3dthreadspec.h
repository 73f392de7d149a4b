#pragma once
// Thread specifications: the cylindrical and conical kinds and their container
// "ANNOTATIONTHREADSPEC", registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

// The point children of a specification: plain 3D point lists, one class per key.
#define M3D_THREAD_POINT_VIEW(Cls, Key)                                                    \
  class Cls : public metaObjPoint3dC {                                                     \
   public:                                                                                 \
    using metaObjPoint3dC::metaObjPoint3dC;                                                \
    Cls(const Cls& other) : metaObjectVirtualDataBaseC(), metaObjPoint3dC(other) {}        \
    Cls& operator=(const Cls& other) = default;                                            \
    static mzComStringC keyName() { return mzComStringC(Key, -1); }                        \
  };

M3D_THREAD_POINT_VIEW(m3dAnnotationThreadAxisDirectionC, "ANNOTHAXISDIR")
M3D_THREAD_POINT_VIEW(m3dAnnotationThreadAxisStartPointC, "ANNOTHAXISPNT")
M3D_THREAD_POINT_VIEW(m3dAnnotationThreadDiameterStartPointC, "ANNOTHDIASTARTPNT")
M3D_THREAD_POINT_VIEW(m3dAnnotationThreadDiameterEndPointC, "ANNOTHDIAENDPNT")
M3D_THREAD_POINT_VIEW(m3dAnnotationThreadFeatureDiameterStartPointC, "ANNOFTDIASTARTPNT")
M3D_THREAD_POINT_VIEW(m3dAnnotationThreadFeatureDiameterEndPointC, "ANNOFTDIAENDPNT")
#undef M3D_THREAD_POINT_VIEW

// A thread's diameters, length, pitch, axis and the four points where the thread's and the
// carrying feature's diameters start and end. Every getter creates its key node when missing;
// a missing number reads 0, a point without exactly 3 values reads (0, 0, 0).
class m3dAnnotationThreadSpecificationC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dAnnotationThreadSpecificationC, m3dGeomOpBaseC)
  ~m3dAnnotationThreadSpecificationC() override = default;

  double getDiameter();         // "THDIA"
  double getLength();           // "THLEN"
  double getPitch();            // "THPITCH"
  double getFeatureDiameter();  // "THFEATDIA"
  void setDiameter(double value);
  void setLength(double value);
  void setPitch(double value);
  void setFeatureDiameter(double value);

  vectorC3d<double> getAxisDirection();
  vectorC3d<double> getAxisPoint();
  vectorC3d<double> getDiameterStartPoint();
  vectorC3d<double> getDiameterEndPoint();
  vectorC3d<double> getFeatureDiameterStartPoint();
  vectorC3d<double> getFeatureDiameterEndPoint();
  // Each leaves exactly the three values x, y, z.
  void setAxisDirection(double x, double y, double z);
  void setAxisPoint(double x, double y, double z);
  void setDiameterStartPoint(double x, double y, double z);
  void setDiameterEndPoint(double x, double y, double z);
  void setFeatureDiameterStartPoint(double x, double y, double z);
  void setFeatureDiameterEndPoint(double x, double y, double z);

  m3dAnnotationThreadAxisDirectionC getAxisDirectionObject();
  m3dAnnotationThreadAxisStartPointC getAxisPointObject();
  m3dAnnotationThreadDiameterStartPointC getDiameterStartPointObject();
  m3dAnnotationThreadDiameterEndPointC getDiameterEndPointObject();
  m3dAnnotationThreadFeatureDiameterStartPointC getFeatureDiameterStartPointObject();
  m3dAnnotationThreadFeatureDiameterEndPointC getFeatureDiameterEndPointObject();

  // Lengths and points times the factor; the axis direction is a direction and keeps its size. 1.
  int32_t scale(double factor) override;
  // Points move with the whole matrix, the axis direction turns with its 3x3 part; the four
  // numbers do not change. 1.
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dAnnotationCylinderThreadSpecificationC : public m3dAnnotationThreadSpecificationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationCylinderThreadSpecificationC)
  META_VIEW_FORMS(m3dAnnotationCylinderThreadSpecificationC, m3dAnnotationThreadSpecificationC)
  ~m3dAnnotationCylinderThreadSpecificationC() override = default;
};

class m3dAnnotationConicThreadSpecificationC : public m3dAnnotationThreadSpecificationC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationConicThreadSpecificationC)
  META_VIEW_FORMS(m3dAnnotationConicThreadSpecificationC, m3dAnnotationThreadSpecificationC)
  ~m3dAnnotationConicThreadSpecificationC() override = default;
};

class m3dAnnotationThreadSpecificationContainerC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationThreadSpecificationContainerC)
  META_VIEW_FORMS(m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC)
  ~m3dAnnotationThreadSpecificationContainerC() override = default;
  // The first child, of any key, as the specification (a view without node when there is none).
  m3dAnnotationThreadSpecificationC getSpecification() const;
  // The specification's operation; 0 without one.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};
