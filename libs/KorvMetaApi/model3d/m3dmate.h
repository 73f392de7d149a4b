#pragma once
// Assembly constraints: the mate interface, the translation mate "TRANSZ" (registered under
// "m3dGeomOpBaseC"), the rotation mate "ROTATEZ" (not registered) and the list of mates "MATES",
// whose children of any key are seen as the mate registered for them.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m3dMateC : public m3dGeomOpBaseC {
  META_SUBINTERFACE_CAST(m3dMateC)

 public:
  META_VIEW_FORMS(m3dMateC, m3dGeomOpBaseC)
  // A view of the other mate's node with the owned flag (0: sharing it; see metaViewTakeNode).
  m3dMateC(const m3dMateC& other, int owned) : metaObjectVirtualDataBaseC(), m3dGeomOpBaseC(other, owned) {}
  ~m3dMateC() override = default;
};

class m3dMateTransZC : public m3dMateC {
 public:
  META_CLASS_KEYNAME(m3dMateTransZC)
  META_VIEW_FORMS(m3dMateTransZC, m3dMateC)
  m3dMateTransZC(const m3dMateTransZC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dMateC(other, owned) {}
  ~m3dMateTransZC() override = default;
};

class m3dMateRotateZC : public m3dMateC {
 public:
  static mzComStringC keyName() { return mzComStringC("ROTATEZ", -1); }
  META_VIEW_FORMS(m3dMateRotateZC, m3dMateC)
  m3dMateRotateZC(const m3dMateRotateZC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dMateC(other, owned) {}
  ~m3dMateRotateZC() override = default;
};

class m3dMatesC : public metaObjListObjectCommonBaseTemplateC<m3dMateC>, public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dMatesC)
  META_VIEW_FORMS2(m3dMatesC, metaObjListObjectCommonBaseTemplateC<m3dMateC>, m3dGeomOpBaseC)
  ~m3dMatesC() override = default;
};
