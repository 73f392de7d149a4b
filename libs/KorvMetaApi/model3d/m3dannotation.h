#pragma once
// Annotations of a 3D document and the sets that list them: the annotation kinds (face, edge,
// point, thread, cosmetic sketch), the six annotation sets, each a list of children of any key
// seen as m3dAnnotationC, and the list of annotation sets "ANNOTATIONSETS". All are registered
// under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dAnnotationC : public m3dGeomOpBaseC {
  // The prototype of a child's key, when its class is an annotation.
  META_SUBINTERFACE_CAST(m3dAnnotationC)

 public:
  META_VIEW_FORMS(m3dAnnotationC, m3dGeomOpBaseC)
  ~m3dAnnotationC() override = default;
};

#define M3D_ANNOTATION_KIND(Cls)                      \
  class Cls : public m3dAnnotationC {                 \
   public:                                            \
    META_CLASS_KEYNAME(Cls)                           \
    META_VIEW_FORMS(Cls, m3dAnnotationC)              \
    ~Cls() override = default;                        \
  };

M3D_ANNOTATION_KIND(m3dAnnotationCosSketchC)
M3D_ANNOTATION_KIND(m3dAnnotationEdgeC)
M3D_ANNOTATION_KIND(m3dAnnotationFaceC)
M3D_ANNOTATION_KIND(m3dAnnotationPointC)
M3D_ANNOTATION_KIND(m3dAnnotationThreadC)

// A set of annotations: its children of any key, each seen as the annotation registered for it.
class m3dAnnotationSetC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>, public m3dGeomOpBaseC {
  META_SUBINTERFACE_CAST(m3dAnnotationSetC)

 public:
  META_VIEW_FORMS2(m3dAnnotationSetC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>, m3dGeomOpBaseC)
  ~m3dAnnotationSetC() override = default;
};

#define M3D_ANNOTATION_SET_KIND(Cls)                  \
  class Cls : public m3dAnnotationSetC {              \
   public:                                            \
    META_CLASS_KEYNAME(Cls)                           \
    META_VIEW_FORMS(Cls, m3dAnnotationSetC)           \
    ~Cls() override = default;                        \
  };

M3D_ANNOTATION_SET_KIND(m3dAnnotationSetCosmeticDrawsC)
M3D_ANNOTATION_SET_KIND(m3dAnnotationSetCustomDimC)
M3D_ANNOTATION_SET_KIND(m3dAnnotationSetEdgeC)
M3D_ANNOTATION_SET_KIND(m3dAnnotationSetFaceC)
M3D_ANNOTATION_SET_KIND(m3dAnnotationSetPointC)
M3D_ANNOTATION_SET_KIND(m3dAnnotationSetThreadC)

// The annotation sets of a document: children of any key whose class is an annotation set.
class m3dAnnotationSetsC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dAnnotationSetsC)
  META_VIEW_FORMS2(m3dAnnotationSetsC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>, m3dGeomOpBaseC)
  ~m3dAnnotationSetsC() override = default;
};
