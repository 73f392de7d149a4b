// Foreign features: file bytes stored in the tree and written back unchanged, the stored file
// name reduced to a plain name, and the failure of a missing file.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/model3d/m3dforeign.h"

using namespace metatest;

namespace {

// Gives each test a private directory under /tmp. Paths must come from file(), because TearDown
// deletes just the recorded ones and rmdir refuses a directory that still holds anything.
class Foreign : public MetaTest {
 protected:
  void SetUp() override {
    MetaTest::SetUp();
    // A writable array is needed: mkdtemp replaces the X characters in place, and the final path
    // is read from it afterwards.
    char templ[] = "/tmp/foreign_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    m_dir = templ;
  }
  void TearDown() override {
    // A recorded file that was never created makes unlink fail, which is ignored.
    for (const std::string& f : m_files) unlink(f.c_str());
    rmdir(m_dir.c_str());
    MetaTest::TearDown();
  }
  // Records the path for cleanup but creates nothing, so a test can also name a file that must
  // stay absent.
  std::string file(const std::string& name) {
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }
  static void write(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line runs.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string m_dir;
  std::vector<std::string> m_files;
};

class ForeignName : public MetaTest {};

// Both slashes and a drive colon end the folder part, on any platform. A name that is just "." or
// ".." becomes empty.
TEST_F(ForeignName, PlainFileNameDropsEveryFolderPart) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\data\\part.stp", "part.stp"}, {"a/b\\c.igs", "c.igs"}, {"part.sat", "part.sat"},
      {"/abs/x.step", "x.step"},          {"..\\..\\x.dll", "x.dll"}, {"C:x.igs", "x.igs"},
      {"dir/", ""},                       {"..", ""},                 {"a/.", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(m3dForeignPlainFileName(mzComStringC(c.path))), c.name) << c.path;
}

TEST_F(Foreign, BytesRoundTripThroughTheTree) {
  std::string bytes;
  // 37 is odd, so the products modulo 256 pass through all 256 values in the first 256 steps; 600
  // bytes cover them twice and 88 more.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 37) & 0xFF);  // every byte value, zeros included
  const std::string source = file("in.bin");
  write(source, bytes);

  // The SIZE of 3 already in the node must give way to the new data, or the 600 bytes could not
  // come back.
  metaTreePtrT node = parse("FOEFEAT { FEATDATA { SIZE { 3 } } }");
  m3dFeatForeignC feature(node, 0);
  ASSERT_EQ(feature.setData(mzComStringC("STEP"), mzComStringC("214"), mzComStringC(source.c_str())), 1);
  m3dFeatForeignInfoC info = feature.getInfo();
  EXPECT_EQ(str(info.getFileName()), "in.bin");
  EXPECT_EQ(str(info.getFormatName()), "STEP");
  EXPECT_EQ(str(info.getFormatVersion()), "214");

  // Through the tree's text form and back.
  metaTreePtrT copy = parse(str(metaObjectC(node, 0).toString(1, 0)).c_str());
  const std::string target = file("out.bin");
  write(target, "old content that is longer than nothing");
  ASSERT_EQ(m3dFeatForeignC(copy, 0).writeDataToFile(mzComStringC(target.c_str())), 1);
  EXPECT_EQ(read(target), bytes);
}

TEST_F(Foreign, TextOfTheData) {
  const std::string source = file("t.txt");
  write(source, "solid cube\nendsolid\n");
  metaTreePtrT node = parse("FOEFEAT { }");
  m3dFeatForeignC feature(node, 0);
  mzComStringC text("stale");
  EXPECT_EQ(feature.getDataAsText(text), 0);  // an empty "FEATDATA" is created on the first read
  EXPECT_EQ(str(text), "");
  ASSERT_EQ(feature.setData(mzComStringC("STL"), mzComStringC("1"), mzComStringC(source.c_str())), 1);
  // 11 bytes for the first line and 9 for the second, line ends included.
  EXPECT_EQ(feature.getDataAsText(text), 20);
  EXPECT_EQ(str(text), "solid cube\nendsolid\n");
}

TEST_F(Foreign, MissingFileLeavesEmptyDataButRecordsTheNames) {
  const std::string source = file("existing.bin");
  write(source, "abc");
  metaTreePtrT node = parse("FOEFEAT { }");
  m3dFeatForeignC feature(node, 0);
  // Stores real data first, so that the failing call below has something to empty.
  ASSERT_EQ(feature.setData(mzComStringC("A"), mzComStringC("1"), mzComStringC(source.c_str())), 1);

  // "nope" does not exist, so the open fails, while the backslash still counts as a separator for
  // the stored name.
  const std::string missing = m_dir + "/nope/../..\\evil.igs";
  EXPECT_EQ(feature.setData(mzComStringC("IGES"), mzComStringC("5.3"), mzComStringC(missing.c_str())), 0);
  EXPECT_EQ(str(feature.getInfo().getFileName()), "evil.igs");
  EXPECT_EQ(str(feature.getInfo().getFormatName()), "IGES");
  mzComStringC text;
  EXPECT_EQ(feature.getDataAsText(text), 0);
  const std::string target = file("never.bin");
  EXPECT_EQ(feature.writeDataToFile(mzComStringC(target.c_str())), 0);
  EXPECT_NE(access(target.c_str(), F_OK), 0);  // no file touched
}

TEST_F(Foreign, DocumentFileNamesAreReducedBeforeUse) {
  // This name comes from the document and has not passed through setFileName, so getPlainFileName
  // has to reduce it on reading.
  metaTreePtrT node = parse("FOEFEAT { FEATINFO { FILENAME { \"..\\\\..\\\\system\\\\x.dll\" } } }");
  m3dFeatForeignInfoC info = m3dFeatForeignC(node, 0).getInfo();
  EXPECT_EQ(str(info.getPlainFileName()), "x.dll");
  info.setFileName(mzComStringC("../../etc/passwd"));
  EXPECT_EQ(str(info.getFileName()), "passwd");
}

}  // namespace
