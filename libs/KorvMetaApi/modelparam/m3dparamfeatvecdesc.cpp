/*
 * Stores and looks up what a feature vector's values are called and which operations leave them
 * alone, with one list for each kind of value. Doubles and points have a description node with a
 * name and flags, while longs and strings have just a name, kept as a plain string in the list.
 * Access by name is a linear search that yields a position, after which the positional path is
 * used. The getters create missing keyed children, so reading a descriptor can add nodes to the
 * tree.
 */
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"

#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

// The index of the first element whose name equals the wanted one. The count is read again after
// every mismatch, so the walk follows a list that changes while names are read.
template <class CountFn, class NameFn>
int32_t indexByName(const mzComStringC& name, CountFn count, NameFn nameAt) {
  // The first match wins: with names "a", "b", "b", looking for "b" gives 1, and the third element
  // can be reached by position only. An empty list gives -1 without reading a name.
  for (int32_t i = 0; i < count(); ++i)
    if (nameAt(i) == name) return i;
  return -1;
}

// The number of children with the key among the list's children.
int32_t countKeyed(const metaObjectC& list, const mzComStringC& key) { return list.countChildrenWithKey(key); }

}  // namespace

// ---- element descriptions ----------------------------------------------------------------------

mzComStringC m3dParamFeatureVectorElementDescBaseC::getName() { return metaObjStrC(getOrCreateChild("NAME"), 0).get(); }

// Nothing compares the new name with those of the other elements. A duplicate is accepted, and the
// later element is then hidden from lookups by name.
void m3dParamFeatureVectorElementDescBaseC::setName(const mzComStringC& name) {
  metaObjStrC(getOrCreateChild("NAME"), 0).set(name);
}

// Lives in the base because double, 2D and 3D descriptions all use it.
int32_t m3dParamFeatureVectorElementDescBaseC::getScaleInvariant() { return getFlag("SCALEINV"); }
void m3dParamFeatureVectorElementDescBaseC::setScaleInvariant(int32_t flag) { setFlag("SCALEINV", flag); }

// Flags are int children, created on the first read. The number is handed on as it was read, not
// reduced to 0 or 1, so test it for non-zero, as the scaling of a vector does.
int32_t m3dParamFeatureVectorElementDescBaseC::getFlag(const char* key) {
  return metaObjIntC(getOrCreateChild(key), 0).get();
}

void m3dParamFeatureVectorElementDescBaseC::setFlag(const char* key, int32_t flag) {
  metaObjIntC(getOrCreateChild(key), 0).set(flag);
}

// ---- the descriptor: lists, counts, names ------------------------------------------------------

mzComStringC m3dParamFeatureVectorDescC::getType() { return metaObjStrC(getOrCreateChild("TYPE"), 0).get(); }

// The key comes from the class of the returned view, which keeps the two in step. The owned flag 0
// leaves the node with the tree, so entries added through a temporary view remain after it is
// gone.
m3dParamFeatureVectorDoubleElementDescsC m3dParamFeatureVectorDescC::getDoubleElementDescs() {
  return m3dParamFeatureVectorDoubleElementDescsC(getOrCreateChild(m3dParamFeatureVectorDoubleElementDescsC::keyName()),
                                                  0);
}
m3dParamFeatureVectorLongElementDescsC m3dParamFeatureVectorDescC::getLongElementDescs() {
  return m3dParamFeatureVectorLongElementDescsC(getOrCreateChild(m3dParamFeatureVectorLongElementDescsC::keyName()), 0);
}
m3dParamFeatureVectorStringElementDescsC m3dParamFeatureVectorDescC::getStringElementDescs() {
  return m3dParamFeatureVectorStringElementDescsC(getOrCreateChild(m3dParamFeatureVectorStringElementDescsC::keyName()),
                                                  0);
}
m3dParamFeatureVectorVector2dElementDescsC m3dParamFeatureVectorDescC::getVector2dElementDescs() {
  return m3dParamFeatureVectorVector2dElementDescsC(
      getOrCreateChild(m3dParamFeatureVectorVector2dElementDescsC::keyName()), 0);
}
m3dParamFeatureVectorVector3dElementDescsC m3dParamFeatureVectorDescC::getVector3dElementDescs() {
  return m3dParamFeatureVectorVector3dElementDescsC(
      getOrCreateChild(m3dParamFeatureVectorVector3dElementDescsC::keyName()), 0);
}

// Counting goes through the creating getter: a descriptor without this list reports 0 and has an
// empty one afterwards. These counts bound the searches by name further down.
int32_t m3dParamFeatureVectorDescC::getDoubleElementCount() { return getDoubleElementDescs().count(); }
int32_t m3dParamFeatureVectorDescC::getLongElementCount() { return getLongElementDescs().count(); }
int32_t m3dParamFeatureVectorDescC::getStringElementCount() { return getStringElementDescs().count(); }
int32_t m3dParamFeatureVectorDescC::getVector2dElementCount() { return getVector2dElementDescs().count(); }
int32_t m3dParamFeatureVectorDescC::getVector3dElementCount() { return getVector3dElementDescs().count(); }

