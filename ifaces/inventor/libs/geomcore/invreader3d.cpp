/*
 * Keeps a 3D build alive and checks what its handlers are given. The reader pings the build's
 * watchdog before it dispatches a node. Owner scopes record live build objects in a list per
 * thread, and the two require functions look an untyped data pointer up there before a handler may
 * cast it. An owner must therefore be registered on the thread that reads the nodes. Documents
 * nested too deep are refused by a separate check.
 */
#include "ifaces/inventor/libs/geomcore/invreader3d.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "KorvMetaApi/model3d/m3dasm.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"

namespace {

// The live owners of this thread's builds, the innermost last.
thread_local std::vector<std::pair<const void*, invOwnerKindE>> tlOwners;

const invOwnerKindE* ownerKind(const void* object) {
  // Searched from the innermost scope outwards, so when one address is registered twice the latest
  // kind counts.
  for (auto it = tlOwners.rbegin(); it != tlOwners.rend(); ++it)
    if (it->first == object) return &it->second;
  return nullptr;
}

[[noreturn]] void refuse(const mzComStringC& key, const char* owner) {
  throw errorC(mzComStringC("The item ") + key + mzComStringC(" is built only inside ") + mzComStringC(owner));
}

}  // namespace

invOwnerScopeC::invOwnerScopeC(const void* object, invOwnerKindE kind) : m_object(object) {
  tlOwners.emplace_back(object, kind);
}

invOwnerScopeC::~invOwnerScopeC() {
  const auto it = std::find_if(tlOwners.rbegin(), tlOwners.rend(), [this](const auto& e) { return e.first == m_object; });
  // std::next(it).base() is the forward iterator to the element that the reverse iterator stands
  // on; it.base() would be the one after it.
  if (it != tlOwners.rend()) tlOwners.erase(std::next(it).base());
}

void* invRequireOwner(void* data, invOwnerKindE kind, const mzComStringC& key) {
  // Null data counts as no owner and is refused as well, unlike in invRequireDocument.
  const invOwnerKindE* found = data ? ownerKind(data) : nullptr;
  if (!found || *found != kind) refuse(key, kind == invOwnerKindE::assembly ? "an assembly" : "a part");
  return data;
}

void* invRequireDocument(void* data, const mzComStringC& key) {
  if (data && ownerKind(data)) refuse(key, "a part or an assembly");
  return data;
}

invReader3dC::invReader3dC() : metaReaderC(), m_lastPingStatus(0) {}

invReader3dC::~invReader3dC() = default;

void invReader3dC::exeNode(metaTreePtrT node, void* data, int forceClass) {
  if (const invReaderDataS* build = getBuildData(); build && build->watchdog) {
    mzComVariantC result;
    m_lastPingStatus = mzComCallByName(build->watchdog, mzComStringC("ping"), mzComVariantArrayC(), result);
  }
  metaReaderC::exeNode(node, data, forceClass);
}

void checkDocumentNesting(metaTreePtrT root) {
  const int32_t levels = m3dDocumentNesting(m3dDocumentC(root, 0));
  // 128 levels pass, 129 throw.
  if (levels <= kMaxDocumentNesting) return;
  throw errorC(mzComStringC("The document nests its documents ") + mzComStringC::number(levels) +
               mzComStringC(" levels deep; at most ") + mzComStringC::number(kMaxDocumentNesting) +
               mzComStringC(" levels are built"));
}
