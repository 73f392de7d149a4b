/*
 * A pattern is replaced by real copies of its base feature, one for each position of its sketch.
 * resolve builds the copies with the planes and sketches they need inside a
 * featPatternResolutionC, and emitInto writes them out as planes, then sketches, then features.
 * getHistory keeps that result as the pattern's HISTORY child, and expand moves its items into the
 * part behind the pattern and removes the pattern. m3dExpandPatternsOfParts does this for the
 * parts of a document. The pieces refer to each other by name, so a renamed copy needs its
 * references rewritten too.
 */
#include "KorvMetaApi/model3d/m3dfeatutil.h"
#include "KorvMetaApi/model3d/m3dpatternresolve.h"

#include <cmath>
#include <vector>

#include "KorvMetaApi/model3d/m3dpart.h"

namespace {

mzComStringC key(const char* text) { return mzComStringC(text); }

metaTreePtrT childOf(metaTreePtrT node, const char* k) { return m3dChildOf(node, k); }
mzComStringC stringOf(metaTreePtrT node, const char* k) { return m3dChildString(node, k); }

mzComStringC number(uint32_t n) { return mzComStringC::number(n, 10); }

// A free-standing node with an empty name, handed to the view that owns it.
metaTreePtrT newScratchNode() {
  metaObjectC scratch(mzComStringC(), 0);
  return scratch.getNode();
}

// The plane's origin lies in the target plane and both normals agree (same sense).
bool planeFits(const matrixC4x4<double>& q, const matrixC4x4<double>& g) {
  // Just the offset along the normal counts, so a plane shifted or turned within itself still
  // fits: with normal (0, 0, 1), the origins (0, 0, 2) and (5, 0, 2) describe the same plane.
  if (!(std::fabs(q.getZAxis().dot(q.getTranslation() - g.getTranslation())) < 1e-8)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(g[8 + i] - q[8 + i]) <= 1e-8)) return false;
  return true;
}

// The positions of the pattern sketch, in child order, whatever their key.
std::vector<vectorC2d> positionsOf(metaTreePtrT pattern) {
  // Each child adds an entry, whatever getPoint reports in ok, so the numbers in the names of the
  // copies follow the child order.
  std::vector<vectorC2d> out;
  const metaTreePtrT points = childOf(childOf(pattern, "FPSKETCH"), "FPSKETCHPOINTS");
  for (metaTreePtrT p = metaTreeGetFirstChild(points); p; p = metaTreeGetNextSibling(p)) {
    vectorC2d v;
    int32_t ok = 0;
    metaObjPoint2dC(p, 0).getPoint(v.x, v.y, ok);
    out.push_back(v);
  }
  return out;
}

void setString(metaTreePtrT node, const char* k, const mzComStringC& value) {
  metaObjectC view(node, 0);
  if (const metaTreePtrT c = view.getOrCreateChild(k)) metaObjStrC(c, 0).set(value);
}

}  // namespace

// ---- the resolution -----------------------------------------------------------------------------

featPatternResolutionC::featPatternResolutionC(const mzComStringC& name)
    : m_name(name), m_planes(newScratchNode(), 1), m_sketches(newScratchNode(), 1), m_features(newScratchNode(), 1) {}

featPatternResolutionC::~featPatternResolutionC() = default;

void featPatternResolutionC::clear() {
  // The plane entries hold node pointers into m_planes, so both are emptied together; otherwise
  // findOrCreatePlane could return a removed plane.
  m_planes.removeAllChildren();
  m_planeEntries.clear();
  m_sketches.removeAllChildren();
  m_features.removeAllChildren();
}

int32_t featPatternResolutionC::planeCount() const { return m_planes.count(); }
int32_t featPatternResolutionC::sketchCount() const { return m_sketches.count(); }
int32_t featPatternResolutionC::featureCount() const { return m_features.count(); }
void featPatternResolutionC::clearPlanes() {
  m_planes.removeAll(m3dPlaneC::keyName());
  m_planeEntries.clear();
}
void featPatternResolutionC::clearSketches() { m_sketches.removeAll(m3dSketchC::keyName()); }

