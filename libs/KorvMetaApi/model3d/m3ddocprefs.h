#pragma once
// Document preference views: mDocumentPrefsC under every document's preferences, m3dDocPrefsC
// under the 3D documents'.
#include "KorvMetaApi/metaread/metadocument.h"

class mDocumentPrefsC : public metaObjectC {
 public:
  META_VIEW_FORMS(mDocumentPrefsC, metaObjectC)
  ~mDocumentPrefsC() override = default;
};

class m3dDocPrefsC : public mDocumentPrefsC {
 public:
  META_VIEW_FORMS(m3dDocPrefsC, mDocumentPrefsC)
  ~m3dDocPrefsC() override = default;
};
