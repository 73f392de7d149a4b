// The path, environment, file, text-stream and resolver clients over the engine's services, loaded
// from the build's install tree. The path client also runs over a recording wrapper of the engine's
// path service that can hide the second version, to see which positions it calls in either case.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "KorvCore/loader/tests/test_env.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvCore/loader/mzservices.h"

namespace fs = std::filesystem;

namespace {

std::string u8(const mzComStringC& s) { return s.toStdString(); }
mzComStringC str(const std::string& s) { return mzComStringC(s.c_str()); }

std::string backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Binary mode keeps every byte as stored. A file that cannot be opened reads as the empty text.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- recording wrapper of the engine's path service ----------------------------------------------

struct Recorder {
  // Calls are forwarded here, so the handles the client holds belong to real engine objects.
  const mzPathService2S* real = nullptr;
  bool offerV2 = true;
  // Indexed by the function's position in the service table, with the second version's functions
  // at 21 to 25. Positions 1 and 2, the reference counting, are not recorded.
  std::array<int, 26> calls{};
  std::set<mzPathH> live;  // objects made through the wrapper and not released yet

  // Records a handle only when the call succeeded and really delivered one.
  void made(int32_t rc, mzPathH* out) {
    if (rc == 0 && out && *out) live.insert(*out);
  }
};
// The wrapper's functions capture nothing, so they reach their state through these two globals.
Recorder g_rec;
mzPathService2S g_wrapper{};

mzPathService2S makeWrapper() {
  mzPathService2S w{};
  // Answers a query for the second version with the wrapper itself, not with the engine's table;
  // otherwise calls through that version would bypass the counters. Any other query, or one made
  // while the version is hidden, fails with 1.
  w.v1.serviceQuery = [](const mzEngineIIDS* id, void** out) -> int32_t {
    ++g_rec.calls[0];
    if (!out) return 1;
    if (g_rec.offerV2 && mzIIDSEqual(*reinterpret_cast<const mzIIDS*>(id), IID_mzIPathService2())) {
      *out = &g_wrapper;
      return 0;
    }
    return 1;
  };
  // The wrapper is a static object, so its reference count is a constant and nothing is freed.
  w.v1.serviceAddRef = [] { return int32_t{1}; };
  w.v1.serviceRelease = [] { return int32_t{1}; };
  w.v1.create = [](const mzComStringC* t, mzPathH* out) {
    ++g_rec.calls[3];
    const int32_t rc = g_rec.real->v1.create(t, out);
    g_rec.made(rc, out);
    return rc;
  };
  // The first version takes the handle by pointer. It leaves the record before the call is
  // forwarded, while *h still holds its value.
  w.v1.release = [](mzPathH* h) {
    ++g_rec.calls[4];
    if (h) g_rec.live.erase(*h);
    return g_rec.real->v1.release(h);
  };
// These macros build the forwarders that differ only in their field and position: count the call,
// pass it on and return the engine's result unchanged.
#define MZ_FORWARD_BYTE(field, pos)                 \
  w.v1.field = [](mzPathH h, uint8_t* out) {        \
    ++g_rec.calls[pos];                             \
    return g_rec.real->v1.field(h, out);            \
  };
#define MZ_FORWARD_TEXT(field, pos)                 \
  w.v1.field = [](mzPathH h, mzComStringC* out) {   \
    ++g_rec.calls[pos];                             \
    return g_rec.real->v1.field(h, out);            \
  };
// Delivers a new path object, so the forwarder also records the handle as live.
#define MZ_FORWARD_PATH(field, pos)                 \
  w.v1.field = [](mzPathH h, mzPathH* out) {        \
    ++g_rec.calls[pos];                             \
    const int32_t rc = g_rec.real->v1.field(h, out); \
    g_rec.made(rc, out);                            \
    return rc;                                      \
  };
  MZ_FORWARD_BYTE(exists, 5)
  MZ_FORWARD_BYTE(isFile, 6)
  MZ_FORWARD_BYTE(isDirectory, 7)
  MZ_FORWARD_BYTE(isAbsolute, 8)
  MZ_FORWARD_BYTE(isEmpty, 9)
  MZ_FORWARD_TEXT(text, 10)
  MZ_FORWARD_TEXT(extension, 12)
  MZ_FORWARD_BYTE(remove, 14)
  MZ_FORWARD_BYTE(prepareFolder, 16)
  MZ_FORWARD_PATH(folder, 17)
  MZ_FORWARD_TEXT(nativeText, 18)
  MZ_FORWARD_TEXT(baseName, 19)
  MZ_FORWARD_PATH(derived, 20)
#undef MZ_FORWARD_BYTE
#undef MZ_FORWARD_TEXT
#undef MZ_FORWARD_PATH
  w.v1.join = [](mzPathH h, const mzComStringC* name, mzPathH* out, int32_t flags) {
    ++g_rec.calls[11];
    const int32_t rc = g_rec.real->v1.join(h, name, out, flags);
    g_rec.made(rc, out);
    return rc;
  };
  w.v1.setExtension = [](mzPathH h, const mzComStringC* e) {
    ++g_rec.calls[13];
    return g_rec.real->v1.setExtension(h, e);
  };
  w.v1.copyTo = [](mzPathH h, const mzComStringC* d, uint8_t* out) {
    ++g_rec.calls[15];
    return g_rec.real->v1.copyTo(h, d, out);
  };
  // The second version takes the handle by value, unlike position 4.
  w.release = [](mzPathH h) {
    ++g_rec.calls[21];
    g_rec.live.erase(h);
    return g_rec.real->release(h);
  };
  w.copy = [](mzPathH source, mzPathH* out) {
    ++g_rec.calls[22];
    const int32_t rc = g_rec.real->copy(source, out);
    g_rec.made(rc, out);
    return rc;
  };
  // Overwrites an existing object, so the set of live handles does not change.
  w.assign = [](mzPathH h, mzPathH source) {
    ++g_rec.calls[23];
    return g_rec.real->assign(h, source);
  };
  w.makeTempName = [](mzPathH h, const mzComStringC* p, const mzComStringC* e) {
    ++g_rec.calls[24];
    return g_rec.real->makeTempName(h, p, e);
  };
  w.setTempFolder = [](mzPathH h) {
    ++g_rec.calls[25];
    return g_rec.real->setTempFolder(h);
  };
  return w;
}

// Gives null both when there is no path service and when it does not know the second version;
// SetUp turns either into a failure.
const mzPathService2S* engineV2() {
  const mzPathServiceS* s = getPathService();
  if (!s) return nullptr;
  void* out = nullptr;
  if (s->serviceQuery(reinterpret_cast<const mzEngineIIDS*>(&IID_mzIPathService2()), &out) != 0) return nullptr;
  return static_cast<const mzPathService2S*>(out);
}

class MzPath : public ::testing::Test {
 protected:
  // The last argument 0 keeps a value that is already in the environment, so a run can be pointed
  // at another folder.
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

// The path client over the recording wrapper, with or without the second version. Objects the
// client left unreleased are released at the end, so that the test itself leaks nothing.
class MzPathRecorded : public MzPath {
 protected:
  void SetUp() override {
    // The order matters: the record is cleared first, then the engine's service is stored, and the
    // wrapper is installed only once that service is known to exist, because its functions call it
    // without a check.
    g_rec = Recorder{};
    g_rec.real = engineV2();
    g_wrapper = makeWrapper();
    ASSERT_NE(g_rec.real, nullptr) << "the engine's path service answers the second version";
    mzComPathC::replaceService(&g_wrapper.v1);
  }
  void TearDown() override {
    // Takes the wrapper out before the engine's own release is called on the leftovers.
    mzComPathC::replaceService(nullptr);
    // Goes to the engine directly: the wrapper's release would erase from the very set this loop
    // is walking. After a failed SetUp the set is empty, so the missing service is not touched.
    for (mzPathH h : g_rec.live) g_rec.real->release(h);
  }
  // Called before a test makes its first path, so that the path's whole life runs against one
  // version.
  void useV2(bool offer) { g_rec.offerV2 = offer; }
  // Drops the calls made while preparing, so the counts that follow belong to the step under test.
  void resetCalls() { g_rec.calls = {}; }
  int calls(int position) const { return g_rec.calls[position]; }
};

// ---- path operations on the real file system ------------------------------------------------------

TEST_F(MzPath, OperationsOnTheFileSystem) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so the data is on disk before the
  // path client looks at the file.
  std::ofstream(dir / "part.ide") << "data";
  fs::create_directory(dir / "sub");
  const mzComPathC file(str(dir / "part.ide"));
  const mzComPathC folder(str(dir.path()));
  const mzComPathC missing(str(dir / "missing.txt"));

