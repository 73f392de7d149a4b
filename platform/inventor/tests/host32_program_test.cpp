// korvhost32, the 32-bit host program: the 32-bit fixture add-in activated for its version, the
// 32-bit add-in builds bound to theirs, and parts saved by the 32-bit host equal to the 64-bit ones.
// Skipped, with what is missing, where this build has no korvhost32.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/inspect_run.h"

namespace fs = std::filesystem;

namespace {

using runS = hostRunS;
runS run(const std::string& command) { return hostRunCommand(command); }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class Host32 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*KORV_TEST_KORVHOST32) GTEST_SKIP() << "korvhost32 is not built: " << KORV_TEST_HOST32_MISSING;
    dir = hostMakeTempDir("korvhost32-");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  runS korvhost32(const std::string& args, const fs::path& trace = {}) {
    std::string env = trace.empty() ? "" : "KORV_FIXTURE_TRACE=" + quoted(trace) + " ";
    return run(env + quoted(KORV_TEST_KORVHOST32) + " " + args);
  }
  fs::path dir;
};

TEST_F(Host32, ActivatesThe32BitFixtureForItsVersionOnly) {
  const fs::path manifest = fs::path(KORV_TEST_FIXTURE32_DIR) / "korv_fixture_addin_x86.addin";
  const fs::path trace = dir / "trace.txt";
  const runS r = korvhost32("--release 2015 --addin " + quoted(manifest), trace);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("korvhost: release 2015, major version 19"), std::string::npos) << r.out;
  std::ifstream in(trace);
  const std::string steps(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(steps, "DllGetClassObject\nCreateInstance\nActivate(site, true) major 19\nOnReady(4098)\nDeactivate\n");
  const runS other = korvhost32("--release 2014 --addin " + quoted(manifest));
  EXPECT_EQ(other.code, 2) << other.out;
  EXPECT_NE(other.out.find("host version 18 is not supported"), std::string::npos) << other.out;
}

// Each 32-bit build passes the version check of its own release and no other; its library then
// loads into the 32-bit host (not into the 64-bit one), which activates and deactivates it.
TEST_F(Host32, TheAddInBuildsBindToTheirOwnVersion) {
  const struct {
    const char* build;
    int release;
    bool accepted;
  } cases[] = {
      {"hostbridge2015_32", 2015, true},
      {"hostbridge2015_32", 2014, false},
      {"hostbridge2014_32", 2014, true},
      {"hostbridge2014_32", 2015, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.build) + " on " + std::to_string(c.release));
    const fs::path manifest = fs::path(KORV_TEST_ADDIN_DIR) / (std::string(c.build) + ".addin");
    const fs::path library = fs::path(KORV_TEST_ADDIN_DIR) / (std::string(c.build) + ".so");
    if (!fs::exists(library)) GTEST_SKIP() << "the add-in build " << library << " is not built";
    const runS r = korvhost32("--release " + std::to_string(c.release) + " --addin " + quoted(manifest));
    if (c.accepted) {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_NE(r.out.find("library: " + library.string()), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("result: loaded and activated"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Deactivate: S_OK"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_NE(r.out.find("is not supported"), std::string::npos) << r.out;
    }
  }
  const runS wrongSize = run(quoted(KORV_TEST_KORVHOST) + " --release 2015 --addin " +
                             quoted(fs::path(KORV_TEST_ADDIN_DIR) / "hostbridge2015_32.addin"));
  EXPECT_NE(wrongSize.out.find("cannot load the library"), std::string::npos) << wrongSize.out;
}

// The same parts built and saved by the 64-bit and the 32-bit suite: feature count, volume, area
// and box equal within 1e-9 relative, faces and face types equal.
TEST_F(Host32, SavedPartsEqualThe64BitOnes) {
  if (!KORV_TEST_GEOMETRY_32) GTEST_SKIP() << "32-bit geometry not compared: " << KORV_TEST_HOST32_MISSING;
  ASSERT_TRUE(*KORV_TEST_SIZES_32) << "the 32-bit part suite is not built";
  const std::string filter = " --gtest_filter=BothSizes.PartsSaveWithTheirHandCalculatedVolumes";
  for (const char* bits : {"64", "32"}) {
    fs::create_directories(dir / bits);
    const runS r = run("KORV_SIZES_OUT=" + quoted(dir / bits) + " " +
                       quoted(bits[0] == '6' ? KORV_TEST_SIZES_64 : KORV_TEST_SIZES_32) + filter);
    ASSERT_EQ(r.code, 0) << bits << "-bit run:\n" << r.out;
  }
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); };
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(dir / "64")) {
    if (entry.path().extension() != ".ipt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    savedDocC a(entry.path()), b(dir / "32" / entry.path().filename());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(a.doc().features, b.doc().features);
    ASSERT_TRUE(a.geometry() && b.geometry());
    const hostSolidSummaryS x = *a.geometry(), y = *b.geometry();
    EXPECT_EQ(x.faces, y.faces);
    EXPECT_EQ(x.edges, y.edges);
    EXPECT_EQ(x.facesByType, y.facesByType);
    EXPECT_TRUE(near(x.volume, y.volume)) << x.volume << " vs " << y.volume;
    EXPECT_TRUE(near(x.area, y.area)) << x.area << " vs " << y.area;
    for (auto [p, q] : {std::pair{x.box.min, y.box.min}, std::pair{x.box.max, y.box.max}}) {
      EXPECT_TRUE(near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z));
    }
    ++compared;
  }
  EXPECT_EQ(compared, 2);
}

}  // namespace
