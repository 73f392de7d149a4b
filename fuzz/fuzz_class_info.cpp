// Classification information text: any text gives a kept "DOCCLASSIFYLIST" (empty when the text
// is not such a tree) whose records all answer the lookups.
#include <string>

#include "KorvMetaApi/model3d/mdocclassify.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "fuzz_meta_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvfuzz::TreeGuard tree{metaTreeNewElementNode(mzComStringC("DOCATTR"))};
  mDocumentAttrC attrs(tree.root, 0);
  setClassificationInfo(attrs, korvfuzz::engineText(korvfuzz::bytesOf(data, size)));
  mDocClassifyListC list = getClassifyList(attrs);
  KORV_FUZZ_CHECK(list.isValid() && list.isKey(mzComStringC("DOCCLASSIFYLIST")), "");
  KORV_FUZZ_CHECK(getClassifyList(attrs).getNode() == list.getNode(), "the list is not kept");
  const mzComStringC none("");
  for (int32_t i = 0; i < list.count(); ++i) {
    mDocClassifyInfoC info = list.get(i);
    bool named = false;
    const mzComStringC name = info.getName(&named);
    if (named) KORV_FUZZ_CHECK(list.getInfoByName(name).isValid(), name.toStdString());
    mDocClassifyIdListC ids = info.getIdList();
    for (int32_t k = 0; k < ids.count(); ++k) {
      mDocClassifyIdInfoC id = ids.get(k);
      const mzComStringC classId = id.getClassId();
      KORV_FUZZ_CHECK(id.isOfClass(classId), classId.toStdString());
      info.findIdInfos(classId);
      info.getIdInfo(classId, 0);
      id.getVarValueByName(mzComStringC("NAME"), none);
      id.getVarValueById(mzComStringC("1"), none);
    }
  }
  // The text stays what was stored; setting the list back keeps it in step.
  setClassifyList(attrs, list);
  getClassifyList(attrs);
  return 0;
}
