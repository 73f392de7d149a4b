// korvhost's conversions end to end: the fixture add-in's engine object builds a 2 x 3 x 4 cm box
// part into the target folder, and the host program reports it (text and JSON), with and without
// the STEP file, from the command line and from a script.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/inspect_run.h"

namespace fs = std::filesystem;

namespace {

// Runs korvhost as its own process on tiny model files and checks what it prints, what it writes
// to report.json and what the fixture add-in logs to trace.txt. Each test starts with a fresh
// directory holding Bolt.m3d, runs one command through korvhost(), then compares the captured
// output with the files left on disk. Saved parts are read back through savedDocC and measured, so
// the geometry is not taken from the report alone. File names in the arguments are relative to the
// test directory, while the expected reports hold full paths. A file that cannot be opened reads
// as an empty string, so a missing report fails the text searches.
std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostProgramConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = hostMakeTempDir("korvhost-convert-");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before korvhost starts.
    std::ofstream(dir / "Bolt.m3d") << "W { PART }\n";  // the fixture only needs it to exist
  }
  // Takes along everything the run wrote: parts, STEP files, report and trace.
  void TearDown() override { fs::remove_all(dir); }

  // korvhost on the fixture add-in, run in `dir`, with the fixture's trace file.
  hostRunS korvhost(const std::string& args) const {
    const fs::path manifest = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
    // The paths are quoted for the shell and must not contain a single quote themselves; args
    // stays unquoted so that the shell splits it into options. With && a failed cd prevents the
    // run.
    return hostRunCommand("cd '" + dir.string() + "' && KORV_FIXTURE_TRACE='" + (dir / "trace.txt").string() + "' '" +
                          KORV_TEST_KORVHOST + "' --addin '" + manifest.string() + "' " + args);
  }
  std::string trace() const { return readFile(dir / "trace.txt"); }

  // The box the fixture builds: 2 x 3 x 4 cm from the origin, volume 2*3*4 = 24 cm3, area
  // 2*(2*3 + 2*4 + 3*4) = 52 cm2.
  static void expectBox(const hostSolidSummaryS& g) {
    EXPECT_EQ(g.solids, 1);
    EXPECT_EQ(g.faces, 6);
    EXPECT_NEAR(g.volume, 24.0, 1e-9);
    EXPECT_NEAR(g.area, 52.0, 1e-9);
    // Only the far corner is compared; the near one is covered by the printed box in the no-STEP
    // test.
    EXPECT_NEAR(g.box.max.x, 2.0, 1e-9);
    EXPECT_NEAR(g.box.max.y, 3.0, 1e-9);
    EXPECT_NEAR(g.box.max.z, 4.0, 1e-9);
  }

  fs::path dir;
};

TEST_F(HostProgramConvert, ConvertsThroughTheAddInsEngineObjectAndReportsTheSavedPart) {
  fs::create_directory(dir / "pool");
  const hostRunS r = korvhost("--target pool --report report.json convert Bolt.m3d");
  // Stops here on failure, since the checks below read files that only a successful run leaves.
  ASSERT_EQ(r.code, 0) << r.out;
  const fs::path part = dir / "pool" / "Bolt.ipt";
  // One contiguous search string also proves the order: ready, convert, deactivate, with no other
  // trace line in between.
  EXPECT_NE(trace().find("OnReady(4098)\nConvertFile command=META3DV2 source=Bolt.m3d mode=offline batched=0 "
                         "watchdog=yes\nDeactivate\n"),
            std::string::npos)
      << trace();

  // What the fixture saved, read back and measured.
  savedDocC saved(part);
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved.geometry());
  expectBox(*saved.geometry());
  const auto step = saved.stepSummary();
  ASSERT_TRUE(step.ok()) << step.message;
  expectBox(step.value);

  // A braced list in a range-for needs one element type, so bare literals are wrapped in
  // std::string to match the concatenated entries.
  for (const std::string& line : {"targetfilename: " + part.string(), std::string("watchdog pings: 3"),
                                 std::string("adjustedmetadocument: returned"),
                                 "saved: " + part.string() + ": part, 1 feature; 1 solids, 6 faces, 12 edges, volume 24 cm3",
                                 std::string("conversion: succeeded"), std::string("documents left open: 1\n  ") +
                                     part.string() + " (part)",
                                 std::string("host state: 0 open transactions, user interface unlocked, interaction on"),
                                 // the engine object was revoked at deactivation and let go by the engine
                                 std::string("Deactivate: S_OK\nDllCanUnloadNow: S_OK")})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const std::string json = readFile(dir / "report.json");
  // Matched as raw text, so key order and spacing count as part of the report's format.
  for (const std::string& item :
       {"\"command\": \"META3DV2\", \"source\": \"" + (dir / "Bolt.m3d").string() + "\", \"target\": \"" +
            (dir / "pool").string() + "\", \"mode\": \"offline\", \"batched\": 0, \"ok\": true",
        "\"targetfilename\": \"" + part.string() + "\"", std::string("\"watchdogPings\": 3"),
        std::string("\"geometry\": {\"solids\": 1, \"faces\": 6, \"edges\": 12, \"volume\": 24, \"area\": 52"),
        std::string("\"step\": {\"name\": \"Bolt.ipt.stp\""),
        "\"openDocuments\": [{\"name\": \"" + part.string() + "\", \"type\": \"part\", \"dirty\": false}]",
        std::string("\"hostState\": {\"openTransactions\": 0"), std::string("\"exitCode\": 0")})
    EXPECT_NE(json.find(item), std::string::npos) << item << "\n" << json;
}

