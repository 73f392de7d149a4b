#pragma once
// Feature collections: lists of children of any key seen as the feature registered for them, and
// the part's item list "ITEMS" (registered under "m3dGeomOpBaseC"), a feature's alternate history
// "HISTORY" and the part's construction items "PARTCONSTITEMS".
//
// Features refer to one another by the string in their "NAME" child; the collection operations
// keep those references in step when they rename or replace features. Names compare exactly.
// Lookups that find nothing return a view without node.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

class m3dFeatureBaseCollectionC : public metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>, public m3dGeomOpBaseC {
 public:
  META_VIEW_FORMS2(m3dFeatureBaseCollectionC, metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>, m3dGeomOpBaseC)
  ~m3dFeatureBaseCollectionC() override = default;

  // Scale / transform every child through the implementation registered for its key; always 1.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  // Number of children (features) of the collection.
  int32_t getFeatureCount() const { return metaObjListContainerC::count(); }
  // The index-th child as a feature; a view without node when out of range.
  m3dFeatGenC getFeature(int32_t index) const;
  // Depth-first: the first child named `name`, else the first match inside that child's alternate
  // history, before the later children are looked at.
  m3dFeatGenC findFeatureByName(const mzComStringC& name) const;

  // Places the feature's node (copy 0) or a copy of it (copy non-zero; the feature stays where it
  // is) immediately before `before` when that is a node, else immediately after `after` when that
  // is a node, else as the last child. A view of the node placed; no node when the collection or
  // the feature has none.
  m3dFeatGenC insertFeature(const m3dFeatGenC& feature, int copy, metaTreePtrT before, metaTreePtrT after);
  // A new child node with the key at the end of the collection (m3dmirror.cpp); no node when the
  // collection has none.
  m3dFeatGenC appendNewFeature(const mzComStringC& key);

  // Renames the feature found by oldName and every reference to it in the collection, and the
  // part's detail levels with it. False (nothing changes) when no feature is named oldName.
  bool renameFeature(const mzComStringC& oldName, const mzComStringC& newName);
  // Renames every child X to X.NAME + suffix (references follow); false for an empty collection.
  bool appendSuffixToNames(const mzComStringC& suffix);
  // Sum over the children of their renameReference.
  int32_t renameReference(const mzComStringC& oldName, const mzComStringC& newName);
  // The names of the children that use `name`, once per use, in child order.
  pageMemC<mzComStringC> findUsers(const mzComStringC& name) const;
  // The names the feature uses. With topLevelOnly, names that another listed item itself uses are
  // dropped (a body lists its sketch, not also the sketch's plane).
  pageMemC<mzComStringC> getUsedNames(const mzComStringC& featureName, bool topLevelOnly) const;
  // "BASE" children become "CUT" and "CUT" children "BASE"; other children with an alternate
  // history have it swapped the same way. Only node keys change.
  void swapBaseAndCutFeatures();
  // Expands the children selected by node key (m3dfeatpasses.h, m3dExpandFeaturesByKey).
  int32_t expandFeaturesByKey(int mode, const pageMemC<mzComStringC>& keys);
};

class m3dPartItemsC : public m3dFeatureBaseCollectionC {
 public:
  META_CLASS_KEYNAME(m3dPartItemsC)
  META_VIEW_FORMS(m3dPartItemsC, m3dFeatureBaseCollectionC)
  ~m3dPartItemsC() override = default;

  // Bits of copyBodies.
  enum : unsigned {
    copyAllBodies = 1,       // every extrude and rotate body
    copyDraftedExtrudes = 2, // extrudes with a draft angle
    copyExtrudes = 4,        // every extrude
    copyRotates = 8,         // every rotate body
  };

  // The first child whose node key equals key; a view without node when none.
  m3dFeatGenC findFeatureByKey(const mzComStringC& key) const;
  // Splits or re-bases the selected two-sided bodies; true when any was rewritten.
  bool copyBodies(unsigned mode);
  // Expands every pattern, from the last child to the first; true when there was one.
  bool expandPatterns();
  // Splits every sweep of more than two sections into sweeps of two; true when any was split.
  bool splitSweeps();
  // Puts the alternate history of every drafted extrusion in its place (m3dfeatpasses.h,
  // m3dApplyDraftHistories); always true.
  bool applyDraftHistories();
};

// A feature's alternate history "HISTORY".
class m3dFeatAlternateHistoryC : public m3dFeatureBaseCollectionC {
 public:
  static mzComStringC keyName() { return mzComStringC("HISTORY", -1); }
  META_VIEW_FORMS(m3dFeatAlternateHistoryC, m3dFeatureBaseCollectionC)
  ~m3dFeatAlternateHistoryC() override = default;
};

// The part's construction features "PARTCONSTITEMS".
class m3dPartConstructionItemsC : public m3dFeatureBaseCollectionC {
 public:
  static mzComStringC keyName() { return mzComStringC("PARTCONSTITEMS", -1); }
  META_VIEW_FORMS(m3dPartConstructionItemsC, m3dFeatureBaseCollectionC)
  ~m3dPartConstructionItemsC() override = default;
};

// ---- the feature side of the collections ------------------------------------------------------

// The feature's parent node viewed as a collection; a view without node for a feature without one.
m3dFeatureBaseCollectionC m3dFeatGetParentCollection(const m3dFeatGenC& feature);
// The first "FEATPATTERN" of the parent collection whose base feature is named like the feature;
// a view without node when none.
m3dFeatGenC m3dFeatFindPatternOfFeature(const m3dFeatGenC& feature);
// Replaces the feature by the features of its alternate history, in its place, and removes it
// together with the items that only it used. 0 (nothing changes) when the feature has no history
// or an empty one, else 1.
int32_t m3dFeatApplyAlternateHistory(const m3dFeatGenC& feature);
// Re-bases or splits a body extruded or revolved in both directions; false when the body is not
// two-sided, not in an "ITEMS" list, or of another kind.
bool m3dFeatSplitSymmetric(const m3dFeatGenC& body);
// Splits a sweep of k > 2 sections into k - 1 sweeps of two consecutive sections; false for two
// sections or fewer.
bool m3dFeatSplitSections(const m3dFeatGenC& sweep);
