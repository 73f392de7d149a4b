#pragma once
// INI contents held as meta nodes: an INI node of any key whose "SECTION" children each hold a
// "NAME" and "ENTRY" children of a "KEY" and a "TEXT" string. Sections and entries are found
// ignoring letter case; of two with the same name or key the later one wins.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"

class mIniBaseC : public metaObjectC {
 public:
  META_VIEW_FORMS(mIniBaseC, metaObjectC)
  mIniBaseC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, view, owned);
  }
  ~mIniBaseC() override = default;

 protected:
  // The string of the child named key (created when missing); empty and found 0 without one.
  mzComStringC childText(const char* key, int32_t* found);
};

class mIniSectionC : public mIniBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("SECTION", -1); }
  META_VIEW_FORMS(mIniSectionC, mIniBaseC)
  mIniSectionC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), mIniBaseC(view, owned) {}
  ~mIniSectionC() override = default;

  mzComStringC getName(int32_t* found = nullptr) { return childText("NAME", found); }
};

class mIniEntryC : public mIniBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("ENTRY", -1); }
  META_VIEW_FORMS(mIniEntryC, mIniBaseC)
  mIniEntryC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), mIniBaseC(view, owned) {}
  ~mIniEntryC() override = default;

  mzComStringC getKey(int32_t* found = nullptr) { return childText("KEY", found); }
  mzComStringC getText(int32_t* found = nullptr) { return childText("TEXT", found); }
  // True when the view has a node and it is an "ENTRY".
  static bool isEntry(const metaObjectC& view) { return view.isValid() && view.isKey(keyName()); }
};

// The sections of an INI node.
class mIniSectionListC : public metaObjKeyContainerC {
 public:
  mIniSectionListC() = default;
  mIniSectionListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerC(node, owned) {}
  mIniSectionListC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjKeyContainerC() {
    metaViewTakeNode(*this, view, owned);
  }
  mIniSectionListC(const mIniSectionListC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerC(other) {}
  mIniSectionListC& operator=(const mIniSectionListC& other) = default;
  ~mIniSectionListC() override = default;

  int32_t getSectionCount() const { return count(mIniSectionC::keyName()); }
  // The index-th section (from 0); a view without a node when out of range.
  mIniSectionC getSectionAt(int32_t index) const { return mIniSectionC(get(mIniSectionC::keyName(), index), 0); }
  // The last section whose name equals name ignoring letter case; a view without a node when none.
  mIniSectionC getSection(const mzComStringC& name) const;
};

// The entries of a "SECTION" node.
class mIniEntryListC : public metaObjKeyContainerC {
 public:
  mIniEntryListC() = default;
  mIniEntryListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerC(node, owned) {}
  mIniEntryListC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjKeyContainerC() {
    metaViewTakeNode(*this, view, owned);
  }
  mIniEntryListC(const mIniEntryListC& other) : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerC(other) {}
  mIniEntryListC& operator=(const mIniEntryListC& other) = default;
  ~mIniEntryListC() override = default;

  int32_t getEntryCount() const { return count(mIniEntryC::keyName()); }
  mIniEntryC getEntryAt(int32_t index) const { return mIniEntryC(get(mIniEntryC::keyName(), index), 0); }
  // The last entry whose key equals key ignoring letter case; a view without a node when none.
  mIniEntryC getEntry(const mzComStringC& key) const;
  // The text of the entry (found 1), or the empty text (found 0) when there is none.
  mzComStringC getText(const mzComStringC& key, int32_t* found) const;
  // The text of the entry, or the default when there is none.
  mzComStringC getText(const mzComStringC& key, const mzComStringC& fallback) const;
};
