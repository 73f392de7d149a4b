// The path service, through its exported tables (both versions), on the real file system.
#include <sys/stat.h>

#include <cstring>

#include "service_tables.h"

namespace {

// Copying at most size - 1 bytes into a zeroed id keeps the last byte zero, so a longer name is
// cut off but still ends.
mzEngineIIDS idNamed(const char* name) {
  mzEngineIIDS id{};
  std::strncpy(id.data, name, sizeof id.data - 1);
  return id;
}

// ps is the first table, v2 the second, obtained by asking ps for it. Paths made by the helpers go
// into made and are released together at the end, so a test need not free them.
class PathServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ps = ServiceTables::get().path;
    ASSERT_NE(ps, nullptr);
    const mzEngineIIDS id = idNamed("mzIPathService2");
    void* out = nullptr;
    ASSERT_EQ(ps->serviceQuery(&id, &out), 0);
    v2 = static_cast<const mzPathService2S*>(out);
  }
  // The list can hold null handles from calls that failed; release accepts null with status 0, as
  // a later test checks.
  void TearDown() override {
    for (mzPathH h : made) v2->release(h);
  }

  mzPathH make(const std::string& utf8) { return keep([&](mzPathH* h) { Str t(utf8.c_str()); ps->create(t.cptr(), h); }); }
  mzPathH make(const std::u16string& text) { return keep([&](mzPathH* h) { Str t(text); ps->create(t.cptr(), h); }); }
  // Runs f on an empty handle slot and records the outcome for TearDown, so f must produce a
  // handle that nothing else releases.
  template <class F>
  mzPathH keep(F&& f) {
    mzPathH h = nullptr;
    f(&h);
    made.push_back(h);
    return h;
  }
  // op selects a table entry, so one helper serves text, nativeText, extension and baseName, which
  // share a signature.
  std::string text(mzPathH h, int32_t (*const mzPathServiceS::*op)(mzPathH, mzComStringC*) = &mzPathServiceS::text) {
    Str out;
    EXPECT_EQ((ps->*op)(h, out.ptr()), 0);
    return out.utf8();
  }
  // The byte starts at 7, so a call that leaves it unwritten fails the check that it is 0 or 1.
  bool test(mzPathH h, int32_t (*const mzPathServiceS::*op)(mzPathH, uint8_t*)) {
    uint8_t b = 7;
    EXPECT_EQ((ps->*op)(h, &b), 0);
    EXPECT_LE(b, 1);
    return b == 1;
  }
  mzPathH joined(mzPathH h, const char* name) {
    return keep([&](mzPathH* out) { Str n(name); EXPECT_EQ(ps->join(h, n.cptr(), out, 0), 0); });
  }
  mzPathH folderOf(mzPathH h) { return keep([&](mzPathH* out) { EXPECT_EQ(ps->folder(h, out), 0); }); }

  const mzPathServiceS* ps = nullptr;
  const mzPathService2S* v2 = nullptr;
  std::vector<mzPathH> made;
};

TEST_F(PathServiceTest, QueryAnswersTheSecondVersionByExactName) {
  EXPECT_EQ(&v2->v1, ps) << "version 2 keeps positions 0 to 20 of the first table";
  // The marker address is compared but not dereferenced; it differs from both null and a real
  // table.
  void* out = reinterpret_cast<void*>(0x1);
  for (const char* other : {"mzIPATHService2", "mzILogService", ""}) {
    const mzEngineIIDS id = idNamed(other);
    EXPECT_EQ(ps->serviceQuery(&id, &out), 1) << other;
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1)) << "a failed query leaves the slot alone";
  }
}