// Planes of the collection before index limit are tried first, then those created during this
// resolution, and a new one is made last. The name is used just for a new plane, so callers must
// take the name from the result. With forceNew both searches are skipped, but the new plane can
// still be reused by later calls.
m3dPlaneC featPatternResolutionC::findOrCreatePlane(const m3dFeatureBaseCollectionC& collection, int32_t limit,
                                                    const mzComStringC& name, const matrixC4x4<double>& target,
                                                    int forceNew) {
  if (!forceNew) {
    // An existing plane in front of the pattern keeps its own name.
    int32_t i = 0;
    for (metaTreePtrT f = metaTreeGetFirstChild(collection.getNode()); f && i < limit;
         f = metaTreeGetNextSibling(f), ++i)
      if (m3dFeatGenC::isPlane(f) && planeFits(m3dChildMatrix(f), target)) return m3dPlaneC(f, 0);
    for (const planeEntryS& p : m_planeEntries)
      if (planeFits(p.matrix, target)) return m3dPlaneC(p.node, 0);
  }
  m3dAbsPlaneC plane(name, target, 0);
  m_planes.appendChild(plane.getNode());
  m_planeEntries.push_back({plane.getNode(), m3dChildMatrix(plane.getNode())});
  return m3dPlaneC(plane.getNode(), 0);
}

m3dSketchC featPatternResolutionC::copySketch(const m3dSketchC& source, const mzComStringC& name,
                                              const matrixC4x4<double>& m, const mzComStringC& planeName) {
  // Callers have to expect this empty result and test getNode before they read a name from it.
  if (!source.getNode()) return m3dSketchC();
  m3dSketchC copy(metaTreeCopyNode(source.getNode()), 0);
  m_sketches.appendChild(copy.getNode());
  copy.transform(m);
  static_cast<m3dFeatGenC&>(copy).setName(name);
  copy.getSketchOn().setPlaneName(planeName);
  return copy;
}

void featPatternResolutionC::addFeature(metaTreePtrT node) {
  if (node) m_features.appendChild(node);
}

void featPatternResolutionC::emitInto(m3dFeatureBaseCollectionC& collection, metaTreePtrT reference) {
  metaObjectC target(collection.getNode(), 0);
  if (!target.isValid()) return;
  // Each group is inserted from its last item to its first in front of what the later groups
  // put there, so that planes, sketches and features end up in this order, each in creation order.
  const metaObjectC* groups[3] = {&m_features, &m_sketches, &m_planes};
  for (const metaObjectC* group : groups) {
    // With planes P1 and P2, sketch S1 and feature F1, the insertions run F1, S1, P2, P1, each
    // directly after reference or at the very front, which yields P1, P2, S1, F1. Copies are
    // inserted, so the resolution keeps its own nodes.
    std::vector<metaTreePtrT> items;
    for (metaTreePtrT n = metaTreeGetFirstChild(group->getNode()); n; n = metaTreeGetNextSibling(n))
      items.push_back(n);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      const metaTreePtrT copy = metaTreeCopyNode(*it);
      if (reference) target.insertChild(nullptr, reference, copy, 0);
      else target.insertChild(metaTreeGetFirstChild(target.getNode()), nullptr, copy, 0);
    }
  }
}

// ---- resolving a pattern ------------------------------------------------------------------------

