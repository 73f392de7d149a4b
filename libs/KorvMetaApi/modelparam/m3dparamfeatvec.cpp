/*
 * Reads, appends and scales the typed values of a "PFEATVEC" node and finds the feature instances
 * that refer to it. Values are stored by position only, so a read by name first asks the
 * descriptor for the position and then reads the list of the same kind. The descriptor is looked
 * up in the owning document through "TYPE" on each such call, so a changed type takes effect at
 * the next read. Scaling is the exception: it resolves the descriptor once and then walks the
 * child nodes directly.
 */
#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"

#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"
#include "KorvMetaApi/modelparam/m3dparammodel.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

// ---- feature vectors ---------------------------------------------------------------------------

m3dParamFeatureVectorC::m3dParamFeatureVectorC(int owned)
    : metaObjectVirtualDataBaseC(metaTreeNewElementNode(keyName()), owned), m3dParamEntityC() {}

mzComStringC m3dParamFeatureVectorC::getType(bool* found) { return m3dParamReadString(*this, "TYPE", found); }

void m3dParamFeatureVectorC::setType(const mzComStringC& type) { m3dParamWriteString(*this, "TYPE", type); }

// The type text is the only link to the descriptor: two vectors of one document with an equal
// "TYPE" share it, and setType alone switches a vector to other names and flags without touching
// its values.
m3dParamFeatureVectorDescC m3dParamFeatureVectorC::getDescriptor() {
  if (!isValid()) return m3dParamFeatureVectorDescC();
  return getDocument().getFeatureVectorDescByType(getType());
}

// ---- lists and counts --------------------------------------------------------------------------

#define M3D_FEATVEC_LIST(Kind)                                                                         \
  m3dParamFeatureVector##Kind##ElementsC m3dParamFeatureVectorC::get##Kind##Elements() {               \
    return m3dParamFeatureVector##Kind##ElementsC(                                                     \
        getOrCreateChild(m3dParamFeatureVector##Kind##ElementsC::keyName()), 0);                       \
  }                                                                                                    \
  int32_t m3dParamFeatureVectorC::get##Kind##Count() { return get##Kind##Elements().count(); }

// Each list class supplies the key of its own child node. The 0 is the owned flag: the node
// belongs to the tree and outlives the temporary view. Counting goes through the same getter, so
// getDoubleCount() on a new vector returns 0 and leaves an empty list behind.
M3D_FEATVEC_LIST(Double)
M3D_FEATVEC_LIST(Long)
M3D_FEATVEC_LIST(String)
M3D_FEATVEC_LIST(Vector2d)
M3D_FEATVEC_LIST(Vector3d)

#undef M3D_FEATVEC_LIST

// ---- values by position and by name ------------------------------------------------------------

double m3dParamFeatureVectorC::getDoubleAt(int32_t index) { return getDoubleElements().getAt(index); }
int32_t m3dParamFeatureVectorC::getLongAt(int32_t index) { return getLongElements().getAt(index); }
mzComStringC m3dParamFeatureVectorC::getStringAt(int32_t index) { return getStringElements().getAt(index); }
vectorC2d m3dParamFeatureVectorC::getVector2dAt(int32_t index) { return getVector2dElements().getAt(index); }
vectorC3d<double> m3dParamFeatureVectorC::getVector3dAt(int32_t index) { return getVector3dElements().getAt(index); }

// A name that the descriptor does not know resolves to -1, which every list reads as its default.
double m3dParamFeatureVectorC::getDouble(const mzComStringC& name) { return getDoubleAt(getElementIndex(name)); }
// Two lookups in two places: if the descriptor names the longs "a" and "b", then "b" gives
// position 1 and getLongAt(1) reads the second long of this vector. A vector that holds just one
// long gives 0 here, although the name is known.
int32_t m3dParamFeatureVectorC::getLong(const mzComStringC& name) { return getLongAt(getLongElementIndex(name)); }
mzComStringC m3dParamFeatureVectorC::getString(const mzComStringC& name) {
  return getStringAt(getStringElementIndex(name));
}
vectorC2d m3dParamFeatureVectorC::getVector2d(const mzComStringC& name) {
  return getVector2dAt(getVector2dElementIndex(name));
}
vectorC3d<double> m3dParamFeatureVectorC::getVector3d(const mzComStringC& name) {
  return getVector3dAt(getVector3dElementIndex(name));
}

