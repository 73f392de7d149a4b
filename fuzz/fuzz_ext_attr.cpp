// Extended attribute text ("{M=..}},NNN{name=value}..."): any text fills a list whose attributes
// all read, are found by their names, and survive writing and loading the list.
#include <string>

#include "KorvMetaApi/model3d/mextattr.h"
#include "fuzz_meta_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvfuzz::TreeGuard tree{metaTreeNewElementNode(mExtAttrListC::keyName())};
  mExtAttrListC list(tree.root, 0);
  list.addFromString(korvfuzz::engineText(korvfuzz::bytesOf(data, size)));
  for (metaTreePtrT c = metaTreeGetFirstChild(tree.root); c; c = metaTreeGetNextSibling(c)) {
    mExtAttrBaseC attribute(c, 0);
    const mzComStringC name = attribute.getName();
    attribute.getValueString();
    KORV_FUZZ_CHECK(list.findByName(name).isValid(), name.toStdString());
  }
  const mzComStringC text = list.toString();
  korvfuzz::TreeGuard loaded{metaTreeFromString(text)};
  KORV_FUZZ_CHECK(loaded.root && metaTreeNodesEqual(loaded.root, tree.root, 1), text.toStdString().substr(0, 2000));
  return 0;
}
