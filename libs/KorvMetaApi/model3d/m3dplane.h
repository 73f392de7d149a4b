#pragma once
// Work planes "PLANE": a feature, registered under "m3dFeatGenC" and "m3dGeomOpBaseC" (two
// helpers).
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class m3dPlaneC : public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dPlaneC)
  META_VIEW_FORMS(m3dPlaneC, m3dFeatGenC)
  ~m3dPlaneC() override = default;
};
