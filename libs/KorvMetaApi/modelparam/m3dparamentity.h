#pragma once
// The entities of a parametric document. Every entity is an m3dParamEntityC and is registered
// under "m3dParamEntityC" for its key; models and model instances are also interfaces of their
// own ("m3dParamModelC": "PPART", "PASM"; "m3dParamModelInstanceC": "PPARTI", "PASMI"). The
// run-time class and its property have no key of their own and are registered nowhere.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dParamEntityC : public m3dGeomOpBaseC {
  META_INTERFACE_CLASS(m3dParamEntityC, "m3dParamEntityC")

 public:
  META_VIEW_FORMS(m3dParamEntityC, m3dGeomOpBaseC)
  ~m3dParamEntityC() override = default;
};

#define M3D_PARAM_ENTITY_KIND(Cls, Base)    \
  class Cls : public Base {                 \
   public:                                  \
    META_CLASS_KEYNAME(Cls)                 \
    META_VIEW_FORMS(Cls, Base)              \
    ~Cls() override = default;              \
  };

class m3dParamModelC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelC, "m3dParamModelC")

 public:
  META_CLASS_KEYNAME(m3dParamModelC)
  META_VIEW_FORMS(m3dParamModelC, m3dParamEntityC)
  ~m3dParamModelC() override = default;
};

class m3dParamModelInstanceC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelInstanceC, "m3dParamModelInstanceC")

 public:
  META_CLASS_KEYNAME(m3dParamModelInstanceC)
  META_VIEW_FORMS(m3dParamModelInstanceC, m3dParamEntityC)
  ~m3dParamModelInstanceC() override = default;
};

M3D_PARAM_ENTITY_KIND(m3dParamPartC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamPartInstanceC, m3dParamModelInstanceC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyInstanceC, m3dParamModelInstanceC)

M3D_PARAM_ENTITY_KIND(m3dParamAnnotationC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamAnnotationInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamAttachmentC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamAttachmentInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamAttributeC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamAttributeInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureVectorC, m3dParamEntityC)

// Entities without a key of their own: their lists take children of any key.
class m3dParamRuntimeClassC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassC, m3dParamEntityC)
  ~m3dParamRuntimeClassC() override = default;
};

class m3dParamRuntimeClassPropertyC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassPropertyC, m3dParamEntityC)
  ~m3dParamRuntimeClassPropertyC() override = default;
};

// Entities with operations of their own.
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