int32_t m3dFeatPatternC::resolve(featPatternResolutionC& r) {
  r.clear();
  m3dFeatGenC base = findBaseFeature();
  const metaTreePtrT b = base.getNode();
  const m3dFeatureBaseCollectionC collection = getParentCollection();
  // Planes are reused just from in front of the pattern. If the pattern is not found in the
  // collection, the index becomes 0 and no existing plane is considered.
  int32_t idx = metaObjectC(collection.getNode(), 0).indexOfChild(getNode());
  if (idx < 0) idx = 0;
  const mzComStringC& n = r.getName();
  const std::vector<vectorC2d> positions = positionsOf(getNode());

  if (m3dNodeHasKey(b, "DRILLING")) {
    uint32_t c = 0;
    for (const vectorC2d& a : positions) {
      const matrixC4x4<double> p = getPositionMatrix(a);
      m3dFeatDrillingC d(metaTreeCopyNode(b), 0);
      d.setName(n + "_DRILLING_" + number(c));
      d.transform(p);
      // The drilling's own history: child 0 its sketch, child 1 its body. A drilling without one
      // gets none (an empty history would make its later expansion delete it).
      const metaTreePtrT history = childOf(d.getNode(), "HISTORY");
      const metaTreePtrT s = metaTreeGetFirstChild(history);
      const metaTreePtrT e = s ? metaTreeGetNextSibling(s) : nullptr;
      // This matrix is read after d.transform(p) and used as it stands, whereas the sweep branch
      // reads the source sketch and has to multiply by p.
      const matrixC4x4<double> m = m3dChildMatrix(s);
      m3dPlaneC plane = r.findOrCreatePlane(collection, idx, n + "_PLANE_" + number(c), m, 0);
      if (s) {
        // The new name is built from the old one before that is overwritten, and the body's USED
        // must get the same string to keep pointing at its sketch. Pattern A with sketch S gives
        // A_S_0 first.
        const mzComStringC sketchName = n + "_" + stringOf(s, "NAME") + "_" + number(c);
        setString(s, "NAME", sketchName);
        m3dSketchC(s, 0).getSketchOn().setPlaneName(plane.getName());
        if (e) {
          setString(e, "NAME", n + "_" + stringOf(e, "NAME") + "_" + number(c));
          setString(e, "USED", sketchName);
        }
      }
      r.addFeature(d.getNode());
      ++c;
    }
  } else if (m3dNodeHasKey(b, "SWEEP")) {
    // c counts sketches, not positions. With two sketches per sweep, the first copy is _SWEEP_0
    // with sketches 0 and 1, and the second is _SWEEP_2 with sketches 2 and 3.
    uint32_t c = 0;
    for (const vectorC2d& a : positions) {
      const matrixC4x4<double> p = getPositionMatrix(a);
      m3dFeatSweepC w(metaTreeCopyNode(b), 0);
      w.setName(n + "_SWEEP_" + number(c));
      w.transform(p);
      m3dFeatSweepSketchListC list = w.getSketchList();
      for (int32_t j = 0; j < list.count(); ++j) {
        const m3dSketchC k(collection.findFeatureByName(list.get(j)).getNode(), 0);
        const matrixC4x4<double> mk = m3dChildMatrix(k.getNode());
        m3dPlaneC plane = r.findOrCreatePlane(collection, idx, n + "_PLANE_" + number(c), p * mk, 0);
        const m3dSketchC copy = r.copySketch(k, n + "_SKETCH_" + number(c), p, plane.getName());
        int32_t found = 0;
        // The copied sweep still lists the base's sketch names; each is replaced so that the copy
        // uses its own moved sketch. A sketch that was not found leaves an empty name.
        list.setString(j, copy.getNode() ? stringOf(copy.getNode(), "NAME") : mzComStringC(), found);
        ++c;
      }
      r.addFeature(w.getNode());
    }
  } else {
    const m3dSketchC ks = getBaseFeatureSketch();
    const matrixC4x4<double> ms = m3dChildMatrix(ks.getNode());
    const mzComStringC baseName = b ? stringOf(b, "NAME") : mzComStringC();
    // Numbering starts at 1 here, and the feature copies take the base feature's name, not the
    // pattern's: a base named B becomes B_1, B_2 and so on.
    uint32_t i = 1;
    for (const vectorC2d& a : positions) {
      const matrixC4x4<double> p = getPositionMatrix(a);
      m3dPlaneC plane = r.findOrCreatePlane(collection, idx, n + " Plane " + number(i), p * ms, 0);
      const m3dSketchC copy = r.copySketch(ks, n + "_SKETCH_" + number(i), p, plane.getName());
      if (b) {
        const metaTreePtrT f = metaTreeCopyNode(b);
        r.addFeature(f);
        m3dGeomOpBaseC(f, 0).transform(p);
        setString(f, "NAME", baseName + "_" + number(i));
        setString(f, "USED", copy.getNode() ? stringOf(copy.getNode(), "NAME") : mzComStringC());
      }
      ++i;
    }
  }
  // The result is 1 even when there are no positions or no base feature, so getHistory and expand
  // check for the base themselves.
  return 1;
}