TEST_F(PathServiceTest, NameParts) {
  struct Case {
    const char* input;
    const char* text;
    const char* native;
    const char* extension;
    const char* base;
    const char* folder;
  };
  // Backslashes become slashes, and doubled or trailing ones vanish. The extension follows the
  // last dot, so "file.tar.gz" splits into "file.tar" and "gz"; a dot that starts the name, as in
  // ".profile", does not count, nor does one in a folder name.
  const Case cases[] = {
      {"dir\\sub/file.tar.gz", "dir/sub/file.tar.gz", "dir\\sub\\file.tar.gz", "gz", "file.tar", "dir/sub"},
      {"/a//b/", "/a/b", "\\a\\b", "", "b", "/a"},
      {"/name.ide", "/name.ide", "\\name.ide", "ide", "name", "/"},
      {".profile", ".profile", ".profile", "", ".profile", ""},
      {"a/b.c/d", "a/b.c/d", "a\\b.c\\d", "", "d", "a/b.c"},
      {"x/..", "x/..", "x\\..", "", "..", "x"},
      {"trail.", "trail.", "trail.", "", "trail", ""},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    mzPathH h = make(std::string(c.input));
    EXPECT_EQ(text(h), c.text);
    EXPECT_EQ(text(h, &mzPathServiceS::nativeText), c.native);
    EXPECT_EQ(text(h, &mzPathServiceS::extension), c.extension);
    EXPECT_EQ(text(h, &mzPathServiceS::baseName), c.base);
    EXPECT_EQ(text(folderOf(h)), c.folder);
  }
  // A null handle reads as the empty path.
  EXPECT_EQ(text(nullptr), "");
  EXPECT_FALSE(test(nullptr, &mzPathServiceS::exists));
  EXPECT_TRUE(test(nullptr, &mzPathServiceS::isEmpty));
  EXPECT_TRUE(test(make(std::string("/x")), &mzPathServiceS::isAbsolute));
  EXPECT_FALSE(test(make(std::string("x\\y")), &mzPathServiceS::isAbsolute));
}

TEST_F(PathServiceTest, JoinAppendsAChild) {
  // One separator is kept at the seam: "dir\" and "\sub\OldVersions" give "dir/sub/OldVersions".
  // An empty side adds no separator.
  const struct {
    const char *base, *name, *result;
  } cases[] = {{"C/pool", "lockfile.lck", "C/pool/lockfile.lck"},
               {"dir\\", "\\sub\\OldVersions", "dir/sub/OldVersions"},
               {"", "a", "a"},
               {"/", "a", "/a"},
               {"a", "", "a"}};
  for (const auto& c : cases) EXPECT_EQ(text(joined(make(std::string(c.base)), c.name)), c.result) << c.base;
}

TEST_F(PathServiceTest, SetExtension) {
  // The dot before the extension is optional, an old extension is replaced and an empty one just
  // removes it. Status 1 goes with an unchanged path: for "..", for an extension holding a
  // separator and for the empty path.
  const struct {
    const char *path, *extension;
    int32_t status;
    const char* result;
  } cases[] = {{"tmp/dumpmeta1", "ps3", 0, "tmp/dumpmeta1.ps3"},
               {"doc.ipt", ".dwf", 0, "doc.dwf"},
               {"doc.ipt", "", 0, "doc"},
               {".hidden", "x", 0, ".hidden.x"},
               {"dir/..", "x", 1, "dir/.."},
               {"doc", "a/b", 1, "doc"},
               {"", "x", 1, ""}};
  for (const auto& c : cases) {
    mzPathH h = make(std::string(c.path));
    Str ext(c.extension);
    EXPECT_EQ(ps->setExtension(h, ext.cptr()), c.status) << c.path << " + " << c.extension;
    EXPECT_EQ(text(h), c.result);
  }
  Str ext("x");
  EXPECT_EQ(ps->setExtension(nullptr, ext.cptr()), 1);
}

