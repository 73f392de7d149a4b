#pragma once
// Sketch shapes: a 3D view part over a 2D base shape. The sketch line "LINE" has three metaObjectC
// parts (the 3D shape part, the base shape and its point list), all on the one node; the centre
// line "CENTER" is registered under "mBaseShape2dC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"

class m3dShapeBaseC : public m3dBaseObjC {
 public:
  META_VIEW_FORMS(m3dShapeBaseC, m3dBaseObjC)
  ~m3dShapeBaseC() override = default;
};

class m3dLineC : public m3dShapeBaseC, public mBaseLine2dC {
 public:
  using mBaseLine2dC::keyName;
  META_VIEW_FORMS2(m3dLineC, m3dShapeBaseC, mBaseLine2dC)
  ~m3dLineC() override = default;
};

class m3dCenterLineC : public m3dLineC {
 public:
  META_CLASS_KEYNAME(m3dCenterLineC)
  META_VIEW_FORMS(m3dCenterLineC, m3dLineC)
  ~m3dCenterLineC() override = default;
};
