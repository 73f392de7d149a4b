/*
 * Gives the parametric entities their registration, their keyed values and their links to one
 * another. A keyed value is a child of a node named by the key, and the read and write helpers
 * here are the common path to it. A link is stored as an integer position, not as a pointer:
 * resolving it reads the number, climbs to the enclosing "PDOC" node and asks that document for
 * the list child at the position. This works because the document's lists only grow at the end.
 */
#include "KorvMetaApi/modelparam/m3dparamentity.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

// Each line names the class, its base and the base's name as text, and the last two must agree.
// Part and assembly classes name the model or model instance class as base, so they sit one level
// below the others.
META_REGISTER_HELPER(m3dParamModelC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamModelInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamPartC, m3dParamModelC, "m3dParamModelC")
META_REGISTER_HELPER(m3dParamAssemblyC, m3dParamModelC, "m3dParamModelC")
META_REGISTER_HELPER(m3dParamPartInstanceC, m3dParamModelInstanceC, "m3dParamModelInstanceC")
META_REGISTER_HELPER(m3dParamAssemblyInstanceC, m3dParamModelInstanceC, "m3dParamModelInstanceC")

META_REGISTER_HELPER(m3dParamAnnotationC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamAnnotationInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamAttachmentC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamAttachmentInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamAttributeC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamAttributeInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamClassificationC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamClassificationEntryC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamClassificationEntryInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamClassificationValueC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamClassificationValueInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureInstanceC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureVectorC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureVectorDescC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureVectorDoubleElementDescC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureVectorVector2dElementDescC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamFeatureVectorVector3dElementDescC, m3dParamEntityC, "m3dParamEntityC")
META_REGISTER_HELPER(m3dParamLocationC, m3dParamEntityC, "m3dParamEntityC")

// ---- keyed values ------------------------------------------------------------------------------

int32_t m3dParamReadInt(metaObjectC& owner, const char* key, bool* found) {
  // Even a read creates the key node when it is missing, so asking for an absent value can change
  // the tree; found is then false and the result 0.
  const metaTreePtrT node = owner.getOrCreateChild(key);
  int32_t has = 0;
  const int32_t value = node ? metaObjIntC(node, 0).get(has) : 0;
  if (found) *found = has != 0;
  return has ? value : 0;
}

void m3dParamWriteInt(metaObjectC& owner, const char* key, int32_t value) {
  const metaTreePtrT node = owner.getOrCreateChild(key);
  if (!node) return;
  metaObjectC keyed(node, 0);
  // Clearing first keeps a single value under the key: writing 7 over 5 leaves only the 7, where a
  // plain append would leave both, with 5 still in front.
  keyed.removeAllChildren();
  keyed.appendChild(metaTreeNewIntNode(value), 0);
}

mzComStringC m3dParamReadString(metaObjectC& owner, const char* key, bool* found) {
  return metaObjStrC::getChildString(owner, key, found);
}

void m3dParamWriteString(metaObjectC& owner, const char* key, const mzComStringC& value) {
  const metaTreePtrT node = owner.getOrCreateChild(key);
  if (!node) return;
  metaObjectC keyed(node, 0);
  // Old children go first here too, whatever their type. An empty text gets no special treatment
  // and does not remove the key.
  keyed.removeAllChildren();
  keyed.appendChild(metaTreeNewStringNode(value), 0);
}

// ---- the entity base ---------------------------------------------------------------------------

int32_t m3dParamEntityC::scale(double factor) { return metaForward(this, &m3dParamEntityC::scale, factor); }

int32_t m3dParamEntityC::transform(const matrixC4x4<double>& m) {
  return metaForward(this, &m3dParamEntityC::transform, m);
}

// The document view does not own its node. For an entity outside any "PDOC" tree it has no node,
// and the lookups by reference then end in views without node as well.
m3dParamDocumentC m3dParamEntityC::getDocument() const {
  return m3dParamDocumentC(findAncestorWithKey(mzComStringC("PDOC", -1)), 0);
}

mzComStringC m3dParamEntityC::getName(bool* found) { return m3dParamReadString(*this, "NAME", found); }

m3dParamEntityC* m3dParamEntityC::prototypeForKey(const mzComStringC& key) {
  // The cast gives null both when no helper is found for the key and when the one found is not an
  // entity, so callers must test the result.
  return dynamic_cast<m3dParamEntityC*>(metaObjectInterfaceHlpGlbC::findHelper(interfaceIndex(), key));
}

// ---- single references: a reference that holds no number reads 0 --------------------------

int32_t m3dParamEntityC::getModelRef(bool* found) { return m3dParamReadInt(*this, "PMODELREF", found); }

// A stored 2 leads to the third child of the model list. A missing reference reads 0 and so leads
// to the first; use getModelRef with found to tell the two cases apart.
m3dParamModelC m3dParamEntityC::getModelByRef() { return getDocument().getModel(getModelRef()); }

m3dParamLocationC m3dParamEntityC::getLocationByRef() {
  // Passing no found flag means the caller cannot learn here whether the position was stored or is
  // the default 0.
  return getDocument().getLocation(m3dParamReadInt(*this, "PLOCATIONREF", nullptr));
}

m3dParamFeatureVectorC m3dParamEntityC::getFeatureVectorByRef() {
  // The number counts positions in the list that findFeatureVector searches, so a non-negative
  // result from there fits this reference.
  return getDocument().getFeatureVector(m3dParamReadInt(*this, "PFEATUREVECTORREF", nullptr));
}
