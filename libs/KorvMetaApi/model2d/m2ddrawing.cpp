/*
 * Implements drawings and figures as views over tree nodes: a drawing hands scaling, approximation
 * and node collection down to its figures, and a figure applies them to its own child lists. The
 * data lives in the tree, so separate views of one node work on the same content. Unit conversion
 * reads the stored base, runs the document's own scale and then stores the new base. Where a list
 * is rebuilt, the old node is detached before the new one is appended, and ownership then passes
 * to the tree.
 */
#include "KorvMetaApi/model2d/m2ddrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"

META_REGISTER_HELPER(m2dDrawingC, m2dBaseObjC, "m2dDocumentC")
META_REGISTER_HELPER(m2dFigureC, m2dBaseObjC, "m2dDocumentC")

namespace {

// Scales the document by stored / new unit base and stores the new one. A stored value of 0 counts
// as 1; a unit base that is 0 or no finite number changes nothing (a factor made from it would
// write NaN or infinity into every coordinate).
void convertDocumentUnitBase(m2dDocumentC& document, mDocumentPrefsC prefs, double newUnitBase) {
  if (newUnitBase == 0.0 || !std::isfinite(newUnitBase)) return;
  double stored = prefs.getUnitBase();
  // A stored base that is NaN or infinite gives no usable factor either, so coordinates and
  // preferences both stay untouched.
  if (!std::isfinite(stored)) return;
  if (stored == 0.0) stored = 1.0;
  // This runs after a stored 0 was read as 1, so asking for 1 on such a document leaves the 0 in
  // place.
  if (stored == newUnitBase) return;
  // Coordinate times unit base must stay the same: going from 1 to 0.01 gives the factor 100, and
  // a coordinate of 5 becomes 500.
  document.scale(stored / newUnitBase);
  // Without this the next conversion would start from the old base and scale the coordinates a
  // second time.
  prefs.setUnitBase(newUnitBase);
}

}  // namespace

// ---- item lists ---------------------------------------------------------------------------------------

m2dFigurItemsC m2dFigurItemsC::createDetached(int owned) {
  // This local view does not own the node, so the node outlives it; the returned view's flag alone
  // decides about its release.
  const metaObjectC created(keyName(), 0);
  return m2dFigurItemsC(created.getNode(), owned);
}

void m2dDrawingItemsC::scaleFigures(double factor) {
  for (int32_t i = 0; i < getChildCount(); ++i) {
    // The getters inside the figure's scale create what they miss, so a child of another key gains
    // figure lists here.
    m2dFigureC figure(getChildAt(i), 0);
    figure.m2dFigureC::scale(factor);
  }
}

int32_t m2dDrawingItemsC::getBoundingBox(double min[2], double max[2]) {
  min[0] = min[1] = 1e10;
  max[0] = max[1] = -1e10;
  int32_t found = 0;
  for (int32_t i = 0; i < getChildCount(); ++i) {
    m2dFigureC figure(getChildAt(i), 0);
    vectorC2d a, b;
    // A figure without a box must not contribute its corners; if none has one, the start values
    // remain and the result is 0.
    if (!figure.getFigureItems().getBoundingBox(a, b)) continue;
    // Both corners enter both the minimum and the maximum, so the result does not depend on which
    // of a and b is the lower one.
    min[0] = std::min({min[0], a.x, b.x});
    min[1] = std::min({min[1], a.y, b.y});
    max[0] = std::max({max[0], a.x, b.x});
    max[1] = std::max({max[1], a.y, b.y});
    found = 1;
  }
  return found;
}

// ---- figures ------------------------------------------------------------------------------------------

