/*
 * Implements the base operations of the geometry and document interfaces, mostly by handing the
 * object, a pointer to the same method and the arguments to metaForward and returning its result.
 * Work on children takes another path: scaleChildren and transformChildren walk the node's
 * children, look up the implementation registered for each one, bind it to that child and run the
 * operation on it. The unit base and the name are read directly from child nodes instead. The
 * methods here keep no state of their own; what they read or change lives in the tree.
 */
#include "KorvMetaApi/metaread/metadocument.h"

#include "KorvMetaApi/metaread/metaenum.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"

// Fills an empty view only: a self that already has a node is left untouched, as is any self when
// other has none. With owned 0 it takes just the handle and never runs the assignment. With -1 the
// ownership stays as the assignment left it, while 1 assigns first and then marks self as owning.
void metaViewTakeNode(metaObjectVirtualDataBaseC& self, const metaObjectVirtualDataBaseC& other, int owned) {
  if (self.getNode() || !other.getNode()) return;
  if (owned == 0) {
    self.setHandle(other.getNode());
    self.setOwned(false);
    return;
  }
  self = other;
  if (owned != -1) self.setOwned(owned != 0);
}

int32_t m3dGeomOpBaseC::scale(double factor) { return metaForward(this, &m3dGeomOpBaseC::scale, factor); }

int32_t m3dGeomOpBaseC::transform(const matrixC4x4<double>& m) {
  return metaForward(this, &m3dGeomOpBaseC::transform, m);
}

namespace {

// Calls op on the implementation registered for every child of node (those named key when key is
// not empty), bound to the child for the call. The enumerator stays valid when an operation
// changes the tree.
template <class Op>
void forEachRegisteredChild(metaTreePtrT node, const mzComStringC& key, Op op) {
  if (!node) return;
  metaObjEnumC children(metaTreeGetFirstChild(node));
  if (!children.isValid()) return;
  // Each continue below jumps to the loop condition, so children.next() still runs and a skipped
  // child cannot stall the walk.
  do {
    const metaTreePtrT child = children.current();
    if (!child) continue;
    if (!key.isEmpty() && !metaObjectC(child, 0).isKey(key)) continue;
    // A child without a registered implementation is passed over, so mixed child lists are fine.
    const metaObjPrototypeRefC<m3dGeomOpBaseC> ref = m3dGeomOpBaseC::castFromNode(child);
    if (!ref) continue;
    // The binding needs a name: it then lives until op has returned, whereas an unnamed temporary
    // would be gone before the call.
    metaObjPrototypeBindingC binding = ref.bind();
    op(*ref.prototype);
  } while (children.next());
}

}  // namespace

void m3dGeomOpBaseC::scaleChildren(double factor, const mzComStringC& key) {
  // The result of each scale call is dropped, so a child that reports failure neither stops the
  // walk nor reaches the caller.
  forEachRegisteredChild(getNode(), key, [factor](m3dGeomOpBaseC& impl) { impl.scale(factor); });
}

void m3dGeomOpBaseC::transformChildren(const matrixC4x4<double>& m, const mzComStringC& key) {
  // Capturing the matrix by reference avoids a copy and is valid because the walk finishes before
  // this method returns.
  forEachRegisteredChild(getNode(), key, [&m](m3dGeomOpBaseC& impl) { impl.transform(m); });
}

mzComStringC mDocumentC::getName(bool* ok) { return metaObjStrC::getChildString(*this, "NAME", ok); }

// ---- document preferences and the 2D document interface ----------------------------------------

double mDocumentPrefsC::getUnitBase() {
  // Goes through the same getOrCreateChild call as the setter, so this getter is not a pure read;
  // a null node gives 0.
  const metaTreePtrT node = getOrCreateChild("UNITBASE");
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

void mDocumentPrefsC::setUnitBase(double unitBase) {
  const metaTreePtrT node = getOrCreateChild("UNITBASE");
  if (node) metaObjDoubleC(node, 0).set(unitBase);
}

int32_t m2dDocumentC::approximateShapes(int32_t mode, const pageMemC<mzComStringC>& keys) {
  return metaForward(this, &m2dDocumentC::approximateShapes, mode, keys);
}

void m2dDocumentC::convertUnitBase(double newUnitBase) {
  metaForward(this, &m2dDocumentC::convertUnitBase, newUnitBase);
}

pageMemC<metaTreePtrT> m2dDocumentC::collectDocumentNodes() {
  return metaForward(this, &m2dDocumentC::collectDocumentNodes);
}

int32_t m2dDocumentC::getBoundingBox(double min[2], double max[2]) {
  // Both arrays arrive as pointers, so the forwarded call works on the caller's own storage, two
  // doubles each.
  return metaForward(this, &m2dDocumentC::getBoundingBox, min, max);
}

void m2dDocumentC::scale(double factor) { metaForward(this, &m2dDocumentC::scale, factor); }

m2dDocAttrC m2dDocumentC::getAttributes() { return metaForward(this, &m2dDocumentC::getAttributes); }

m2dDocPrefsC m2dDocumentC::getPreferences() { return metaForward(this, &m2dDocumentC::getPreferences); }

// ---- the 3D document interface -----------------------------------------------------------------

pageMemC<metaTreePtrT> m3dDocumentC::collectPartNodes() { return metaForward(this, &m3dDocumentC::collectPartNodes); }

pageMemC<metaTreePtrT> m3dDocumentC::collectDocumentNodes() {
  return metaForward(this, &m3dDocumentC::collectDocumentNodes);
}

void m3dDocumentC::collectCosmeticSketches(const matrixC4x4<double>& view, metaObjectC& target) {
  metaForward(this, &m3dDocumentC::collectCosmeticSketches, view, target);
}

void m3dDocumentC::collectAxes(const matrixC4x4<double>& view, pageMemC<m3dFeatAxisS>& axes, int32_t keepAll) {
  metaForward(this, &m3dDocumentC::collectAxes, view, axes, keepAll);
}

void m3dDocumentC::convertUnitBase(double newUnitBase, bool alsoTools) {
  metaForward(this, &m3dDocumentC::convertUnitBase, newUnitBase, alsoTools);
}

void m3dDocumentC::expandPatterns(bool alsoTools) { metaForward(this, &m3dDocumentC::expandPatterns, alsoTools); }
void m3dDocumentC::expandBodyCopies(bool alsoTools) { metaForward(this, &m3dDocumentC::expandBodyCopies, alsoTools); }
void m3dDocumentC::expandSweepCopies(bool alsoTools) { metaForward(this, &m3dDocumentC::expandSweepCopies, alsoTools); }
void m3dDocumentC::expandDrafts(bool flag) { metaForward(this, &m3dDocumentC::expandDrafts, flag); }

m3dDocAttrC m3dDocumentC::getAttributes() { return metaForward(this, &m3dDocumentC::getAttributes); }

m3dDocPrefsC m3dDocumentC::getPreferences() { return metaForward(this, &m3dDocumentC::getPreferences); }
