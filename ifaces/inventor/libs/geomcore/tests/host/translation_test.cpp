// The add-in's texts are translated in the context of the build's own name, which is where the
// catalogue keeps the build's translations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "KorvCore/loader/mzbuildprofile.h"
#include "ifaces/inventor/libs/geomcore/build3dmates_support.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

namespace {

using addF = int32_t (*)(const char16_t*, const char16_t*, const char16_t*);
using resetF = void (*)();

class TranslationContext : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    hostTools::useEngine();
    add = reinterpret_cast<addF>(dlsym(commtest::engineModule(), "korvTranslationAdd"));
    reset = reinterpret_cast<resetF>(dlsym(commtest::engineModule(), "korvResourceRegistriesReset"));
    ASSERT_TRUE(add && reset);
  }
  void TearDown() override {
    reset();
    CommTest::TearDown();
  }
  addF add = nullptr;
  resetF reset = nullptr;
};

TEST_F(TranslationContext, TheBuildsNameIsTheContextOfEveryModuleText) {
  const char* key = "Fehler beim Setzen der physikalischen Eigenschaften";
  const std::u16string build = mzBuildProfile().variantName;
  ASSERT_FALSE(build.empty());
  ASSERT_NE(build, u"hostbridge");
  ASSERT_EQ(add(u"hostbridge", u"Fehler beim Setzen der physikalischen Eigenschaften", u"shared context"), 0);
  // Before the build has its own text, the key stays as it is: the shared name is not the context.
  EXPECT_EQ(translateForModule(key).toStdString(), key);
  ASSERT_EQ(add(build.c_str(), u"Fehler beim Setzen der physikalischen Eigenschaften",
                u"Could not set the physical properties"),
            0);
  EXPECT_EQ(translateForModule(key).toStdString(), "Could not set the physical properties");
  EXPECT_EQ(invtoolsValues::translateModuleText(key).toStdString(), "Could not set the physical properties");
  EXPECT_EQ(translateForModule(nullptr).toStdString(), "");
}

}  // namespace
