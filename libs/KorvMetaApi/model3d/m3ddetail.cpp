/*
 * Answers which features a part's level of detail leaves out, and rewrites those lists when a
 * feature is replaced. The path runs from the part's levels to the entries, then to each entry's
 * name and its list of excluded names. Queries use getters that may create missing children, so
 * they first check that the view is valid. replaceExcludedFeature instead searches for existing
 * nodes, and m3dDetailLevelOfPartAbove gives access from a node inside a part.
 */
#include "KorvMetaApi/model3d/m3ddetail.h"

#include "KorvMetaApi/metaread/metaleaf.h"

mzComStringC m3dPartDetailLevelEntryC::getName(int32_t& found) {
  // Set before the validity check, so that an invalid view also reports 0.
  found = 0;
  if (!isValid()) return mzComStringC();
  return metaObjStrC(getOrCreateChild("NAME"), 0).get(found);
}

mzComStringC m3dPartDetailLevelEntryC::getName() {
  int32_t found = 0;
  return getName(found);
}

m3dPartDetailLevelExcludeFeatureListC m3dPartDetailLevelEntryC::getExcludeFeatureList() {
  return m3dPartDetailLevelExcludeFeatureListC(getOrCreateChild(m3dPartDetailLevelExcludeFeatureListC::keyName()), 0);
}

m3dPartDetailLevelEntriesC m3dPartDetailLevelC::getEntries() {
  return m3dPartDetailLevelEntriesC(getOrCreateChild(m3dPartDetailLevelEntriesC::keyName()), 0);
}

m3dPartDetailLevelEntryC m3dPartDetailLevelC::findEntryByName(const mzComStringC& name) {
  if (!isValid()) return m3dPartDetailLevelEntryC();
  m3dPartDetailLevelEntriesC entries = getEntries();
  for (int32_t i = 0; i < entries.getCount(); ++i) {  // the count is read again after each entry
    m3dPartDetailLevelEntryC entry = entries.getEntry(i);
    if (entry.getName() == name) return entry;
  }
  return m3dPartDetailLevelEntryC();
}

pageMemC<mzComStringC> m3dPartDetailLevelC::getLevelNames() {
  pageMemC<mzComStringC> names;
  if (!isValid()) return names;
  m3dPartDetailLevelEntriesC entries = getEntries();
  // Each entry adds one name, even an empty one, so position i in the result belongs to entry i.
  for (int32_t i = 0; i < entries.getCount(); ++i) names.add(entries.getEntry(i).getName());
  return names;
}

int32_t m3dPartDetailLevelC::isFeatureExcluded(const mzComStringC& levelName, const mzComStringC& featureName) {
  if (!isValid()) return 0;
  m3dPartDetailLevelEntriesC entries = getEntries();
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    m3dPartDetailLevelEntryC entry = entries.getEntry(i);
    if (entry.getName() != levelName) continue;
    // find returns a position, so 0 is a hit as well. A miss does not end the search, because a
    // later entry may carry the same level name.
    if (entry.getExcludeFeatureList().find(featureName) >= 0) return 1;
  }
  return 0;
}

void m3dPartDetailLevelC::replaceExcludedFeature(const mzComStringC& oldName,
                                                 const std::vector<mzComStringC>& newNames) {
  // Only lists that exist can name the feature: nothing is created here.
  metaTreePtrT entriesNode = isValid() ? findChild(m3dPartDetailLevelEntriesC::keyName()) : nullptr;
  if (!entriesNode) return;
  m3dPartDetailLevelEntriesC entries(entriesNode, 0);
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    m3dPartDetailLevelEntryC entry = entries.getEntry(i);
    metaTreePtrT listNode = entry.findChild(m3dPartDetailLevelExcludeFeatureListC::keyName());
    if (!listNode) continue;
    m3dPartDetailLevelExcludeFeatureListC list(listNode, 0);
    pageMemC<mzComStringC> values;
    list.getAll(values);
    int32_t at = -1;
    // Searches from the end to get the last occurrence. Example: with A, B, C, B, D and B replaced
    // by B1, B2, at is 3 and the list becomes A, B, C, B1, B2, D; the first B stays.
    for (int32_t k = values.count() - 1; k >= 0; --k) {
      if (values[k] == oldName) {
        at = k;
        break;
      }
    }
    if (at < 0) continue;
    pageMemC<mzComStringC> rewritten;
    for (int32_t k = 0; k < at; ++k) rewritten.add(values[k]);
    for (const mzComStringC& n : newNames) rewritten.add(n);
    for (int32_t k = at + 1; k < values.count(); ++k) rewritten.add(values[k]);
    // The new order was built from the copy in values, so the stored list is written once, after
    // all reading is done.
    list.assign(rewritten);
  }
}

void m3dPartDetailLevelC::replaceExcludedFeature(const mzComStringC& oldName, const pageMemC<mzComStringC>& newNames) {
  // Copies the names into a vector so that both overloads share one rewriting routine.
  std::vector<mzComStringC> names;
  names.reserve(static_cast<size_t>(newNames.count()));
  for (int32_t i = 0; i < newNames.count(); ++i) names.push_back(newNames[i]);
  replaceExcludedFeature(oldName, names);
}


m3dPartDetailLevelC m3dDetailLevelOfPartAbove(metaTreePtrT node) {
  metaObjectC view(node, 0);
  const mzComStringC part("PART", -1);
  // The node itself is tested first, so a "PART" node passed in stands for its own part and not
  // for one further up.
  metaTreePtrT partNode = view.isKey(part) ? node : view.findAncestorWithKey(part);
  if (!partNode) return m3dPartDetailLevelC();
  // A part without levels of detail gets none.
  return m3dPartDetailLevelC(metaObjectC(partNode, 0).findChild(m3dPartDetailLevelC::keyName()), 0);
}