m2dFigurItemsC m2dFigureC::getFigureItems() { return m2dFigurItemsC(self().getOrCreateChild(m2dFigurItemsC::keyName()), 0); }
m2dFigureAttrC m2dFigureC::getFigureAttr() { return m2dFigureAttrC(self().getOrCreateChild(m2dFigureAttrC::keyName()), 0); }
m2dFigureDocPrefsC m2dFigureC::getFigurePrefs() {
  return m2dFigureDocPrefsC(self().getOrCreateChild(m2dFigureDocPrefsC::keyName()), 0);
}
m2dInsertPointC m2dFigureC::getInsertPoint() {
  return m2dInsertPointC(self().getOrCreateChild(m2dInsertPointC::keyName()), 0);
}
m2dConnectionsC m2dFigureC::getConnections() {
  return m2dConnectionsC(self().getOrCreateChild(m2dConnectionsC::keyName()), 0);
}
m2dHatchesC m2dFigureC::getHatches() { return m2dHatchesC(self().getOrCreateChild(m2dHatchesC::keyName()), 0); }
bool m2dFigureC::hasHatches() const { return self().hasChild(m2dHatchesC::keyName()); }
bool m2dFigureC::isFigure() const { return self().isKey(keyName()); }

int32_t m2dFigureC::approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys) {
  if (!getNode()) return 0;
  // The new list is owned until it replaces the old one, so an early return discards it. The items
  // that stay are copied into it: the old list is intact until the new one takes its place.
  m2dFigurItemsC items = m2dFigurItemsC::createDetached(1);
  // The conversion writes into the detached list only, so a result of 0 can still leave the figure
  // unchanged.
  const int32_t pieces =
      getFigureItems().approximateShapes(mode, keys, kM2dApproximationStep, kM2dApproximationTolerance,
                                        static_cast<mBaseShapes2dC&>(items));
  if (pieces == 0) return 0;

  // Asked first because getHatches would add an empty "M2DHATCHES" to a figure that has none.
  if (hasHatches()) {
    m2dHatchesC hatches = getHatches();
    const int32_t hatchCount = hatches.countHatches();
    for (int32_t i = 0; i < hatchCount; ++i) {
      m2dHatchLoopsC loops = hatches.getHatch(i).getHatchLoops();
      for (int32_t j = 0; j < loops.countHatchLoops(); ++j) {
        m2dHatchLoopC loop = loops.getHatchLoop(j);
        m2dHatchLoopShapeListC geometry = m2dHatchLoopShapeListC::createDetached(1);
        m2dHatchLoopShapeListC old = loop.getGeometry();
        old.approximateShapes(mode, keys, kM2dApproximationStep, kM2dApproximationTolerance, geometry);
        // The old geometry has to leave the loop before its successor enters, or the loop would
        // hold both lists at once.
        old.detach(1);
        loop.appendChild(geometry.getNode());
        // The tree holds the node from here on; a view that still owned it would release it at the
        // end of this pass.
        geometry.setOwned(false);
        // The references pointed at the items that are being replaced.
        const metaTreePtrT refs = loop.findChild(m2dHatchLoopRefListC::keyName());
        if (refs) metaObjectC(refs, 0).detach(1);  // released with the temporary view
      }
    }
  }

  // Must precede the append: getFigureItems looks the list up by key, and with both lists present
  // the key would no longer name just one.
  metaObjectC(getFigureItems().getNode(), 0).detach(1);  // released with the temporary view
  self().appendChild(items.getNode());
  items.setOwned(false);
  return pieces;
}

void m2dFigureC::convertUnitBase(double newUnitBase) { convertDocumentUnitBase(*this, getFigurePrefs(), newUnitBase); }

pageMemC<metaTreePtrT> m2dFigureC::collectDocumentNodes() {
  pageMemC<metaTreePtrT> nodes;
  if (getNode()) nodes.add(getNode());
  return nodes;
}

// Both corners are written even when no box was found, so callers have to check the result before
// using them.
int32_t m2dFigureC::getBoundingBox(double min[2], double max[2]) {
  vectorC2d a, b;
  const bool found = getFigureItems().getBoundingBox(a, b);
  min[0] = a.x;
  min[1] = a.y;
  max[0] = b.x;
  max[1] = b.y;
  return found ? 1 : 0;
}

