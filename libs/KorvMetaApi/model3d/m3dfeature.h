#pragma once
// The feature family of a part: the feature interface m3dFeatGenC, the body features (base body
// "BASE" and cut "CUT"), blends, drillings, feature patterns with their base features and sweeps.
// Every feature kind is registered twice: under "m3dFeatGenC" (converting through m3dFeatGenC)
// and under "m3dGeomOpBaseC" (converting through m3dGeomOpBaseC), so each has two helpers.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

// The feature interface; its operations are the 3D part model's.
class m3dFeatGenC : public m3dGeomOpBaseC {
  META_INTERFACE_CLASS(m3dFeatGenC, "m3dFeatGenC")

 public:
  META_VIEW_FORMS(m3dFeatGenC, m3dGeomOpBaseC)
  ~m3dFeatGenC() override = default;
};

// The common part of the features that make or remove a body.
class m3dFeatBodyC : public m3dFeatGenC {
 public:
  META_VIEW_FORMS(m3dFeatBodyC, m3dFeatGenC)
  ~m3dFeatBodyC() override = default;
};

#define M3D_FEATURE_KIND(Cls, Base)         \
  class Cls : public Base {                 \
   public:                                  \
    META_CLASS_KEYNAME(Cls)                 \
    META_VIEW_FORMS(Cls, Base)              \
    ~Cls() override = default;              \
  };

M3D_FEATURE_KIND(m3dFeatBaseC, m3dFeatBodyC)
M3D_FEATURE_KIND(m3dFeatCutC, m3dFeatBodyC)
M3D_FEATURE_KIND(m3dFeatBlendC, m3dFeatGenC)
M3D_FEATURE_KIND(m3dFeatDrillingC, m3dFeatGenC)
M3D_FEATURE_KIND(m3dFeatPatternC, m3dFeatGenC)
M3D_FEATURE_KIND(m3dFeatSweepC, m3dFeatGenC)

// The base feature of a feature pattern "FPBASEFEAT".
class m3dFeatPatternBaseFeatC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatPatternBaseFeatC)
  META_VIEW_FORMS(m3dFeatPatternBaseFeatC, m3dGeomOpBaseC)
  ~m3dFeatPatternBaseFeatC() override = default;
};
