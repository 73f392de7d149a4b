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

// A new last child of the element's key under the list; a view without node when the list has none.
template <class T>
T appendRecord(metaObjectC& list) {
  return T(list.createChild(T::keyName()), 0);
}

}  // namespace

// ---- variable records --------------------------------------------------------------------------

mzComStringC mDocClassifyVarInfoC::getVarId(bool* found) { return readString(*this, "VARID", found); }
mzComStringC mDocClassifyVarInfoC::getVarName(bool* found) { return readString(*this, "VARNAME", found); }
mzComStringC mDocClassifyVarInfoC::getValue(bool* found) { return readString(*this, "VALUE", found); }
mzComStringC mDocClassifyVarInfoC::getUnit(bool* found) { return readString(*this, "UNIT", found); }
void mDocClassifyVarInfoC::setVarId(const mzComStringC& varId) { writeString(*this, "VARID", varId); }
void mDocClassifyVarInfoC::setVarName(const mzComStringC& varName) { writeString(*this, "VARNAME", varName); }
void mDocClassifyVarInfoC::setValue(const mzComStringC& value) { writeString(*this, "VALUE", value); }
void mDocClassifyVarInfoC::setUnit(const mzComStringC& unit) { writeString(*this, "UNIT", unit); }

mDocClassifyVarInfoC mDocClassifyVarListC::addVarInfo() { return appendRecord<mDocClassifyVarInfoC>(*this); }

// ---- id records --------------------------------------------------------------------------------

mzComStringC mDocClassifyIdInfoC::getClassId(bool* found) { return readString(*this, "CLASSID", found); }
mzComStringC mDocClassifyIdInfoC::getInstId(bool* found) { return readString(*this, "INSTID", found); }
void mDocClassifyIdInfoC::setClassId(const mzComStringC& classId) { writeString(*this, "CLASSID", classId); }
void mDocClassifyIdInfoC::setInstId(const mzComStringC& instId) { writeString(*this, "INSTID", instId); }

mDocClassifyVarListC mDocClassifyIdInfoC::getVarList() {
  return mDocClassifyVarListC(getOrCreateChild(mDocClassifyVarListC::keyName()), 0);
}

mDocClassifyIdInfoParentListC mDocClassifyIdInfoC::getParentList() const {
  return mDocClassifyIdInfoParentListC(findChild(mDocClassifyIdInfoParentListC::keyName()), 0);
}

mDocClassifyIdInfoC mDocClassifyIdListC::addIdInfo() { return appendRecord<mDocClassifyIdInfoC>(*this); }

// ---- classification records --------------------------------------------------------------------

mzComStringC mDocClassifyInfoC::getName(bool* found) { return readString(*this, "NAME", found); }
void mDocClassifyInfoC::setName(const mzComStringC& name) { writeString(*this, "NAME", name); }

mDocClassifyIdListC mDocClassifyInfoC::getIdList() {
  return mDocClassifyIdListC(getOrCreateChild(mDocClassifyIdListC::keyName()), 0);
}

mDocClassifyInfoC mDocClassifyListC::addInfo() { return appendRecord<mDocClassifyInfoC>(*this); }