void m2dFigureC::scale(double factor) {
  getExplodedDims().scaleShapes(factor);
  getDims().scaleDims(factor);
  getFigureItems().scaleShapes(factor);
  getConnections().scale(factor);
  getInsertPoint().scale(factor);
  // The other getters may create their child, but hatches are scaled only if they exist, so
  // scaling adds no hatch list.
  if (hasHatches()) getHatches().scale(factor);
}

// Gives the same "FGRATTR" child as getFigureAttr, seen through the base class that all document
// kinds share.
m2dDocAttrC m2dFigureC::getAttributes() { return m2dDocAttrC(self().getOrCreateChild(m2dFigureAttrC::keyName()), 0); }

m2dDocPrefsC m2dFigureC::getPreferences() {
  return m2dDocPrefsC(self().getOrCreateChild(m2dFigureDocPrefsC::keyName()), 0);
}

// ---- drawings -----------------------------------------------------------------------------------------

m2dDrawingItemsC m2dDrawingC::getDrawingItems() {
  return m2dDrawingItemsC(self().getOrCreateChild(m2dDrawingItemsC::keyName()), 0);
}
m2dDrawingAttrC m2dDrawingC::getDrawingAttr() {
  return m2dDrawingAttrC(self().getOrCreateChild(m2dDrawingAttrC::keyName()), 0);
}
m2dDrawingDocPrefsC m2dDrawingC::getDrawingPrefs() {
  return m2dDrawingDocPrefsC(self().getOrCreateChild(m2dDrawingDocPrefsC::keyName()), 0);
}

int32_t m2dDrawingC::approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys) {
  if (!getNode()) return 0;
  const m2dDrawingItemsC items = getDrawingItems();
  int32_t sum = 0;
  // Runs over all children rather than countFigures, since the child's own document class decides
  // what is converted.
  for (int32_t i = 0; i < items.getChildCount(); ++i) {
    m2dDocumentC document(items.getChildAt(i), 0);
    sum += document.approximateShapes(mode, keys);  // forwarded by the child's key
  }
  return sum;
}

void m2dDrawingC::convertUnitBase(double newUnitBase) { convertDocumentUnitBase(*this, getDrawingPrefs(), newUnitBase); }

pageMemC<metaTreePtrT> m2dDrawingC::collectDocumentNodes() {
  pageMemC<metaTreePtrT> nodes;
  if (!getNode()) return nodes;
  // The drawing's own node comes first, so a drawing with two figures gives three nodes, itself at
  // index 0.
  nodes.add(getNode());
  const m2dDrawingItemsC items = getDrawingItems();
  for (int32_t i = 0; i < items.countFigures(); ++i) {
    m2dDocumentC figure(items.getNodeAt(i), 0);
    const pageMemC<metaTreePtrT> inner = figure.collectDocumentNodes();
    for (int32_t k = 0; k < inner.count(); ++k) nodes.add(inner[k]);
  }
  return nodes;
}

int32_t m2dDrawingC::getBoundingBox(double min[2], double max[2]) { return getDrawingItems().getBoundingBox(min, max); }

void m2dDrawingC::scale(double factor) {
  getDrawingItems().scaleFigures(factor);
  // These two lists hang on the drawing's own node and are separate from those the figures have
  // just scaled.
  getExplodedDims().scaleShapes(factor);
  getDims().scaleDims(factor);
}

m2dDocAttrC m2dDrawingC::getAttributes() { return m2dDocAttrC(self().getOrCreateChild(m2dDrawingAttrC::keyName()), 0); }

m2dDocPrefsC m2dDrawingC::getPreferences() {
  return m2dDocPrefsC(self().getOrCreateChild(m2dDrawingDocPrefsC::keyName()), 0);
}

