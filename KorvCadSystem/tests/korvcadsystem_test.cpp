// The file utilities against real files in a temporary folder, the module name and path of the
// running build, resolution and translation, each with its log entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCore/loader/mzmodules.h"
#include "KorvCore/loader/tests/test_env.h"

namespace {

using namespace KorvCadSystem;

// GoogleTest builds a new fixture object for each test, so each test has its own TempDir member.
class CadSystem : public commtest::CommTest {
 protected:
  static mzComStringC text(const std::string& s) { return mzComStringC(s.c_str()); }
  TempDir dir;
};

// The steps build on one another: the copy made first is the file the existence cases look at and
// the one deleted at the end, so they cannot be reordered freely.
TEST_F(CadSystem, FilesAndFoldersWithTheirLogLines) {
  commtest::LogCapture log;
  const std::string source = dir.write("a.txt", "part data");
  const std::string copy = dir / "b.txt";
  const std::string missing = dir / "none.txt";

  EXPECT_TRUE(copyFile(text(source), text(copy)));
  // Reading the copy back shows that the contents arrived, which the true result alone would not
  // prove.
  std::ifstream in(copy);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "part data");
  EXPECT_FALSE(copyFile(text(missing), text(dir / "c.txt")));
  struct CaseS {
    std::string path;
    bool file, folder;
  };
  // An existing file, an existing folder and an absent path: each of the two tests must be false
  // for the other kind, not just for a path that is missing.
  for (const CaseS& c : {CaseS{copy, true, false}, CaseS{dir.path(), false, true}, CaseS{missing, false, false}}) {
    EXPECT_EQ(fileExists(text(c.path)), c.file) << c.path;
    EXPECT_EQ(pathExists(text(c.path)), c.folder) << c.path;
  }
  EXPECT_TRUE(deleteFile(text(copy)));
  EXPECT_FALSE(fileExists(text(copy)));
  // The same call succeeded two lines earlier; with the file gone it must report false, and that
  // gives the "=0" log line expected below.
  EXPECT_FALSE(deleteFile(text(copy)));

  auto u = [](const std::string& s) { return mzComStringC(s.c_str()).toStdWString(); };
  // The operator / binds tighter than +, so dir / "c.txt" is joined to a path before the
  // surrounding text is added.
  for (const std::u16string& line :
       {u("CopyFile:" + source + "->" + copy + "=1"), u("CopyFile:" + missing + "->" + dir / "c.txt" + "=0"),
        u("FileExists:" + copy + "=1"), u("PathExists:" + copy + "=0"), u("FileExists:" + dir.path() + "=0"),
        u("PathExists:" + dir.path() + "=1"), u("FileExists:" + missing + "=0"), u("deleteFile:" + copy + "=1"),
        u("deleteFile:" + copy + "=0")})
    EXPECT_TRUE(log.has(line)) << mzComStringC(line.c_str()).toStdString();
}

TEST_F(CadSystem, ModuleOfTheRunningBuild) {
  commtest::LogCapture log;
  const std::u16string executable = mzExecutablePath();
  EXPECT_EQ(currentModulPath().toStdWString(), executable);
  // The code under test is linked into the test program, so the module is the test executable
  // itself; renaming that build target means changing the name here and in the translation test.
  EXPECT_EQ(currentModulName().toStdString(), "korv_cadsystem_tests");
  EXPECT_TRUE(log.has(u"CurrentModulName=korv_cadsystem_tests"));
  EXPECT_TRUE(log.has(u"CurrentModulPath=" + executable));
  // Whichever separator comes last decides: "a/b\c.so" is cut at the backslash and gives "c.so".
  // The first element spells out std::pair so that the bare braces after it convert to the same
  // type.
  for (auto [path, name] : {std::pair{"/opt/x/hostbridge2021_64.so", "hostbridge2021_64.so"},
                            {"C:\\Addins\\hostbridge2015_32.dll", "hostbridge2015_32.dll"},
                            {"a/b\\c.so", "c.so"},
                            {"plain", "plain"}})
    EXPECT_EQ(moduleNameOfPath(mzComStringC(path)).toStdString(), name);
}

TEST_F(CadSystem, ResolveEnvironmentWithEverySource) {
  ScopedEnv var("KORV_PARTS", "/data/parts");
  commtest::LogCapture log;
  EXPECT_EQ(resolveEnvironment(mzComStringC("$KORV_PARTS/m8.ipt")).toStdString(), "/data/parts/m8.ipt");
  EXPECT_EQ(resolveEnvironment(mzComStringC("%OSSIZE%")).toStdString(), "64");  // a system value
  // An unknown reference comes back unchanged, neither emptied nor reported as an error.
  EXPECT_EQ(resolveEnvironment(mzComStringC("$NO_SUCH_VARIABLE_X")).toStdString(), "$NO_SUCH_VARIABLE_X");
  EXPECT_TRUE(log.has(u"Resolve Input =$KORV_PARTS/m8.ipt"));
  EXPECT_TRUE(log.has(u"Resolve Output=/data/parts/m8.ipt"));
}

TEST_F(CadSystem, TranslateWithoutTranslationGivesTheServicesAnswer) {
  commtest::LogCapture log;
  const mzComStringC key("Msg_no_such_key_17");
  // The expected text is asked from the same service with the module's file name as context, so
  // the test checks what is passed on and does not depend on what the service answers for an
  // unknown key.
  const mzComStringC expected = mzComStringC::translate(key, mzComStringC("korv_cadsystem_tests"));
  EXPECT_EQ(translateString(key).toStdWString(), expected.toStdWString());
  EXPECT_TRUE(log.has(u"Translate 'Msg_no_such_key_17'->'" + expected.toStdWString() + u"'"));
}

}  // namespace
