#pragma once
// Batch support of the catalogue connection: a counter of executions kept in a configuration file
// of the engine's configuration component ("brxtools.config"), so that the count survives the
// process.
//
// No configuration object is kept between calls: each operation creates one, names it after the
// file, loads, works and lets it go, so two counters (or processes) on one file see each other's
// entries. Nothing is reported: without the component or the file every call fails silently and
// the count reads 0.
#include "KorvCore/loader/mzpath.h"
#include "KorvCore/loader/mzstring.h"

namespace KorvCadComm {

class PersistentCounterC {
 public:
  // Resolves environment references in `file` and makes sure the entry exists: a missing entry
  // (or file) is created with `initialValue`; an existing entry keeps its value.
  PersistentCounterC(const mzComStringC& file, const mzComStringC& section, const mzComStringC& key,
                     int initialValue);

  // The stored count; 0 when the entry holds no number.
  int getExecutionCounter() const;
  void setExecutionCounter(int newValue) const;
  void incrementExecutionCounter() const;
  bool isExecutionCounterReached(int limit) const;

 private:
  mzComPathC m_path;
  mzComStringC m_section;
  mzComStringC m_key;
};

}  // namespace KorvCadComm
