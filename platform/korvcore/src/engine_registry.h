#pragma once
// The registry of helper components created by class name: each component registers a factory
// under its name with one static ComponentRegistrationC in its own source file; the engine's
// creation by class name asks the registry (createRegistered). Per name the registry counts the
// creations and the instances alive, which a component keeps exact by holding a ComponentLifeC.
#include <cstdint>

#include "korvcore/engine.h"

namespace korv::engine {

using ComponentFactoryF = mzEngineUnknownI* (*)();

class ComponentRegistrationC {
 public:
  ComponentRegistrationC(const char* className, ComponentFactoryF factory);
};

// Counts one live instance of the named component for as long as it exists.
class ComponentLifeC {
 public:
  explicit ComponentLifeC(const char* className);
  ~ComponentLifeC();
  ComponentLifeC(const ComponentLifeC&) = delete;
  ComponentLifeC& operator=(const ComponentLifeC&) = delete;

 private:
  const char* m_className;
};

// A new instance (count 1) of the component registered under the id's name, or null.
mzEngineUnknownI* createRegistered(const mzEngineIIDS& classId);

// For the component table: 0 with the counts, 1 for a name nobody registered.
int32_t registeredStats(const char* className, uint32_t* created, int32_t* alive);
int32_t setRegisteredAvailable(const char* className, int32_t available);
// Creation counts to 0, every component available.
void resetRegisteredCounts();

}  // namespace korv::engine
