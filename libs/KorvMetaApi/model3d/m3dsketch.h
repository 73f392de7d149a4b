#pragma once
// Sketches: the sketch "SKETCH" (a sketch and a feature: it holds two geometry branches), the
// sketch of a feature pattern "FPSKETCH" and the sketch placement "SKETCHON".
//
// A sketch has two m3dGeomOpBaseC parts; its registrations under both "m3dFeatGenC" and
// "m3dGeomOpBaseC" go through the feature branch (one helper), so a typed cast for either
// interface yields the feature branch's part.
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class m3dSketchBaseC : public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS(m3dSketchBaseC, m3dGeomOpBaseC)
  ~m3dSketchBaseC() override = default;
};

class m3dSketchC : public m3dSketchBaseC, public m3dFeatGenC {
 public:
  META_CLASS_KEYNAME(m3dSketchC)
  META_VIEW_FORMS2(m3dSketchC, m3dSketchBaseC, m3dFeatGenC)
  ~m3dSketchC() override = default;
};

class m3dFeatPatternSketchC : public m3dSketchBaseC {
 public:
  META_CLASS_KEYNAME(m3dFeatPatternSketchC)
  META_VIEW_FORMS(m3dFeatPatternSketchC, m3dSketchBaseC)
  ~m3dFeatPatternSketchC() override = default;
};

class m3dSketchOnC : public m3dGeomOpBaseC {
 public:
  META_CLASS_KEYNAME(m3dSketchOnC)
  META_VIEW_FORMS(m3dSketchOnC, m3dGeomOpBaseC)
  ~m3dSketchOnC() override = default;
};
