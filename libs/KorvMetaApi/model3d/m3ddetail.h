#pragma once
// Levels of detail of a part: "PARTLOD" holds the entries "PARTLODENTS", each entry "PARTLODENT"
// a level with its "NAME" and the names of the features it leaves out ("PARTLODEXCFEATLST", one
// string value child per feature).
//
// Names compare exactly (case-sensitive). Getters of child views create the child when it is
// missing; lookups by index and by name create nothing.
#include <cstdint>
#include <vector>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"

// The excluded-feature list of one level.
class m3dPartDetailLevelExcludeFeatureListC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTLODEXCFEATLST", -1); }
  m3dPartDetailLevelExcludeFeatureListC() = default;
  m3dPartDetailLevelExcludeFeatureListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjListStrContainerC(node, owned) {}
  m3dPartDetailLevelExcludeFeatureListC(const m3dPartDetailLevelExcludeFeatureListC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjListStrContainerC(other) {}
  m3dPartDetailLevelExcludeFeatureListC& operator=(const m3dPartDetailLevelExcludeFeatureListC& other) = default;
  ~m3dPartDetailLevelExcludeFeatureListC() override = default;
};

// One level of detail.
class m3dPartDetailLevelEntryC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTLODENT", -1); }
  META_VIEW_FORMS(m3dPartDetailLevelEntryC, m3dBaseObjC)
  ~m3dPartDetailLevelEntryC() override = default;

  // The level's "NAME" (created when missing); found is 0 when it holds no string.
  mzComStringC getName(int32_t& found);
  mzComStringC getName();
  // "PARTLODEXCFEATLST", created when missing.
  m3dPartDetailLevelExcludeFeatureListC getExcludeFeatureList();
};

// The "PARTLODENT" children of "PARTLODENTS".
class m3dPartDetailLevelEntriesC : public metaObjKeyContainerTemplateC<m3dPartDetailLevelEntryC> {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTLODENTS", -1); }
  m3dPartDetailLevelEntriesC() = default;
  m3dPartDetailLevelEntriesC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), metaObjKeyContainerTemplateC(node, owned) {}
  m3dPartDetailLevelEntriesC(const m3dPartDetailLevelEntriesC& other)
      : metaObjectVirtualDataBaseC(other, -1), metaObjKeyContainerTemplateC(other) {}
  m3dPartDetailLevelEntriesC& operator=(const m3dPartDetailLevelEntriesC& other) = default;
  ~m3dPartDetailLevelEntriesC() override = default;

  int32_t getCount() const { return count(); }
  // The index-th entry; a view without node when out of range.
  m3dPartDetailLevelEntryC getEntry(int32_t index) const { return get(index); }
  // Removes every "PARTLODENT" child; returns how many.
  int32_t removeAll() { return metaObjKeyContainerC::removeAll(m3dPartDetailLevelEntryC::keyName()); }
};

// The part's levels of detail ("PARTLOD").
class m3dPartDetailLevelC : public m3dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTLOD", -1); }
  META_VIEW_FORMS(m3dPartDetailLevelC, m3dBaseObjC)
  ~m3dPartDetailLevelC() override = default;

  // "PARTLODENTS", created when missing.
  m3dPartDetailLevelEntriesC getEntries();
  // The first entry whose "NAME" equals name; a view without node when none does.
  m3dPartDetailLevelEntryC findEntryByName(const mzComStringC& name);
  // The "NAME" of every entry in child order (empty for an entry without one).
  pageMemC<mzComStringC> getLevelNames();
  // 1 when an entry named levelName lists featureName among its excluded features, else 0. Every
  // entry of that name is searched.
  int32_t isFeatureExcluded(const mzComStringC& levelName, const mzComStringC& featureName);
  // In every entry, the last occurrence of oldName in its excluded-feature list is replaced by
  // newNames, in their order (an empty list just removes it); lists without oldName stay as they
  // are, and no entry or list is created. Used when a feature is replaced by copies, so that a level that left out the feature
  // leaves out all of them.
  void replaceExcludedFeature(const mzComStringC& oldName, const std::vector<mzComStringC>& newNames);
  void replaceExcludedFeature(const mzComStringC& oldName, const pageMemC<mzComStringC>& newNames);
};

// The detail level of the nearest "PART" at or above node; a view without node when there is no
// part or the part has no "PARTLOD" (nothing is created).
m3dPartDetailLevelC m3dDetailLevelOfPartAbove(metaTreePtrT node);
