#pragma once
// Document preference views: mDocumentPrefsC under every document's preferences, m3dDocPrefsC
// under the 3D documents'.
#include "KorvMetaApi/metaread/metadocument.h"

// mDocumentPrefsC (with the unit base) lives with the other document base views.
class m3dDocPrefsC : public mDocumentPrefsC {
 public:
  META_VIEW_FORMS(m3dDocPrefsC, mDocumentPrefsC)
  ~m3dDocPrefsC() override = default;
};
