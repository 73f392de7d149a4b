// The registry of helper components created by name, and the component table for tests.
#include "engine_registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "engine_core.h"
#include "korvcore/components.h"

namespace korv::engine {
namespace {

// Lowers only A to Z, so "Progress.Factory" and "progress.factory" share one entry; other bytes
// stay as they are.
std::string lowerName(const char* text, size_t length) {
  std::string out(text, length);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An entry can exist without a factory, because ComponentLifeC also makes entries through
// operator[]; the lookups therefore test the factory as well as the entry.
struct EntryS {
  ComponentFactoryF factory = nullptr;
  uint32_t created = 0;
  int32_t alive = 0;
  bool available = true;
};

struct RegistryS {
  std::mutex lock;
  std::map<std::string, EntryS> entries;
};

// Built on first use, so static ComponentRegistrationC objects can register during start-up in
// whatever order their source files are initialised.
RegistryS& registry() {
  static RegistryS* const r = new RegistryS();  // outlives every component of the process
  return *r;
}

}  // namespace

// Registering a name again replaces the factory and keeps the entry's counts and availability.
ComponentRegistrationC::ComponentRegistrationC(const char* className, ComponentFactoryF factory) {
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().entries[lowerName(className, std::strlen(className))].factory = factory;
}

// Keeps the pointer, not a copy, and the destructor looks the entry up by it again, so the text
// must outlive this object.
ComponentLifeC::ComponentLifeC(const char* className) : m_className(className) {
  std::lock_guard<std::mutex> guard(registry().lock);
  ++registry().entries[lowerName(className, std::strlen(className))].alive;
}

ComponentLifeC::~ComponentLifeC() {
  std::lock_guard<std::mutex> guard(registry().lock);
  --registry().entries[lowerName(m_className, std::strlen(m_className))].alive;
}

mzEngineUnknownI* createRegistered(const mzEngineIIDS& classId) {
  if (classId.length != 0) return nullptr;
  const std::string name = lowerName(classId.data, strnlen(classId.data, sizeof classId.data));
  ComponentFactoryF factory = nullptr;
  {
    // The lock is dropped before the factory runs: a component holding a ComponentLifeC takes this
    // same non-recursive mutex while it is built.
    std::lock_guard<std::mutex> guard(registry().lock);
    auto it = registry().entries.find(name);
    if (it == registry().entries.end() || !it->second.factory || !it->second.available) return nullptr;
    factory = it->second.factory;
  }
  mzEngineUnknownI* made = nullptr;
  try {
    made = factory();
  } catch (...) {
    return nullptr;
  }
  // A factory that gives null or throws is not counted as a creation.
  if (made) {
    std::lock_guard<std::mutex> guard(registry().lock);
    ++registry().entries[name].created;
  }
  return made;
}

int32_t registeredStats(const char* className, uint32_t* created, int32_t* alive) {
  // Zeroed first, so a failed lookup still leaves defined counts.
  if (created) *created = 0;
  if (alive) *alive = 0;
  if (!className) return 1;
  std::lock_guard<std::mutex> guard(registry().lock);
  auto it = registry().entries.find(lowerName(className, std::strlen(className)));
  if (it == registry().entries.end() || !it->second.factory) return 1;
  if (created) *created = it->second.created;
  if (alive) *alive = it->second.alive;
  return 0;
}

int32_t setRegisteredAvailable(const char* className, int32_t available) {
  if (!className) return 1;
  std::lock_guard<std::mutex> guard(registry().lock);
  auto it = registry().entries.find(lowerName(className, std::strlen(className)));
  if (it == registry().entries.end() || !it->second.factory) return 1;
  it->second.available = available != 0;
  return 0;
}

// The alive counts stay, since living instances still decrement them: with 2 alive, a reset to 0
// would end at -2.
void resetRegisteredCounts() {
  std::lock_guard<std::mutex> guard(registry().lock);
  for (auto& [name, entry] : registry().entries) {
    entry.created = 0;
    entry.available = true;
  }
}

}  // namespace korv::engine
