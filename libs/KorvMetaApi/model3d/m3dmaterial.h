#pragma once
// The colour, material and creation-option views that the part builders build over their nodes.
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"

// A colour as a point of three numbers (red, green, blue).
class m3dColorRGBC : public metaObjPoint3dC {
 public:
  META_VIEW_FORMS(m3dColorRGBC, metaObjPoint3dC)
  ~m3dColorRGBC() override = default;
};

class m3dMaterialC : public metaObjectC {
 public:
  META_VIEW_FORMS(m3dMaterialC, metaObjectC)
  ~m3dMaterialC() override = default;
};

// The key of a document creation option's attribute map, a string leaf.
class mDocumentCreationOptionAttrMapKeyC : public metaObjStrC {
 public:
  static mzComStringC keyName() { return mzComStringC("CREAOPTATTRMAPKEY", -1); }
  META_VIEW_FORMS(mDocumentCreationOptionAttrMapKeyC, metaObjStrC)
  ~mDocumentCreationOptionAttrMapKeyC() override = default;
};
