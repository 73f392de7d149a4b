// Negative members of an assembly: their order, their placement through moved sub-assemblies and
// the unit conversion of the search.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

std::string member(const std::string& name, bool negative, const std::string& mat) {
  return "MEMBER { MAT { " + mat + " } PART { NAME { \"" + name + "\" } " + (negative ? "MTYP { NEG } " : "") + "} } ";
}
// A translation in the tree's own unit (no unit base: 1); the search converts to base 10.
std::string moved(int x, int y, int z) {
  return "1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 1";
}

std::vector<std::string> names(const pageMemC<negMemberS>& members) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < members.count(); ++i) out.push_back(members[i].name.toStdString());
  return out;
}

class NegativeMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
  void TearDown() override { metaTreeReleaseNode(m_root); }
  m3dAsmC parse(const std::string& text) {
    m_root = metaTreeFromString(mzComStringC(text.c_str()));
    return m3dAsmC(m_root, 0);
  }
  metaTreePtrT m_root = nullptr;
};

TEST_F(NegativeMembers, MembersAtTheOriginComeFirstTheOneMetLastFirst) {
  m3dAsmC assembly = parse("ASSEMBLY { " + member("n1", true, moved(10, 0, 0)) + member("n0", true, moved(0, 0, 0)) +
                           member("pos", false, moved(0, 0, 0)) + member("n2", true, moved(20, 0, 0)) +
                           member("m0", true, moved(0, 0, 0)) + "}");
  pageMemC<negMemberS> members;
  members.next().name = mzComStringC("held");
  EXPECT_EQ(getNegativeMembers(assembly, members), 5);
  EXPECT_EQ(names(members), (std::vector<std::string>{"m0", "n0", "held", "n1", "n2"}));
  EXPECT_DOUBLE_EQ(members[3].matrix[12], 1.0);  // 10 in unit base 1 is 1 in unit base 10
  EXPECT_DOUBLE_EQ(members[4].matrix[12], 2.0);
  // The record's document stands on the member node that holds the PART.
  EXPECT_EQ(metaObjectC(members[0].document.getNode(), 0).getKeyName(), mzComStringC("MEMBER"));
  const metaTreePtrT unitBase = metaObjectC(metaObjectC(m_root, 0).findChild(mzComStringC("ASMPREFS")), 0)
                                    .findChild(mzComStringC("UNITBASE"));
  ASSERT_NE(unitBase, nullptr);
  EXPECT_EQ(metaObjDoubleC(unitBase, 0).get(), 10.0);

  // A second search on the same array adds the same records again.
  EXPECT_EQ(getNegativeMembers(assembly, members), 9);
  EXPECT_EQ(names(members)[0], "m0");
}

TEST_F(NegativeMembers, AMemberOfAMovedSubAssemblyCarriesThePlacementOfTheWholePath) {
  // The sub-assembly is turned by 90 degrees about z and moved by (1000, 0, 0); its negative member
  // sits at (10, 0, 0) inside it. In the outer assembly (unit base 10): (100, 0, 0) + Rz(90)(1, 0, 0)
  // = (100, 1, 0), its x axis along the outer y axis.
  m3dAsmC assembly = parse("ASSEMBLY { MEMBER { MAT { 0 1 0 0 -1 0 0 0 0 0 1 0 1000 0 0 1 } ASSEMBLY { " +
                           member("inner", true, moved(10, 0, 0)) + "} } " + member("outer", true, moved(0, 0, 50)) +
                           "}");
  pageMemC<negMemberS> members;
  ASSERT_EQ(getNegativeMembers(assembly, members), 2);
  EXPECT_EQ(names(members), (std::vector<std::string>{"inner", "outer"}));
  const matrixC4x4<double>& m = members[0].matrix;
  EXPECT_DOUBLE_EQ(m[12], 100.0);
  EXPECT_DOUBLE_EQ(m[13], 1.0);
  EXPECT_DOUBLE_EQ(m[14], 0.0);
  EXPECT_DOUBLE_EQ(m[0], 0.0);
  EXPECT_DOUBLE_EQ(m[1], 1.0);
  EXPECT_DOUBLE_EQ(members[1].matrix[14], 5.0);
}

TEST_F(NegativeMembers, AnAssemblyWithoutNegativePartsLeavesTheArrayAsItWas) {
  m3dAsmC assembly = parse("ASSEMBLY { " + member("a", false, moved(0, 0, 0)) + "MEMBER { } }");
  pageMemC<negMemberS> members;
  EXPECT_EQ(getNegativeMembers(assembly, members), 0);
  members.next().name = mzComStringC("held");
  EXPECT_EQ(getNegativeMembers(assembly, members), 1);
  EXPECT_EQ(names(members), std::vector<std::string>{"held"});
}

}  // namespace