m3dFeatureBaseCollectionC& m3dFeatPatternC::getHistory(m3dFeatureBaseCollectionC& out) {
  // An existing history is returned without resolving again, so later changes to the sketch or the
  // base feature do not show while this child remains.
  if (const metaTreePtrT history = findChild(key("HISTORY"))) {
    out = m3dFeatureBaseCollectionC(history, 0);
    return out;
  }
  // Without its base feature the pattern resolves to nothing worth keeping; no history is cached,
  // so that the pattern stays as it is.
  if (!findBaseFeature().getNode()) {
    out = m3dFeatureBaseCollectionC();
    return out;
  }
  m3dFeatAlternateHistoryC history(createChild(key("HISTORY")), 0);
  {
    featPatternResolutionC r(stringOf(getNode(), "NAME"));
    resolve(r);
    r.emitInto(history, nullptr);
  }
  out = m3dFeatureBaseCollectionC(history.getNode(), 0);
  return out;
}

int32_t m3dFeatPatternC::expand() {
  if (!isValid()) return 0;
  const m3dFeatureBaseCollectionC collection = getParentCollection();
  if (!m3dNodeHasKey(getOwnerPart().getNode(), "PART") || !m3dNodeHasKey(collection.getNode(), "ITEMS")) return 0;
  // A pattern whose base feature cannot be found is kept: replacing it would drop every copy.
  if (!findBaseFeature().getNode()) return 0;
  m3dFeatureBaseCollectionC history;
  getHistory(history);
  if (!history.getNode()) return 0;
  metaObjectC items(collection.getNode(), 0);
  metaTreePtrT r = getNode();
  for (metaTreePtrT x = metaTreeGetFirstChild(history.getNode()); x;) {
    // The next sibling is fetched first, because moving x into the part changes its neighbours.
    const metaTreePtrT next = metaTreeGetNextSibling(x);
    metaTreeDetach(x);
    // Each item goes behind the previous one, which keeps their order: a pattern P followed by X,
    // with history A and B, becomes P, A, B, X.
    items.insertChild(nullptr, r, x, 0);
    r = x;
    x = next;
  }
  // The pattern is removed last, since it holds the history being walked and anchors the first
  // insertion.
  metaObjectC self(getNode(), 0);
  self.detach(1);
  return 1;
}

// ---- documents ----------------------------------------------------------------------------------

m3dPartItemsC m3dDocumentGetPartItems(const m3dDocumentC& document) {
  // Where a part has no ITEMS child one is created, so this call can change the document.
  metaObjectC view(document.getNode(), 0);
  return m3dPartItemsC(view.getOrCreateChild("ITEMS"), 0);
}

namespace {

// The part nodes of a document: a part itself, an assembly the parts below it, in tree order.
void collectParts(metaTreePtrT node, std::vector<metaTreePtrT>& out, int depth) {
  // The depth bound ends the recursion; parts nested deeper than 64 levels are not collected.
  if (!node || depth > 64) return;
  if (m3dNodeHasKey(node, "PART")) {
    out.push_back(node);
    return;
  }
  for (metaTreePtrT c = metaTreeGetFirstChild(node); c; c = metaTreeGetNextSibling(c))
    collectParts(c, out, depth + 1);
}

}  // namespace

uint32_t m3dExpandPatternsOfParts(const m3dDocumentC& document) {
  const metaTreePtrT root = document.getNode();
  std::vector<metaTreePtrT> parts;
  if (m3dNodeHasKey(root, "PART")) parts.push_back(root);
  else if (m3dNodeHasKey(root, "ASSEMBLY")) collectParts(root, parts, 0);
  uint32_t count = 0;
  for (metaTreePtrT part : parts) {
    const m3dPartItemsC items = m3dDocumentGetPartItems(m3dDocumentC(part, 0));
    // The patterns present now; copies placed by one expansion are not expanded again here.
    std::vector<metaTreePtrT> patterns;
    for (metaTreePtrT c = metaTreeGetFirstChild(items.getNode()); c; c = metaTreeGetNextSibling(c))
      if (m3dFeatGenC::isFeatPattern(c)) patterns.push_back(c);
    // expand changes the child list, so the loop runs over the collected nodes. Patterns go in
    // tree order, so a later one that is not yet resolved can reuse planes placed by an earlier
    // one. Those that expand refuses stay in place and are not counted.
    for (metaTreePtrT p : patterns)
      if (m3dFeatPatternC(p, 0).expand()) ++count;
  }
  return count;
}