// Names and flags of doubles are both read through this one step, so they treat a position outside
// the list alike. The two vector kinds have the same kind of helper.
m3dParamFeatureVectorDoubleElementDescC m3dParamFeatureVectorDescC::doubleDesc(int32_t index) {
  return getDoubleElementDescs().getElementDesc(index);
}
m3dParamFeatureVectorVector2dElementDescC m3dParamFeatureVectorDescC::vector2dDesc(int32_t index) {
  return getVector2dElementDescs().getElementDesc(index);
}
m3dParamFeatureVectorVector3dElementDescC m3dParamFeatureVectorDescC::vector3dDesc(int32_t index) {
  return getVector3dElementDescs().getElementDesc(index);
}

mzComStringC m3dParamFeatureVectorDescC::getDoubleElementName(int32_t index) { return doubleDesc(index).getName(); }
mzComStringC m3dParamFeatureVectorDescC::getVector2dElementName(int32_t index) { return vector2dDesc(index).getName(); }
mzComStringC m3dParamFeatureVectorDescC::getVector3dElementName(int32_t index) { return vector3dDesc(index).getName(); }
// A negative index names nothing (the list's own -1 would be its last string).
mzComStringC m3dParamFeatureVectorDescC::getLongElementName(int32_t index) {
  // The guard matters because a failed search yields -1:
  // getLongElementName(getLongElementIndex("x")) for an unknown "x" gives "" and not the name of
  // the last long.
  return index < 0 ? mzComStringC() : getLongElementDescs().get(index);
}
mzComStringC m3dParamFeatureVectorDescC::getStringElementName(int32_t index) {
  return index < 0 ? mzComStringC() : getStringElementDescs().get(index);
}

// ---- indexes by name ---------------------------------------------------------------------------

int32_t m3dParamFeatureVectorDescC::getDoubleElementIndex(const mzComStringC& name) {
  // Each lambda fetches the list again, so a match at position 2 costs three counts and three name
  // reads. Callers that need the same element repeatedly do better to keep the position. The
  // lambdas capture this but are used only during the call.
  return indexByName(
      name, [this] { return getDoubleElementCount(); }, [this](int32_t i) { return getDoubleElementName(i); });
}
int32_t m3dParamFeatureVectorDescC::getLongElementIndex(const mzComStringC& name) {
  return indexByName(
      name, [this] { return getLongElementCount(); }, [this](int32_t i) { return getLongElementName(i); });
}
// Each kind is searched alone. The same name may stand in the string list and in the double list
// at different positions, so an index must be used with the kind it came from.
int32_t m3dParamFeatureVectorDescC::getStringElementIndex(const mzComStringC& name) {
  return indexByName(
      name, [this] { return getStringElementCount(); }, [this](int32_t i) { return getStringElementName(i); });
}
int32_t m3dParamFeatureVectorDescC::getVector2dElementIndex(const mzComStringC& name) {
  return indexByName(
      name, [this] { return getVector2dElementCount(); }, [this](int32_t i) { return getVector2dElementName(i); });
}
int32_t m3dParamFeatureVectorDescC::getVector3dElementIndex(const mzComStringC& name) {
  return indexByName(
      name, [this] { return getVector3dElementCount(); }, [this](int32_t i) { return getVector3dElementName(i); });
}

// ---- adding elements ---------------------------------------------------------------------------

int32_t m3dParamFeatureVectorDescC::addDoubleElement(const mzComStringC& name, int32_t scaleInvariant) {
  // The new description is already in the list when the setters run; they fill it through the
  // returned view. The flag is written even when it is 0.
  m3dParamFeatureVectorDoubleElementDescC desc = getDoubleElementDescs().addElementDesc();
  desc.setName(name);
  desc.setScaleInvariant(scaleInvariant);
  return 1;
}

// The string appended is the entire description. There is no flag to pass, since scaling a vector
// does not touch its longs.
int32_t m3dParamFeatureVectorDescC::addLongElement(const mzComStringC& name) {
  getLongElementDescs().appendString(name);
  return 1;
}

int32_t m3dParamFeatureVectorDescC::addStringElement(const mzComStringC& name) {
  // As with the longs, the order of these calls fixes the positions, and a vector's strings must
  // be appended in the same order to get the right names.
  getStringElementDescs().appendString(name);
  return 1;
}

