#pragma once
// Connection points "CONNPOINT", their list "CONNECT" and the bounding box "BBOX3D", registered
// under "m3dGeomOpBaseC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dConnPointC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnPointC)
  META_VIEW_FORMS(m3dConnPointC, m3dGeomOpBaseC)
  ~m3dConnPointC() override = default;
};

// The "CONNPOINT" children.
class m3dConnectionsC : public metaObjKeyContainerTemplateC<m3dConnPointC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dConnectionsC)
  META_VIEW_FORMS2(m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, m3dGeomOpBaseC)
  ~m3dConnectionsC() override = default;
};

class m3dBoundingBoxC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dBoundingBoxC)
  META_VIEW_FORMS(m3dBoundingBoxC, m3dGeomOpBaseC)
  ~m3dBoundingBoxC() override = default;
};
