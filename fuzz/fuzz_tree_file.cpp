// The tree library's file form: any input either is refused or gives a tree whose file form reads
// back as the same tree and writes as the same bytes.
#include <string>

#include "fuzz_support.h"
#include "tree_core.h"

using namespace korvtree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseError error;
  Node* tree = parseFile(korvfuzz::bytesOf(data, size), &error);
  if (!tree) return 0;
  const std::string first = fileForm(tree);
  Node* again = parseFile(first, &error);
  KORV_FUZZ_CHECK(again != nullptr, error.text() + "\n" + first.substr(0, 2000));
  KORV_FUZZ_CHECK(compareNodes(tree, again, 1) == 0, first.substr(0, 2000));
  const std::string second = fileForm(again);
  KORV_FUZZ_CHECK(second == first, first.substr(0, 2000) + "\n----\n" + second.substr(0, 2000));
  // The text between header and trailer is the text form of the same tree.
  std::string text;
  writeTree(text, tree, WriteOptions{true});
  KORV_FUZZ_CHECK(first.find(text) != std::string::npos, text.substr(0, 2000));
  releaseNode(again);
  releaseNode(tree);
  return 0;
}
