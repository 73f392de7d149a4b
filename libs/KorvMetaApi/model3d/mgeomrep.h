#pragma once
// Geometry representations of a document: the interface mGeomRepresentationC (its operations are
// the exchange descriptions') and the alternative-format representation "ALTFMTREP", registered
// under "mGeomRepresentationC".
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mGeomRepresentationC : public metaObjectC {
  META_INTERFACE_CLASS(mGeomRepresentationC, "mGeomRepresentationC")

 public:
  META_VIEW_FORMS(mGeomRepresentationC, metaObjectC)
  ~mGeomRepresentationC() override = default;
};

class mGeomRepAltFormatC : public mGeomRepresentationC {
 public:
  META_CLASS_KEYNAME(mGeomRepAltFormatC)
  META_VIEW_FORMS(mGeomRepAltFormatC, mGeomRepresentationC)
  ~mGeomRepAltFormatC() override = default;
};
