// The part document builder's preparation of the meta tree.
#include "ifaces/inventor/libs/geomcore/build3dpart.h"

#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dpatterndetect.h"

namespace {

constexpr double kCircleThresholdDegrees = 0.5;
constexpr double kMinOccupiedShare = 0.05;

}  // namespace

bool featurePatternStays(int positions, int indexEntries) {
  if (positions <= 0) return false;
  return !(static_cast<double>(indexEntries) / static_cast<double>(positions) < kMinOccupiedShare);
}

void meta3dComPartC::splitFeaturePatterns(invPartC& part) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "splitFeaturePatterns(part)", splitFeaturePatterns(part));
  m3dPartItemsC items = part.getItems();
  const mzComStringC patternKey("FEATPATTERN");
  for (int32_t i = items.getFeatureCount() - 1; i >= 0; --i) {
    m3dFeatGenC feature = items.getFeature(i);
    if (feature.getKeyName() != patternKey) continue;
    m3dFeatPatternC pattern(feature.getNode(), 0);
    featPatternGeomCircleC circle(pattern, 1, kCircleThresholdDegrees);
    featPatternGeomLinearC linear(pattern, 1);
    circle.reset();
    linear.reset();
    pageMemC<int> indices;
    int positions = 0;
    if (circle.detect()) {
      positions = circle.getPositionCount();
      circle.getPositionIndices(indices);
    } else if (linear.detect()) {
      positions = linear.count1 * linear.count2;
      linear.getPositionIndices(indices);
    } else {
      pattern.expand();
      continue;
    }
    if (!featurePatternStays(positions, indices.count())) pattern.expand();
  }
}
