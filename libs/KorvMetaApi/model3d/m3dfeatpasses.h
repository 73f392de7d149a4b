#pragma once
// Passes over a feature list: expanding the features selected by their node keys, and putting the
// alternate history of every drafted extrusion in its place.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"

// Expands (slot expand) every child of the collection that is selected: with mode 0 those whose
// node key is in `keys`, with mode 1 those whose key is not; any other mode selects none. The walk
// follows changes the expansions make to the list. 1 when every expansion succeeded; 0 at the
// first that failed (the children after it are not visited).
int32_t m3dExpandFeaturesByKey(const m3dFeatureBaseCollectionC& collection, int mode,
                               const pageMemC<mzComStringC>& keys);

// Replaces every extrusion of the item list that has a draft angle and an alternate history by
// that history (m3dFeatExtrudeC::applyDraftHistory). Always true.
bool m3dApplyDraftHistories(const m3dPartItemsC& items);