namespace {
// The view is taken by value so that the temporary returned by addElementDesc() can be passed
// directly; the setters still write to the node it refers to. One template serves 2D and 3D
// because both description classes have the same setters.
template <class Desc>
void fillVectorDesc(Desc desc, const mzComStringC& name, int32_t scaleInv, int32_t transInv, int32_t rotInv) {
  desc.setName(name);
  desc.setScaleInvariant(scaleInv);
  desc.setTranslationInvariant(transInv);
  desc.setRotationInvariant(rotInv);
}
}  // namespace

int32_t m3dParamFeatureVectorDescC::addVector2dElement(const mzComStringC& name, int32_t scaleInvariant,
                                                       int32_t translationInvariant, int32_t rotationInvariant) {
  // The three flags are all int32_t, so the compiler does not notice a swap: the order is scale,
  // translation, rotation. With 1, 1, 0 an element is marked as fixed under scaling and
  // translation but not under rotation, and scaling a vector skips it.
  fillVectorDesc(getVector2dElementDescs().addElementDesc(), name, scaleInvariant, translationInvariant,
                 rotationInvariant);
  return 1;
}

int32_t m3dParamFeatureVectorDescC::addVector3dElement(const mzComStringC& name, int32_t scaleInvariant,
                                                       int32_t translationInvariant, int32_t rotationInvariant) {
  fillVectorDesc(getVector3dElementDescs().addElementDesc(), name, scaleInvariant, translationInvariant,
                 rotationInvariant);
  return 1;
}

// ---- flags -------------------------------------------------------------------------------------

// Each flag by position and by name: a name resolves to its first element's position, a name
// without an element to -1 and so to a view without node.
#define M3D_DESC_FLAG(Getter, Setter, Kind, DescOf, Read, Write)                             \
  int32_t m3dParamFeatureVectorDescC::Getter(int32_t index) { return DescOf(index).Read(); } \
  int32_t m3dParamFeatureVectorDescC::Getter(const mzComStringC& name) {                     \
    return DescOf(get##Kind##ElementIndex(name)).Read();                                     \
  }                                                                                          \
  int32_t m3dParamFeatureVectorDescC::Setter(int32_t index, int32_t flag) {                  \
    DescOf(index).Write(flag);                                                               \
    return 1;                                                                                \
  }                                                                                          \
  int32_t m3dParamFeatureVectorDescC::Setter(const mzComStringC& name, int32_t flag) {       \
    DescOf(get##Kind##ElementIndex(name)).Write(flag);                                       \
    return 1;                                                                                \
  }

// Kind picks the name search and DescOf the list that is then read, so both must mean the same
// kind; otherwise a position found in one list would be applied to another. If "r" is the second
// double, isDoubleScaleInvariant("r") reads the flag of doubleDesc(1). The setters return 1 even
// for an unknown name, so the result does not confirm that a flag was stored.
M3D_DESC_FLAG(isDoubleScaleInvariant, setDoubleScaleInvariant, Double, doubleDesc, getScaleInvariant, setScaleInvariant)
M3D_DESC_FLAG(isVector2dRotationInvariant, setVector2dRotationInvariant, Vector2d, vector2dDesc, getRotationInvariant,
              setRotationInvariant)
M3D_DESC_FLAG(isVector2dScaleInvariant, setVector2dScaleInvariant, Vector2d, vector2dDesc, getScaleInvariant,
              setScaleInvariant)
M3D_DESC_FLAG(isVector2dTranslationInvariant, setVector2dTranslationInvariant, Vector2d, vector2dDesc,
              getTranslationInvariant, setTranslationInvariant)
M3D_DESC_FLAG(isVector3dRotationInvariant, setVector3dRotationInvariant, Vector3d, vector3dDesc, getRotationInvariant,
              setRotationInvariant)
M3D_DESC_FLAG(isVector3dScaleInvariant, setVector3dScaleInvariant, Vector3d, vector3dDesc, getScaleInvariant,
              setScaleInvariant)
M3D_DESC_FLAG(isVector3dTranslationInvariant, setVector3dTranslationInvariant, Vector3d, vector3dDesc,
              getTranslationInvariant, setTranslationInvariant)

#undef M3D_DESC_FLAG

// ---- counting descriptions of a list -----------------------------------------------------------

int32_t m3dParamFeatureVectorDescC::countDoubleElementDescs(const metaObjectC& list) {
  // Works on the list passed in and not on the lists of this descriptor. Only children with the
  // description key count: two double descriptions and one child with another key give 2.
  return countKeyed(list, m3dParamFeatureVectorDoubleElementDescC::keyName());
}
int32_t m3dParamFeatureVectorDescC::countVector2dElementDescs(const metaObjectC& list) {
  return countKeyed(list, m3dParamFeatureVectorVector2dElementDescC::keyName());
}
// The three counters differ only in the key they look for, so the caller must choose the one that
// fits the kind of the list.
int32_t m3dParamFeatureVectorDescC::countVector3dElementDescs(const metaObjectC& list) {
  return countKeyed(list, m3dParamFeatureVectorVector3dElementDescC::keyName());
}
