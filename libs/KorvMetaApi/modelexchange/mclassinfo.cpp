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
