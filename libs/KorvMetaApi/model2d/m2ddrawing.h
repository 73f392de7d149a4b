#pragma once
// The two 2D document kinds: the drawing "DRAWING" and the figure "FIGURE", both registered under
// "m2dDocumentC" (their prototypes reach metaObjectC through m2dBaseObjC), with their item lists,
// attribute and preference views.
//
// A drawing lists its figures in "DRAWINGITEMS"; a figure holds its items "FIGURITEMS" (shapes,
// texts and "SHAPEATTR" entries in drawing order), "DIMS", "EXPLDIMS", "INSERTPOINT",
// "CONNPOINTS2D" and possibly "M2DHATCHES". Getters create the child they read when it is missing;
// has-tests only test. "UNITBASE" in the preferences is the size of the document's length unit
// (0 or missing counts as 1).
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model2d/m2dfigure.h"
#include "KorvMetaApi/model2d/m2dhatch.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"

// The step and tolerance with which documents approximate their curves.
inline constexpr double kM2dApproximationStep = 0.01;
inline constexpr double kM2dApproximationTolerance = 0.00001;

// The items of a figure.
class m2dFigurItemsC : public mBaseShapes2dC, public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("FIGURITEMS", -1); }
  m2dFigurItemsC() = default;
  m2dFigurItemsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), mBaseShapes2dC(node, owned), m2dBaseObjC(node, owned) {}
  m2dFigurItemsC(const m2dFigurItemsC& other)
      : metaObjectVirtualDataBaseC(other, -1), mBaseShapes2dC(other), m2dBaseObjC(other) {}
  m2dFigurItemsC& operator=(const m2dFigurItemsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dFigurItemsC() override = default;

  // A new free "FIGURITEMS" node in no tree, viewed with the owned flag.
  static m2dFigurItemsC createDetached(int owned);
};

class m2dDrawingAttrC : public m2dDocAttrC {
 public:
  static mzComStringC keyName() { return mzComStringC("DRWATTR", -1); }
  META_VIEW_FORMS(m2dDrawingAttrC, m2dDocAttrC)
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dDrawingAttrC() override = default;
};

class m2dFigureAttrC : public m2dDocAttrC {
 public:
  static mzComStringC keyName() { return mzComStringC("FGRATTR", -1); }
  META_VIEW_FORMS(m2dFigureAttrC, m2dDocAttrC)
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dFigureAttrC() override = default;
};

class m2dDrawingDocPrefsC : public mDocumentPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("DRAWINGPREFS", -1); }
  META_VIEW_FORMS(m2dDrawingDocPrefsC, mDocumentPrefsC)
  ~m2dDrawingDocPrefsC() override = default;
};

class m2dFigureDocPrefsC : public mDocumentPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("FIGUREPREFS", -1); }
  META_VIEW_FORMS(m2dFigureDocPrefsC, mDocumentPrefsC)
  ~m2dFigureDocPrefsC() override = default;
};

class m2dFigureC : public m2dDocumentC {
 public:
  META_CLASS_KEYNAME(m2dFigureC)
  META_VIEW_FORMS(m2dFigureC, m2dDocumentC)
  ~m2dFigureC() override = default;

  // Rebuilds "FIGURITEMS" with the chosen items replaced by lines, arcs and circles; when anything
  // was converted, also every hatch loop's geometry (dropping the loop's references to the old
  // items). Returns the number of pieces made for the items; 0 leaves the figure as it was.
  int32_t approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys) override;
  // Scales by stored / new unit base (a stored 0 counting as 1) and stores the new unit base;
  // nothing for 0 or for the unit base already stored.
  void convertUnitBase(double newUnitBase) override;
  // The figure's own node.
  pageMemC<metaTreePtrT> collectDocumentNodes() override;
  // The box of "FIGURITEMS".
  int32_t getBoundingBox(double min[2], double max[2]) override;
  // "EXPLDIMS", "DIMS", "FIGURITEMS", "CONNPOINTS2D", "INSERTPOINT" and existing hatches.
  void scale(double factor) override;
  m2dDocAttrC getAttributes() override;
  m2dDocPrefsC getPreferences() override;

  m2dFigurItemsC getFigureItems();
  m2dFigureAttrC getFigureAttr();
  m2dFigureDocPrefsC getFigurePrefs();
  m2dInsertPointC getInsertPoint();
  m2dConnectionsC getConnections();
  m2dHatchesC getHatches();
  bool hasHatches() const;
  // Whether the view's own key is "FIGURE".
  bool isFigure() const;

 private:
  metaObjectC self() const { return metaObjectC(getNode(), 0); }
};

// The figures of a drawing.
class m2dDrawingItemsC : public metaObjKeyContainerTemplateC<m2dFigureC> {
 public:
  static mzComStringC keyName() { return mzComStringC("DRAWINGITEMS", -1); }
  META_VIEW_FORMS(m2dDrawingItemsC, metaObjKeyContainerTemplateC<m2dFigureC>)
  ~m2dDrawingItemsC() override = default;

  m2dFigureC getFigure(int32_t index) const { return get(index); }
  int32_t countFigures() const { return count(); }
  // Scales every child, whatever its key, as a figure.
  void scaleFigures(double factor);
  // The box over the items of every child, whatever its key, seen as a figure: min and max start
  // at (1e10, 1e10) and (-1e10, -1e10); 1 when at least one figure gave a box.
  int32_t getBoundingBox(double min[2], double max[2]);
};

class m2dDrawingC : public m2dDocumentC {
 public:
  META_CLASS_KEYNAME(m2dDrawingC)
  META_VIEW_FORMS(m2dDrawingC, m2dDocumentC)
  ~m2dDrawingC() override = default;

  // The sum over every child of "DRAWINGITEMS" with a registered document class.
  int32_t approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys) override;
  void convertUnitBase(double newUnitBase) override;
  // The drawing's node, then the nodes each figure gives.
  pageMemC<metaTreePtrT> collectDocumentNodes() override;
  int32_t getBoundingBox(double min[2], double max[2]) override;
  // The figures, then "EXPLDIMS", then "DIMS".
  void scale(double factor) override;
  m2dDocAttrC getAttributes() override;
  m2dDocPrefsC getPreferences() override;

  m2dDrawingItemsC getDrawingItems();
  m2dDrawingAttrC getDrawingAttr();
  m2dDrawingDocPrefsC getDrawingPrefs();

  // Joins overlapping collinear lines of the marked sections of every figure (a "SHAPEATTR" with
  // "SHAPETYP" 2 toggles a section, any other switches it off): the first line is widened to
  // cover both and the other is removed.
  void mergeCollinearLines();

 private:
  metaObjectC self() const { return metaObjectC(getNode(), 0); }
};