  struct Tests {
    const char* name;
    const mzComPathC& path;
    bool exists, isFile, isDirectory;
  } tests[] = {
      {"file", file, true, true, false},
      {"folder", folder, true, false, true},
      {"missing", missing, false, false, false},
  };
  for (const Tests& t : tests) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.path.exists(), t.exists);
    EXPECT_EQ(t.path.isFile(), t.isFile);
    EXPECT_EQ(t.path.isDirectory(), t.isDirectory);
  }

  struct Texts {
    const char* name;
    // Run inside the loop, after the trace is set, so that a failure names its case.
    std::function<mzComStringC()> op;
    std::string expected;
  } texts[] = {
      {"text", [&] { return file.toString(); }, dir / "part.ide"},
      {"text out of line", [&] { return file.getPathString(); }, dir / "part.ide"},
      {"extension", [&] { return file.extension(); }, "ide"},
      {"base name", [&] { return file.baseName(); }, "part"},
      {"base name plus another extension", [&] { return file.baseName() + ".dwf"; }, "part.dwf"},
      {"lock file beside the file", [&] { return file.folder().join(str("lockfile.lck")).toString(); },
       dir / "lockfile.lck"},
      {"folder joined with a folder name", [&] { return folder.join(str("OldVersions")).toString(); },
       dir / "OldVersions"},
      {"native text", [&] { return file.nativeString(); }, backslashed(dir / "part.ide")},
      {"a missing file's extension", [&] { return missing.extension(); }, "txt"},
  };
  for (const Texts& t : texts) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(u8(t.op()), t.expected);
  }
  EXPECT_TRUE(file.isAbsolute());
  EXPECT_FALSE(mzComPathC(str("rel/x")).isAbsolute());
  EXPECT_TRUE(mzComPathC().isEmpty());
  EXPECT_EQ(u8(mzComPathC().toString()), "");

  // Copy, then remove the copy.
  EXPECT_TRUE(file.copyTo(str(dir / "copy.ide")));
  EXPECT_EQ(readFile(dir / "copy.ide"), "data");
  EXPECT_FALSE(missing.copyTo(str(dir / "never.ide")));
  EXPECT_FALSE(fs::exists(dir / "never.ide"));
  const mzComPathC copy(str(dir / "copy.ide"));
  EXPECT_TRUE(copy.remove());
  EXPECT_FALSE(fs::exists(dir / "copy.ide"));
  // The file is already gone, so a second removal reports false.
  EXPECT_FALSE(copy.remove());
  EXPECT_FALSE(folder.remove());
  EXPECT_TRUE(fs::is_directory(dir.path()));

  // A target folder prepared before file names are built in it.
  const mzComPathC target = folder.join(str("pool/parts"));
  EXPECT_TRUE(target.prepareFolder());
  EXPECT_TRUE(fs::is_directory(dir / "pool/parts"));
  EXPECT_TRUE(target.prepareFolder());  // already there

  // Extension replaced in place.
  mzComPathC renamed(str(dir / "part.ide"));
  // Returns a status where 0 is success, the opposite sense of the boolean calls above. An empty
  // path has no name to change and gives an error.
  EXPECT_EQ(renamed.setExtension(str("dwf")), 0);
  EXPECT_EQ(u8(renamed.toString()), dir / "part.dwf");
  EXPECT_NE(mzComPathC().setExtension(str("dwf")), 0);

  // A derived path is absolute against the current folder.
  EXPECT_EQ(u8(mzComPathC(str("rel/x")).derived().toString()), fs::current_path().string() + "/rel/x");
}

