#pragma once
// Lookups that resolve references by position, shared by the parametric entity views: the entity
// a list entry or a single reference names, the first entity of a list that matches, and the
// holders of a document list that name a target.
#include <cstdint>

#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

namespace m3dparamlookup {

// The document's entity at the position held by the list entry index (0 for an entry without a
// number); a view without node when there is no such entry or the document has nothing there.
template <class V, class Get>
V entityAt(const m3dParamEntityC& owner, const m3dParamReferenceListC& refs, int32_t index, Get get) {
  bool exists = false;
  const int32_t position = refs.getReference(index, &exists);
  if (!exists) return V();
  m3dParamDocumentC doc = owner.getDocument();
  return get(doc, position);
}

// The document's entity named by owner's single reference key (0 when it holds no number).
template <class V, class Get>
V entityOf(m3dParamEntityC& owner, const char* key, Get get) {
  const int32_t position = m3dParamReadInt(owner, key, nullptr);
  m3dParamDocumentC doc = owner.getDocument();
  return get(doc, position);
}

// The first resolved entity of the list that matches (entities that do not resolve are skipped).
template <class V, class Get, class Matches>
V firstMatching(const m3dParamEntityC& owner, const m3dParamReferenceListC& refs, Get get, Matches matches) {
  if (!owner.isValid()) return V();
  m3dParamDocumentC doc = owner.getDocument();
  for (int32_t i = 0; i < refs.count(); ++i) {
    const int32_t position = refs.getReference(i);
    V entity = get(doc, position);
    if (entity.isValid() && matches(entity)) return entity;
  }
  return V();
}

// The holders in the document list holdersKey whose reference list refsKey names target (a
// position in the document list targetKey), once per naming entry, in document order. Nothing for
// a view without node or outside a document.
template <class C>
pageMemC<C> holdersOf(const m3dParamEntityC& target, const char* holdersKey, const char* refsKey,
                      const char* targetKey) {
  pageMemC<C> out;
  const metaTreePtrT node = target.getNode();
  if (!node) return out;
  m3dParamDocumentC doc = target.getDocument();
  if (!doc.isValid()) return out;
  metaObjectC& docView = static_cast<m3dGeomOpBaseC&>(doc);
  const metaObjectC holders(docView.getOrCreateChild(holdersKey), 0);
  const metaObjectC targets(docView.getOrCreateChild(targetKey), 0);
  const int32_t count = holders.getChildCount();
  for (int32_t p = 0; p < count; ++p) {
    C holder(holders.getChildAt(p), 0);
    const m3dParamReferenceListC refs(holder.getOrCreateChild(refsKey), 0);
    const int32_t refCount = refs.count();
    for (int32_t j = 0; j < refCount; ++j) {
      const int32_t position = refs.getReference(j);
      if (position >= 0 && targets.getChildAt(position) == node) out.add(holder);
    }
  }
  return out;
}

}  // namespace m3dparamlookup

// The first entity of the owner's reference list refsKey (positions resolved by resolve) for which
// matches(entity, name) holds; a view without node when none does.
template <class V, class Resolve, class Matches>
V m3dParamFindNamed(m3dParamEntityC& owner, const char* refsKey, const mzComStringC& name, Resolve resolve,
                    Matches matches) {
  if (!owner.isValid()) return V();
  const m3dParamReferenceListC refs(owner.getOrCreateChild(refsKey), 0);
  return m3dparamlookup::firstMatching<V>(owner, refs, resolve, [&](V& entity) { return matches(entity, name); });
}
