/*
 * Carries out the part document's operations by fetching child nodes and handing scaling, moving,
 * expansion and gathering on to the views over them. A view made with owned 0 borrows its node, so
 * edits land directly in the tree, while the working copies made when collecting cosmetic sketches
 * are owned. Getters built on getOrCreateChild can add an empty child; the paths through findChild
 * and hasChild do not. Scaling and unit conversion share scaleContents and treat the tool
 * documents apart from it. Collected sketches and axes are selected by the view's z axis and
 * stamped with the document number.
 */
#include "KorvMetaApi/model3d/m3dpart.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"

META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dDocumentC")
META_REGISTER_HELPER(m3dPartC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

mzComStringC key(const char* text) { return mzComStringC(text, -1); }

using vec3 = vectorC3d<double>;
using mat4 = matrixC4x4<double>;

// The right-handed rotation by deg degrees about the unit axis a.
mat4 rotation(const vec3& a, double deg) {
  // The matrix is column-major and the axis must have length 1, or the result also distorts. For
  // 90 degrees about z, c is 0 and s is 1, so r[1] is 1 and r[4] is -1: x turns to y.
  const double phi = deg * 3.141592653589793 / 180.0, c = std::cos(phi), s = std::sin(phi), t = 1 - c;
  mat4 r;
  r[0] = (1 - a.x * a.x) * c + a.x * a.x;
  r[1] = a.x * a.y * t + a.z * s;
  r[2] = a.x * a.z * t - a.y * s;
  r[4] = a.x * a.y * t - a.z * s;
  r[5] = (1 - a.y * a.y) * c + a.y * a.y;
  r[6] = a.y * a.z * t + a.x * s;
  r[8] = a.x * a.z * t + a.y * s;
  r[9] = a.y * a.z * t - a.x * s;
  r[10] = (1 - a.z * a.z) * c + a.z * a.z;
  return r;
}

// The signed angle (degrees, 0..360) from n to v about the axis a: both are mapped into the frame
// whose columns are n, a x n and a (its rigid inverse is the transpose) and compared in its xy plane.
double signedAngleAboutAxis(vec3 n, vec3 v, vec3 a) {
  a = a.normalized();
  n = n.normalized();
  v = v.normalized();
  // b is a unit vector only when n is perpendicular to a, which makes n, b and a an orthonormal
  // frame. With n = z, a = y and v = x, b is x, np is (1, 0, 0) and vp is (0, 1, 0), giving 90
  // degrees.
  const vec3 b = a.cross(n);
  const vec3 np{n.dot(n), b.dot(n), a.dot(n)};
  const vec3 vp{n.dot(v), b.dot(v), a.dot(v)};
  double phi = std::atan2(np.x * vp.y - np.y * vp.x, np.x * vp.x + np.y * vp.y) * 180.0 / 3.141592653589793;
  if (phi > 360) phi -= 360;
  // atan2 yields -180 to 180, so the negative half is lifted: -90 becomes 270.
  if (phi < 0) phi += 360;
  return phi;
}

// The "ANNOTATIONCOSSKETCH" annotations of the owner's "ANNOTATIONSETCOSDRAWS" set, appended to out;
// nothing is created.
void gatherCosmeticSketches(metaTreePtrT owner, pageMemC<m3dAnnotationCosSketchC>& out) {
  // Both levels are looked up with findChild, so an owner without annotations stays unchanged and
  // adds nothing to out.
  const metaTreePtrT sets = metaObjectC(owner, 0).findChild(key("ANNOTATIONSETS"));
  if (!sets) return;
  const metaTreePtrT draws = metaObjectC(sets, 0).findChild(key("ANNOTATIONSETCOSDRAWS"));
  if (!draws) return;
  pageMemC<m3dAnnotationCosSketchC> found = m3dAnnotationSetC(draws, 0).getCosmeticSketches();
  for (int32_t i = 0; i < found.count(); ++i) out.add(found[i]);
}

}  // namespace

// ---- content -----------------------------------------------------------------------------------

m3dPartItemsC m3dPartC::getItems() {
  // There is no node test here; the operations in this file that use the feature list check
  // getNode() first.
  return m3dPartItemsC(metaObjectC(getNode(), 0).getOrCreateChild("ITEMS"), 0);
}

m3dToolDocumentsC m3dPartC::getToolDocuments() {
  return m3dToolDocumentsC(metaObjectC(getNode(), 0).getOrCreateChild("TOOLDOCS"), 0);
}

m3dPartAttrC m3dPartC::getPartAttributes() {
  return m3dPartAttrC(metaObjectC(getNode(), 0).getOrCreateChild(m3dPartAttrC::keyName()), 0);
}