TEST_F(PathServiceTest, FileSystemTestsCopyRemoveAndPrepare) {
  ScratchDir dir;
  writeFile(dir / "part.ide", "content");
  mzPathH file = make(dir / "part.ide");
  mzPathH folder = make(dir.path());
  mzPathH missing = make(dir / "missing.ide");

  EXPECT_TRUE(test(file, &mzPathServiceS::exists));
  EXPECT_TRUE(test(file, &mzPathServiceS::isFile));
  EXPECT_FALSE(test(file, &mzPathServiceS::isDirectory));
  EXPECT_TRUE(test(folder, &mzPathServiceS::isDirectory));
  EXPECT_FALSE(test(folder, &mzPathServiceS::isFile));
  for (auto op : {&mzPathServiceS::exists, &mzPathServiceS::isFile, &mzPathServiceS::isDirectory})
    EXPECT_FALSE(test(missing, op));

  // The lock file beside an existing file, written with Windows separators.
  std::string windowsForm = dir / "part.ide";
  for (char& c : windowsForm)
    if (c == '/') c = '\\';
  // The folder is taken from a path with backslashes, yet the joined result must equal the form
  // with slashes.
  EXPECT_EQ(text(joined(folderOf(make(windowsForm)), "lockfile.lck")), dir / "lockfile.lck");

  // The outcome of the copy is in ok, apart from the returned status.
  uint8_t ok = 7;
  Str copyName(dir / "copy.ide");
  ASSERT_EQ(ps->copyTo(file, copyName.cptr(), &ok), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(readFile(dir / "copy.ide"), "content");
  writeFile(dir / "part.ide", "newer");
  ps->copyTo(file, copyName.cptr(), &ok);
  EXPECT_EQ(ok, 1) << "an existing destination is replaced";
  EXPECT_EQ(readFile(dir / "copy.ide"), "newer");

  std::filesystem::create_directory(dir / "OldVersions");
  Str intoFolder(dir / "OldVersions");
  ps->copyTo(file, intoFolder.cptr(), &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(readFile(dir / "OldVersions/part.ide"), "newer");

  Str self(dir / "part.ide");
  // The source must survive this call; opening it for writing as the destination would empty it
  // first.
  ps->copyTo(file, self.cptr(), &ok);
  EXPECT_EQ(ok, 0) << "copying a file onto itself";
  EXPECT_EQ(readFile(dir / "part.ide"), "newer");
  ps->copyTo(missing, copyName.cptr(), &ok);
  EXPECT_EQ(ok, 0);

  // Removal is tried on the folder while it still holds files, and the source file goes after the
  // copies above, which read from it.
  EXPECT_FALSE(test(folder, &mzPathServiceS::remove)) << "folders are never removed";
  EXPECT_TRUE(test(folder, &mzPathServiceS::isDirectory));
  EXPECT_TRUE(test(file, &mzPathServiceS::remove));
  EXPECT_FALSE(test(file, &mzPathServiceS::exists));
  EXPECT_FALSE(test(file, &mzPathServiceS::remove));

  // Both separators in one text must lead to three nested folders, a, b and c.
  mzPathH nested = make(dir / "a\\b/c");
  EXPECT_TRUE(test(nested, &mzPathServiceS::prepareFolder));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(test(nested, &mzPathServiceS::prepareFolder)) << "an existing folder is prepared already";
  EXPECT_FALSE(test(make(dir / "copy.ide"), &mzPathServiceS::prepareFolder)) << "a file is no folder";
}

TEST_F(PathServiceTest, WideNamesReachTheFileSystemAsUtf8) {
  ScratchDir dir;
  // The name mixes characters of two UTF-8 bytes with one beyond the 16-bit range, a surrogate
  // pair that becomes four bytes.
  const std::u16string name = u"Gr\u00fc\u00dfe-\u03a9-\U0001D11E.ide";
  mzPathH h = make(u16(dir.path()) + u"/" + name);
  mzPathH src = make(dir / "src.ide");
  writeFile(dir / "src.ide", "x");
  Str destination(u16(dir.path()) + u"\\" + name);
  uint8_t ok = 0;
  ps->copyTo(src, destination.cptr(), &ok);
  EXPECT_EQ(ok, 1);
  struct stat st{};
  // stat is called with the expected bytes written out, so the check does not rest on the
  // service's own conversion.
  EXPECT_EQ(::stat((dir.path() + "/Gr\xc3\xbc\xc3\x9f" "e-\xce\xa9-\xf0\x9d\x84\x9e.ide").c_str(), &st), 0);
  EXPECT_TRUE(test(h, &mzPathServiceS::isFile));
  Str ext;
  ps->extension(h, ext.ptr());
  EXPECT_EQ(ext.text(), u"ide");
}

TEST_F(PathServiceTest, TemporaryFolderComesFromTmpThenTempThenTheSystem) {
  // Three different folders let the resulting text tell which variable was used; removing TMP and
  // then TEMP uncovers the next one.
  ScratchDir tmp, temp, system;
  EnvScope env;
  env.set("TMP", tmp.path().c_str());
  env.set("TEMP", temp.path().c_str());
  env.set("TMPDIR", system.path().c_str());
  mzPathH h = make(std::string("somewhere"));
  ASSERT_EQ(v2->setTempFolder(h), 0);
  EXPECT_EQ(text(h), tmp.path());
  env.set("TMP", nullptr);
  v2->setTempFolder(h);
  EXPECT_EQ(text(h), temp.path());
  env.set("TEMP", nullptr);
  v2->setTempFolder(h);
  EXPECT_EQ(text(h), system.path());
  EXPECT_EQ(v2->setTempFolder(nullptr), 1);
}

TEST_F(PathServiceTest, TemporaryNamesAreUniqueAndReserved) {
  ScratchDir tmp;
  EnvScope env;
  env.set("TMP", tmp.path().c_str());
  Str prefix("dumpmeta"), extension("ps3");
  mzPathH a = make(std::string()), b = make(std::string());
  ASSERT_EQ(v2->makeTempName(a, prefix.cptr(), extension.cptr()), 0);
  ASSERT_EQ(v2->makeTempName(b, prefix.cptr(), extension.cptr()), 0);
  const std::string nameA = text(a), nameB = text(b);
  EXPECT_NE(nameA, nameB);
  for (const std::string& name : {nameA, nameB}) {
    const std::string file = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(text(folderOf(make(name))), tmp.path());
    EXPECT_EQ(file.rfind("dumpmeta", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 4), ".ps3") << file;
    struct stat st{};
    ASSERT_EQ(::stat(name.c_str(), &st), 0) << "the name is reserved by an empty file";
    EXPECT_EQ(st.st_size, 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  Str badPrefix("../escape");
  // The separator in this prefix would lead out of the temporary folder, so the call is refused.
  EXPECT_EQ(v2->makeTempName(a, badPrefix.cptr(), extension.cptr()), 1);
  EXPECT_EQ(text(a), nameA) << "a failed call leaves the path";
}

TEST_F(PathServiceTest, SecondVersionCopiesAndAssignsIndependentObjects) {
  mzPathH a = make(std::string("one/a.txt"));
  mzPathH copy = keep([&](mzPathH* out) { ASSERT_EQ(v2->copy(a, out), 0); });
  ASSERT_NE(copy, a);
  Str ext("bak");
  // Changing a after the copy shows whether the two handles share their text.
  ps->setExtension(a, ext.cptr());
  EXPECT_EQ(text(copy), "one/a.txt");
  ASSERT_EQ(v2->assign(copy, a), 0);
  EXPECT_EQ(text(copy), "one/a.bak");
  EXPECT_EQ(v2->assign(a, a), 0);
  EXPECT_EQ(text(a), "one/a.bak");
  EXPECT_EQ(v2->assign(nullptr, a), 1);
  EXPECT_EQ(v2->release(nullptr), 0);

  // Created without keep, because the first table's release takes the slot and nulls it; a
  // recorded copy of the handle would be released again in TearDown.
  mzPathH first = nullptr;
  Str t("x");
  ps->create(t.cptr(), &first);
  EXPECT_EQ(ps->release(&first), 0);
  EXPECT_EQ(first, nullptr);
}

TEST_F(PathServiceTest, DerivedResolvesEngineVariablesAndMakesTheTextAbsolute) {
  ScratchDir pool;
  auto setVariable = ServiceTables::get().exported<void (*)(const char*, const char*)>("korvResolverSetVariable");
  ASSERT_NE(setVariable, nullptr);
  setVariable("POOLTESTDIR", pool.path().c_str());
  // The inner make and the outer keep both record their handle, so the source path is released as
  // well. The reference is in mixed case while the variable is set in capitals.
  mzPathH derived = keep([&](mzPathH* out) { ps->derived(make(std::string("$(PoolTestDir)\\pool")), out); });
  EXPECT_EQ(text(derived), pool / "pool");
  // The variable lives in the library, not in the fixture, so it is taken away again for later
  // tests.
  setVariable("POOLTESTDIR", nullptr);
  mzPathH relative = keep([&](mzPathH* out) { ps->derived(make(std::string("rel/x")), out); });
  EXPECT_EQ(text(relative), std::filesystem::current_path().string() + "/rel/x");
}

}  // namespace
