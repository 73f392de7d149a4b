/*
 * Looks up INI sections and entries by name or key in a node tree. Searches run from the last
 * child to the first, so the first hit is the later of two duplicates. Names, keys and texts are
 * read through childText, which creates a missing child even during a search.
 */
#include "KorvMetaApi/modelexchange/minifile.h"

mzComStringC mIniBaseC::childText(const char* key, int32_t* found) {
  int32_t ok = 0;
  const metaTreePtrT node = getOrCreateChild(key);
  mzComStringC text = node ? metaObjStrC(node, 0).get(ok) : mzComStringC();
  if (found) *found = ok;
  return text;
}

mIniSectionC mIniSectionListC::getSection(const mzComStringC& name) const {
  for (int32_t i = getSectionCount() - 1; i >= 0; --i) {
    mIniSectionC section = getSectionAt(i);
    if (section.getName().compare(name, false) == 0) return section;
  }
  return mIniSectionC();
}

mIniEntryC mIniEntryListC::getEntry(const mzComStringC& key) const {
  for (int32_t i = getEntryCount() - 1; i >= 0; --i) {
    mIniEntryC entry = getEntryAt(i);
    if (entry.getKey().compare(key, false) == 0) return entry;
  }
  return mIniEntryC();
}

mzComStringC mIniEntryListC::getText(const mzComStringC& key, int32_t* found) const {
  mIniEntryC entry = getEntry(key);
  // found tells whether the entry exists, not whether its "TEXT" holds a string.
  if (found) *found = entry.isValid() ? 1 : 0;
  return entry.isValid() ? entry.getText() : mzComStringC();
}

mzComStringC mIniEntryListC::getText(const mzComStringC& key, const mzComStringC& fallback) const {
  mIniEntryC entry = getEntry(key);
  return entry.isValid() ? entry.getText() : fallback;
}