m3dPartDocPrefsC m3dPartC::getPartPrefs() {
  return m3dPartDocPrefsC(metaObjectC(getNode(), 0).getOrCreateChild(m3dPartDocPrefsC::keyName()), 0);
}

m3dPartConstructionItemsC m3dPartC::getConstructionItems() {
  return m3dPartConstructionItemsC(metaObjectC(getNode(), 0).getOrCreateChild(m3dPartConstructionItemsC::keyName()), 0);
}

m3dPartDetailLevelC m3dPartC::getDetailLevel() {
  if (!getNode()) return m3dPartDetailLevelC();
  return m3dPartDetailLevelC(metaObjectC(getNode(), 0).getOrCreateChild(m3dPartDetailLevelC::keyName()), 0);
}

int32_t m3dPartC::hasConstructionItems() const {
  // Asks without creating, whereas getConstructionItems would add the child and make a later test
  // succeed.
  return metaObjectC(getNode(), 0).hasChild(m3dPartConstructionItemsC::keyName()) ? 1 : 0;
}

int32_t m3dPartC::hasToolDocuments() const { return metaObjectC(getNode(), 0).hasChild(key("TOOLDOCS")) ? 1 : 0; }

mzComStringC m3dPartC::getModelType(int32_t* found) {
  int32_t ok = 0;
  mzComStringC type;
  // ok stays 0 unless the key read sets it, so a caller can tell a missing value from an empty
  // one.
  if (metaTreePtrT node = metaObjectC(getNode(), 0).getOrCreateChild("MTYP")) type = metaObjKeyC(node, 0).get(ok);
  if (found) *found = ok;
  return type;
}

void m3dPartC::swapBaseAndCutFeatures() {
  if (getNode()) getItems().swapBaseAndCutFeatures();
}

void m3dPartC::getDocNamePrefixes(pageMemC<mzComStringC>& names) {
  if (!getNode()) return;
  metaObjectC attributes(getPartAttributes().getNode(), 0);
  metaObjListStrContainerC(attributes.getOrCreateChild("DOCNAMEPRE"), 0).getAll(names);
}

m3dPartC m3dPartC::getParentPart(const metaObjectC& view) { return m3dPartC(view.getParentNode(), 0); }

void m3dPartC::scaleContents(double factor, bool withGeomReps) {
  // The comparison is exact, so a factor that merely rounds close to 1 still rescales everything.
  if (factor == 1.0 || !getNode()) return;
  metaObjectC self(getNode(), 0);
  getItems().scale(factor);
  if (metaTreePtrT n = self.findChild(key("CONNECT"))) m3dConnectionsC(n, 0).scale(factor);
  if (metaTreePtrT n = self.findChild(key("ANNOTATIONSETS"))) m3dAnnotationSetsC(n, 0).scale(factor);
  if (metaTreePtrT n = self.findChild(m3dPartConstructionItemsC::keyName())) m3dPartConstructionItemsC(n, 0).scale(factor);
  if (metaTreePtrT n = self.findChild(key("BBOX3D"))) m3dBoundingBoxC(n, 0).scale(factor);
  if (withGeomReps)
    if (metaTreePtrT n = self.findChild(mGeomRepresentationsC::keyName())) mGeomRepresentationsC(n, 0).scale(factor);
}

// ---- the document operations -------------------------------------------------------------------

int32_t m3dPartC::scale(double factor) {
  if (!getNode()) return 0;
  // The tool documents are outside scaleContents because convertUnitBase scales them only on
  // request.
  scaleContents(factor, true);
  getToolDocuments().scale(factor);
  return 1;
}

int32_t m3dPartC::transform(const matrixC4x4<double>& m) {
  if (!getNode()) return 0;
  metaObjectC self(getNode(), 0);
  getItems().transform(m);
  if (metaTreePtrT n = self.findChild(key("CONNECT"))) m3dConnectionsC(n, 0).transform(m);
  // Looked up rather than fetched through getToolDocuments, so moving a part does not add an empty
  // "TOOLDOCS".
  if (metaTreePtrT n = self.findChild(key("TOOLDOCS"))) m3dToolDocumentsC(n, 0).transform(m);
  if (metaTreePtrT n = self.findChild(key("ANNOTATIONSETS"))) m3dAnnotationSetsC(n, 0).transform(m);
  if (metaTreePtrT n = self.findChild(key("BBOX3D"))) m3dBoundingBoxC(n, 0).transform(m);
  if (metaTreePtrT n = self.findChild(mGeomRepresentationsC::keyName())) mGeomRepresentationsC(n, 0).transform(m);
  return 1;
}

pageMemC<metaTreePtrT> m3dPartC::collectPartNodes() {
  pageMemC<metaTreePtrT> nodes;
  // The list has one entry even for a view without a node; that entry is then null.
  nodes.add(getNode());
  return nodes;
}