// ---- names and positions through the descriptor ------------------------------------------------

int32_t m3dParamFeatureVectorC::getElementIndex(const mzComStringC& name) {
  // Doubles are the kind whose method name leaves the kind out, so this one is written by hand
  // while the macro below makes the other four.
  return getDescriptor().getDoubleElementIndex(name);
}

#define M3D_FEATVEC_NAMES(Kind)                                                       \
  int32_t m3dParamFeatureVectorC::get##Kind##ElementIndex(const mzComStringC& name) { \
    return getDescriptor().get##Kind##ElementIndex(name);                             \
  }

M3D_FEATVEC_NAMES(Long)
M3D_FEATVEC_NAMES(String)
M3D_FEATVEC_NAMES(Vector2d)
M3D_FEATVEC_NAMES(Vector3d)

#undef M3D_FEATVEC_NAMES

mzComStringC m3dParamFeatureVectorC::getDoubleElementName(int32_t index) {
  // Only the descriptor is asked, so a position that it describes has a name even when this vector
  // holds no value there.
  return getDescriptor().getDoubleElementName(index);
}
mzComStringC m3dParamFeatureVectorC::getLongElementName(int32_t index) {
  return getDescriptor().getLongElementName(index);
}
mzComStringC m3dParamFeatureVectorC::getStringElementName(int32_t index) {
  return getDescriptor().getStringElementName(index);
}
mzComStringC m3dParamFeatureVectorC::getVector2dElementName(int32_t index) {
  return getDescriptor().getVector2dElementName(index);
}
mzComStringC m3dParamFeatureVectorC::getVector3dElementName(int32_t index) {
  return getDescriptor().getVector3dElementName(index);
}

// ---- appending ---------------------------------------------------------------------------------

int32_t m3dParamFeatureVectorC::addDouble(double value) {
  // The value gets no name here; it takes the one described for the position it lands on. Calls
  // must therefore follow the order of the descriptor's entries of this kind. The result is the
  // constant 1 and does not tell whether anything was stored.
  getDoubleElements().append(value);
  return 1;
}

int32_t m3dParamFeatureVectorC::addLong(int32_t value) {
  getLongElements().append(value);
  return 1;
}

int32_t m3dParamFeatureVectorC::addString(const mzComStringC& value) {
  getStringElements().append(value);
  return 1;
}

int32_t m3dParamFeatureVectorC::addVector2d(double x, double y) {
  // Both coordinates go over as one array because they form a single list element, which takes one
  // position and not two.
  const double xy[2] = {x, y};
  getVector2dElements().appendPoint(xy);
  return 1;
}

int32_t m3dParamFeatureVectorC::addVector3d(double x, double y, double z) {
  const double xyz[3] = {x, y, z};
  getVector3dElements().appendPoint(xyz);
  return 1;
}

// ---- flags -------------------------------------------------------------------------------------

#define M3D_FEATVEC_FLAG(Flag)                                                                                 \
  int32_t m3dParamFeatureVectorC::Flag(int32_t index) { return getDescriptor().Flag(index); }                 \
  int32_t m3dParamFeatureVectorC::Flag(const mzComStringC& name) { return getDescriptor().Flag(name); }

// Both overloads leave the work to the descriptor, which resolves a name itself. The vector's own
// values are not consulted, so a flag can be set for a position without a value.
M3D_FEATVEC_FLAG(isDoubleScaleInvariant)
M3D_FEATVEC_FLAG(isVector2dRotationInvariant)
M3D_FEATVEC_FLAG(isVector2dScaleInvariant)
M3D_FEATVEC_FLAG(isVector2dTranslationInvariant)
M3D_FEATVEC_FLAG(isVector3dRotationInvariant)
M3D_FEATVEC_FLAG(isVector3dScaleInvariant)
M3D_FEATVEC_FLAG(isVector3dTranslationInvariant)

#undef M3D_FEATVEC_FLAG

