#pragma once
// Feature patterns: the circular and rectangular pattern collections, the pattern features and
// their elements.
#include "platform/inventor/model/part.h"

class hostCircularPatternFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostCircularPatternFeaturesC(hostDocumentC& doc);
  // (parents, axis, natural direction, count, angle, fit within the angle, compute type)
  void Add(hostCallC& call);
};

class hostRectangularPatternFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostRectangularPatternFeaturesC(hostDocumentC& doc);
  // (parents, direction 1, natural 1, count 1, spacing 1, spacing kind 1, start point 1 (not
  // used), direction 2 (missing or empty: one direction), natural 2, count 2, spacing 2, spacing
  // kind 2, start point 2 (not used), compute type, orientation)
  void Add(hostCallC& call);
};

// Members both pattern kinds share.
class hostPatternFeatureC : public hostPartFeatureC {
 public:
  using hostPartFeatureC::hostPartFeatureC;
  void getPatternElements(hostCallC& call);
  void getParentFeatures(hostCallC& call);
  void getComputeType(hostCallC& call);
};

class hostCircularPatternFeatureC final : public hostPatternFeatureC {
 public:
  hostCircularPatternFeatureC(hostDocumentC& doc, hostIdT id);
};

class hostRectangularPatternFeatureC final : public hostPatternFeatureC {
 public:
  hostRectangularPatternFeatureC(hostDocumentC& doc, hostIdT id);
};

// The elements of one pattern, live: the count follows the pattern's count parameters.
class hostFeaturePatternElementsC final : public hostPartCollectionC {
 public:
  hostFeaturePatternElementsC(hostDocumentC& doc, hostIdT pattern);

 protected:
  void checkAlive() const override;
  std::vector<hostIdT> ids() const override;  // element indices
  hostObjectC* objectOf(hostIdT index) override;

 private:
  hostIdT m_pattern;
};

// One element (1-based index) of a pattern; one object per element.
class hostFeaturePatternElementC final : public hostPartObjectC {
 public:
  hostFeaturePatternElementC(hostDocumentC& doc, hostIdT pattern, int32_t index);
  void getIndex(hostCallC& call);
  void getSuppressed(hostCallC& call);
  void putSuppressed(hostCallC& call);

 protected:
  bool alive() const override;

 private:
  hostIdT m_pattern;
  int32_t m_index;
};