pageMemC<metaTreePtrT> m3dPartC::collectDocumentNodes() { return collectPartNodes(); }

pageMemC<m3dAnnotationCosSketchC> m3dPartC::getCosmeticSketches() {
  pageMemC<m3dAnnotationCosSketchC> out;
  if (!getNode()) return out;
  gatherCosmeticSketches(getNode(), out);
  // The part's own sketches are already in out at this point, which fixes the order: part first,
  // then features by index.
  m3dPartItemsC items = getItems();
  for (int32_t i = 0; i < items.getFeatureCount(); ++i) gatherCosmeticSketches(items.getFeature(i).getNode(), out);
  return out;
}

void m3dPartC::collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target) {
  collectCosmeticSketches(view, target, true);
}

void m3dPartC::collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target, bool mayExpand) {
  if (!getNode() || !target.isValid()) return;
  // Expanding patterns rewrites the feature list, so it is done on an owned copy and the part
  // itself keeps its patterns.
  if (mayExpand && metaObjectC(getItems().getNode(), 0).hasChild(key("FEATPATTERN"))) {
    // Read from a copy with its patterns expanded. The copy is read as it is then, even when a
    // malformed pattern survived the expansion: it is never copied and expanded again.
    m3dPartC copy(metaObjectC(getNode(), 0).copyNode(1), 1);
    if (!copy.isValid()) return;
    copy.getItems().expandPatterns();
    // The nested call must finish while the copy is alive, since the sketches it gathers are views
    // into that copy. What reaches target are separate copies, so they outlast it.
    copy.collectCosmeticSketches(view, target, false);
    return;
  }

  pageMemC<m3dAnnotationCosSketchC> sketches = getCosmeticSketches();
  const int32_t docNumber = getDocNumber();
  const vec3 v = view.getZAxis();
  for (int32_t i = 0; i < sketches.count(); ++i) {
    m3dAnnotationCosSketchC& sketch = sketches[i];
    const mat4 m = sketch.getMatrix();
    const vec3 n = m.getZAxis();
    mat4 placed = m;
    // The absolute value accepts a sketch facing towards or away from the view, within about 0.008
    // degrees; such a sketch keeps its matrix. Written as a negated test, it sends a NaN to the
    // branch below, where the later negated tests skip the sketch.
    if (!(std::fabs(n.dot(v)) >= 0.99999999)) {
      if (!sketch.hasCenterLine()) continue;
      vectorC2d s2, e2;
      sketch.getCenterLinePoints(s2, e2);
      // The centre line is stored in the sketch's own 2D coordinates, so its ends are lifted to z
      // = 0 and mapped through the sketch matrix before they are compared with the view.
      const vec3 p1 = m.mapPoint({s2.x, s2.y, 0.0}), p2 = m.mapPoint({e2.x, e2.y, 0.0});
      const vec3 d = p2 - p1;
      // A centre line of no length gives no axis to turn about.
      if (!(d.length() > 0)) continue;
      const vec3 a = d.normalized();
      // Turning about a sweeps the normal through the plane perpendicular to a, so the view
      // direction can be reached only if it lies in that plane.
      if (!(std::fabs(a.dot(v)) <= 1e-8)) continue;
      // With the normal along z, the view along x and the centre line along y, phi is 90 and the
      // rotation takes z to x.
      const double phi = signedAngleAboutAxis(n, v, a);
      // Turned about the centre line: moved to the origin, rotated, moved back.
      placed = mat4().setTranslation(p1) * rotation(a, phi) * mat4().setTranslation(p1 * -1.0) * m;
    }
    // The gathered sketch stays as it is; matrix and part number are written to an owned copy.
    m3dCosSketchRetC copy(sketch.copyNode(1), 1);
    if (!copy.isValid()) continue;
    copy.setMatrix(placed);
    copy.setOwnerPartNumber(docNumber);
    // Once target has accepted the node it belongs to that tree, so the view gives up ownership.
    // If the append fails, the view still owns the copy and releases it.
    if (target.appendChild(copy.getNode(), 0)) copy.setOwned(false);
  }
}

void m3dPartC::collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll) {
  if (!getNode()) return;
  pageMemC<m3dFeatAxisS> gathered;
  m3dPartItemsC items = getItems();
  for (int32_t i = 0; i < items.getFeatureCount(); ++i) {
    pageMemC<m3dFeatAxisS> own;
    m3dFeatGenC(items.get(i), 0).collectAxes(own);
    for (int32_t k = 0; k < own.count(); ++k) gathered.add(own[k]);
  }
  const int32_t docNumber = getDocNumber();
  const vec3 v = view.getZAxis();
  for (int32_t i = 0; i < gathered.count(); ++i) {
    m3dFeatAxisS record = gathered[i];
    record.tag = docNumber;
    // keepAll short-circuits the test, so classifyDirection is not run and those records carry no
    // classification from here.
    if (keepAll || record.classifyDirection(v)) axes.add(record);
  }
}

