#pragma once
// Mirror features: a feature naming a work plane ("MIRRORPLANENAME") and base features
// ("FPBASEFEATS", one "FPBASEFEAT" with a "NAME" each) of its own collection. Resolving it
// (m3dFeatGenC::resolveMirror) appends reflected copies of the base features, of their sketches
// and of the planes those sketches lie on, named with the suffix "_MIOP" and the collection's
// child count, and removes the mirror feature. No class is registered for the mirror node; it is
// read through m3dFeatGenC and the two views below.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

// One base-feature reference "FPBASEFEAT".
class m3dFeatMirrorBaseFeatC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("FPBASEFEAT", -1); }
  META_VIEW_FORMS(m3dFeatMirrorBaseFeatC, m3dBaseObjC)
  ~m3dFeatMirrorBaseFeatC() override = default;

  // "NAME" (created when missing).
  mzComStringC getName();
  // "NAME" without creating it (empty when missing).
  mzComStringC peekName() const;
};

// The base-feature references "FPBASEFEATS", in order.
class m3dFeatMirrorBaseFeatsC : public metaObjKeyContainerTemplateC<m3dFeatMirrorBaseFeatC> {
 public:
  static mzComStringC keyName() { return mzComStringC("FPBASEFEATS", -1); }
  META_VIEW_FORMS(m3dFeatMirrorBaseFeatsC, metaObjKeyContainerTemplateC<m3dFeatMirrorBaseFeatC>)
  ~m3dFeatMirrorBaseFeatsC() override = default;
};

// The reflection in the plane through p with unit normal n (used as given, not normalised):
// x -> x - 2 (n . x - p . n) n, as a column-major 4x4 matrix.
matrixC4x4<double> reflectionMatrix(const vectorC3d<double>& p, const vectorC3d<double>& n);
// |(q - p) . n|.
double planeDistance(const vectorC3d<double>& p, const vectorC3d<double>& n, const vectorC3d<double>& q);
// q - ((q - p) . n) n.
vectorC3d<double> projectOntoPlane(const vectorC3d<double>& p, const vectorC3d<double>& n, const vectorC3d<double>& q);
