#pragma once
// Document preference views: mDocumentPrefsC under every document's preferences, m3dDocPrefsC
// under the 3D documents'.
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

// mDocumentPrefsC (with the unit base) lives with the other document base views.
class m3dDocPrefsC : public mDocumentPrefsC {
 public:
  META_VIEW_FORMS(m3dDocPrefsC, mDocumentPrefsC)
  // A view of another view's node (by the ownership rules), with the owned flag (-1 keeps it).
  m3dDocPrefsC(const metaObjectC& other, int owned) : metaObjectVirtualDataBaseC(), mDocumentPrefsC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~m3dDocPrefsC() override = default;
};

// The document name prefixes "DOCNAMEPRE": a list of strings.
class mDocumentNamePrefixC : public metaObjListStrContainerC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCNAMEPRE", -1); }
  using metaObjListStrContainerC::metaObjListStrContainerC;
  mDocumentNamePrefixC(const mDocumentNamePrefixC& other)
      : metaObjectVirtualDataBaseC(), metaObjListStrContainerC(other) {}
  mDocumentNamePrefixC& operator=(const mDocumentNamePrefixC& other) = default;
};
