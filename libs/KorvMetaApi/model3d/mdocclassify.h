#pragma once
// Document classification records: the id record "DOCCLASSIFYIDINFO" of one use of a
// classification class, with its class id "CLASSID" and instance id "INSTID" (both strings held
// by the first child of their keyed node). The annotation search by classification reference
// compares an annotation's class reference with these two values.
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mDocClassifyIdInfoC : public metaObjectC {
 public:
  static mzComStringC keyName() { return mzComStringC("DOCCLASSIFYIDINFO", -1); }
  META_VIEW_FORMS(mDocClassifyIdInfoC, metaObjectC)
  ~mDocClassifyIdInfoC() override = default;

  // "CLASSID" / "INSTID": the keyed child is created when missing; the empty string (found false)
  // when it holds no text. Nothing without a node.
  mzComStringC getClassId(bool* found = nullptr);
  mzComStringC getInstId(bool* found = nullptr);
  void setClassId(const mzComStringC& classId);
  void setInstId(const mzComStringC& instId);
};
