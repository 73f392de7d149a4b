#include "KorvMetaApi/modelparam/m3dparamentity.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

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
  keyed.removeAllChildren();
  keyed.appendChild(metaTreeNewStringNode(value), 0);
}

// ---- the entity base ---------------------------------------------------------------------------

int32_t m3dParamEntityC::scale(double factor) { return metaForward(this, &m3dParamEntityC::scale, factor); }

int32_t m3dParamEntityC::transform(const matrixC4x4<double>& m) {
  return metaForward(this, &m3dParamEntityC::transform, m);
}

m3dParamDocumentC m3dParamEntityC::getDocument() const {
  return m3dParamDocumentC(findAncestorWithKey(mzComStringC("PDOC", -1)), 0);
}

mzComStringC m3dParamEntityC::getName(bool* found) { return m3dParamReadString(*this, "NAME", found); }

// ---- models ------------------------------------------------------------------------------------

m3dParamModelInstanceReferencesC m3dParamModelC::getInstanceReferences() {
  return m3dParamModelInstanceReferencesC(getOrCreateChild(m3dParamModelInstanceReferencesC::keyName()), 0);
}

int32_t m3dParamModelC::getInstanceCount() { return getInstanceReferences().count(); }

m3dParamModelInstanceC m3dParamModelC::getInstance(int32_t index) {
  bool found = false;
  const int32_t position = getInstanceReferences().getReference(index, &found);
  return found ? getDocument().getModelInstance(position) : m3dParamModelInstanceC();
}

m3dParamModelInstanceC m3dParamModelC::getInstanceByName(const mzComStringC& name) {
  for (int32_t i = 0; i < getInstanceCount(); ++i) {
    m3dParamModelInstanceC instance = getInstance(i);
    if (instance.isValid() && instance.getName() == name) return instance;
  }
  return m3dParamModelInstanceC();
}

bool m3dParamModelC::addInstanceReference(int32_t position) { return getInstanceReferences().append(position); }

namespace {

// The first entity named in the owner's reference list refsKey (positions resolved by resolve)
// that matches name; a view without node when none does.
template <class V, class Resolve, class Matches>
V findNamed(m3dParamEntityC& owner, const char* refsKey, const mzComStringC& name, Resolve resolve, Matches matches) {
  if (!owner.isValid()) return V();
  m3dParamDocumentC doc = owner.getDocument();
  const m3dParamReferenceListC refs(owner.getOrCreateChild(refsKey), 0);
  for (int32_t i = 0; i < refs.count(); ++i) {
    bool found = false;
    const int32_t position = refs.getReference(i, &found);
    if (!found) continue;
    V entity = resolve(doc, position);
    if (entity.isValid() && matches(entity, name)) return entity;
  }
  return V();
}

}  // namespace

m3dParamFeatureC m3dParamModelC::getFeatureByName(const mzComStringC& name) {
  return findNamed<m3dParamFeatureC>(
      *this, "PFEATREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getFeature(p); },
      [](m3dParamFeatureC& feature, const mzComStringC& n) { return feature.getName() == n; });
}

m3dParamAttributeC m3dParamModelC::getAttributeByName(const mzComStringC& name) {
  return findNamed<m3dParamAttributeC>(
      *this, "PATTRREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttribute(p); },
      [](m3dParamAttributeC& attribute, const mzComStringC& n) { return attribute.getName() == n; });
}

// ---- model instances ---------------------------------------------------------------------------

m3dParamAttributeInstanceC m3dParamModelInstanceC::getAttributeInstanceByName(const mzComStringC& name) {
  return findNamed<m3dParamAttributeInstanceC>(
      *this, "PATTRIREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttributeInstance(p); },
      [](m3dParamAttributeInstanceC& instance, const mzComStringC& n) {
        // An instance whose attribute is missing has no name.
        m3dParamAttributeC attribute = instance.getAttribute();
        return attribute.isValid() && attribute.getName() == n;
      });
}

m3dParamFeatureInstanceC m3dParamModelInstanceC::getFeatureInstanceByName(const mzComStringC& name) {
  return findNamed<m3dParamFeatureInstanceC>(
      *this, "PFEATIREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getFeatureInstance(p); },
      [](m3dParamFeatureInstanceC& instance, const mzComStringC& n) {
        bool found = false;
        const int32_t position = m3dParamReadInt(instance, "PFEATUREREF", &found);
        m3dParamFeatureC feature = found ? instance.getDocument().getFeature(position) : m3dParamFeatureC();
        return feature.isValid() && feature.getName() == n;
      });
}

mzComStringC m3dParamModelInstanceC::getMIdent() {
  m3dParamAttributeInstanceC midEnt = getAttributeInstanceByName(mzComStringC("MIDENT", -1));
  return midEnt.isValid() ? midEnt.getValue() : mzComStringC();
}

// ---- feature vectors ---------------------------------------------------------------------------

m3dParamFeatureVectorC::m3dParamFeatureVectorC(int owned)
    : metaObjectVirtualDataBaseC(metaTreeNewElementNode(keyName()), owned), m3dParamEntityC() {}

mzComStringC m3dParamFeatureVectorC::getType(bool* found) { return m3dParamReadString(*this, "TYPE", found); }

void m3dParamFeatureVectorC::setType(const mzComStringC& type) { m3dParamWriteString(*this, "TYPE", type); }
