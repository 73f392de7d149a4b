// Every build of the add-in loaded by the host program from its manifest: class factory,
// activation, the ribbon and menus in the host's user interface, a button press, deactivation and
// unloading; the version refusal through a manifest that lets a host of another release load it;
// and a conversion requested through the application proxy in the engine's object table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/inspect_run.h"

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KorvhostAddin : public ::testing::Test {
 protected:
  void SetUp() override { dir = hostMakeTempDir("korvhost-addin-"); }
  void TearDown() override { fs::remove_all(dir); }
  hostRunS run(const std::string& korvhost, const std::string& args) {
    return hostRunCommand("cd '" + dir.string() + "' && '" + korvhost + "' " + args);
  }
  fs::path dir;
};

struct buildS {
  int release;
  int bits;
};

TEST_F(KorvhostAddin, EveryBuildActivatesDrivesAndDeactivates) {
  const buildS builds[] = {{2021, 64}, {2020, 64}, {2019, 64}, {2018, 64}, {2017, 64},
                           {2016, 64}, {2015, 64}, {2014, 64}, {2015, 32}, {2014, 32}};
  std::ofstream(dir / "press.txt") << "press KORV:CustomUI:CMD:1\n";
  for (const buildS& b : builds) {
    const std::string name = "hostbridge" + std::to_string(b.release) + "_" + std::to_string(b.bits);
    SCOPED_TRACE(name);
    const std::string korvhost = b.bits == 64 ? KORV_TEST_KORVHOST : KORV_TEST_KORVHOST32;
    if (korvhost.empty() || (b.bits == 32 && !KORV_HAVE_32)) continue;  // no 32-bit host here
    const fs::path manifest = fs::path(KORV_ADDIN_DIR) / (name + ".addin");
    const hostRunS r = run(korvhost, "--addin '" + manifest.string() + "' --release " + std::to_string(b.release) +
                                         " --script press.txt");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* line : {"DllGetClassObject: S_OK\n", "CreateInstance: S_OK\n", "Activate(site, true): S_OK\n",
                             "OnReady: delivered to 1 sink\n", "script line 1: press KORV:CustomUI:CMD:1: S_OK: pressed KORV:CustomUI:CMD:1 (1 handlers)\n",
                             "Deactivate: S_OK\n", "DllCanUnloadNow: S_OK\n", "result: loaded and activated\n"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find("    tab KORV:RIBBON:Part \"KORVA\" client {357305CF-EEF0-43AA-8383-B71AE33F4280}\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    popup KORV:ADDIN:CMDBAR:2 \"KORVA\""), std::string::npos) << r.out;
    // The press ran the catalogue entry once.
    const size_t ran = r.out.find("[catalogue message] Menu 1: Parts catalogue");
    EXPECT_NE(ran, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[catalogue message] Menu 1:", ran + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("user interface unlocked, interaction on"), std::string::npos) << r.out;
  }
}

// A manifest that lets a host of the neighbouring releases load the 2021 build: the build's own
// version check refuses them, and nothing stays loaded.
TEST_F(KorvhostAddin, TheBuildRefusesAHostOfAnotherRelease) {
  std::string text = fileText(fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin");
  const std::string from = "<SupportedSoftwareVersionEqualTo>25..</SupportedSoftwareVersionEqualTo>";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, from.size(), "<SupportedSoftwareVersionGreaterThan>18..</SupportedSoftwareVersionGreaterThan>");
  const std::string assembly = "<Assembly>hostbridge2021_64.so</Assembly>";
  const size_t a = text.find(assembly);
  ASSERT_NE(a, std::string::npos) << text;
  text.replace(a, assembly.size(), "<Assembly>" + (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.so").string() + "</Assembly>");
  std::ofstream(dir / "any.addin") << text;
  for (int release : {2020, 2022}) {
    SCOPED_TRACE(release);
    const hostRunS r = run(KORV_TEST_KORVHOST, "--addin any.addin --release " + std::to_string(release));
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("Activate(site, true): E_ABORT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Wrong Interface Version registered"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("KORV:"), std::string::npos) << r.out;
  }
}

// "ConvertFile" through the proxy the add-in registered: a 4 x 2 x 3 cm box built, saved and
// measured.
TEST_F(KorvhostAddin, ConvertsThroughTheApplicationProxy) {
  hostTools::useEngine();
  {
    const fs::path target = dir / "out";
    fs::create_directories(target);
    hostTools::treeC tree(
        "PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Box.ipt\" } } "
        "CREAOPTSET { KEY { \"poolPath\" } VAL { \"" + target.string() + "\" } } } } PARTPREFS { UNITBASE { 10 } } "
        "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
        "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
        "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
        "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } } }");
    metaObjectC(tree.node(), 0).saveToFile(mzComStringC((dir / "Box.m3d").string().c_str()));
  }
  const hostRunS r = run(KORV_TEST_KORVHOST, "--addin '" + (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string() +
                                                 "' --target out convert Box.m3d");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("conversion failed"), std::string::npos) << r.out;
  savedDocC saved(dir / "out" / "Box.ipt");
  ASSERT_TRUE(saved.ok()) << saved.error() << r.out;
  ASSERT_TRUE(saved.geometry().has_value());
  EXPECT_NEAR(saved.geometry()->volume, 24.0, 1e-6);
}

// A part meta document in the file form: a sketch on the XY plane, its extrusion, and more items.
void writePart(const fs::path& file, const std::string& name, const std::string& loop, double height,
               const std::string& more) {
  hostTools::treeC tree("PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"" + name +
                        ".ipt\" } } } } PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } "
                        "MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { " + loop + " } } "
                        "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { " + std::to_string(height) +
                        " 0 0 } } " + more + " } }");
  metaObjectC(tree.node(), 0).saveToFile(mzComStringC(file.string().c_str()));
}

// The catalogue's placement road in the host program: the converted plate placed by the manual
// strategy, then the converted pin by the cylinder strategy into the hole the user picks; the
// assembly the user saves holds the pin on the hole, constrained.
TEST_F(KorvhostAddin, PlacesThroughTheCataloguesDialogWithPickedGeometry) {
  hostTools::useEngine();
  writePart(dir / "plate.m3d", "Plate",
            "LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 4 } } "
            "LINE { POINT { 4 4 } POINT { 0 4 } } LINE { POINT { 0 4 } POINT { 0 0 } }",
            1, "SKETCH { NAME { \"H\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
               "LOOP { CIRCLE { POINT { 2 2 } RAD { 0.4 } } } } "
               "CUT { NAME { \"Hole\" } USED { \"H\" } TYP { EXTRUDE } PARAM { 1 0 0 } }");
  writePart(dir / "pin.m3d", "Pin", "CIRCLE { POINT { 0 0 } RAD { 0.4 } }", 3,
            "} CONNECT { CONNPOINT { NAME { \"CP1\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } }");
  std::ofstream(dir / "place.txt") << "convert pin.m3d\n"
                                      "strategy Nope Pin.ipt\n";
  hostRunS r = run(KORV_TEST_KORVHOST, "--addin '" + (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string() +
                                           "' --new assembly --script place.txt convert plate.m3d");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("no registered strategy is called \"Nope\" (there are: Manual, OnEdge"), std::string::npos)
      << r.out;

  std::ofstream(dir / "place.txt") << "convert pin.m3d\n"
                                      "strategy Manual Plate.ipt\n"
                                      "place 0 0 0\n"
                                      "finish\n"
                                      "strategy OnEdge Pin.ipt CP1 Z\n"
                                      "pick Plate:1/edge 2.4 2 1\n"
                                      "finish\n"
                                      "save Mount.iam\n";
  r = run(KORV_TEST_KORVHOST, "--addin '" + (fs::path(KORV_ADDIN_DIR) / "hostbridge2021_64.addin").string() +
                                  "' --new assembly --script place.txt convert plate.m3d");
  EXPECT_EQ(r.code, 0) << r.out;
  savedDocC saved(dir / "Mount.iam");
  ASSERT_TRUE(saved.ok()) << saved.error() << r.out;
  ASSERT_EQ(saved.doc().occurrences.size(), 2u) << r.out;
  const auto& pin = saved.doc().occurrences[1];
  EXPECT_EQ(fs::path(pin.file).filename(), "Pin.ipt");
  // Flush on the plate's top face (z = 1), its axis on the hole's: standing up out of the hole.
  EXPECT_NEAR(pin.matrix[0][3], 2.0, 1e-9);
  EXPECT_NEAR(pin.matrix[1][3], 2.0, 1e-9);
  EXPECT_NEAR(pin.matrix[2][3], 1.0, 1e-9);
  EXPECT_NEAR(pin.matrix[2][2], 1.0, 1e-9);
  std::multiset<std::string> kinds;
  for (const auto& c : saved.doc().constraints) kinds.insert(c.kind);
  EXPECT_EQ(kinds, (std::multiset<std::string>{"flush", "mate"}));
  ASSERT_TRUE(saved.geometry().has_value());
  const double pi = 3.14159265358979323846;
  EXPECT_NEAR(saved.geometry()->volume, 16 - 0.16 * pi + 0.48 * pi, 1e-6);
  EXPECT_NEAR(saved.geometry()->box.max.z, 4.0, 1e-9);
  // The add-in's model events reach the catalogue: the user's save of the assembly is one notice,
  // while the save line runs (its result line follows).
  const std::string notice = "catalogue: notice ModelSaved\n";
  const size_t at = r.out.find(notice);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(notice, at + 1), std::string::npos) << r.out;
  EXPECT_GT(at, r.out.find("script line 7: finish")) << r.out;
  EXPECT_LT(at, r.out.find("script line 8: save Mount.iam")) << r.out;
}

}  // namespace
