/*
 * Serves prototypes by interface index and node key in two stages. Registration only collects
 * names and factories; the first findHelper or keysOf turns the factories into helpers filed by
 * key. Releasing deletes the helpers but keeps names and factories, so a later lookup can rebuild.
 * One read-write lock guards all of this state, and m_names and m_records run in parallel, so one
 * index serves both.
 */
#include "KorvMetaApi/metaread/metaregistry.h"

#include <set>

namespace {
using RegistrySingleton = mzSingletonT<metaObjectInterfaceHlpGlbC, metaObjectInterfaceHlpGlbC::kPriority>;
}  // namespace

metaObjectInterfaceHlpGlbC::metaObjectInterfaceHlpGlbC() : mzComServerStateEventC(kPriority) {}

metaObjectInterfaceHlpGlbC::~metaObjectInterfaceHlpGlbC() { releaseHelpers(); }

metaObjectInterfaceHlpGlbC& metaObjectInterfaceHlpGlbC::instance() { return RegistrySingleton::instance(); }

void metaObjectInterfaceHlpGlbC::destroyInstance() { RegistrySingleton::destroy(); }

unsigned int metaObjectInterfaceHlpGlbC::serverDone() {
  releaseHelpers();
  return 0;
}

int32_t metaObjectInterfaceHlpGlbC::registerInterface(const char* name) {
  // A null name counts as the empty name. With two names present, a third new one gets index 2,
  // and repeating it gives 2 again.
  const std::string wanted = name ? name : "";
  mzRWSpinWriteGuardC hold(m_lock);
  for (size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == wanted) return static_cast<int32_t>(i);
  // The record goes in first and comes out again if storing the name throws, which keeps both
  // vectors equally long.
  m_records.emplace_back();
  try {
    m_names.push_back(wanted);
  } catch (...) {
    m_records.pop_back();
    throw;
  }
  return static_cast<int32_t>(m_names.size() - 1);
}

bool metaObjectInterfaceHlpGlbC::addFactory(int32_t index, metaObjectInterfaceHlpFactoryF factory) {
  metaObjectInterfaceHlpGlbC& self = instance();
  mzRWSpinWriteGuardC hold(self.m_lock);
  // Checking against m_names is enough to index m_records, as their lengths match.
  if (index < 0 || static_cast<size_t>(index) >= self.m_names.size() || !factory) return false;
  self.m_records[static_cast<size_t>(index)].factories.push_back(factory);
  return true;
}

metaObjectC* metaObjectInterfaceHlpGlbC::lookupLocked(int32_t index, const mzComStringC& key) {
  // Indices are cached per interface class for the life of the process; the registry may have been
  // destroyed and made anew since, with fewer names.
  if (index < 0 || static_cast<size_t>(index) >= m_records.size()) return nullptr;
  const auto& helpers = m_records[static_cast<size_t>(index)].helpers;
  // lower_bound gives the first key not less than the wanted one, so one reverse comparison
  // settles equality: with keys b and d, looking for c lands on d, and c < d means no match.
  const auto found = helpers.lower_bound(key);
  if (found == helpers.end() || key < found->first) return nullptr;
  return found->second->prototype();
}

metaObjectC* metaObjectInterfaceHlpGlbC::findHelper(int32_t index, const mzComStringC& key) {
  metaObjectInterfaceHlpGlbC& self = instance();
  for (;;) {
    {
      // The inner scope ends the shared lock before resolveHelpers takes the exclusive one. The
      // loop then checks again, because a release may come in between.
      mzRWSpinReadGuardC hold(self.m_lock);
      if (self.m_resolved) return self.lookupLocked(index, key);
    }
    self.resolveHelpers();
  }
}

void metaObjectInterfaceHlpGlbC::resolveHelpers() {
  mzRWSpinWriteGuardC hold(m_lock);
  // Another thread may have finished the build while this one waited for the lock.
  if (m_resolved) return;
  // One factory added under several interfaces gives one helper, filed under each of them.
  std::map<metaObjectInterfaceHlpFactoryF, metaObjectInterfaceHlpC*> made;
  try {
    for (RecordS& record : m_records) {
      for (metaObjectInterfaceHlpFactoryF factory : record.factories) {
        metaObjectInterfaceHlpC*& helper = made[factory];
        if (!helper) helper = factory();
        if (!helper) continue;
        auto& slot = record.helpers[helper->keyName()];
        // A later helper for the same key replaces the earlier one; the earlier one is deleted
        // unless it is still filed elsewhere.
        metaObjectInterfaceHlpC* displaced = slot;
        slot = helper;
        if (displaced && displaced != helper) {
          bool stillFiled = false;
          for (const RecordS& other : m_records)
            for (const auto& entry : other.helpers) stillFiled = stillFiled || entry.second == displaced;
          if (!stillFiled) {
            // Forgetting the deleted helper makes its factory run again if met later. Say F is
            // added under interfaces 0 and 1, and G under 0 with the same key: G displaces F's
            // helper before record 1 is reached, so it is deleted and record 1 gets a new one.
            for (auto& entry : made)
              if (entry.second == displaced) entry.second = nullptr;
            delete displaced;
          }
        }
      }
    }
  } catch (...) {
    // Drop what this pass built so far; the next lookup tries again.
    std::set<metaObjectInterfaceHlpC*> doomed;
    // The maps start each pass empty, so made knows every live helper, including one whose keyName
    // threw before it was filed.
    for (auto& entry : made)
      if (entry.second) doomed.insert(entry.second);
    for (RecordS& record : m_records) record.helpers.clear();
    for (metaObjectInterfaceHlpC* helper : doomed) delete helper;
    throw;
  }
  m_resolved = true;
}

void metaObjectInterfaceHlpGlbC::releaseHelpers() {
  mzRWSpinWriteGuardC hold(m_lock);
  if (!m_resolved) return;
  m_resolved = false;
  // A helper filed under several interfaces is deleted once, when first met.
  std::set<metaObjectInterfaceHlpC*> deleted;
  for (RecordS& record : m_records) {
    for (auto& entry : record.helpers)
      if (entry.second && deleted.insert(entry.second).second) delete entry.second;
    record.helpers.clear();
  }
}

int32_t metaObjectInterfaceHlpGlbC::interfaceCount() {
  mzRWSpinReadGuardC hold(m_lock);
  return static_cast<int32_t>(m_names.size());
}

bool metaObjectInterfaceHlpGlbC::isResolved() {
  mzRWSpinReadGuardC hold(m_lock);
  return m_resolved;
}

int32_t metaObjectInterfaceHlpGlbC::factoryCount(int32_t index) {
  mzRWSpinReadGuardC hold(m_lock);
  // -1 tells an unknown index from an interface with 0 factories.
  if (index < 0 || static_cast<size_t>(index) >= m_records.size()) return -1;
  return static_cast<int32_t>(m_records[static_cast<size_t>(index)].factories.size());
}

std::vector<mzComStringC> metaObjectInterfaceHlpGlbC::keysOf(int32_t index) {
  // This must precede the read guard, since it takes the same lock exclusively.
  resolveHelpers();
  mzRWSpinReadGuardC hold(m_lock);
  std::vector<mzComStringC> keys;
  if (index < 0 || static_cast<size_t>(index) >= m_records.size()) return keys;
  for (const auto& entry : m_records[static_cast<size_t>(index)].helpers) keys.push_back(entry.first);
  return keys;
}