// Works in two passes: it first collects the candidate lines, then compares each one with those
// after it. Collecting first keeps the sibling walk clear of nodes being detached, and since one
// list spans all figures, a line can also absorb one from a later figure.
void m2dDrawingC::mergeCollinearLines() {
  if (!getNode()) return;
  // The lines of the marked sections of every figure, in walk order.
  std::vector<metaTreePtrT> lines;
  const m2dDrawingItemsC items = getDrawingItems();
  for (int32_t f = 0; f < items.countFigures(); ++f) {
    m2dFigureC figure = items.getFigure(f);
    const m2dFigurItemsC figureItems = figure.getFigureItems();
    bool inSection = false;
    for (metaTreePtrT item = metaTreeGetFirstChild(figureItems.getNode()); item; item = metaTreeGetNextSibling(item)) {
      m2dShapeAttrC attr(item, 0);
      if (attr.isShapeAttr()) {
        // With the entries 2, line A, 2, line B, only A is collected; a section left open ends
        // with its figure.
        inSection = attr.getShapeType() == 2 ? !inSection : false;
      } else if (inSection && m2dLineC(item, 0).isLine()) {
        lines.push_back(item);
      }
    }
  }

  for (int32_t u = 0; u < static_cast<int32_t>(lines.size()); ++u) {
    m2dLineC base(lines[u], 0);
    vectorC2d p0, p1;
    base.getEndPoints(p0, p1);
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
    // c is the unit direction of the base and n its unit normal, so the dot products below are
    // plain lengths. Both stay valid while the base grows, because it is only ever extended along
    // c.
    const vectorC2d c{(p1.x - p0.x) / length, (p1.y - p0.y) / length};
    const vectorC2d n{-c.y, c.x};
    int32_t i = u + 1;
    while (i < static_cast<int32_t>(lines.size())) {
      m2dLineC other(lines[i], 0);
      vectorC2d q0, q1;
      other.getEndPoints(q0, q1);
      // Read again on each pass, since an earlier merge may have moved both ends of the base.
      base.getEndPoints(p0, p1);
      const auto dot = [](const vectorC2d& a, double x, double y) { return a.x * x + a.y * y; };
      // Both ends of the other line must lie within 1e-8 of the base's carrier line; one end alone
      // would also accept a line that merely crosses it.
      const bool collinear = std::fabs(dot(n, q1.x - p0.x, q1.y - p0.y)) < 1e-8 &&
                             std::fabs(dot(n, q0.x - p0.x, q0.y - p0.y)) < 1e-8;
      if (!collinear) {
        ++i;
        continue;
      }
      double l = dot(c, q0.x - p0.x, q0.y - p0.y);
      double m = dot(c, q1.x - p0.x, q1.y - p0.y);
      // The other line may run against the base; after the swap, l is its lower and m its upper
      // position along c, measured from p0.
      if (l > m) std::swap(l, m);
      const double nLen = dot(c, p1.x - p0.x, p1.y - p0.y);
      // Touching ends count as overlap. The last case is needed for a line that covers the whole
      // base, with neither end inside it.
      const bool overlap = (0 <= l && l <= nLen) || (0 <= m && m <= nLen) || (l <= 0 && m >= nLen);
      if (!overlap) {
        ++i;
        continue;
      }
      // For a base from (0,0) to (4,0) and a line from (6,0) to (3,0), l is 3, m is 6 and nLen is
      // 4, so the base becomes (0,0) to (6,0).
      const double from = std::min(l, 0.0), to = std::max(nLen, m);
      base.setEndPoints(vectorC2d{p0.x + from * c.x, p0.y + from * c.y}, vectorC2d{p0.x + to * c.x, p0.y + to * c.y});
      static_cast<m2dShapeBaseC&>(other).detach(1);  // released with the view
      // The next candidate moves into place i, so i must not advance here.
      lines.erase(lines.begin() + i);
    }
  }
}
