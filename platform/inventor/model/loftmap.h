#pragma once
// Point mappings of a loft: sets of points, each on a section (1-based), that the loft is to join.
// Recorded on the loft and saved; the kernel does not apply them to the geometry.
#include "platform/inventor/model/part.h"

class hostLoftMappingC final : public hostObjectC {
 public:
  hostLoftMappingC(hostApplicationC& app, int32_t sections);
  void AddPoint(hostCallC& call);
  hostLoftMapSetT points;

 private:
  int32_t m_sections;
};

// Made for a list of sections; its mapping sets in the order they were added.
class hostLoftMappingsC final : public hostCollectionC {
 public:
  hostLoftMappingsC(hostApplicationC& app, int32_t sections);
  void AddMapping(hostCallC& call);

  int32_t itemCount() const override { return static_cast<int32_t>(m_sets.size()); }
  hostObjectC* itemAt(int32_t index) override;
  int32_t sections() const noexcept { return m_sections; }
  // The mapping as the model records it.
  std::vector<hostLoftMapSetT> mapping() const;

 private:
  int32_t m_sections;
  std::vector<hostRefT<hostLoftMappingC>> m_sets;
};
