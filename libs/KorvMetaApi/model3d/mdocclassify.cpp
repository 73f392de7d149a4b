/*
 * Gives string fields of classification records a home as keyed children of tree nodes and
 * searches those records by class, variable or name. The class lookups build on findIdInfos, which
 * asks isOfClass about each id record; the variable lookups build on findVar, which matches
 * against a small template node. Results are views that refer to nodes in the same tree, so a
 * change made through a result changes the document. The lookups use the creating getters, so even
 * a search can add empty children to the records it visits.
 */
#include "KorvMetaApi/model3d/mdocclassify.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// The flag starts at 0, so a record without node reports found false without reaching the leaf.
// The record is not const because reading may add the child.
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
  // The owned flag 0 leaves the new node to the list's tree; the returned view only refers to it.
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

// Uses findChild, unlike getVarList, so testing many records in isOfClass does not add an empty
// parent list to each.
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

// ---- lookups -----------------------------------------------------------------------------------

bool mDocClassifyVarInfoC::isVarInfo(metaTreePtrT node) { return node && metaObjectC(node, 0).isKey(keyName()); }

mDocClassifyVarInfoC mDocClassifyVarListC::findVar(const mzComStringC& key, const mzComStringC& value) const {
  if (!isValid() || key.isEmpty()) return mDocClassifyVarInfoC();
  // The template is a record with a single child, for example "VARNAME" holding "Width", and it
  // matches a variable with that child whatever its "VALUE" or "UNIT" is. The owned flag 1 ties
  // this temporary node to the local view; the result refers to the list's own node and does not
  // depend on the template.
  metaObjectC templ(metaTreeNewElementNode(mDocClassifyVarInfoC::keyName()), 1);
  metaObjStrC(templ.createChild(key), 0).set(value);
  return mDocClassifyVarInfoC(metaFindChildMatching(*this, templ), 0);
}

bool mDocClassifyIdInfoC::isOfClass(const mzComStringC& classId) {
  if (!isValid()) return false;
  // A record without "CLASSID" reads as "" here, so an empty classId matches it. The parent list
  // is consulted only when the record's own id differs.
  if (getClassId() == classId) return true;
  const mDocClassifyIdInfoParentListC parents = getParentList();
  return parents.isValid() && parents.find(classId) != -1;
}

// The default stands in for a missing variable, not for a missing value. With default "0", a
// record lacking the variable gives "0", while a variable that exists without "VALUE" text gives
// "".
mzComStringC mDocClassifyIdInfoC::getVarValue(const mzComStringC& key, const mzComStringC& match,
                                              const mzComStringC& defaultValue) {
  if (!isValid()) return defaultValue;
  mDocClassifyVarInfoC var = getVarList().findVar(key, match);
  if (!mDocClassifyVarInfoC::isVarInfo(var)) return defaultValue;
  return var.getValue();
}

mzComStringC mDocClassifyIdInfoC::getVarValueById(const mzComStringC& varId, const mzComStringC& defaultValue) {
  return getVarValue(mzComStringC("VARID", -1), varId, defaultValue);
}

mzComStringC mDocClassifyIdInfoC::getVarValueByName(const mzComStringC& varName, const mzComStringC& defaultValue) {
  return getVarValue(mzComStringC("VARNAME", -1), varName, defaultValue);
}

// Hands out the record itself instead of its value, so the caller can also read "UNIT" or write to
// the variable.
mDocClassifyVarInfoC mDocClassifyIdInfoC::getVarByName(const mzComStringC& varName) {
  if (!isValid()) return mDocClassifyVarInfoC();
  return getVarList().findVar(mzComStringC("VARNAME", -1), varName);
}

// Walks the id list once in child order and collects a view for each match. The array is a
// snapshot: a record added or given another class later does not change it.
pageMemC<mDocClassifyIdInfoC> mDocClassifyInfoC::findIdInfos(const mzComStringC& classId) {
  pageMemC<mDocClassifyIdInfoC> out;
  if (!isValid()) return out;
  const mDocClassifyIdListC ids = getIdList();
  for (int32_t i = 0; i < ids.count(); ++i) {
    mDocClassifyIdInfoC entry = ids.get(i);
    if (entry.isOfClass(classId)) out.add(entry);
  }
  return out;
}

// The index counts matching records, not list positions: with classes A, B, A and no parent lists,
// index 1 for A is the third child. Each call searches the whole list again, so a loop over many
// indexes is better served by one call of findIdInfos.
mDocClassifyIdInfoC mDocClassifyInfoC::getIdInfo(const mzComStringC& classId, int32_t index) {
  const pageMemC<mDocClassifyIdInfoC> entries = findIdInfos(classId);
  const mDocClassifyIdInfoC* entry = entries.at(index);
  // The view is returned by value because the array holding it ends with this function; the node
  // it refers to stays in the tree.
  return entry ? *entry : mDocClassifyIdInfoC();
}

mDocClassifyIdInfoC mDocClassifyInfoC::findIdInfoByVar(const mzComStringC& classId, const mzComStringC& key,
                                                       const mzComStringC& match, const mzComStringC& value) {
  pageMemC<mDocClassifyIdInfoC> entries = findIdInfos(classId);
  // A record without the variable yields the empty default, so an empty value also selects the
  // first record that lacks the variable.
  for (int32_t i = 0; i < entries.count(); ++i)
    if (entries[i].getVarValue(key, match, mzComStringC()) == value) return entries[i];
  return mDocClassifyIdInfoC();
}

mDocClassifyInfoC mDocClassifyListC::getInfoByName(const mzComStringC& name) const {
  const int32_t n = count();
  for (int32_t i = 0; i < n; ++i) {
    mDocClassifyInfoC info = get(i);
    bool found = false;
    const mzComStringC infoName = info.getName(&found);
    // The found flag keeps a record without "NAME" text from matching an empty name.
    if (found && infoName == name) return info;
  }
  return mDocClassifyInfoC();
}
