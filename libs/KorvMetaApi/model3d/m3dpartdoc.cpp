/*
 * Finds or fills single children of part sub-objects: expression references, connection points,
 * tool documents and cosmetic sketches.
 */
#include "KorvMetaApi/model3d/m3dpartdoc.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaenum.h"
#include "KorvMetaApi/model3d/m3dannotation.h"
#include "KorvMetaApi/model3d/m3dconnpoint.h"
#include "KorvMetaApi/model3d/m3dmember.h"

metaObjectRefC m3dPartExprRefC::getReference() {
  if (!isValid()) return metaObjectRefC();
  return metaObjectRefC(getOrCreateChild("MOREF"), 0);
}

m3dPartExprRefC m3dPartExprRefsC::findByTarget(metaTreePtrT target) const {
  const int32_t n = getCount();
  for (int32_t i = 0; i < n; ++i) {
    m3dPartExprRefC ref = getExprRef(i);
    if (!ref.isValid()) continue;
    // Targets are compared as nodes, not by content, so an equal value held in another node does
    // not match.
    if (ref.getReference().getTarget() == target) return ref;
  }
  return m3dPartExprRefC();
}

m3dConnectionsC m3dConnPointC::getOwningConnections() const {
  return m3dConnectionsC(findAncestorWithKey(mzComStringC("CONNECT", -1)), 0);
}

metaTreePtrT m3dToolDocumentC::getDocumentNode() const {
  if (!isValid()) return nullptr;
  // "PART" takes precedence; "ASSEMBLY" is looked up only without one, and the result is null when
  // both are missing.
  if (metaTreePtrT part = findChild(mzComStringC("PART", -1))) return part;
  return findChild(mzComStringC("ASSEMBLY", -1));
}

int32_t m3dAnnotationCosSketchC::hasCenterLine() const { return hasChild(mzComStringC("CENTER", -1)) ? 1 : 0; }

void m3dAnnotationCosSketchC::setOwnerPartNumber(int32_t number) {
  // The child is created on first use, so a repeated call overwrites the number.
  if (metaTreePtrT node = getOrCreateChild("COSSKETCHOWNERPARTNR")) metaObjIntC(node, 0).set(number);
}
