// Walks over the documents nested in an assembly: each document once, in member order, at any
// depth (no recursion), and the nesting measured.
#include <string>

#include "m3dtest.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dpart.h"

using namespace metatest;
using namespace m3dtest;

namespace {

// `levels` assemblies nested in one another, each holding the next as its one member moved by
// (10, 0, 0), the innermost holding a part; every document in unit base 1.
std::string chain(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += "ASSEMBLY { ASMPREFS { UNITBASE { 1 } } MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1 } ";
  text += "PART { PARTPREFS { UNITBASE { 1 } } }";
  for (int i = 0; i < levels; ++i) text += " } }";
  return text;
}

class Nesting : public MetaTest {};

TEST_F(Nesting, LevelsCountTheDocumentsAroundTheDeepest) {
  struct caseS {
    const char* text;
    int32_t levels;
  } const cases[] = {
      {"PART { }", 1},
      {"ASSEMBLY { }", 1},
      {"ASSEMBLY { MEMBER { } }", 1},  // a member without a document
      {"ASSEMBLY { MEMBER { PART { } } }", 2},
      {"ASSEMBLY { MEMBER { PART { } } MEMBER { ASSEMBLY { MEMBER { PART { } } } } MEMBER { PART { } } }", 3},
      {"ASSEMBLY { MEMBER { ASSEMBLY { MEMBER { ASSEMBLY { } } } } MEMBER { PART { } } }", 3},
  };
  for (const caseS& c : cases) EXPECT_EQ(m3dDocumentNesting(m3dDocumentC(parse(c.text), 0)), c.levels) << c.text;
  EXPECT_EQ(m3dDocumentNesting(m3dDocumentC()), 0);
}

// 20,000 levels: every walk reaches every document once, without running out of stack, and the
// unit conversion scales every placement once.
TEST_F(Nesting, TwentyThousandLevelsAreWalkedOnceEach) {
  constexpr int kLevels = 20000;
  const metaTreePtrT root = parse(chain(kLevels).c_str());
  m3dDocumentC document(root, 0);
  EXPECT_EQ(m3dDocumentNesting(document), kLevels + 1);

  const pageMemC<metaTreePtrT> nodes = document.collectDocumentNodes();
  ASSERT_EQ(nodes.count(), kLevels + 1);
  metaTreePtrT at = root;
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(nodes[i], at) << i;
    at = childByKey(childByKey(at, "MEMBER"), i + 1 < kLevels ? "ASSEMBLY" : "PART");
  }
  ASSERT_EQ(nodes[kLevels], at);
  const pageMemC<metaTreePtrT> parts = document.collectPartNodes();
  ASSERT_EQ(parts.count(), 1);
  EXPECT_EQ(parts[0], at);

  document.convertUnitBase(10, true);
  int scaledOnce = 0;
  for (int i = 0; i < kLevels; ++i) {
    const metaTreePtrT asmNode = nodes[i];
    scaledOnce += m3dMemberC(childByKey(asmNode, "MEMBER"), 0).getMatrix()[12] == 1.0 ? 1 : 0;
    ASSERT_EQ(metaObjDoubleC(childByKey(childByKey(asmNode, "ASMPREFS"), "UNITBASE"), 0).get(), 10) << i;
  }
  EXPECT_EQ(scaledOnce, kLevels);
  EXPECT_EQ(metaObjDoubleC(childByKey(childByKey(at, "PARTPREFS"), "UNITBASE"), 0).get(), 10);

  document.expandPatterns(true);
  document.expandBodyCopies(true);
  document.expandSweepCopies(true);
  document.expandDrafts(true);
}

}  // namespace
