/*
 * Turns the classification of a parametric model instance into document classification records.
 * fillDocClassifyList walks the entry instances, finds or adds the record named after each one's
 * classification, appends an id record under it, and fills that with one variable record per value
 * instance.
 */
#include "KorvMetaApi/modelparam/m3dparamdocclassify.h"

mDocClassifyInfoC findOrAddDocClassifyInfo(const mzComStringC& name, mDocClassifyListC& list) {
  for (int32_t j = 0; j < list.getInfoCount(); ++j) {
    mDocClassifyInfoC info = list.getInfo(j);
    if (info.getName() == name) return info;
  }
  // Reached only after the whole list was searched, which keeps one record per name as long as
  // this function does the adding.
  mDocClassifyInfoC info = list.addInfo();
  info.setName(name);
  return info;
}

mDocClassifyIdInfoC addDocClassifyIdInfo(mDocClassifyIdListC idList,
                                         m3dParamClassificationEntryInstanceC& entryInstance) {
  m3dParamClassificationEntryC entry = entryInstance.getEntry();
  const mzComStringC classId = entry.isValid() ? entry.getClassId() : mzComStringC();
  const mzComStringC instId = entryInstance.getInstanceId();
  mDocClassifyIdInfoC idInfo = idList.addIdInfo();
  idInfo.setClassId(classId);
  idInfo.setInstId(instId);
  return idInfo;
}

void fillDocClassifyVarList(mDocClassifyIdInfoC& idInfo, m3dParamClassificationEntryInstanceC& entryInstance) {
  mDocClassifyVarListC varList = idInfo.getVarList();
  for (int32_t k = 0; k < entryInstance.getValueInstanceCount(); ++k) {
    m3dParamClassificationValueInstanceC valueInstance = entryInstance.getValueInstance(k);
    // A reference that does not resolve still gives a record, with empty texts.
    mDocClassifyVarInfoC var = varList.addVarInfo();
    // getValueId and getValueName return "" themselves for an unresolved value; the two plain
    // reads after them get their own validity test.
    var.setVarId(valueInstance.getValueId());
    var.setVarName(valueInstance.getValueName());
    var.setValue(valueInstance.isValid() ? valueInstance.getValue() : mzComStringC());
    var.setUnit(valueInstance.isValid() ? valueInstance.getUnit() : mzComStringC());
  }
}

// ---- model instances ---------------------------------------------------------------------------

mDocClassifyListC m3dParamModelInstanceC::getDocClassifyList() {
  mDocClassifyListC list(0);
  fillDocClassifyList(list);
  return list;
}

void m3dParamModelInstanceC::fillDocClassifyList(mDocClassifyListC& list) {
  if (!isValid() || !list.isValid()) return;
  for (int32_t i = 0; i < getClassificationEntryInstanceCount(); ++i) {
    m3dParamClassificationEntryInstanceC entryInstance = getClassificationEntryInstance(i);
    m3dParamClassificationEntryC entry = entryInstance.getEntry();
    m3dParamClassificationC classification = entry.getClassification();
    const mzComStringC name = classification.isValid() ? classification.getName() : mzComStringC();
    // Entry instances of classifications A, B, A give two records, the first with two id records.
    // Those without a classification share the record named "". Id records are always appended, so
    // filling the same list twice doubles them.
    mDocClassifyInfoC info = findOrAddDocClassifyInfo(name, list);
    mDocClassifyIdInfoC idInfo = addDocClassifyIdInfo(info.getIdList(), entryInstance);
    fillDocClassifyVarList(idInfo, entryInstance);
  }
}
