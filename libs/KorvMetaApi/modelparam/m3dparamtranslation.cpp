/*
 * Stores and looks up an entity's translated texts. The entity operations reach the dictionary
 * through getTranslations, which creates it when absent, so even a count or a failed lookup can
 * leave an empty one behind.
 */
#include "KorvMetaApi/modelparam/m3dparamtranslation.h"

m3dParamLanguageC::m3dParamLanguageC(int owned) : metaObjectVirtualDataBaseC(), metaObjStrC() {
  const metaObjectC fresh(keyName(), 0);
  setNode(fresh.getNode(), owned ? 1 : 0);
}

m3dParamTranslationPairC m3dParamTranslationsC::findPairByText(const mzComStringC& language) {
  if (!getNode()) return m3dParamTranslationPairC();
  // key owns the temporary node and releases it on return; being const, it is filled through a
  // second, non-owning view of the same node.
  const m3dParamLanguageC key(1);
  m3dParamLanguageC(key.getNode(), 0).set(language);
  return findPair(key);
}

m3dParamTranslationsC m3dParamEntityC::getTranslations() {
  return m3dParamTranslationsC(getOrCreateChild(m3dParamTranslationsC::keyName()), 0);
}

int32_t m3dParamEntityC::addTranslation(const mzComStringC& language, const mzComStringC& text) {
  if (!isValid()) return 0;
  m3dParamTranslationPairC pair = getTranslations().addPair();
  pair.getKey().set(language);
  pair.getValue().set(text);
  return 1;
}

int32_t m3dParamEntityC::getTranslationCount() { return getTranslations().count(); }

// A missing language and an empty translation both give an empty string.
mzComStringC m3dParamEntityC::getTranslation(const mzComStringC& language) {
  m3dParamTranslationPairC pair = getTranslations().findPairByText(language);
  if (!pair.isValid()) return mzComStringC();
  return pair.getValue().get();
}
