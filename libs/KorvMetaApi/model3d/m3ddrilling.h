#pragma once
// Drillings: the point views of a drilling's axis and the parallel test the drilling shares with
// other round features. The drilling view itself, m3dFeatDrillingC, is declared with the feature
// family (m3dfeature.h); its members are defined in m3ddrilling.cpp.
#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

#define M3D_DRILLING_POINT_VIEW(Cls, key)                                                     \
  class Cls : public metaObjPoint3dC {                                                        \
   public:                                                                                    \
    static mzComStringC keyName() { return mzComStringC(key, -1); }                           \
    Cls(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), metaObjPoint3dC(node, owned) {} \
    Cls(const Cls& other) : metaObjectVirtualDataBaseC(other, -1), metaObjPoint3dC(other) {}  \
    Cls& operator=(const Cls& other) = default;                                               \
  };

M3D_DRILLING_POINT_VIEW(mDrillingStartPointC, "STARTPOINT")
M3D_DRILLING_POINT_VIEW(mDrillingDirectionC, "DIRECTION")
M3D_DRILLING_POINT_VIEW(mDrillingOrientationC, "ORIENTATION")

#undef M3D_DRILLING_POINT_VIEW

