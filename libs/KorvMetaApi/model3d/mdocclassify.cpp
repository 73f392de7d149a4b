#include "KorvMetaApi/model3d/mdocclassify.h"

#include "KorvMetaApi/metaread/metaleaf.h"

namespace {

mzComStringC readString(metaObjectC& record, const char* key, bool* found) {
  int32_t has = 0;
  const metaTreePtrT node = record.getOrCreateChild(key);
  const mzComStringC value = node ? metaObjStrC(node, 0).get(has) : mzComStringC();
  if (found) *found = has != 0;
  return value;
}

void writeString(metaObjectC& record, const char* key, const mzComStringC& value) {
  if (const metaTreePtrT node = record.getOrCreateChild(key)) metaObjStrC(node, 0).set(value);
}

}  // namespace

mzComStringC mDocClassifyIdInfoC::getClassId(bool* found) { return readString(*this, "CLASSID", found); }
mzComStringC mDocClassifyIdInfoC::getInstId(bool* found) { return readString(*this, "INSTID", found); }
void mDocClassifyIdInfoC::setClassId(const mzComStringC& classId) { writeString(*this, "CLASSID", classId); }
void mDocClassifyIdInfoC::setInstId(const mzComStringC& instId) { writeString(*this, "INSTID", instId); }
