#pragma once
// 3D points of the model: the point "POINT3D" (a list of three numbers) and the point list
// "POINTS3D", whose "POINT3D" children it lists.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mObjPoint3dC : public metaObjPoint3dC {
 public:
  static mzComStringC keyName() { return mzComStringC("POINT3D", -1); }
  META_VIEW_FORMS(mObjPoint3dC, metaObjPoint3dC)
  ~mObjPoint3dC() override = default;
};

class mObjPoints3dC : public metaObjListPoint3dContainerC {
 public:
  META_CLASS_KEYNAME(mObjPoints3dC)
  META_VIEW_FORMS(mObjPoints3dC, metaObjListPoint3dContainerC)
  ~mObjPoints3dC() override = default;

  // A non-owning view of the "POINT3D" child at index (empty when there is none).
  mObjPoint3dC getPointView(int32_t index) const { return mObjPoint3dC(getNodeAt(index), 0); }
};
