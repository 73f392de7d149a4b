/*
 * Reads and writes features as thin views over tree nodes: the values live in named children of
 * the node, not in the view. A slot called on a generic view looks up the prototype registered for
 * the node, binds it to that node and runs its override, or falls back to a default. Scale and
 * transform work on the annotation sets and the history directly. The remaining methods wrap
 * single children, and several of them share PARAM and TYP, whose meaning depends on the kind of
 * feature.
 */
#include "KorvMetaApi/model3d/m3dfeature.h"

#include <cmath>

#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/m3dpart.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dplane.h"

// A kind needs its m3dFeatGenC entry for generic views to reach its overrides; without it
// forwardTarget finds no prototype and the defaults apply. m3dFeatPatternBaseFeatC has only the
// m3dGeomOpBaseC entry because it does not derive from m3dFeatGenC.
META_REGISTER_HELPER(m3dFeatBaseC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatBaseC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatCutC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatCutC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatBlendC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatBlendC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatDrillingC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatDrillingC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatPatternC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatPatternC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatSweepC, m3dFeatGenC, "m3dFeatGenC")
META_REGISTER_HELPER(m3dFeatSweepC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatPatternBaseFeatC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

// A function-local static, so the returned reference stays valid after the call and the string is
// built once, on first use.
const mzComStringC& emptyKey() {
  static const mzComStringC empty;
  return empty;
}

mzComStringC readStr(metaObjectC& view, const char* key) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

void writeStr(metaObjectC& view, const char* key, const mzComStringC& value) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  if (node) metaObjStrC(node, 0).set(value);
}

// Stores the value through metaObjKeyC, the same leaf type that peekKey and getType read with.
// Names go through metaObjStrC in writeStr, so keep each child with its own pair of reader and
// writer.
void writeKey(metaObjectC& view, const char* key, const mzComStringC& value) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  if (node) metaObjKeyC(node, 0).set(value);
}

// The key value of an existing child, empty when the child or its value is missing.
mzComStringC peekKey(const metaObjectC& view, const char* key) {
  const metaTreePtrT node = view.findChild(mzComStringC(key));
  return node ? metaObjKeyC(node, 0).get() : mzComStringC();
}

}  // namespace

bool m3dNodeHasKey(metaTreePtrT node, const char* key) {
  // The order matters: the null test and the name test guard metaTreeReadName, which is reached
  // only for a node that has a name.
  return node && metaTreeHasName(node) && metaTreeReadName(node) == mzComStringC(key);
}

// ---- the parameter field ------------------------------------------------------------------------

vectorC3d<double> m3dFeatParamFieldC::getVector() const {
  metaObjValueBufferC values;
  getValues(values);
  if (values.count() != 3) return {};
  return {values.data[0], values.data[1], values.data[2]};
}

void m3dFeatParamFieldC::setVector(const vectorC3d<double>& v) {
  const double values[3] = {v.x, v.y, v.z};
  setValues(values, 3);
}

metaObjDoubleNodeC m3dFeatParamFieldC::getFirstValue() const { return metaObjDoubleNodeC(getFirst(), 0); }

// ---- the feature slots --------------------------------------------------------------------------

m3dFeatGenC* m3dFeatGenC::forwardTarget() {
  // The comparison with this ends the forwarding. When a registered kind lacks an override, its
  // prototype runs the base slot itself; it then finds itself here, gets null and takes the
  // default instead of calling itself without end.
  const metaObjPrototypeRefC<m3dFeatGenC> ref = castFromNode(getNode());
  return (ref.prototype && ref.prototype != this) ? ref.prototype : nullptr;
}

