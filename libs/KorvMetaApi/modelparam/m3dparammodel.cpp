#include "KorvMetaApi/modelparam/m3dparammodel.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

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


m3dParamFeatureC m3dParamModelC::getFeatureByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamFeatureC>(
      *this, "PFEATREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getFeature(p); },
      [](m3dParamFeatureC& feature, const mzComStringC& n) { return feature.getName() == n; });
}

m3dParamAttributeC m3dParamModelC::getAttributeByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamAttributeC>(
      *this, "PATTRREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttribute(p); },
      [](m3dParamAttributeC& attribute, const mzComStringC& n) { return attribute.getName() == n; });
}
