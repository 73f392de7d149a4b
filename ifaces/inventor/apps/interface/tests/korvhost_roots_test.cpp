// The samples converted by each command with their root keys, pool folder and file name changed:
// a conversion saves only inside its target folder, and a document it does not build is refused
// with a text that names its root and the roots the command takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/apps/interface/tests/korvhost_kit.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/testing/host_fixture.h"

namespace {

using namespace korvhostKit;

using rootsEditF = std::function<void(metaObjectC& root)>;

mDocumentCreationOptionsC rootsOptionsOf(metaObjectC& doc) {
  return mDocumentCreationOptionsC(doc.getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
}

rootsEditF editRootKey(const char* key) {
  return [key](metaObjectC& root) { root.setKeyName(mzComStringC(key)); };
}

// Sets the setting (found as the builders find it), or removes every setting spelled so when
// `value` is null.
rootsEditF editSetting(const char* key, const char* value) {
  return [key, value](metaObjectC& root) {
    mDocumentCreationOptionSettingsC settings = rootsOptionsOf(root).getSettings();
    if (value) {
      settings.getSetting(mzComStringC(key), true).setValue(mzComStringC(value));
      return;
    }
    metaObjectC list(settings.getNode(), 0);
    for (int32_t i = settings.getSettingCount() - 1; i >= 0; --i)
      if (settings.getSettingAt(i).getKey() == mzComStringC(key)) list.removeAt(i);
  };
}

// The assembly without its members: no part build makes the target folder for it.
void dropMembers(metaObjectC& root) {
  while (root.removeChild(mzComStringC("MEMBER"))) {
  }
}

std::string refusedRootText(const std::string& key, const std::string& command, const std::string& roots) {
  return "is refused: its root is \"" + key + "\", and the command " + command + " takes only the roots " + roots;
}
const std::string kTakes3d = "PART, ASSEMBLY";
const std::string kTakesParametric = "PDOC";
const std::string kTakes2d = "FIGURE, DRAWING";

struct rootsCaseS {
  const char* name;
  const char* sample;
  const char* command;
  rootsEditF edit;
  std::string refusal;  // empty: the conversion succeeds
};

class KorvhostRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    dir = hostMakeTempDir("korvhost-roots-");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The sample edited, converted by korvhost in a working folder of its own into dir/out/t; the
  // input in dir/in, a pool folder outside the target in dir/elsewhere.
  void convert(const rootsCaseS& c) {
    const fs::path in = dir / "in", work = dir / "work", out = dir / "out", target = out / "t";
    const fs::path elsewhere = dir / "elsewhere";
    for (const fs::path& folder : {in, work, out, elsewhere}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    {
      metaObjectC root = metaObjectC::loadFromFile(
          mzComStringC((fs::path(KORV_SAMPLES_DIR) / (std::string(c.sample) + ".meta")).string().c_str()), 1);
      ASSERT_NE(root.getNode(), nullptr) << c.sample;
      if (c.edit) c.edit(root);
      // A pool folder named ELSEWHERE is a folder outside the target.
      const metaTreePtrT sets = rootsOptionsOf(root).getSettings().getNode();
      mDocumentCreationOptionSettingsC settings(sets, 0);
      for (int32_t i = 0; i < settings.getSettingCount(); ++i)
        if (settings.getSettingAt(i).getValue() == mzComStringC("ELSEWHERE"))
          settings.getSettingAt(i).setValue(mzComStringC(elsewhere.string().c_str()));
      ASSERT_EQ(root.saveToFile(mzComStringC((in / "doc.meta").string().c_str())), 1);
    }
    const std::string command = c.command;
    const std::string script = (in / "save.script").string();
    std::string extra;
    if (command == "META2DV2") {
      // The drawing goes into the user's new drawing, which the user saves into the folder.
      fs::create_directories(target);
      writeFile(script, "save \"" + (target / "Sheet.idw").string() + "\"\n");
      extra = " --new drawing --script '" + script + "'";
    }
    const runS r = runKorvhost(work, "--command " + command + " --target '" + target.string() + "'" + extra +
                                         " convert '" + (in / "doc.meta").string() + "'",
                               in);

    // Nothing in the working folder, beside the target or in another pool folder.
    EXPECT_TRUE(entries(work).empty()) << entries(work).front();
    EXPECT_TRUE(entries(elsewhere).empty()) << entries(elsewhere).front();
    std::vector<std::string> besides = entries(out);
    std::erase(besides, "t");
    EXPECT_TRUE(besides.empty()) << besides.front();
    std::vector<std::string> inputs = entries(in);
    std::sort(inputs.begin(), inputs.end());
    const std::vector<std::string> given = command == "META2DV2" ? std::vector<std::string>{"doc.meta", "save.script"}
                                                                 : std::vector<std::string>{"doc.meta"};
    EXPECT_EQ(inputs, given);

    if (!c.refusal.empty()) {
      EXPECT_EQ(r.code, 1) << r.out << r.err;
      const size_t line = r.err.find("conversion failed: ");
      ASSERT_NE(line, std::string::npos) << r.err << r.out;
      const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
      EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
      // The drawing's user saves the sheet the conversion left empty; a 3D refusal saves nothing.
      std::vector<std::string> saved = entries(target);
      std::erase(saved, "Sheet.idw");
      EXPECT_TRUE(saved.empty()) << saved.front();
      return;
    }
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    if (command == "META2DV2") {
      EXPECT_TRUE(fs::exists(target / "Sheet.idw"));
      return;
    }
    const std::string mark = "targetfilename: ";
    const size_t at = r.out.find(mark);
    ASSERT_NE(at, std::string::npos) << r.out;
    const fs::path built = r.out.substr(at + mark.size(), r.out.find('\n', at) - at - mark.size());
    EXPECT_EQ(built.parent_path(), target) << built;
    EXPECT_TRUE(fs::exists(built)) << built;
  }

  fs::path dir;
};

TEST_F(KorvhostRoots, EveryCommandSavesOnlyIntoItsTargetOrRefusesTheDocumentByItsRoot) {
  const std::string longKey = "PDO" + std::string(300, 'U') + "C";
  const rootsCaseS cases[] = {
      // The samples as they are, and with their pool folder missing, empty or elsewhere.
      {"part, no pool folder", "pin", "META3DV2", nullptr, ""},
      {"assembly", "peg", "META3DV2", nullptr, ""},
      {"assembly without members", "peg", "META3DV2", dropMembers, ""},
      {"parametric part", "pinblock", "M3DPARAM", nullptr, ""},
      {"drawing", "titleplate", "META2DV2", nullptr, ""},
      {"part, empty pool folder", "pin", "META3DV2", editSetting("poolPath", ""), ""},
      {"part, pool folder elsewhere", "pin", "META3DV2", editSetting("poolPath", "ELSEWHERE"), ""},
      {"part, pool folder in capitals", "pin", "META3DV2", editSetting("POOLPATH", "ELSEWHERE"), ""},
      {"parametric part, no pool folder", "pinblock", "M3DPARAM", editSetting("poolPath", nullptr), ""},
      {"parametric part, pool folder elsewhere", "pinblock", "M3DPARAM", editSetting("poolPath", "ELSEWHERE"), ""},
      // Root keys in other letter cases and other keys.
      {"part as Part", "pin", "META3DV2", editRootKey("Part"), refusedRootText("Part", "META3DV2", kTakes3d)},
      {"part as pART", "pin", "META3DV2", editRootKey("pART"), refusedRootText("pART", "META3DV2", kTakes3d)},
      {"assembly as Assembly", "peg", "META3DV2", editRootKey("Assembly"),
       refusedRootText("Assembly", "META3DV2", kTakes3d)},
      {"parametric part as Pdoc", "pinblock", "M3DPARAM", editRootKey("Pdoc"),
       refusedRootText("Pdoc", "M3DPARAM", kTakesParametric)},
      {"parametric part as pDOC", "pinblock", "M3DPARAM", editRootKey("pDOC"),
       refusedRootText("pDOC", "M3DPARAM", kTakesParametric)},
      {"parametric part as FOO", "pinblock", "M3DPARAM", editRootKey("FOO"),
       refusedRootText("FOO", "M3DPARAM", kTakesParametric)},
      {"parametric part under a long key", "pinblock", "M3DPARAM", editRootKey(longKey.c_str()),
       refusedRootText(longKey, "M3DPARAM", kTakesParametric)},
      {"drawing as Drawing", "titleplate", "META2DV2", editRootKey("Drawing"),
       refusedRootText("Drawing", "META2DV2", kTakes2d)},
      // Another command's document.
      {"parametric part as a part", "pinblock", "META3DV2", nullptr, refusedRootText("PDOC", "META3DV2", kTakes3d)},
      {"drawing as a part", "titleplate", "META3DV2", nullptr, refusedRootText("DRAWING", "META3DV2", kTakes3d)},
      {"drawing as a parametric part", "titleplate", "M3DPARAM", nullptr,
       refusedRootText("DRAWING", "M3DPARAM", kTakesParametric)},
      {"part as a parametric part", "pin", "M3DPARAM", nullptr, refusedRootText("PART", "M3DPARAM", kTakesParametric)},
      {"part as a drawing", "pin", "META2DV2", nullptr, refusedRootText("PART", "META2DV2", kTakes2d)},
      // No file name.
      {"part without file name", "pin", "META3DV2", editSetting("FileName", nullptr),
       "The file name of the part is refused: the creation option \"FileName\" is empty"},
      {"parametric part without file name", "pinblock", "M3DPARAM", editSetting("FileName", nullptr),
       "The file name of the parametric part is refused: the creation option \"FileName\" is empty"},
  };
  for (const rootsCaseS& c : cases) {
    SCOPED_TRACE(c.name);
    convert(c);
  }
}

}  // namespace