// Looks the children up with findChild, so scaling never adds an empty ANNOTATIONSETS or HISTORY
// to a feature that has none.
int32_t m3dFeatGenC::scale(double factor) {
  if (const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"))) m3dGeomOpBaseC(sets, 0).scale(factor);
  if (const metaTreePtrT history = findChild(mzComStringC("HISTORY")))
    m3dGeomOpBaseC(history, 0).scaleChildren(factor, emptyKey());
  return 1;
}

// Follows the same two steps as scale; a child handled in one of them needs the matching step in
// the other, or annotations and history drift away from the part.
int32_t m3dFeatGenC::transform(const matrixC4x4<double>& m) {
  if (const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"))) m3dGeomOpBaseC(sets, 0).transform(m);
  if (const metaTreePtrT history = findChild(mzComStringC("HISTORY")))
    m3dGeomOpBaseC(history, 0).transformChildren(m, emptyKey());
  return 1;
}

int32_t m3dFeatGenC::collectAxes(pageMemC<m3dFeatAxisS>& axes) {
  if (m3dFeatGenC* impl = forwardTarget()) {
    // The binding lives until the return expression has been evaluated, so the override sees this
    // view's node during the whole call. The other forwarding slots rely on the same pattern.
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->collectAxes(axes);
  }
  return 0;
}

// For a CUT node the prototype's override answers 1. BLEND is registered but has no override, so
// its prototype lands in this function again, forwardTarget gives null and the answer is 2.
int32_t m3dFeatGenC::getBooleanOperation() {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->getBooleanOperation();
  }
  return 2;
}

int32_t m3dFeatGenC::expand() {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->expand();
  }
  // The default has to be 1: m3dExpandFeaturesByKey stops at the first 0, so a feature with
  // nothing to expand would otherwise end the whole pass.
  return 1;
}

int32_t m3dFeatGenC::collectUsedNames(pageMemC<mzComStringC>& names) {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->collectUsedNames(names);
  }
  return 1;
}

// For a kind without its own override, the prototype also runs this function and has already
// renamed the history. The walk made afterwards by the generic view meets references that no
// longer match an oldName differing from newName, so they are not counted twice.
int32_t m3dFeatGenC::renameReference(const mzComStringC& oldName, const mzComStringC& newName) {
  int32_t count = 0;
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    count = impl->renameReference(oldName, newName);
  }
  // The history's features refer to items of the same part: they follow the rename as well.
  if (hasHistory()) count += renameInHistory(getNode(), oldName, newName);
  return count;
}

int32_t m3dFeatGenC::renameInHistory(metaTreePtrT feature, const mzComStringC& oldName, const mzComStringC& newName) {
  // The child is looked up again although the caller asked hasHistory, because that slot can
  // answer true without a HISTORY child, as m3dFeatPatternC does. A missing history is therefore a
  // normal case and counts 0.
  const metaTreePtrT history = feature ? metaObjectC(feature, 0).findChild(mzComStringC("HISTORY")) : nullptr;
  if (!history) return 0;
  int32_t count = 0;
  // The enumerator stays valid should a rename change the list.
  metaObjEnumC e(metaTreeGetFirstChild(history));
  if (e.isValid()) do {
      // A generic view for each child lets every kind apply its own rename, and it descends into
      // nested histories too. Two children replacing 1 and 2 references give 3.
      count += m3dFeatGenC(e.current(), 0).renameReference(oldName, newName);
    } while (e.next());
  return count;
}

bool m3dFeatGenC::isAxisParallel(const double direction[3]) {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->isAxisParallel(direction);
  }
  return false;
}

// By default this creates HISTORY, after which hasHistory answers true; ask hasHistory first when
// only looking. The returned reference is the caller's own object, so it lives as long as that
// object does.
m3dFeatureBaseCollectionC& m3dFeatGenC::getHistory(m3dFeatureBaseCollectionC& out) {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->getHistory(out);
  }
  out = m3dFeatureBaseCollectionC(getOrCreateChild("HISTORY"), 0);
  return out;
}

bool m3dFeatGenC::hasHistory() {
  if (m3dFeatGenC* impl = forwardTarget()) {
    metaObjPrototypeBindingC binding(impl, getNode());
    return impl->hasHistory();
  }
  return hasChild(mzComStringC("HISTORY"));
}

// ---- values -------------------------------------------------------------------------------------

mzComStringC m3dFeatGenC::getName() { return readStr(*this, "NAME"); }
void m3dFeatGenC::setName(const mzComStringC& name) { writeStr(*this, "NAME", name); }
void m3dFeatGenC::setName(const char* name) { writeStr(*this, "NAME", mzComStringC(name)); }
mzComStringC m3dFeatGenC::getUsed() { return readStr(*this, "USED"); }
void m3dFeatGenC::setType(const mzComStringC& type) { writeKey(*this, "TYP", type); }