TEST_F(HostProgramConvert, RequestOptionsReachTheDictionary) {
  const hostRunS r = korvhost("--mode interactive --batched --no-watchdog convert Bolt.m3d");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(trace().find("ConvertFile command=META3DV2 source=Bolt.m3d mode=interactive batched=1 watchdog=no\n"),
            std::string::npos)
      << trace();
  // Without a watchdog the line is left out altogether rather than printed with a zero count.
  EXPECT_EQ(r.out.find("watchdog pings"), std::string::npos) << r.out;
}

TEST_F(HostProgramConvert, NoStepSavesTheSummaryWithoutTheStepFile) {
  const hostRunS r = korvhost("--no-step --report report.json convert Bolt.m3d");
  ASSERT_EQ(r.code, 0) << r.out;
  // With no --target the part lands in the run directory, so this is where its STEP file would
  // have been.
  EXPECT_FALSE(fs::exists(dir / "Bolt.ipt.stp"));
  savedDocC saved(dir / "Bolt.ipt");
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The geometry below must therefore come from the summary stored in the part, as it names no
  // STEP file to measure.
  EXPECT_TRUE(saved.doc().stepName.empty());
  ASSERT_TRUE(saved.geometry());
  expectBox(*saved.geometry());
  EXPECT_NE(r.out.find("volume 24 cm3, area 52 cm2, box (0 0 0)-(2 3 4) cm; no STEP file"), std::string::npos) << r.out;
  // The key stays in the report with a null value, so readers of the JSON can rely on finding it.
  EXPECT_NE(readFile(dir / "report.json").find("\"step\": null"), std::string::npos);
}

// Script lines: comments and blanks skipped, conversions one after the other, each with its saves.
TEST_F(HostProgramConvert, ScriptConvertsLineByLine) {
  std::ofstream(dir / "Nut.m3d") << "W { PART }\n";
  std::ofstream(dir / "run.txt") << "# two parts\n\nconvert Bolt.m3d\n  convert \"Nut.m3d\"   # the second\n";
  const hostRunS r = korvhost("--script run.txt --report report.json");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("script line 3: convert Bolt.m3d: S_OK"), std::string::npos) << r.out;
  // The line is echoed as written, with its indent, quotes and trailing comment, although the file
  // converted is plain Nut.m3d.
  EXPECT_NE(r.out.find("script line 4:   convert \"Nut.m3d\"   # the second: S_OK"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("documents left open: 2"), std::string::npos) << r.out;
  savedDocC nut(dir / "Nut.ipt");
  ASSERT_TRUE(nut.ok()) << nut.error();
  const std::string json = readFile(dir / "report.json");
  const size_t bolt = json.find("\"saved\": [{\"file\": \"" + (dir / "Bolt.ipt").string() + "\"");
  const size_t second = json.find("\"saved\": [{\"file\": \"" + (dir / "Nut.ipt").string() + "\"");
  EXPECT_NE(bolt, std::string::npos) << json;
  EXPECT_NE(second, std::string::npos) << json;
  // npos is the largest size_t, so a missing second entry would pass this comparison; the separate
  // checks above rule that out.
  EXPECT_LT(bolt, second);
  EXPECT_NE(json.find("{\"line\": 4, \"text\": \"  convert \\\"Nut.m3d\\\"   # the second\", \"result\": \"S_OK\""),
            std::string::npos)
      << json;
}

}  // namespace
