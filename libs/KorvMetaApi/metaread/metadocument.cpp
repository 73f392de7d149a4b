#include "KorvMetaApi/metaread/metadocument.h"

#include "KorvMetaApi/metaread/metaenum.h"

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
  do {
    const metaTreePtrT child = children.current();
    if (!child) continue;
    if (!key.isEmpty() && !metaObjectC(child, 0).isKey(key)) continue;
    const metaObjPrototypeRefC<m3dGeomOpBaseC> ref = m3dGeomOpBaseC::castFromNode(child);
    if (!ref) continue;
    metaObjPrototypeBindingC binding = ref.bind();
    op(*ref.prototype);
  } while (children.next());
}

}  // namespace

void m3dGeomOpBaseC::scaleChildren(double factor, const mzComStringC& key) {
  forEachRegisteredChild(getNode(), key, [factor](m3dGeomOpBaseC& impl) { impl.scale(factor); });
}

void m3dGeomOpBaseC::transformChildren(const matrixC4x4<double>& m, const mzComStringC& key) {
  forEachRegisteredChild(getNode(), key, [&m](m3dGeomOpBaseC& impl) { impl.transform(m); });
}