// ---- scale and transform -----------------------------------------------------------------------

// Scaling walks each list's children once instead of reading element i through a list view: every
// write moves the tree's change counter, which would make each positional read walk the list
// again. The descriptor is resolved once; reading its flags does not change which one is found.
int32_t m3dParamFeatureVectorC::scale(double factor) {
  if (!isValid()) return 0;
  m3dParamFeatureVectorDescC desc = getDescriptor();

  int32_t index = 0;
  const metaTreePtrT doubles = getOrCreateChild(m3dParamFeatureVectorDoubleElementsC::keyName());
  // Every child takes a position here, whether it holds a number or not, because the index
  // advances in the loop header even after a continue. Without invariant flags, children 2.0, a
  // non-number and 5.0 become 20.0, unchanged and 50.0 for factor 10, and the last is checked
  // against description 2.
  for (metaTreePtrT node = metaTreeGetFirstChild(doubles); node; node = metaTreeGetNextSibling(node), ++index) {
    // The number test keeps a child without a number from being overwritten with a computed one.
    if (desc.isDoubleScaleInvariant(index) || !metaTreeHoldsNumber(node)) continue;
    metaTreeSetDouble(node, metaTreeReadNumber(node) * factor);
  }

  // Positions restart for each kind, since the descriptor numbers its doubles, 2D and 3D entries
  // separately.
  index = 0;
  const mzComStringC key2d = mObjPoint2dC::keyName();
  const metaTreePtrT points2d = getOrCreateChild(m3dParamFeatureVectorVector2dElementsC::keyName());
  for (metaTreePtrT node = metaTreeGetFirstChild(points2d); node; node = metaTreeGetNextSibling(node)) {
    metaObjPoint2dC point(node, 0);
    // Unlike the doubles, only children with the point key are counted. In a list of point, other
    // child, point, the second point has position 1.
    if (!point.isKey(key2d)) continue;
    // The position is taken before the checks below, so an invariant or unreadable point still
    // uses up its number and the later points keep their own flags.
    const int32_t position = index++;
    if (desc.isVector2dScaleInvariant(position)) continue;
    double x = 0.0;
    double y = 0.0;
    int32_t ok = 0;
    point.getPoint(x, y, ok);
    if (ok) point.setPoint(x * factor, y * factor);
  }

  index = 0;
  const mzComStringC key3d = mObjPoint3dC::keyName();
  const metaTreePtrT points3d = getOrCreateChild(m3dParamFeatureVectorVector3dElementsC::keyName());
  for (metaTreePtrT node = metaTreeGetFirstChild(points3d); node; node = metaTreeGetNextSibling(node)) {
    metaObjPoint3dC point(node, 0);
    if (!point.isKey(key3d)) continue;
    const int32_t position = index++;
    // The flag covers the whole point: its three coordinates are scaled together or not at all.
    if (desc.isVector3dScaleInvariant(position)) continue;
    vectorC3d<double> p{};
    int32_t ok = 0;
    point.getPoint(p, ok);
    if (ok) point.setPoint(vectorC3d<double>{p.x * factor, p.y * factor, p.z * factor});
  }
  return 1;
}

// Returns 1 without looking at the node, whereas scale() returns 0 for a view without one.
int32_t m3dParamFeatureVectorC::transform(const matrixC4x4<double>&) { return 1; }

// ---- users -------------------------------------------------------------------------------------

pageMemC<m3dParamFeatureInstanceC> m3dParamFeatureVectorC::getFeatureInstances() {
  pageMemC<m3dParamFeatureInstanceC> out;
  // Leaving early keeps a null node out of the comparison below, where a reference to a missing
  // position also gives a null node.
  if (!isValid()) return out;
  m3dParamDocumentC doc = getDocument();
  const int32_t count = doc.getFeatureInstanceCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dParamFeatureInstanceC instance = doc.getFeatureInstance(i);
    // Identity of the node decides, not equal type or values, so a copy of this vector elsewhere
    // in the list has its own users. A reference without a number reads as 0, so such an instance
    // is reported for the vector at position 0.
    if (instance.getFeatureVectorByRef().getNode() == getNode()) out.add(instance);
  }
  return out;
}
