#pragma once
// Fillet and chamfer features of a part: made along the edges of an edge collection, built at once
// when they are added (an impossible size, an edge that is gone or no edge at all fails the call
// and adds nothing).
#include "platform/inventor/model/part.h"

class hostFilletFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostFilletFeaturesC(hostDocumentC& doc);
  // Edges, radius (a number in cm or an expression); the flags that follow are accepted and unused.
  void AddSimple(hostCallC& call);
};

class hostChamferFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostChamferFeaturesC(hostDocumentC& doc);
  // Edges, distance; the flags are accepted and unused.
  void AddUsingDistance(hostCallC& call);
  // Edges, the face the first distance lies on, the two distances; the flags are unused.
  void AddUsingTwoDistances(hostCallC& call);
};
