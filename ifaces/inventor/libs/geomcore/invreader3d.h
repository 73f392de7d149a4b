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
#include "KorvCore/loader/mzstring.h"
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

// The deepest nesting of documents a 3D build takes (levels as m3dDocumentNesting counts them).
// The build of an assembly builds its members' documents inside its own run, so each level is a
// level of the walk's recursion on the host's thread; a deeper document is refused before
// anything is built.
inline constexpr int32_t kMaxDocumentNesting = 128;
// errorC "The document nests its documents <n> levels deep; at most 128 levels are built" for a
// root nested deeper than kMaxDocumentNesting.
void checkDocumentNesting(metaTreePtrT root);

// ---- what a 3D handler builds into ----
// A handler is handed the object it builds into as the reader's data: the part for the items of a
// part, the assembly for its mates, the host document for connection points and dimensions; the
// document walk itself hands the run's local data. A node reached with another owner (an item at
// the root of a document, a mate under a drilling's history) must be refused by name, not misread,
// so every owner object is known as one while it lives.
enum class invOwnerKindE { run, part, assembly };

// Makes the object known as a build owner of its kind on this thread for the scope's life.
class invOwnerScopeC {
 public:
  invOwnerScopeC(const void* object, invOwnerKindE kind);
  ~invOwnerScopeC();
  invOwnerScopeC(const invOwnerScopeC&) = delete;
  invOwnerScopeC& operator=(const invOwnerScopeC&) = delete;

 private:
  const void* m_object;
};

// The owner data points to when it is a live owner of the kind; otherwise errorC "The item <key> is
// built only inside <a part | an assembly>".
void* invRequireOwner(void* data, invOwnerKindE kind, const mzComStringC& key);
// The data as the host document it is meant to be: a build owner (the run's data, a part, an
// assembly) is refused with errorC "The item <key> is built only inside a part or an assembly";
// empty data stays empty, for the handler's own check.
void* invRequireDocument(void* data, const mzComStringC& key);