m3dFeatParamFieldC m3dFeatGenC::getParam() { return m3dFeatParamFieldC(getOrCreateChild("PARAM"), 0); }

// Takes the first number directly instead of through getVector, so a list of one or two numbers
// still yields its first element.
double m3dFeatGenC::getParamValue() {
  const metaObjDoubleNodeC first = getParam().getFirstValue();
  return first.isValid() ? first.get() : 0.0;
}

// With PARAM (10, 0, 1) and value 25 the list becomes (25, 0, 1). A list that does not hold
// exactly three numbers is read as zeros, so it ends as (25, 0, 0).
void m3dFeatGenC::setParamValue(double value) {
  m3dFeatParamFieldC param = getParam();
  if (!param.isValid()) return;
  vectorC3d<double> v = param.getVector();
  v.x = value;
  param.setVector(v);
}

// Element 2 is tested first, so (10, 1, 1) gives 2. The exact comparison suits the flags
// setDirectionMode writes, which are exactly 1.0 or 0.0; a flag of 0.5 counts as not set.
int32_t m3dFeatGenC::getParamAxis() {
  const vectorC3d<double> v = getParam().getVector();
  if (v.z == 1.0) return 2;
  if (v.y == 1.0) return 1;
  return 0;
}

// Both flags are rewritten together: (10, 0, 1) with mode 1 becomes (10, 1, 0). If element 2 kept
// its 1, getParamAxis would go on answering 2.
void m3dFeatGenC::setDirectionMode(int32_t mode) {
  m3dFeatParamFieldC param = getParam();
  if (!param.isValid()) return;
  vectorC3d<double> v = param.getVector();
  v.y = mode == 1 ? 1.0 : 0.0;
  v.z = mode == 2 ? 1.0 : 0.0;
  param.setVector(v);
}

bool m3dFeatGenC::hasDraftAngle() const { return hasChild(mzComStringC("EXTDFTANGLE")); }
bool m3dFeatGenC::hasType() const { return hasChild(mzComStringC("TYP")); }
bool m3dFeatGenC::hasCenterLine() const { return hasChild(mzComStringC("CENTER")); }
bool m3dFeatGenC::hasFace() const { return hasChild(mzComStringC("FACE")); }

matrixC4x4<double> m3dFeatGenC::getMatrix(int32_t& ok) {
  matrixC4x4<double> m;
  ok = 0;
  getPlaneMatrixObject().getMatrix(m, ok);
  return m;
}

// Drops the success flag, so the caller cannot tell a missing matrix from a stored identity; use
// the other overload where that matters.
matrixC4x4<double> m3dFeatGenC::getMatrix() {
  int32_t ok = 0;
  return getMatrix(ok);
}

// Despite the name this is the MAT child of whatever feature the view holds; the matrix getters
// and setMatrix all go through it.
metaObjMatrix4x4C m3dFeatGenC::getPlaneMatrixObject() { return metaObjMatrix4x4C(getOrCreateChild("MAT"), 0); }

void m3dFeatGenC::setMatrix(const matrixC4x4<double>& m) {
  metaObjMatrix4x4C mat = getPlaneMatrixObject();
  if (mat.isValid()) mat.setMatrix(m);
}

// This view, the rotation view and getParam all sit on the same PARAM child, so writing through
// one changes what the others read. TYP tells which reading applies.
m3dOffsetPlaneParamC m3dFeatGenC::getOffsetPlaneParam() { return m3dOffsetPlaneParamC(getOrCreateChild("PARAM"), 0); }
m3dRotPlaneParamC m3dFeatGenC::getRotPlaneParam() { return m3dRotPlaneParamC(getOrCreateChild("PARAM"), 0); }

// TYP and PARAM are written together because the type decides how the parameters are read;
// changing one alone would leave a plane whose numbers belong to another kind.
void m3dFeatGenC::setOffsetPlane(int32_t flip, double offset, const mzComStringC& referenceName) {
  if (!isValid()) return;
  setType(mzComStringC("OFF_TO_PLANE"));
  getOffsetPlaneParam().write(flip, offset, referenceName);
}

void m3dFeatGenC::setRotPlane(double angle, const mzComStringC& referenceName, int32_t axis) {
  if (!isValid()) return;
  setType(mzComStringC("ROT_TO_PLANE"));
  getRotPlaneParam().write(angle, referenceName, axis);
}

