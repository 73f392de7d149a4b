// Format conversion through the engine's geometry format manager and path component: directly, in
// the engine's host process, and as attachments of exchange descriptions use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KorvCadXchg/korvadeskexport.h"
#include "KorvCadXchg/tests/xchgtest.h"
#include "KorvCore/loader/tests/test_env.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelexchange/mattach.h"

namespace {

using namespace xchgtest;
using namespace KorvCadXchg;
namespace fs = std::filesystem;

// Reads in binary mode so that line ends are compared exactly as written. A file that cannot be
// opened gives an empty text, the same as an empty file, so a test that needs the file to exist
// must compare with something non-empty.
std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Counts the direct entries only: a subfolder counts as one and its contents are not entered. A
// folder that cannot be opened throws instead of answering 0.
size_t fileCount(const std::string& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

using FormatConversion = commtest::CommTest;

TEST_F(FormatConversion, TreeFormsConvertBothWays) {
  TempDir folder;
  const std::string source = folder.write("part.txt", "PART { VAL { 1.5 } }");
  const std::string file = folder / "part.kmf";
  ASSERT_TRUE(convertGeometryFile(s(source), s(file), s("metafile"), s("")));
  const std::string form = contents(file);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check and a header further down would not pass.
  EXPECT_EQ(form.rfind("!KORVMETA 1\n", 0), 0u) << form;
  EXPECT_NE(form.find("!END 3"), std::string::npos) << form;
  // Back to the text form, in the host process this time.
  const std::string text = folder / "again.txt";
  ASSERT_TRUE(convertGeometryFileHosted(s(file), s(text), s("METATEXT"), s("")));
  EXPECT_NE(contents(text).find("PART {"), std::string::npos);
  // The three are part.txt, part.kmf and again.txt; a working file left behind by either
  // conversion would make it four.
  EXPECT_EQ(fileCount(folder.path()), 3u);  // no partial files
}

TEST_F(FormatConversion, OtherFormatsAndBadSourcesFail) {
  TempDir folder;
  const std::string source = folder.write("part.txt", "PART { VAL { 1.5 } }");
  const std::string garbage = folder.write("garbage.txt", "PART { {");
  // The target exists beforehand with known contents, so the failing conversions below can be
  // shown neither to truncate nor to replace it.
  const std::string target = folder.write("old.out", "old");
  // The four failures differ in cause: a format that is not converted to, a source that does not
  // parse, a source that does not exist, and a target folder that does not exist.
  EXPECT_FALSE(convertGeometryFile(s(source), s(target), s("step"), s("")));
  EXPECT_FALSE(convertGeometryFile(s(garbage), s(target), s("metafile"), s("")));
  EXPECT_FALSE(convertGeometryFile(s(folder / "missing.txt"), s(target), s("metafile"), s("")));
  EXPECT_FALSE(convertGeometryFile(s(source), s(folder / "no/such/dir.out"), s("metafile"), s("")));
  EXPECT_EQ(contents(target), "old");  // a failed conversion leaves the target alone
  // The host is hidden first, while the format manager can still be created, so this failure comes
  // from the missing host alone. Hiding the manager afterwards makes the direct conversion fail as
  // well.
  commtest::app().hideComponent("dllhost64.application", 1);
  EXPECT_FALSE(convertGeometryFileHosted(s(source), s(folder / "x.kmf"), s("metafile"), s("")));
  commtest::app().hideComponent("brxtools.geoformatmgr", 1);
  EXPECT_FALSE(convertGeometryFile(s(source), s(folder / "x.kmf"), s("metafile"), s("")));
}

TEST_F(FormatConversion, AttachmentsExportThroughTheEnginesComponents) {
  TempDir folder;
  const std::string source = folder.write("source.bin", "PART { VAL { 2 } }");
  mAttachmentC attachment(metaTreeFromString(mzComStringC("ATTACH { IDENT { \"geo\" } }")), 1);
  attachment.setName(mzComStringC("Part.KMT"));
  ASSERT_NE(attachment.loadFromFile(s(source)), 0);
  // With the source gone, both exports below can only work from what the attachment took in while
  // loading.
  fs::remove(source);

  // The same extension in other letter case is written directly.
  const std::string direct = folder / "direct.kmt";
  // The answer tells the outcomes apart: 1 for the direct write here, 2 for the converted file
  // below and 0 when no listed format works. The contents stay the original text although
  // "metafile" is offered.
  EXPECT_EQ(attachment.exportToFile(s(direct), s("metafile")), 1);
  EXPECT_EQ(contents(direct), "PART { VAL { 2 } }");

  // "step" does not convert, "metafile" does; the temporary copy is gone afterwards.
  const std::string converted = folder / "out.kmf";
  EXPECT_EQ(attachment.exportToFile(s(converted), s("step,metafile")), 2);
  EXPECT_EQ(contents(converted).rfind("!KORVMETA 1\n", 0), 0u);
  // The two are direct.kmt and out.kmf, since the source was removed above. The count must still
  // be 2 after the failed export, which therefore leaves no target behind.
  EXPECT_EQ(fileCount(folder.path()), 2u);
  EXPECT_EQ(attachment.exportToFile(s(folder / "none.kmf"), s("step,iges")), 0);
  EXPECT_EQ(fileCount(folder.path()), 2u);
}

TEST_F(FormatConversion, PathComponentTakesPathsApart) {
  TempDir folder;
  const std::string file = folder.write("sub/Part.Model.stp", "x");
  const mzIDispatchC path = mzIDispatchC::createObject("brxtools.pathname");
  mzComVariantC result;
  // Every call writes into the one shared result and the lambda returns a copy of it, so an
  // earlier answer is not changed by a later call. A failed call is reported with the member's
  // name and the test goes on.
  auto callOn = [&](const mzIDispatchC& target, const char* member, const mzComVariantArrayC& arguments) {
    EXPECT_EQ(mzComInvokeByName(target, s(member), 1, arguments, result), 0u) << member;
    return result;
  };
  mzComVariantArrayC part;
  part.append(mzComVariantC(s(folder.path())));
  callOn(path, "append", part);
  mzComVariantArrayC rest;
  // The second part is appended with a backslash, yet "native" must give the path exactly as the
  // file was written, with the platform's separator.
  rest.append(mzComVariantC(s("sub\\Part.Model.stp")));
  callOn(path, "append", rest);
  EXPECT_EQ(callOn(path, "native", mzComVariantArrayC()).asString().toStdString(), file);
  // Only the text after the last dot counts: "Part.Model.stp" gives "stp", not "Model.stp".
  EXPECT_EQ(callOn(path, "Ext", mzComVariantArrayC()).asString().toStdString(), "stp");
  EXPECT_EQ(path.getPropertyObject(s("Path")).getDefaultProperty().asString().toStdString(), folder / "sub");
  EXPECT_EQ(path.getPropertyObject(s("Name")).getDefaultProperty().asString().toStdString(), "Part.Model.stp");
  EXPECT_EQ(callOn(path, "unlink", mzComVariantArrayC()).literalText().toStdString(), "1");
  EXPECT_FALSE(fs::exists(file));
  // The file is already gone, so a second "unlink" answers 0 instead of failing the call.
  EXPECT_EQ(callOn(path, "unlink", mzComVariantArrayC()).literalText().toStdString(), "0");
  // A folder is never removed.
  const mzIDispatchC folderPath = path.getPropertyObject(s("Path"));
  EXPECT_EQ(callOn(folderPath, "unlink", mzComVariantArrayC()).literalText().toStdString(), "0");
  EXPECT_TRUE(fs::exists(folder / "sub"));
}

}  // namespace
