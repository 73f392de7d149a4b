// Temporary names and low-level file handles of the C run-time stand-in.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "win/crtfile.h"
#include "win/unicode.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder, made before the test body and removed with its contents
// after it.
class CrtFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korv-crtfile-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::u16string wide(const std::string& s) const { return korvUtf8ToUtf16(s); }
  // Takes a name from _wtempnam and frees it.
  std::string tempName(const char16_t* folder, const char16_t* prefix) {
    // The name comes in allocated memory that the caller must free. A null result becomes an empty
    // string, which the tests treat as failure.
    char16_t* name = _wtempnam(folder, prefix);
    if (!name) return {};
    std::string out = korvUtf16ToUtf8(name);
    std::free(name);
    return out;
  }

  std::string dir;
};

// Each name is turned into a real file at once, so later calls meet more and more taken names with
// the same prefix and must still find a free one.
TEST_F(CrtFile, TempNamesAreFreeNamesInTheFolder) {
  const std::u16string folder = wide(dir);
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string name = tempName(folder.c_str(), u"dumpmeta");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(fs::path(name).parent_path().string(), dir);
    EXPECT_EQ(fs::path(name).filename().string().rfind("dumpmeta", 0), 0u) << name;
    EXPECT_FALSE(fs::exists(name)) << "a name, not a file";
    std::ofstream(name) << "x";  // taken names are never handed out again
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // A folder given with a trailing separator, and no prefix at all.
  const std::u16string slashed = folder + u"/";
  EXPECT_EQ(fs::path(tempName(slashed.c_str(), nullptr)).parent_path().string(), dir);
}

// A null folder and an empty one count as the same: the result is a bare file name that starts
// with the prefix.
TEST_F(CrtFile, TempNameWithoutFolderHasNoFolderPart) {
  for (const char16_t* folder : {static_cast<const char16_t*>(nullptr), u""}) {
    const std::string name = tempName(folder, u"t");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name[0], 't');
  }
}

TEST_F(CrtFile, TempNameFailures) {
  const std::u16string missing = wide(dir + "/missing");
  // Cleared first, so that a value left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_EQ(_wtempnam(missing.c_str(), u"x"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  std::ofstream(dir + "/plain") << "x";
  const std::u16string file = wide(dir + "/plain");
  EXPECT_EQ(_wtempnam(file.c_str(), u"x"), nullptr) << "a file is no folder";
  const std::u16string folder = wide(dir);
  // A prefix with either kind of slash is refused, since it could put the name outside the given
  // folder.
  for (const char16_t* prefix : {u"../x", u"a\\b"}) {
    errno = 0;
    EXPECT_EQ(_wtempnam(folder.c_str(), prefix), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
}

// The steps build on one another: the file is created, refused a second time, read back and
// finally emptied, so their order matters.
TEST_F(CrtFile, ExclusiveCreateReservesANameForItsOwner) {
  const std::u16string name = wide(dir + "/f\xc3\xa9.tmp");
  const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  // The descriptor is an ordinary POSIX one, so write and read work on it directly.
  ASSERT_EQ(::write(fd, "ab", 2), 2);
  EXPECT_EQ(_close(fd), 0);
  struct stat st{};
  ASSERT_EQ(::stat((dir + "/f\xc3\xa9.tmp").c_str(), &st), 0);
  // The read and write flags give access to the owner alone, 0600, with nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 2);

  errno = 0;
  // Closing the file does not release the name: a second exclusive create fails for as long as the
  // file exists.
  EXPECT_EQ(_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE), -1);
  EXPECT_EQ(errno, EEXIST);

  const int rd = _wopen(name.c_str(), _O_RDONLY);
  ASSERT_GE(rd, 0);
  char buffer[4] = {};
  EXPECT_EQ(::read(rd, buffer, sizeof buffer), 2);
  EXPECT_EQ(_close(rd), 0);
  // Opening with truncation alone empties the existing file, so this must follow the read that
  // expects two bytes.
  const int tr = _wopen(name.c_str(), _O_WRONLY | _O_TRUNC);
  ASSERT_GE(tr, 0);
  EXPECT_EQ(_close(tr), 0);
  EXPECT_EQ(fs::file_size(dir + "/f\xc3\xa9.tmp"), 0u);

  // A missing file, a null name and an invalid descriptor each give -1.
  EXPECT_EQ(_wopen(wide(dir + "/missing").c_str(), _O_RDONLY), -1);
  EXPECT_EQ(_wopen(nullptr, _O_RDONLY), -1);
  EXPECT_EQ(_close(-1), -1);
}

}  // namespace
