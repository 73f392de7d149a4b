#pragma once
// Hole recognition: cut features that describe plain holes (one circle extruded along the sketch
// normal, or a closed profile of lines revolved a full turn about the centre line whose steps form
// one of the known hole forms) are replaced by drillings. The cut and its sketch survive as the
// drilling's alternate history.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class holeRecognizerC {
 public:
  // A "PART" document is searched itself; any other is taken as an assembly whose members'
  // documents are searched, sub-assemblies included.
  void recognizeHoles(const m3dDocumentC& document);
  void recognizeHolesInAssembly(metaTreePtrT assembly);
  void recognizeHolesInPart(metaTreePtrT part);

  // Whether the feature (a body on the sketch) is a hole; fills the description when it is.
  bool isHoleFeature(metaTreePtrT sketch, metaTreePtrT feature);
  bool analyseExtrudedCircle(metaTreePtrT extrude, metaTreePtrT sketch);
  bool analyseRevolvedProfile(metaTreePtrT rotate, metaTreePtrT sketch);
  // A view (not owning) of a new free-standing "DRILLING" node built from the description; the
  // caller places or releases the node.
  m3dFeatDrillingC createDrilling(uint32_t number, metaTreePtrT sketch, metaTreePtrT feature);
  void reverseHoleDescription();
  // Exclusion lists of the part's levels of detail that name a drilling's cut or sketch name the
  // drilling instead, once.
  void updateLevelOfDetailExclusions(metaTreePtrT part);
  static bool isDrillingNode(metaTreePtrT node);

  // The description of the hole under examination.
  void resetDescription();
  bool conic = false;
  bool inverted = false;
  bool counterbore = true;
  bool countersink = true;
  bool sink = false;
  bool endCountersink = true;
  bool endCounterbore = true;
  double depth = 0;
  double radius = 0;
  vectorC3d<double> startPoint{};
  vectorC3d<double> direction{};
  vectorC3d<double> orientation{};
  double counterboreDepth = 0, counterboreRadius = 0;
  double countersinkDepth = 0, countersinkAngle = 0;
  double sinkAngle = 0;
  double endCountersinkDepth = 0, endCountersinkAngle = 0;
  double endCounterboreDepth = 0, endCounterboreRadius = 0;
  double coneAngle = 0;
};
