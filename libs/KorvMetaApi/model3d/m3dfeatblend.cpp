/*
 * Gives typed access to the parts of a blend: its size as a round or a chamfer, its selection and
 * the reference surfaces of the selected entries. The blend hands out non-owning views on its
 * children, and the setters of those views write straight into the shared tree. Getters create
 * what is missing, while the has methods only look, so callers choose between round and chamfer
 * with the has methods first.
 */
#include "KorvMetaApi/model3d/m3dfeatblend.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dfeature.h"

// The round, chamfer and selection views are not registered here; the blend's accessors construct
// them directly.
META_REGISTER_HELPER(m3dBlendRefSurfaceC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatBlendFacesC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dFeatBlendFacesIntersectionC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

namespace {

// A missing child is created even though this is a read; 0.0 is returned when no node can be had.
double readDouble(metaObjectC& view, const char* key) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

void writeDouble(metaObjectC& view, const char* key, double value) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  if (node) metaObjDoubleC(node, 0).set(value);
}

}  // namespace

mObjPoint3dC m3dBlendRefSurfaceC::getPointObject() { return mObjPoint3dC(getOrCreateChild("POINT3D"), 0); }
metaObjPoint3dC m3dBlendRefSurfaceC::getVectorObject() { return metaObjPoint3dC(getOrCreateChild("VEC3D"), 0); }

// The selection's size is the number of its entries. (Reading the first entry as an integer, as
// a plain integer view would, gives 0 for an entry node and the builders would make no entry.)
int32_t m3dFeatBlendSelectionC::getCount() const {
  // Counts the direct children whatever their key, so face entries and intersection entries both
  // count and share one index range with getEntry.
  return static_cast<const metaObjKeyContainerC&>(*this).getChildCount();
}

metaTreePtrT m3dFeatBlendSelectionC::getEntry(int32_t index) const {
  return static_cast<const metaObjKeyContainerC&>(*this).getChildAt(index);
}

double m3dFeatBlendRoundC::getRadius() { return readDouble(*this, "BLENDROUNDRAD"); }
void m3dFeatBlendRoundC::setRadius(double radius) { writeDouble(*this, "BLENDROUNDRAD", radius); }
double m3dFeatBlendChamferC::getOffset1() { return readDouble(*this, "BLENDCHAMFEROFF1"); }
void m3dFeatBlendChamferC::setOffset1(double offset) { writeDouble(*this, "BLENDCHAMFEROFF1", offset); }
double m3dFeatBlendChamferC::getOffset2() { return readDouble(*this, "BLENDCHAMFEROFF2"); }
void m3dFeatBlendChamferC::setOffset2(double offset) { writeDouble(*this, "BLENDCHAMFEROFF2", offset); }

// ---- the blend's accessors ----------------------------------------------------------------------

m3dFeatBlendChamferC m3dFeatBlendC::getChamfer() { return m3dFeatBlendChamferC(getOrCreateChild("BLENDCHAMFER"), 0); }
// Calling this on a chamfer blend would leave it with both a "BLENDROUND" and a "BLENDCHAMFER"
// child, so test hasChamfer before.
m3dFeatBlendRoundC m3dFeatBlendC::getRound() { return m3dFeatBlendRoundC(getOrCreateChild("BLENDROUND"), 0); }
m3dFeatBlendSelectionC m3dFeatBlendC::getSelection() {
  return m3dFeatBlendSelectionC(getOrCreateChild("BLENDSEL"), 0);
}
bool m3dFeatBlendC::hasChamfer() const { return hasChild(mzComStringC("BLENDCHAMFER")); }
bool m3dFeatBlendC::hasRound() const { return hasChild(mzComStringC("BLENDROUND")); }
