// Nested assemblies through the document run: nesting up to the bound is built whole, each
// document once; deeper nesting is refused by its depth before anything is built.
#include <filesystem>
#include <string>

#include "KorvMetaApi/model3d/m3dasm.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

namespace {

class NestedBuild : public hostTools::buildTestC {
 protected:
  std::string option(const std::string& key, const std::string& value) const {
    return "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
  }
  // `assemblies` assemblies A0 .. nested in one another, the innermost holding the part P; every
  // member placed by the identity.
  std::string chain(int assemblies) const {
    const std::string pool = m_fx->targetDir().string();
    std::string text;
    for (int i = 0; i < assemblies; ++i)
      text += "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " +
              option("FileName", "A" + std::to_string(i) + ".iam") + option("poolPath", pool) +
              "} } MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } ";
    text += "PART { NAME { \"P\" } PARTPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " +
            option("FileName", "P.ipt") + option("poolPath", pool) +
            option("TemplateFile", (m_fx->templatesDir() / "Standard.ipt").string()) + "} } }";
    for (int i = 0; i < assemblies; ++i) text += " } }";
    return text;
  }
};

TEST_F(NestedBuild, NestingUpToTheBoundIsBuiltEachDocumentOnce) {
  const int assemblies = kMaxDocumentNesting - 1;  // and the part: the bound
  ASSERT_EQ(outcome(chain(assemblies)), "built");
  ASSERT_EQ(m_context.builtFiles.count(), assemblies + 1);
  // Innermost first: the part, then each assembly once its member is saved.
  auto file = [this](int32_t i) { return std::filesystem::path(m_context.builtFiles[i].toStdString()).filename(); };
  EXPECT_EQ(file(0), "P.ipt");
  EXPECT_EQ(file(1), "A" + std::to_string(assemblies - 1) + ".iam");
  EXPECT_EQ(file(assemblies), "A0.iam");
  EXPECT_EQ(fx().targetFiles().size(), static_cast<size_t>(assemblies + 1));
}

TEST_F(NestedBuild, DeeperNestingIsRefusedByItsDepthBeforeAnythingIsBuilt) {
  for (const int assemblies : {kMaxDocumentNesting, 20000}) {
    EXPECT_EQ(outcome(chain(assemblies)), "The document nests its documents " + std::to_string(assemblies + 1) +
                                              " levels deep; at most " + std::to_string(kMaxDocumentNesting) +
                                              " levels are built");
    EXPECT_EQ(m_context.builtFiles.count(), 0);
    EXPECT_TRUE(fx().targetFiles().empty());
    EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
  }
}

}  // namespace