void m3dPartC::convertUnitBase(double newUnitBase, bool alsoTools) {
  if (newUnitBase == 0 || !getNode()) return;
  m3dPartDocPrefsC prefs = getPartPrefs();
  double old = prefs.getUnitBase();
  if (old == 0) old = 1;
  if (old == newUnitBase) return;
  // Old over new keeps the real size: going from base 1 to base 10 gives 0.1, and a stored length
  // of 250 becomes 25.
  const double ratio = old / newUnitBase;
  // The representations are left out here because they convert themselves below from the new base;
  // including them would rescale them twice.
  scaleContents(ratio, false);
  if (metaTreePtrT n = metaObjectC(getNode(), 0).findChild(mGeomRepresentationsC::keyName()))
    mGeomRepresentationsC(n, 0).convertUnitBase(newUnitBase, true);
  prefs.setUnitBase(newUnitBase);
  if (!alsoTools) return;
  m3dToolDocumentsC tools = getToolDocuments();
  for (int32_t i = 0; i < tools.getCount(); ++i) tools.getToolDocument(i).scale(ratio);
}

namespace {
// Runs the pass on the document of every tool document, in order.
template <class Pass>
void forEachToolDocument(m3dPartC& part, Pass pass) {
  m3dToolDocumentsC tools = part.getToolDocuments();
  for (int32_t i = 0; i < tools.getCount(); ++i) {
    const metaTreePtrT doc = tools.getToolDocument(i).getDocumentNode();
    // A tool document holding neither a part nor an assembly is skipped.
    if (!doc) continue;
    m3dDocumentC document(doc, 0);
    pass(document);
  }
}
}  // namespace

void m3dPartC::expandPatterns(bool alsoTools) {
  if (!getNode()) return;
  getItems().expandPatterns();
  // The pass hands on true, so tool documents nested inside a tool document are asked for as well.
  if (alsoTools) forEachToolDocument(*this, [](m3dDocumentC& d) { d.expandPatterns(true); });
}

void m3dPartC::expandBodyCopies(bool alsoTools) {
  if (!getNode()) return;
  getItems().copyBodies(m3dPartItemsC::copyAllBodies);
  if (alsoTools) forEachToolDocument(*this, [](m3dDocumentC& d) { d.expandBodyCopies(true); });
}

void m3dPartC::expandSweepCopies(bool alsoTools) {
  if (!getNode()) return;
  getItems().splitSweeps();
  if (alsoTools) forEachToolDocument(*this, [](m3dDocumentC& d) { d.expandSweepCopies(true); });
}

void m3dPartC::expandDrafts(bool) {
  // The flag is ignored and the tool documents are not visited, unlike in the three passes above.
  if (getNode()) getItems().applyDraftHistories();
}

// Same node as getPartAttributes, seen through the general document type.
m3dDocAttrC m3dPartC::getAttributes() { return m3dDocAttrC(getPartAttributes().getNode(), 0); }

m3dDocPrefsC m3dPartC::getPreferences() { return m3dDocPrefsC(getPartPrefs().getNode(), 0); }

// ---- levels of detail --------------------------------------------------------------------------

int32_t m3dPartC::applyDetailLevel(const mzComStringC& levelName) {
  if (!getNode()) return 0;
  // The levels sit directly under the part ("PART" / "PARTLOD" / "PARTLODENTS").
  m3dPartDetailLevelC level = getDetailLevel();
  m3dPartDetailLevelEntryC entry = level.findEntryByName(levelName);
  if (!entry.isValid()) return 0;
  m3dPartDetailLevelExcludeFeatureListC excluded = entry.getExcludeFeatureList();
  m3dPartItemsC items = getItems();
  for (int32_t i = 0; i < excluded.count(); ++i) {
    m3dFeatGenC feature = items.findFeatureByName(excluded.get(i));
    // An excluded name that matches no feature is passed over.
    if (feature.isValid()) feature.detach(1);  // released with the view
  }
  // Comes last because entry and excluded are views into these entries. With the entries gone, a
  // second call finds no level and returns 0.
  level.getEntries().removeAll();
  return 1;
}

pageMemC<m3dAnnotationCosSketchC> getSketchCosmeticSketches(const metaObjectC& feature) {
  pageMemC<m3dAnnotationCosSketchC> out;
  if (feature.isKey(key("SKETCH"))) gatherCosmeticSketches(feature.getNode(), out);
  return out;
}
