// Meta documents with references and checksums: a document loaded with the load passes and
// written once is a fixed point: loading that text and writing it again gives the same text.
#include <string>

#include "fuzz_meta_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvfuzz::TreeGuard first{metaObjectC::fromString(korvfuzz::engineText(korvfuzz::bytesOf(data, size)), 0).getNode()};
  if (!first.root) return 0;
  const std::string text1 = metaObjectC(first.root, 0).toString().toStdString();
  korvfuzz::TreeGuard second{metaObjectC::fromString(mzComStringC(text1.c_str()), 0).getNode()};
  KORV_FUZZ_CHECK(second.root != nullptr, text1.substr(0, 2000));
  const std::string text2 = metaObjectC(second.root, 0).toString().toStdString();
  KORV_FUZZ_CHECK(text2 == text1, text1.substr(0, 2000) + "\n----\n" + text2.substr(0, 2000));
  return 0;
}
