#pragma once
// The parametric document "PDOC" (registered under "m3dDocumentC" only) and its preferences
// "PDOCPREFS".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3ddocprefs.h"

class m3dParamDocumentC : public m3dDocumentC {
 public:
  META_CLASS_KEYNAME(m3dParamDocumentC)
  META_VIEW_FORMS(m3dParamDocumentC, m3dDocumentC)
  ~m3dParamDocumentC() override = default;
};

class m3dParamDocumentPreferencesC : public m3dDocPrefsC {
 public:
  static mzComStringC keyName() { return mzComStringC("PDOCPREFS", -1); }
  META_VIEW_FORMS(m3dParamDocumentPreferencesC, m3dDocPrefsC)
  ~m3dParamDocumentPreferencesC() override = default;
};
