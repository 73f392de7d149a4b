#include "KorvMetaApi/modelparam/m3dparammodelinst.h"

#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

// ---- model instances ---------------------------------------------------------------------------

m3dParamAttributeInstanceC m3dParamModelInstanceC::getAttributeInstanceByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamAttributeInstanceC>(
      *this, "PATTRIREFS", name, [](m3dParamDocumentC& doc, int32_t p) { return doc.getAttributeInstance(p); },
      [](m3dParamAttributeInstanceC& instance, const mzComStringC& n) {
        // An instance whose attribute is missing has no name.
        m3dParamAttributeC attribute = instance.getAttribute();
        return attribute.isValid() && attribute.getName() == n;
      });
}

m3dParamFeatureInstanceC m3dParamModelInstanceC::getFeatureInstanceByName(const mzComStringC& name) {
  return m3dParamFindNamed<m3dParamFeatureInstanceC>(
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
