#pragma once
// The host's 3D reader: the tree reader of a 3D build, which keeps the build's watchdog alive.
//
// Before each node (also the nodes that handlers reach) it calls the method "ping" by name on the
// watchdog object of the build, then dispatches the node as the plain reader does. The build
// driver points the reader's userData at its per-build data, whose reader part is
// invReaderDataS; without per-build data or without a watchdog nothing is called. A failing ping
// does not stop the build: its status is kept (lastPingStatus) and the walk goes on.
//
// The reader owns its handlers.
#include <cstdint>

#include "KorvCore/loader/mzcomdsp.h"
#include "KorvMetaApi/metaread/reader.h"

// The part of a build's per-build data that the 3D reader reads.
class invLocalData3dC;
struct invReaderDataS {
  mzIDispatchC watchdog;  // empty: no keep-alive calls
  // The build's local data with its global transaction, for the handlers that open it; none: the
  // handlers build without a global transaction.
  invLocalData3dC* localData = nullptr;
};

class invReader3dC : public metaReaderC {
 public:
  invReader3dC();
  ~invReader3dC() override;

  void exeNode(metaTreePtrT node, void* data, int forceClass) override;

  // The per-build data (stored as userData); null when none is set.
  void setBuildData(invReaderDataS* buildData) noexcept { userData = buildData; }
  invReaderDataS* getBuildData() const noexcept { return static_cast<invReaderDataS*>(userData); }

  // Status of the last "ping" (0: success or none made yet).
  uint32_t lastPingStatus() const noexcept { return m_lastPingStatus; }

 private:
  uint32_t m_lastPingStatus;
};