// ---- version 2 preferred, version 1 fallbacks ----------------------------------------------------

TEST_F(MzPathRecorded, CopiesAssignsAndReleasesThroughTheSecondVersion) {
  {
    mzComPathC a(str("/x/a.txt"));
    mzComPathC b(str("/y/b"));
    resetCalls();
    // The copy constructor should use the second version's copy, and the assignment below its
    // assign, which reuses the object b already has.
    mzComPathC c(a);
    b = a;
    EXPECT_EQ(calls(22), 1);
    EXPECT_EQ(calls(23), 1);
    EXPECT_EQ(calls(3), 0) << "no object made from text";
    EXPECT_EQ(calls(10), 0);
    // The texts are read after the counts, since reading them calls the service as well.
    EXPECT_EQ(u8(c.toString()), "/x/a.txt");
    EXPECT_EQ(u8(b.toString()), "/x/a.txt");
    mzComPathC& same = b;
    b = same;  // nothing happens
    EXPECT_EQ(u8(b.toString()), "/x/a.txt");
    a = mzComPathC(str("/z"));
    EXPECT_EQ(u8(c.toString()), "/x/a.txt") << "copies are distinct objects";
  }
  // Checked after the inner block, when the destructors have run. They must have released through
  // position 21 and not through the first version's position 4.
  EXPECT_EQ(calls(4), 0);
  EXPECT_TRUE(g_rec.live.empty()) << g_rec.live.size() << " path objects were not released";
}

