// The tree library's text form: any input either gives no tree (with an error) or a tree whose
// written text reads back as the same tree and writes as the same text, in both layouts; the tree
// equals its copy, matches itself as a template, and survives the UTF-16 reading and the file form.
// The reader's fast paths give what the general reader gives (the same tree with the same source
// lines, or the same error), in UTF-8 and UTF-16.
#include <string>

#include "fuzz_support.h"
#include "tree_core.h"

using namespace korvtree;

namespace {

std::string written(const Node* n, bool lines) {
  std::string out;
  writeTree(out, n, WriteOptions{lines});
  return out;
}

// Reads text that the writer made; it must parse.
Node* reread(const std::string& text) {
  ParseError error;
  Node* n = parseText(std::string_view(text), &error);
  KORV_FUZZ_CHECK(n != nullptr, error.text() + "\n" + text.substr(0, 2000));
  return n;
}

// The same content (compared once) and the same source line at every node, walked in step
// without recursion (trees may be very deep).
bool sameReading(const Node* a, const Node* b) {
  if (compareNodes(a, b, 1) != 0) return false;
  const Node* const rootA = a;
  while (a && b) {
    if (a->location != b->location) return false;
    if (a->first && b->first) {
      a = a->first;
      b = b->first;
      continue;
    }
    if (a->first || b->first) return false;
    while (a != rootA && !a->next) {
      if (b->next) return false;
      a = a->parent;
      b = b->parent;
    }
    if (a == rootA) return true;
    a = a->next;
    b = b->next;
  }
  return a == b;
}

template <typename Text>
void checkReadersAgree(const Text& text) {
  ParseError fastError, generalError;
  Node* fast = parseText(text, &fastError);
  Node* general = parseTextGeneral(text, &generalError);
  KORV_FUZZ_CHECK((fast != nullptr) == (general != nullptr), fastError.text() + " / " + generalError.text());
  if (fast) {
    KORV_FUZZ_CHECK(sameReading(fast, general), "the fast and the general reader read different trees");
  } else {
    KORV_FUZZ_CHECK(fastError.text() == generalError.text(), fastError.text() + " / " + generalError.text());
  }
  releaseNode(fast);
  releaseNode(general);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkReadersAgree(korvfuzz::bytesOf(data, size));
  {
    std::u16string units;
    utf8ToUtf16(korvfuzz::bytesOf(data, size), units);
    checkReadersAgree(std::u16string_view(units));
  }
  ParseError error;
  Node* tree = parseText(korvfuzz::bytesOf(data, size), &error);
  if (!tree) return 0;

  // The layout of one node a line is checked on inputs up to 64 KiB: a very deep tree's indented
  // text is many times its size.
  for (bool lines : {true, false}) {
    if (lines && size > 65536) continue;
    const std::string first = written(tree, lines);
    Node* again = reread(first);
    KORV_FUZZ_CHECK(compareNodes(tree, again, 1) == 0, first.substr(0, 2000));
    const std::string second = written(again, lines);
    KORV_FUZZ_CHECK(second == first, first.substr(0, 2000) + "\n----\n" + second.substr(0, 2000));
    releaseNode(again);
  }

  Node* copy = copyNode(tree);
  KORV_FUZZ_CHECK(nodesEqual(tree, copy, 1), "copy differs");
  KORV_FUZZ_CHECK(findMatching(copy, tree, 1) == tree, "a tree does not match its own copy as a template");
  releaseNode(copy);

  // The same text as UTF-16 gives the same tree.
  std::u16string wide;
  utf8ToUtf16(written(tree, false), wide);
  Node* fromWide = parseText(std::u16string_view(wide), &error);
  KORV_FUZZ_CHECK(fromWide && nodesEqual(tree, fromWide, 1), error.text());
  releaseNode(fromWide);

  if (size <= 65536) {  // the file form is indented too
    const std::string file = fileForm(tree);
    Node* fromFile = parseFile(file, &error);
    KORV_FUZZ_CHECK(fromFile && nodesEqual(tree, fromFile, 1), error.text());
    KORV_FUZZ_CHECK(fileForm(fromFile) == file, file.substr(0, 2000));
    releaseNode(fromFile);
  }

  releaseNode(tree);
  return 0;
}
