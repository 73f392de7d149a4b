/*
 * Walks the children of a feature list with an enumerator while the calls made on them may change
 * that list. One pass expands features picked by node key, the other swaps drafted extrusions for
 * their alternate history. The member functions only forward to the free functions.
 */
#include "KorvMetaApi/model3d/m3dfeatpasses.h"

#include "KorvMetaApi/metaread/metaenum.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

namespace {

bool listed(const pageMemC<mzComStringC>& keys, const mzComStringC& key) {
  for (int32_t i = 0; i < keys.count(); ++i)
    if (keys[i] == key) return true;
  return false;
}

}  // namespace

int32_t m3dExpandFeaturesByKey(const m3dFeatureBaseCollectionC& collection, int mode,
                               const pageMemC<mzComStringC>& keys) {
  metaObjEnumC e(metaTreeGetFirstChild(collection.getNode()));
  if (!e.isValid()) return 1;
  do {
    m3dFeatGenC feature(e.current(), 0);
    const bool inList = listed(keys, feature.getKeyName());
    // With keys holding just CUT, mode 0 picks the CUT children and mode 1 all the others; an
    // empty key list selects nothing in mode 0 and every child in mode 1.
    const bool selected = (mode == 0 && inList) || (mode == 1 && !inList);
    if (selected && feature.expand() == 0) return 0;
  } while (e.next());
  return 1;
}

bool m3dApplyDraftHistories(const m3dPartItemsC& items) {
  metaObjEnumC e(metaTreeGetFirstChild(items.getNode()));
  if (!e.isValid()) return true;
  do {
    m3dFeatExtrudeC extrude(e.current(), 0);
    // Every item is viewed as an extrusion whatever its key, so the TYP test is what filters out
    // planes, sketches and revolutions.
    if (extrude.isValid() && extrude.isExtrude()) extrude.applyDraftHistory();
  } while (e.next());
  return true;
}

int32_t m3dFeatureBaseCollectionC::expandFeaturesByKey(int mode, const pageMemC<mzComStringC>& keys) {
  return m3dExpandFeaturesByKey(*this, mode, keys);
}

bool m3dPartItemsC::applyDraftHistories() { return m3dApplyDraftHistories(*this); }
