#pragma once
// The part document builder: the preparation of a part's meta tree before its items are built.
#include "ifaces/inventor/libs/geomcore/invpart3d.h"

// Whether a feature pattern is kept as a native pattern: it has positions and at least one in
// twenty of them is occupied by an index entry.
bool featurePatternStays(int positions, int indexEntries);

class meta3dComPartC {
 public:
  // Replaces every feature pattern of the part's item list that is no regular circular or linear
  // arrangement (or too sparse a one) by explicit copies of its base features; the patterns that
  // qualify stay for the pattern handler. The last item is handled first, so an expansion never
  // moves an item still to be visited. Changes the meta tree only.
  static void splitFeaturePatterns(invPartC& part);
};