m3dAnnotationSetsC m3dFeatGenC::getAnnotationSets() {
  return m3dAnnotationSetsC(getOrCreateChild("ANNOTATIONSETS"), 0);
}

m3dAnnotationSetThreadC m3dFeatGenC::getThreadAnnotationSet() {
  const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"));
  if (!sets) return m3dAnnotationSetThreadC();
  metaObjectC setsView(sets, 0);
  return m3dAnnotationSetThreadC(setsView.getOrCreateChild("ANNOTATIONSETTHREAD"), 0);
}

bool m3dFeatGenC::removeFaceColorAnnotations() {
  const metaTreePtrT sets = findChild(mzComStringC("ANNOTATIONSETS"));
  if (!sets) return false;
  metaObjectC setsView(sets, 0);
  // When ANNOTATIONSETS exists without a feature set, an empty one is created here; the loop then
  // has nothing to visit and the result is false.
  m3dAnnotationSetFeatureC set(setsView.getOrCreateChild(m3dAnnotationSetFeatureC::keyName()), 0);
  const mzComStringC marker("SYS_FaceAttributeColor");
  bool removed = false;
  // From the last annotation down, so that the indexes still to be visited stay valid.
  for (int32_t n = set.count() - 1; n >= 0; --n) {
    m3dAnnotationFeatureC annotation(set.get(n), 0);
    // The marker may stand anywhere in the text, at position 0 too, hence the test for >= 0.
    if (annotation.getFacd().indexOf(marker, 0, true) >= 0) {
      // The cast is to a reference, so no copy is made and the removal acts on this very set.
      static_cast<metaObjListContainerC&>(set).removeAt(n);
      removed = true;
    }
  }
  return removed;
}

// Climbs two levels, from feature to list to part, without testing any key. Call it for a feature
// standing directly in a part's list: inside a HISTORY list, two levels up is the feature that
// owns the history.
m3dPartC m3dFeatGenC::getOwnerPart() const {
  const metaTreePtrT list = getParentNode();
  return m3dPartC(list ? metaTreeGetParent(list) : nullptr, 0);
}

// ---- key tests ----------------------------------------------------------------------------------

bool m3dFeatGenC::isBaseFeature(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "BASE"); }
bool m3dFeatGenC::isCutFeature(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "CUT"); }
bool m3dFeatGenC::isFeatPattern(const metaObjectVirtualDataBaseC& v) { return isFeatPattern(v.getNode()); }
bool m3dFeatGenC::isFeatPattern(metaTreePtrT node) { return m3dNodeHasKey(node, "FEATPATTERN"); }
bool m3dFeatGenC::isSweep(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "SWEEP"); }
bool m3dFeatGenC::isPlane(const metaObjectVirtualDataBaseC& v) { return isPlane(v.getNode()); }
bool m3dFeatGenC::isPlane(metaTreePtrT node) { return m3dNodeHasKey(node, "PLANE"); }
bool m3dFeatGenC::isSketch(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "SKETCH"); }
bool m3dFeatGenC::isItems(const metaObjectVirtualDataBaseC& v) { return isItems(v.getNode()); }
bool m3dFeatGenC::isItems(metaTreePtrT node) { return m3dNodeHasKey(node, "ITEMS"); }
bool m3dFeatGenC::isArcNode(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "ARC"); }
bool m3dFeatGenC::isCircleNode(const metaObjectVirtualDataBaseC& v) { return m3dNodeHasKey(v.getNode(), "CIRCLE"); }

bool m3dFeatGenC::isPlaneNodeBasic(const metaObjectVirtualDataBaseC& v) {
  // The key test comes first, so the plane view is made only over a PLANE node, and a null node is
  // already turned away there.
  return isPlane(v) && m3dPlaneC(v.getNode(), 0).isBasicPlane() != 0;
}

bool m3dFeatGenC::isPlaneNodeOffset(const metaObjectVirtualDataBaseC& v) {
  return isPlane(v) && m3dPlaneC(v.getNode(), 0).isOffsetPlane();
}

// ---- bodies -------------------------------------------------------------------------------------

