// Attachments: lookups, loading, and export to files directly or through the format manager, with
// the path helper and the format manager answered by test classes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvCore/loader/tests/engine_fixture.h"
#include "KorvCore/loader/tests/scriptable_fixture.h"
#include "KorvMetaApi/modelexchange/mattach.h"

namespace {

namespace fs = std::filesystem;
using metatest::str;
using script_fixture::api;

// A file that cannot be opened reads as an empty string, so a test that cares about existence has
// to ask fs::exists as well. Binary mode keeps zero and line-end bytes as they are.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A fresh folder for one test.
fs::path scratchFolder(const char* name) {
  // The process id keeps test processes that run at the same time out of each other's folders;
  // remove_all clears what an earlier run with the same id and name left behind.
  const fs::path dir = fs::temp_directory_path() / ("x4attach_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string argText(const mzComVariantArrayC& args, uint32_t i) {
  mzComStringC s;
  mzComVariantC(args[i]).toString(s);
  return s.toStdString();
}

// The helper components as test classes: a path object keeps its text; "Path" and "Name" give
// objects whose default value is the folder / the file name; the format manager converts with the
// formats the test accepts, writing "<format>:" and the source bytes to the target.
struct FakeHelpers {
  std::map<void*, std::string> paths;
  std::vector<std::string> unlinked;
  std::vector<std::vector<std::string>> conversions;  // source, target, format, fourth, source present
  std::set<std::string> accepted;
  korvScriptClassH partClass = nullptr;

  // Building the object is what defines the helper classes. The handlers capture this, so the
  // object must stay in place, uncopied, as long as scripts can call them.
  FakeHelpers() {
    partClass = api().defineClass("test.pathpart");
    script_fixture::addFunction(partClass, "", korvSCRIPT_GET, 0, [this](korvScriptCallS& c) -> uint32_t {
      *c.result = mzComVariantC(mzComStringC(paths[c.object].c_str()));
      return 0;
    });
    korvScriptClassH path = api().defineClass("brxtools.pathname");
    script_fixture::addFunction(path, "append", korvSCRIPT_CALL, 1, [this](korvScriptCallS& c) -> uint32_t {
      std::string& p = paths[c.object];
      const std::string part = argText(*c.arguments, 0);
      // With "/tmp/d" stored, adding "Model.stp" gives "/tmp/d/Model.stp"; a trailing "/" is not
      // doubled, and an empty path takes the part as it is.
      p = p.empty() ? part : (p.back() == '/' ? p : p + "/") + part;
      *c.result = mzComVariantC(1);
      return 0;
    });
    script_fixture::addFunction(path, "native", korvSCRIPT_CALL, 0, [this](korvScriptCallS& c) -> uint32_t {
      *c.result = mzComVariantC(mzComStringC(paths[c.object].c_str()));
      return 0;
    });
    script_fixture::addFunction(path, "unlink", korvSCRIPT_CALL, 0, [this](korvScriptCallS& c) -> uint32_t {
      unlinked.push_back(paths[c.object]);
      *c.result = mzComVariantC(fs::remove(paths[c.object]) ? 1 : 0);
      return 0;
    });
    // Makes the handler for "Path" or "Name". From "/tmp/d/out.igs" the first yields "/tmp/d", the
    // second "out.igs". The text is stored under the new object, where the default getter of
    // partClass looks it up.
    auto part = [this](bool folder) {
      return [this, folder](korvScriptCallS& c) -> uint32_t {
        const fs::path p(paths[c.object]);
        const mzIDispatchC made = script_fixture::newObject(partClass);
        paths[script_fixture::asEngine(made.get())] = folder ? p.parent_path().string() : p.filename().string();
        *c.result = mzComVariantC(made.get());
        return 0;
      };
    };
    script_fixture::addFunction(path, "Path", korvSCRIPT_GET, 0, part(true));
    script_fixture::addFunction(path, "Name", korvSCRIPT_GET, 0, part(false));
    // Texts are kept by object, so each creation needs an object of its own; a shared one would
    // append to the path of the one before.
    api().setCreatable(path, korvSCRIPT_NEW_PER_CREATION);

    korvScriptClassH manager = api().defineClass("brxtools.geoformatmgr");
    script_fixture::addFunction(manager, "convertFile", korvSCRIPT_CALL, 4, [this](korvScriptCallS& c) -> uint32_t {
      std::vector<std::string> a;
      for (uint32_t i = 0; i < 4; ++i) a.push_back(argText(*c.arguments, i));
      // Presence is noted during the call because the source is a temporary file that is gone when
      // the test looks. Refused formats are recorded as well, but only an accepted one writes the
      // target.
      a.push_back(fs::exists(a[0]) ? "present" : "missing");
      conversions.push_back(a);
      const bool ok = accepted.count(a[2]) != 0;
      if (ok) writeFile(a[1], a[2] + ":" + readFile(a[0]));
      *c.result = mzComVariantC(ok ? 1 : 0);
      return 0;
    });
    api().setCreatable(manager, korvSCRIPT_NEW_PER_CREATION);
  }
};

// An attachment named name holding bytes, in a free tree released by the caller.
mAttachmentC makeAttachment(const fs::path& folder, const char* name, const std::string& bytes) {
  mAttachmentC a(metaTreeFromString(mzComStringC("ATTACH { IDENT { \"drw\" } }")), 1);
  a.setName(mzComStringC(name));
  writeFile(folder / "source.bin", bytes);
  // The bytes come in through "source.bin" rather than a file of the attachment's own name, and
  // that file is removed again, so later checks and file counts see only what the export leaves.
  a.loadFromFile(mzComStringC((folder / "source.bin").c_str()));
  fs::remove(folder / "source.bin");
  return a;
}

// Result 1 stands for a direct write, 2 for a conversion and 0 for failure. ".PRT" and ".prt"
// count as the same extension, so "step" is not tried, and the zero byte checks that the data is
// written by length.
TEST(AttachmentExport, SameExtensionIsWrittenDirectly) {
  engine_fixture::runWithEngine([] {
    FakeHelpers helpers;
    const fs::path dir = scratchFolder("direct");
    mAttachmentC a = makeAttachment(dir, "Part.PRT", std::string("a\0b", 3));
    const fs::path target = dir / "out.prt";
    CHILD_CHECK(a.exportToFile(mzComStringC(target.c_str()), mzComStringC("step")) == 1);
    CHILD_CHECK(readFile(target) == std::string("a\0b", 3));
    CHILD_CHECK(helpers.paths.empty());  // no temporary file, no helper
    CHILD_CHECK(helpers.conversions.empty());
    // An empty attachment writes nothing and fails.
    mAttachmentC empty(metaTreeFromString(mzComStringC("ATTACH { NAME { \"e.prt\" } }")), 1);
    CHILD_CHECK(empty.exportToFile(mzComStringC((dir / "e2.prt").c_str()), mzComStringC("")) == 0);
    fs::remove_all(dir);
  });
}

// With "dxf" refused and "iges" accepted there are exactly two calls; "sat" would be accepted too
// but is not reached.
TEST(AttachmentExport, FormatsAreTriedInOrderUntilOneConverts) {
  engine_fixture::runWithEngine([] {
    FakeHelpers helpers;
    helpers.accepted = {"iges", "sat"};
    const fs::path dir = scratchFolder("formats");
    mAttachmentC a = makeAttachment(dir, "Model.stp", "solid");
    const fs::path target = dir / "out.igs";
    CHILD_CHECK(a.exportToFile(mzComStringC(target.c_str()), mzComStringC("dxf,iges,sat")) == 2);
    CHILD_CHECK(helpers.conversions.size() == 2);
    // The source handed to the converter is a temporary file beside the target, under the
    // attachment's own name, and it has to be gone afterwards.
    const std::string temp = (dir / "Model.stp").string();
    CHILD_CHECK(helpers.conversions[0][0] == temp && helpers.conversions[0][2] == "dxf");
    CHILD_CHECK(helpers.conversions[1][1] == target.string() && helpers.conversions[1][2] == "iges");
    CHILD_CHECK(helpers.conversions[1][3].empty() && helpers.conversions[1][4] == "present");
    CHILD_CHECK(readFile(target) == "iges:solid");
    CHILD_CHECK(!fs::exists(temp));

    // Nothing converts, an empty list, a list that begins with ",": 0 and no file left behind.
    for (const char* formats : {"dxf", "", ",iges"}) {
      helpers.conversions.clear();
      CHILD_CHECK(a.exportToFile(mzComStringC((dir / "none.igs").c_str()), mzComStringC(formats)) == 0);
      // Only "dxf" reaches the converter. ",iges" begins with an empty item, which ends the list
      // before the accepted "iges" is tried.
      CHILD_CHECK(helpers.conversions.size() == (std::string(formats) == "dxf" ? 1u : 0u));
      CHILD_CHECK(!fs::exists(temp) && !fs::exists(dir / "none.igs"));
    }
    fs::remove_all(dir);
  });
}

// The temporary file would normally take the name "Model.stp", which the user's file already
// holds. The export has to pick another name, and must neither overwrite nor delete the user's
// file.
TEST(AttachmentExport, AUserFileOfTheAttachmentsNameIsLeftAlone) {
  engine_fixture::runWithEngine([] {
    FakeHelpers helpers;
    helpers.accepted = {"iges"};
    const fs::path dir = scratchFolder("userfile");
    mAttachmentC a = makeAttachment(dir, "Model.stp", "new");
    writeFile(dir / "Model.stp", "the user's own");
    CHILD_CHECK(a.exportToFile(mzComStringC((dir / "out.igs").c_str()), mzComStringC("iges")) == 2);
    CHILD_CHECK(readFile(dir / "Model.stp") == "the user's own");
    CHILD_CHECK(readFile(dir / "out.igs") == "iges:new");
    CHILD_CHECK(helpers.conversions.size() == 1 && helpers.conversions[0][0] != (dir / "Model.stp").string());
    CHILD_CHECK(fs::directory_iterator(dir) != fs::directory_iterator());
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    CHILD_CHECK(files == 2);  // the user's file and the target: the temporary file is gone
    fs::remove_all(dir);
  });
}

// Both names end in ".prt", where exportToFile would write directly; here the converter is called
// all the same, and the third argument arrives as its fourth.
TEST(AttachmentExport, ConvertToFileAlwaysConverts) {
  engine_fixture::runWithEngine([] {
    FakeHelpers helpers;
    helpers.accepted = {"prt"};
    const fs::path dir = scratchFolder("convert");
    mAttachmentC a = makeAttachment(dir, "Model.prt", "body");
    const fs::path target = dir / "copy.prt";
    CHILD_CHECK(a.convertToFile(mzComStringC(target.c_str()), mzComStringC("prt"), mzComStringC("opt")) == 2);
    CHILD_CHECK(helpers.conversions.size() == 1 && helpers.conversions[0][3] == "opt");
    CHILD_CHECK(readFile(target) == "prt:body");
    CHILD_CHECK(!fs::exists(dir / "Model.prt"));
    // A refused format gives 0 and still cleans up the temporary file. The target was already
    // written by the first conversion, so its presence would prove nothing and is not checked.
    CHILD_CHECK(a.convertToFile(mzComStringC(target.c_str()), mzComStringC("dxf"), mzComStringC("")) == 0);
    CHILD_CHECK(!fs::exists(dir / "Model.prt"));
    fs::remove_all(dir);
  });
}

// No FakeHelpers is built, so the test defines no helper classes. Both calls have to give 0 and
// leave no file, not even a temporary one; the path functions have to accept an empty object.
TEST(AttachmentExport, WithoutTheHelpersNothingIsConverted) {
  engine_fixture::runWithEngine([] {
    const fs::path dir = scratchFolder("nohelpers");
    mAttachmentC a = makeAttachment(dir, "Model.stp", "x");
    CHILD_CHECK(a.exportToFile(mzComStringC((dir / "out.igs").c_str()), mzComStringC("iges")) == 0);
    CHILD_CHECK(a.convertToFile(mzComStringC((dir / "out.igs").c_str()), mzComStringC("iges"), mzComStringC("")) == 0);
    CHILD_CHECK(pathnameUnlink(mzIDispatchC()) == 0 && pathnameNative(mzIDispatchC()).isEmpty());
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    CHILD_CHECK(files == 0);
    fs::remove_all(dir);
  });
}

class Attachments : public metatest::MetaTest {};

// Identifications match exactly, case included. "png" finds "image/png" but "PNG" does not, an
// empty type accepts any, and the first match in tree order wins. "OTHER" is not counted, which
// leaves 3 entries, so index 3 is just past the end.
TEST_F(Attachments, FindByIdentAndMimeType) {
  mAttachmentListC list(parse("PART {"
                              " ATTACH { IDENT { \"drw\" } MIMETYPE { \"application/pdf\" } NAME { \"a.pdf\" } }"
                              " OTHER { }"
                              " ATTACH { IDENT { \"drw\" } MIMETYPE { \"image/png\" } NAME { \"b.png\" } }"
                              " ATTACH { IDENT { \"DRW\" } MIMETYPE { \"image/png\" } NAME { \"c.png\" } } }"),
                        0);
  EXPECT_EQ(list.getAttachmentCount(), 3);
  EXPECT_EQ(str(list.findAttachment(mzComStringC("drw"), mzComStringC("")).getName()), "a.pdf");
  EXPECT_EQ(str(list.findAttachment(mzComStringC("drw"), mzComStringC("png")).getName()), "b.png");
  EXPECT_FALSE(list.findAttachment(mzComStringC("drw"), mzComStringC("PNG")).isValid());
  EXPECT_EQ(str(list.findAttachment(mzComStringC("DRW"), mzComStringC("")).getName()), "c.png");
  EXPECT_FALSE(list.findAttachment(mzComStringC("x"), mzComStringC("")).isValid());
  EXPECT_FALSE(list.getAttachmentAt(3).isValid());
  EXPECT_FALSE(mAttachmentListC().findAttachment(mzComStringC("drw"), mzComStringC("")).isValid());
}

TEST_F(Attachments, LoadFromFile) {
  const fs::path dir = scratchFolder("load");
  mAttachmentC a(parse("ATTACH { NAME { \"x.bin\" } }"), 0);
  EXPECT_EQ(a.loadFromFile(mzComStringC((dir / "missing.bin").c_str())), 0);
  std::string dummy;
  EXPECT_EQ(a.getData().getStdString(dummy), 0);
  // The length 4 is given because the string constructor would otherwise stop at the zero byte,
  // and the test would cover two bytes only.
  writeFile(dir / "data.bin", std::string("\x01\x02\0\xff", 4));
  EXPECT_EQ(a.loadFromFile(mzComStringC((dir / "data.bin").c_str())), 1);
  std::string bytes;
  a.getData().getStdString(bytes);
  EXPECT_EQ(bytes, std::string("\x01\x02\0\xff", 4));
  // The file exists here, so the 0 comes from the view having no node to store the data in.
  EXPECT_EQ(mAttachmentC().loadFromFile(mzComStringC((dir / "data.bin").c_str())), 0);
  fs::remove_all(dir);
}

}  // namespace
