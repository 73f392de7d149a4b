// Loft point mappings and the loft definition's conditions.
#include "platform/inventor/model/loftmap.h"

// Collects point mappings for a loft and attaches them to its definition. A collection is made for
// the size of a section list and passes that count to each mapping set it creates, which checks
// section numbers against it as points arrive. Assigning the collection to a loft definition
// compares the count once more, so the two must agree by then.
extern const hostClassS kHostClass_LoftMappings;
extern const hostClassS kHostClass_LoftMapping;

hostLoftMappingC::hostLoftMappingC(hostApplicationC& app, int32_t sections)
    : hostObjectC(kHostClass_LoftMapping, &app), m_sections(sections) {}

void hostLoftMappingC::AddPoint(hostCallC& call) {
  const int32_t section = call.i4(0);
  // Sections count from 1: with three sections, 1 to 3 pass, while 0 and 4 throw before a point is
  // stored.
  if (section < 1 || section > m_sections)
    throw hostErrorC(E_INVALIDARG, "The loft has " + std::to_string(m_sections) + " sections; there is no section " +
                                       std::to_string(section));
  points.push_back({section, hostPointOf(call, 1)});
}

hostLoftMappingsC::hostLoftMappingsC(hostApplicationC& app, int32_t sections)
    : hostCollectionC(kHostClass_LoftMappings, &app), m_sections(sections) {}

void hostLoftMappingsC::AddMapping(hostCallC& call) {
  auto set = hostRefT<hostLoftMappingC>::adopt(new hostLoftMappingC(app(), m_sections));
  // The list keeps its own reference and detach passes the first one to the caller, so points the
  // caller adds later land in the set held here.
  m_sets.push_back(set);
  call.setResultObject(set.detach());
}

hostObjectC* hostLoftMappingsC::itemAt(int32_t index) {
  // The index is 1-based and must lie within itemCount.
  hostLoftMappingC* m = m_sets[static_cast<size_t>(index - 1)].get();
  m->AddRef();
  return m;
}

std::vector<hostLoftMapSetT> hostLoftMappingsC::mapping() const {
  std::vector<hostLoftMapSetT> out;
  for (const auto& s : m_sets) out.push_back(s->points);
  return out;
}

// ---- loft definition ----

hostLoftDefinitionC::~hostLoftDefinitionC() = default;
void hostLoftDefinitionC::getStartCondition(hostCallC& call) { call.setResult(startCondition); }
void hostLoftDefinitionC::putStartCondition(hostCallC& call) { startCondition = call.i4(0); }
void hostLoftDefinitionC::getEndCondition(hostCallC& call) { call.setResult(endCondition); }
void hostLoftDefinitionC::putEndCondition(hostCallC& call) { endCondition = call.i4(0); }
void hostLoftDefinitionC::getPointMappings(hostCallC& call) {
  // The result takes over a reference, so one is added for it and the definition keeps its own.
  if (pointMappings) pointMappings->AddRef();
  call.setResultObject(pointMappings.get());
}
void hostLoftDefinitionC::putPointMappings(hostCallC& call) {
  auto* m = dynamic_cast<hostLoftMappingsC*>(call.object<hostObjectC>(0));
  if (!m) throw hostErrorC(E_INVALIDARG, "A loft mapping collection is needed");
  // A definition whose section list has changed since the collection was made refuses it here.
  if (static_cast<size_t>(m->sections()) != sections.size())
    throw hostErrorC(E_INVALIDARG, "The mappings were made for " + std::to_string(m->sections()) +
                                       " sections; the loft has " + std::to_string(sections.size()));
  pointMappings = hostRefT<hostLoftMappingsC>(m);
}

void hostLoftFeaturesC::CreateLoftMappings(hostCallC& call) {
  auto* list = call.object<hostObjectCollectionC>(0);
  if (!list) throw hostErrorC(E_INVALIDARG, "A collection of sections is needed");
  call.setResultObject(new hostLoftMappingsC(app(), list->itemCount()));
}