mzComStringC m3dFeatBodyC::getType() {
  const metaTreePtrT node = getOrCreateChild("TYP");
  return node ? metaObjKeyC(node, 0).get() : mzComStringC();
}

// Both hasType and peekKey only look, so asking a body without TYP leaves it without one; getType
// would add the child.
bool m3dFeatBodyC::isExtrude() const { return hasType() && peekKey(*this, "TYP") == mzComStringC("EXTRUDE"); }
bool m3dFeatBodyC::isRotate() const { return hasType() && peekKey(*this, "TYP") == mzComStringC("ROTATE"); }
void m3dFeatBodyC::setTypeExtrude() { setType(mzComStringC("EXTRUDE")); }
void m3dFeatBodyC::setTypeRotate() { setType(mzComStringC("ROTATE")); }
void m3dFeatBodyC::setUsed(const mzComStringC& name) { writeStr(*this, "USED", name); }

double m3dFeatExtrudeC::getDraftAngle() {
  const metaTreePtrT node = getOrCreateChild("EXTDFTANGLE");
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

void m3dFeatExtrudeC::applyDraftHistory() {
  // This test must precede getDraftAngle, which creates EXTDFTANGLE when it is missing and would
  // leave an empty draft angle on every extrusion visited.
  if (!hasDraftAngle()) return;
  // The size is compared, so a draft of -5 counts like 5, while 0 or 1e-13 leaves the extrusion as
  // it is.
  if (std::fabs(getDraftAngle()) < 1e-12) return;
  if (!hasHistory()) return;
  m3dFeatApplyAlternateHistory(*this);
}

// ---- sweeps, patterns, foreign features ---------------------------------------------------------

int32_t m3dFeatSweepC::getSolidOperation() {
  // The sweep's getBooleanOperation reduces this value to 0 or 1, so 2 or -1 also reports a cut.
  const metaTreePtrT node = getOrCreateChild("SOLIDOP");
  return node ? metaObjIntC(node, 0).get() : 0;
}

m3dFeatSweepSketchListC m3dFeatSweepC::getSketchList() {
  return m3dFeatSweepSketchListC(getOrCreateChild("SWEEPSKLIST"), 0);
}

m3dFeatPatternBaseFeatC m3dFeatPatternC::getBaseFeature() {
  return m3dFeatPatternBaseFeatC(getOrCreateChild("FPBASEFEAT"), 0);
}

// Repeats the name access of m3dFeatGenC because this class derives from m3dGeomOpBaseC and does
// not inherit it.
mzComStringC m3dFeatPatternBaseFeatC::getName() { return readStr(*this, "NAME"); }
void m3dFeatPatternBaseFeatC::setName(const mzComStringC& name) { writeStr(*this, "NAME", name); }

// Gives FILENAME as stored, folder parts included; getPlainFileName is the getter that reduces it
// for joining to a target folder.
mzComStringC m3dFeatForeignInfoC::getFileName() { return readStr(*this, "FILENAME"); }
mzComStringC m3dFeatForeignInfoC::getFormatName() { return readStr(*this, "FMTNAME"); }
mzComStringC m3dFeatForeignInfoC::getFormatVersion() { return readStr(*this, "FMTVERSION"); }

m3dFeatForeignInfoC m3dFeatForeignC::getInfo() { return m3dFeatForeignInfoC(getOrCreateChild("FEATINFO"), 0); }
m3dFeatForeignDataC m3dFeatForeignC::getData() { return m3dFeatForeignDataC(getOrCreateChild("FEATDATA"), 0); }

int32_t m3dCollectFeatureAxes(metaTreePtrT collection, pageMemC<m3dFeatAxisS>& axes) {
  // Steps by sibling links without the enumerator used in renameInHistory, so a collectAxes
  // override must not remove the child it is called on.
  for (metaTreePtrT f = metaTreeGetFirstChild(collection); f; f = metaTreeGetNextSibling(f)) {
    // Each feature fills its own fresh list, so an override never sees the axes of its siblings.
    // If axes holds 2 entries beforehand and two children add 1 and 3, the result is 6, not 4.
    pageMemC<m3dFeatAxisS> own;
    m3dFeatGenC(f, 0).collectAxes(own);
    for (int32_t i = 0; i < own.count(); ++i) axes.add(own[i]);
  }
  return axes.count();
}
