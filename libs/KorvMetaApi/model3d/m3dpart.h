#pragma once
// The part document "PART", registered under "m3dDocumentC" and "m3dGeomOpBaseC" (one helper).
//
// The part holds nothing but its node: every operation reads and writes the part's children
// ("ITEMS", "CONNECT", "ANNOTATIONSETS", "PARTCONSTITEMS", "BBOX3D", "GEOMREPS", "TOOLDOCS",
// "PARTATTR", "PARTPREFS", "DOCNR", "MTYP", "PARTLOD").
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3ddetail.h"
#include "KorvMetaApi/model3d/m3dfeataxis.h"
#include "KorvMetaApi/model3d/m3dmember.h"
#include "KorvMetaApi/model3d/m3dpartdoc.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/mgeomrep.h"

class m3dPartC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dPartC)
  META_VIEW_FORMS(m3dPartC, m3dDocumentC)
  m3dPartC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), m3dDocumentC(other, owned) {}
  ~m3dPartC() override = default;

  // ---- the document operations
  // Scales the content (representations included) and then the tool documents; 1.
  int32_t scale(double factor) override;
  // Moves the feature list, connection points, tool documents, annotation sets, bounding box and
  // representations; the construction items stay. 1.
  int32_t transform(const matrixC4x4<double>& m) override;
  // Both give the part's own node alone.
  pageMemC<metaTreePtrT> collectPartNodes() override;
  pageMemC<metaTreePtrT> collectDocumentNodes() override;
  // Appends to target copies of the cosmetic sketches that face the view, and of those that can be
  // turned about their centre line to face it (turned), in gathering order, each stamped with the
  // part's document number. A part with feature patterns is read from an expanded copy.
  void collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target) override;
  // Appends the features' axes stamped with the part's document number: all with keepAll, else
  // those parallel or perpendicular to the view direction, classified.
  void collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll) override;
  // Rescales the part by old/new unit base and stores the new one (0 counts as 1; a new base of 0,
  // or the stored one, changes nothing). With alsoTools the tool documents are scaled by the same
  // ratio (their own unit base stays).
  void convertUnitBase(double newUnitBase, bool alsoTools) override;
  // The feature-list passes; the first three visit the tool documents' documents with alsoTools.
  void expandPatterns(bool alsoTools) override;
  void expandBodyCopies(bool alsoTools) override;
  void expandSweepCopies(bool alsoTools) override;
  void expandDrafts(bool flag) override;
  // "PARTATTR" / "PARTPREFS", created when missing.
  m3dDocAttrC getAttributes() override;
  m3dDocPrefsC getPreferences() override;

  // ---- content
  // Scales everything but the tool documents; the representations only with withGeomReps. A
  // factor of exactly 1 does nothing.
  void scaleContents(double factor, bool withGeomReps);
  // Each created when missing.
  m3dPartItemsC getItems();
  m3dToolDocumentsC getToolDocuments();
  m3dPartAttrC getPartAttributes();
  m3dPartDocPrefsC getPartPrefs();
  m3dPartConstructionItemsC getConstructionItems();
  // The part's levels of detail "PARTLOD" (created when missing).
  m3dPartDetailLevelC getDetailLevel();
  int32_t hasConstructionItems() const;
  int32_t hasToolDocuments() const;
  // The document number, the representations and the negative-body test are the document's own
  // (m3dDocumentC::getDocNumber, getGeomRepresentations, isNegative).
  // The key value of "MTYP" (created when missing); found 0 and empty when it holds none.
  mzComStringC getModelType(int32_t* found = nullptr);
  // "BASE" features become "CUT" and the other way round.
  void swapBaseAndCutFeatures();
  // Appends the "DOCNAMEPRE" strings of the attributes to names.
  void getDocNamePrefixes(pageMemC<mzComStringC>& names);
  // Every cosmetic sketch of the part's annotation sets, then those of each feature's, in list
  // order.
  pageMemC<m3dAnnotationCosSketchC> getCosmeticSketches();
  // Removes the features that the named level leaves out, then every level entry; 1. 0 (nothing
  // changes) when no level has the name.
  int32_t applyDetailLevel(const mzComStringC& levelName);

  // A part view over the parent node of the view's node (no node for a root).
  static m3dPartC getParentPart(const metaObjectC& view);

 private:
  void collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target, bool mayExpand);
};

// The cosmetic sketches of a "SKETCH" feature's annotation sets; empty for any other feature.
pageMemC<m3dAnnotationCosSketchC> getSketchCosmeticSketches(const metaObjectC& feature);
