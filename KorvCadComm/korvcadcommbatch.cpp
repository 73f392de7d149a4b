/*
 * Keeps an integer as decimal text in one entry of a configuration file, reached by name through a
 * configuration component. Each operation opens its own object, names it, loads the file and then
 * reads or changes the entry, so the file is the only shared state. Call statuses are dropped, and
 * a failure shows only as a missing or unreadable value.
 */
#include "KorvCadComm/korvcadcommbatch.h"

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadSystem/korvcadsystem.h"

namespace KorvCadComm {
namespace {

// A configuration object named after the file; empty when the component cannot be created.
mzIDispatchC openConfig(const mzComPathC& path) {
  // The name must be set before LoadConfig or SaveConfig, since neither is given a file.
  const mzIDispatchC config = mzIDispatchC::createObject("brxtools.config");
  mzComVariantC result;
  invokeWithString(config, result, mzComStringC("SetConfigName"), path.toString());
  return config;
}

void call(const mzIDispatchC& config, const char* method, const mzComVariantArrayC& arguments,
          mzComVariantC& result) {
  mzComInvokeByName(config, mzComStringC(method), 1, arguments, result);
}

void load(const mzIDispatchC& config) {
  mzComVariantC result;
  call(config, "LoadConfig", mzComVariantArrayC(), result);
}

// AddEntry takes section, key and value in this order. It changes only the object; SaveConfig must
// follow on the same one to reach the file.
void addAndSave(const mzIDispatchC& config, const mzComStringC& section, const mzComStringC& key, int value) {
  mzComVariantArrayC arguments;
  appendStringArg(arguments, section);
  appendStringArg(arguments, key);
  appendStringArg(arguments, mzComStringC::number(value, 10));
  mzComVariantC result;
  call(config, "AddEntry", arguments, result);
  call(config, "SaveConfig", mzComVariantArrayC(), result);
}

mzComVariantArrayC entryArguments(const mzComStringC& section, const mzComStringC& key) {
  mzComVariantArrayC arguments;
  appendStringArg(arguments, section);
  appendStringArg(arguments, key);
  return arguments;
}

}  // namespace

// Environment references are resolved once, here, so later calls stay on the same file even if the
// environment changes.
PersistentCounterC::PersistentCounterC(const mzComStringC& file, const mzComStringC& section,
                                       const mzComStringC& key, int initialValue)
    : m_path(KorvCadSystem::resolveEnvironment(file)), m_section(section), m_key(key) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("PersistentCounterC CTOR"));
  const mzIDispatchC config = openConfig(m_path);
  if (m_path.exists()) {
    load(config);
    mzComVariantC exists;
    call(config, "EntryExists", entryArguments(m_section, m_key), exists);
    // A strict read: a result without an integer counts as no entry, and the initial value is then
    // written.
    if (variantIntValue(exists) != 0) return;
  }
  addAndSave(config, m_section, m_key, initialValue);
}

int PersistentCounterC::getExecutionCounter() const {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getExecutionCounter", mzLOG_TRACE);
  const mzIDispatchC config = openConfig(m_path);
  load(config);
  mzComVariantC entry;
  call(config, "GetEntry", entryArguments(m_section, m_key), entry);
  bool ok = false;
  // Text such as " 7 " gives 7; text that is no number leaves ok false and gives 0.
  const int value = variantStringValue(entry).trimmed().toInt(&ok);
  return ok ? value : 0;
}

// Loads first so that the file's other entries are in the object when it is saved.
void PersistentCounterC::setExecutionCounter(int newValue) const {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "setExecutionCounter", mzLOG_TRACE);
  const mzIDispatchC config = openConfig(m_path);
  load(config);
  addAndSave(config, m_section, m_key, newValue);
}

void PersistentCounterC::incrementExecutionCounter() const { setExecutionCounter(getExecutionCounter() + 1); }

// The limit itself counts as reached: a stored 3 meets limit 3. An unreadable count is 0, so it
// meets only limits of 0 or below.
bool PersistentCounterC::isExecutionCounterReached(int limit) const { return getExecutionCounter() >= limit; }

}  // namespace KorvCadComm
