#include "KorvMetaApi/modelexchange/mclassinfo.h"

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

const char* const kInfoText = "CLASSIFICATIONINFO";

// The text parsed as a classification tree, owned by the returned view; a new empty
// "DOCCLASSIFYLIST" when the text is empty, does not parse or holds another kind of tree, so that
// the kept child always carries the list's key and is found again.
metaObjectC parseClassifyList(const mzComStringC& text) {
  if (!text.isEmpty()) {
    metaObjectC parsed = metaObjectC::fromString(text, 1);
    if (parsed.isValid() && parsed.isKey(mDocClassifyListC::keyName())) return parsed;
  }
  return metaObjectC(metaTreeNewElementNode(mDocClassifyListC::keyName()), 1);
}

}  // namespace

mzComStringC getClassificationInfo(mDocumentAttrC& attrs, int32_t* found) {
  bool ok = false;
  mzComStringC text = attrs.isValid() ? metaObjStrC::getChildString(attrs, kInfoText, &ok) : mzComStringC();
  if (found) *found = ok ? 1 : 0;
  return text;
}

void setClassificationInfo(mDocumentAttrC& attrs, const mzComStringC& text) {
  if (!attrs.isValid()) return;
  metaObjStrC(attrs.getOrCreateChild(kInfoText), 0).set(text);
  metaTreePtrT kept = attrs.findChild(mDocClassifyListC::keyName());
  if (!kept) return;
  const metaObjectC parsed = parseClassifyList(text);
  metaObjectC(kept, 0).copyContentFrom(parsed.getNode(), 1);
}

mDocClassifyListC getClassifyList(mDocumentAttrC& attrs) {
  if (!attrs.isValid()) return mDocClassifyListC();
  if (metaTreePtrT kept = attrs.findChild(mDocClassifyListC::keyName())) return mDocClassifyListC(kept, 0);
  metaObjectC parsed = parseClassifyList(getClassificationInfo(attrs));
  parsed.detach(0);  // the attributes node takes it over
  return mDocClassifyListC(attrs.appendChild(parsed.getNode()), 0);
}

void setClassifyList(mDocumentAttrC& attrs, const mDocClassifyListC& list) {
  if (!attrs.isValid() || !list.isValid()) return;
  if (metaTreePtrT kept = attrs.findChild(mDocClassifyListC::keyName()))
    if (kept != list.getNode()) metaObjectC(kept, 0).copyContentFrom(list.getNode(), 1);
  metaObjStrC(attrs.getOrCreateChild(kInfoText), 0).set(list.toString(1, 0));
}

mDocClassifyInfoC getInfoByName(const mDocClassifyListC& list, const mzComStringC& name) {
  const int32_t n = list.count();
  for (int32_t i = 0; i < n; ++i) {
    mDocClassifyInfoC info = list.get(i);
    bool found = false;
    const mzComStringC infoName = info.getName(&found);
    if (found && infoName == name) return info;
  }
  return mDocClassifyInfoC();
}

bool isOfClass(mDocClassifyIdInfoC& idInfo, const mzComStringC& classId) {
  if (!idInfo.isValid()) return false;
  if (idInfo.getClassId() == classId) return true;
  const mDocClassifyIdInfoParentListC parents = idInfo.getParentList();
  return parents.isValid() && parents.find(classId) != -1;
}

pageMemC<mDocClassifyIdInfoC> findIdInfos(mDocClassifyInfoC& info, const mzComStringC& classId) {
  pageMemC<mDocClassifyIdInfoC> out;
  if (!info.isValid()) return out;
  const mDocClassifyIdListC ids = info.getIdList();
  for (int32_t i = 0; i < ids.count(); ++i) {
    mDocClassifyIdInfoC entry = ids.get(i);
    if (isOfClass(entry, classId)) out.add(entry);
  }
  return out;
}

mDocClassifyIdInfoC getIdInfo(mDocClassifyInfoC& info, const mzComStringC& classId, int32_t index) {
  const pageMemC<mDocClassifyIdInfoC> entries = findIdInfos(info, classId);
  const mDocClassifyIdInfoC* entry = entries.at(index);
  return entry ? *entry : mDocClassifyIdInfoC();
}

mDocClassifyIdInfoC findIdInfoByVar(mDocClassifyInfoC& info, const mzComStringC& classId, const mzComStringC& key,
                                    const mzComStringC& match, const mzComStringC& value) {
  pageMemC<mDocClassifyIdInfoC> entries = findIdInfos(info, classId);
  for (int32_t i = 0; i < entries.count(); ++i)
    if (getVarValue(entries[i], key, match, mzComStringC()) == value) return entries[i];
  return mDocClassifyIdInfoC();
}

mDocClassifyVarInfoC findVar(const mDocClassifyVarListC& list, const mzComStringC& key, const mzComStringC& value) {
  if (!list.isValid() || key.isEmpty()) return mDocClassifyVarInfoC();
  metaObjectC templ(metaTreeNewElementNode(mDocClassifyVarInfoC::keyName()), 1);
  metaObjStrC(templ.createChild(key), 0).set(value);
  return mDocClassifyVarInfoC(metaFindChildMatching(list, templ), 0);
}

mzComStringC getVarValue(mDocClassifyIdInfoC& idInfo, const mzComStringC& key, const mzComStringC& match,
                         const mzComStringC& defaultValue) {
  if (!idInfo.isValid()) return defaultValue;
  mDocClassifyVarInfoC var = findVar(idInfo.getVarList(), key, match);
  if (!isVarInfo(var)) return defaultValue;
  return var.getValue();
}

mzComStringC getVarValueById(mDocClassifyIdInfoC& idInfo, const mzComStringC& varId, const mzComStringC& defaultValue) {
  return getVarValue(idInfo, mzComStringC("VARID"), varId, defaultValue);
}

mzComStringC getVarValueByName(mDocClassifyIdInfoC& idInfo, const mzComStringC& varName,
                               const mzComStringC& defaultValue) {
  return getVarValue(idInfo, mzComStringC("VARNAME"), varName, defaultValue);
}

mDocClassifyVarInfoC getVarByName(mDocClassifyIdInfoC& idInfo, const mzComStringC& varName) {
  if (!idInfo.isValid()) return mDocClassifyVarInfoC();
  return findVar(idInfo.getVarList(), mzComStringC("VARNAME"), varName);
}

bool isVarInfo(metaTreePtrT node) {
  return node && metaObjectC(node, 0).isKey(mDocClassifyVarInfoC::keyName());
}
