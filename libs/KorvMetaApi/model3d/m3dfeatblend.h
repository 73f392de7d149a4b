#pragma once
// The reference surfaces of blends "BLENDSURREF" and the two lists of them, "BLENDFACES" and
// "BLENDFACESINTER"; registered under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dBlendRefSurfaceC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dBlendRefSurfaceC)
  META_VIEW_FORMS(m3dBlendRefSurfaceC, m3dGeomOpBaseC)
  ~m3dBlendRefSurfaceC() override = default;
};

// The "BLENDSURREF" children.
class m3dFeatBlendFacesC : public metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatBlendFacesC)
  META_VIEW_FORMS2(m3dFeatBlendFacesC, metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, m3dGeomOpBaseC)
  ~m3dFeatBlendFacesC() override = default;
};

class m3dFeatBlendFacesIntersectionC : public metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>,
                                       public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatBlendFacesIntersectionC)
  META_VIEW_FORMS2(m3dFeatBlendFacesIntersectionC, metaObjKeyContainerTemplateC<m3dBlendRefSurfaceC>, m3dGeomOpBaseC)
  ~m3dFeatBlendFacesIntersectionC() override = default;
};