TEST_F(MzPathRecorded, WithoutTheSecondVersionCopiesAreMadeFromTextAndNothingIsReleased) {
  useV2(false);
  {
    mzComPathC a(str("/x/a.txt"));
    mzComPathC b(str("/y/b"));
    resetCalls();
    // Without the second version a copy takes two calls: the text is read at position 10 and a new
    // object is made from it at position 3. The assignment below costs the same again.
    mzComPathC c(a);
    EXPECT_EQ(calls(10), 1);
    EXPECT_EQ(calls(3), 1);
    b = a;
    EXPECT_EQ(calls(10), 2);
    EXPECT_EQ(calls(3), 2);
    EXPECT_EQ(calls(22) + calls(23), 0);
    EXPECT_EQ(u8(c.toString()), "/x/a.txt");
    EXPECT_EQ(u8(b.toString()), "/x/a.txt");
    a = mzComPathC(str("/z"));
    EXPECT_EQ(u8(c.toString()), "/x/a.txt");
  }
  EXPECT_EQ(calls(4) + calls(21), 0);
  // Three objects come from a, b and c, the fourth from b = a, the fifth is the temporary for /z
  // and the sixth the copy of it made for a. TearDown releases them.
  EXPECT_EQ(g_rec.live.size(), 6u) << "a, b, c, two assigned copies and the temporary";

  // The first version's release is there for whoever needs it.
  mzComPathC d(str("/d"));
  d.releaseV1();
  EXPECT_EQ(calls(4), 1);
  EXPECT_EQ(d.handle(), nullptr);
}

TEST_F(MzPathRecorded, TemporaryFolderFromTmpThenTempWithoutTheSecondVersion) {
  useV2(false);
  struct Case {
    const char* name;
    const char* tmp;
    const char* temp;
    std::string expected;
  } cases[] = {
      {"TMP first", "/t/tmp", "/t/temp", "/t/tmp"},
      {"TEMP when TMP is missing", nullptr, "/t/temp", "/t/temp"},
      {"TEMP when TMP is empty", "", "/t/temp", "/t/temp"},
      {"neither: the empty path", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tmp("TMP", c.tmp), temp("TEMP", c.temp);
    // A starting text that no case expects shows that the empty result in the last case was really
    // set and not just left over.
    mzComPathC p(str("/before"));
    p.setTempFolder();
    EXPECT_EQ(u8(p.toString()), c.expected);
  }
  EXPECT_EQ(calls(25), 0);
}

TEST_F(MzPathRecorded, TemporaryNamesAreNewReservedFilesInTmp) {
  // Both ways of making the name must meet the same promises; only the service positions they use
  // differ.
  for (bool v2 : {true, false}) {
    SCOPED_TRACE(v2 ? "second version" : "first version");
    useV2(v2);
    resetCalls();
    TempDir dir;
    ScopedEnv tmp("TMP", dir.path().c_str());
    mzComPathC first, second;
    ASSERT_TRUE(first.makeTempName(str("dumpmeta"), str("ps3")));
    ASSERT_TRUE(second.makeTempName(str("dumpmeta"), str("ps3")));
    EXPECT_EQ(calls(24), v2 ? 2 : 0);
    EXPECT_EQ(calls(13), v2 ? 0 : 2) << "the fallback sets the extension through the service";
    for (const mzComPathC* p : {&first, &second}) {
      const fs::path name(u8(p->toString()));
      EXPECT_EQ(name.parent_path().string(), dir.path());
      // A match at position 0 means that the name begins with the prefix.
      EXPECT_EQ(name.filename().string().rfind("dumpmeta", 0), 0u) << name;
      EXPECT_EQ(name.extension().string(), ".ps3") << name;
      EXPECT_EQ(u8(p->extension()), "ps3");
      // The name is taken: the file exists, empty and private to its owner.
      struct stat st{};
      ASSERT_EQ(::stat(name.c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_size, 0);
      // The mask 077 selects the permissions of the group and of others, and none may be set.
      EXPECT_EQ(st.st_mode & 077, 0u);
    }
    // The first file still exists and keeps its name reserved, so the same prefix and extension
    // must lead to another name.
    EXPECT_NE(u8(first.toString()), u8(second.toString()));
  }
}

TEST_F(MzPathRecorded, FallbackTemporaryNameFailsCleanly) {
  useV2(false);
  TempDir dir;
  struct Case {
    const char* name;
    std::string tmp;
    const char* prefix;
    const char* extension;
  } cases[] = {
      {"TMP names no folder", dir / "missing", "dumpmeta", "ps3"},
      {"prefix with a separator", dir.path(), "../dumpmeta", "ps3"},
      {"extension with a separator", dir.path(), "dumpmeta", "p/s3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tmp("TMP", c.tmp.c_str());
    mzComPathC p(str("/unchanged"));
    EXPECT_FALSE(p.makeTempName(str(c.prefix), str(c.extension)));
    EXPECT_EQ(u8(p.toString()), "/unchanged");
  }
  EXPECT_TRUE(fs::is_empty(dir.path())) << "no file was left behind";
}

TEST_F(MzPathRecorded, FallbackTemporaryNameWithoutTmpOrTempIsInTheCurrentFolder) {
  useV2(false);
  TempDir dir;
  ScopedEnv tmp("TMP", nullptr), temp("TEMP", nullptr);
  // The current folder belongs to the whole process, so it is remembered here and changed only
  // around the one call.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  mzComPathC p;
  const bool made = p.makeTempName(str("dumpmeta"), str("ps3"));
  // Restored before the assertion: a failing ASSERT returns at once and would leave later tests in
  // the temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(made);
  const std::string name = u8(p.toString());
  EXPECT_EQ(name.find('/'), std::string::npos) << "no folder part: " << name;
  EXPECT_TRUE(fs::is_regular_file(dir / name));
}

// ---- environment, file and text-stream clients, resolver -----------------------------------------

TEST_F(MzPath, EnvironmentVariable) {
  ScopedEnv clean("KORV_PATH_TEST_VAR", nullptr);
  mzComEnvC var(str("KORV_PATH_TEST_VAR"));
  EXPECT_FALSE(var.isSet());
  EXPECT_EQ(u8(var.value()), "");
  ASSERT_EQ(var.assign(str("abc")), 0);
  EXPECT_STREQ(std::getenv("KORV_PATH_TEST_VAR"), "abc");
  // The value abc has three characters: asking for 3 succeeds and for 4 fails, so the second
  // argument acts as a minimum length.
  EXPECT_TRUE(var.isSet(false, 3));
  EXPECT_FALSE(var.isSet(false, 4));
  EXPECT_EQ(u8(var.value()), "abc");
  // With true, the lower-case name finds the variable set in upper case.
  EXPECT_EQ(u8(mzComEnvC(str("korv_path_test_var")).value(true)), "abc");
  EXPECT_EQ(var.unset(), 0);
  EXPECT_EQ(std::getenv("KORV_PATH_TEST_VAR"), nullptr);
  EXPECT_NE(mzComEnvC(str("A=B")).assign(str("x")), 0) << "no object for an invalid name";
}

TEST_F(MzPath, FileAndTextStreamRoundTrip) {
  TempDir dir;
  const std::string name = dir / "lines.txt";
  {
    mzComFileC file(str(name));
    EXPECT_FALSE(file.exists());
    ASSERT_TRUE(file.open(mzFILE_WRITE));
    EXPECT_TRUE(file.isOpen());
    {
      // The stream lives in its own block, so it is gone before the file under it is closed.
      mzComTextStreamC stream(file);
      // Set before the first write, because the encoding decides the mark at the start of the
      // file.
      EXPECT_EQ(mzComTextStreamC::setEncoding(stream.handle(), mzTEXT_UTF16LE), 0);
      EXPECT_EQ(stream.encoding(), uint32_t{mzTEXT_UTF16LE});
      EXPECT_EQ(stream.write(mzComStringC(u"first \u00e4\nsecond\n")), 0);
    }
    EXPECT_EQ(file.close(), 0);
    EXPECT_NE(file.close(), 0) << "not open any more";
    EXPECT_TRUE(file.exists());
  }
  // The mark is FF FE, followed by f as 66 00. The literal is split because f would otherwise be
  // read as another hex digit, and the length is given because the text contains a zero byte.
  EXPECT_EQ(readFile(name).substr(0, 4), std::string("\xff\xfe" "f\0", 4)) << "UTF-16LE with its mark";

  mzComFileC file(str(name));
  ASSERT_TRUE(file.open(mzFILE_READ));
  // No encoding is set for reading, so the stream has to recognise it from the file.
  mzComTextStreamC stream(file);
  // readLine drops the line end, while readAll keeps it: after sec is read from the second line,
  // ond and its newline remain.
  EXPECT_EQ(u8(stream.readLine()), "first \xc3\xa4");
  EXPECT_EQ(u8(stream.read(3)), "sec");
  EXPECT_FALSE(stream.atEnd());
  EXPECT_EQ(u8(stream.readAll()), "ond\n");
  EXPECT_TRUE(stream.atEnd());
  EXPECT_EQ(u8(stream.readLine()), "");
  EXPECT_EQ(stream.write(str("x")), 1) << "a reading stream does not write";

  mzComFileC nothing;
  EXPECT_FALSE(nothing.exists());
  EXPECT_FALSE(nothing.open(mzFILE_READ));
  EXPECT_FALSE(mzComFileC(str(dir / "missing")).open(mzFILE_READ));
}

TEST_F(MzPath, ResolvesThroughTheEngine) {
  ScopedEnv var("KORV_PATH_POOL", "/pool");
  // Both spellings, with a dollar sign and between percent signs, must find the variable set here.
  EXPECT_EQ(u8(resolveByEngine(str("$KORV_PATH_POOL/parts"), mzRESOLVE_ALL)), "/pool/parts");
  EXPECT_EQ(u8(resolveByEngine(str("%KORV_PATH_POOL%/x"), 63)), "/pool/x");
  // With this flag alone, environment variables are not looked up and the text comes back
  // unchanged.
  EXPECT_EQ(u8(resolveByEngine(str("$KORV_PATH_POOL/parts"), mzRESOLVE_SYSTEM)), "$KORV_PATH_POOL/parts");
  EXPECT_EQ(u8(resolveByEngine(str("$OSSIZE"), 63)), KORV_TEST_OS_SIZE);

  const mzComStringC known = str("KORV_PATH_POOL"), unknown = str("KORV_PATH_NOT_SET");
  EXPECT_EQ(resolverIsKnown(&known, mzRESOLVE_ALL), 1);
  EXPECT_EQ(resolverIsKnown(&unknown, mzRESOLVE_ALL), 0);
  const mzComStringC text = str("$KORV_PATH_POOL/$KORV_PATH_NOT_SET");
  // Two variables appear in the text, but only the one that is not set counts.
  EXPECT_EQ(resolverUnresolvedCount(&text, mzRESOLVE_ALL), 1);
}

}  // namespace
