// STEP: the three measured parts written in millimetres and read back give the same volume and
// box in centimetres; a part without a solid and an unwritable path fail; a missing or broken
// file is refused.
#include <filesystem>
#include <fstream>

#include "platform/inventor/geom/tests/geomfixture.h"

namespace {

// The folder is named from the run's random seed and the running test, so the two tests never
// share one. Call it only from inside a test body: `current_test_info()` is null elsewhere. The
// caller removes the folder.
std::filesystem::path tempDir() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("korv_geom_step_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(GeomStep, RoundTripKeepsVolumeAndBox) {
  struct caseS {
    const char* name;
    // Builds the part in the fixture and returns the volume it must have, which is a reference
    // independent of the kernel's own summary.
    double (*build)(geomPartS&);
  };
  const caseS cases[] = {{"tapered", geomTaperedBlock}, {"quarter", geomQuarterBall}, {"loft", geomLoftFrustum}};
  const auto dir = tempDir();
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.name);
    geomPartS g;
    const double expected = c.build(g);
    const std::string file = (dir / (std::string(c.name) + ".stp")).string();
    ASSERT_TRUE(g.kernel->writeStep(file).ok());
    // Millimetres in the file.
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Needed besides the volume check: a wrong unit used alike by writer and reader would cancel
    // out on the way back.
    EXPECT_NE(text.find("SI_UNIT(.MILLI.,.METRE.)"), std::string::npos);
    const auto back = g.kernel->readStepSummary(file);
    ASSERT_TRUE(back.ok()) << back.message;
    const auto mine = g.kernel->summary().value;
    EXPECT_EQ(back.value.solids, 1);
    EXPECT_NEAR(back.value.volume, expected, expected * 1e-9);
    EXPECT_EQ(back.value.faces, mine.faces);
    // The box diagonal scales the tolerance, since a corner coordinate may be 0 and give none
    // itself; a 2 x 3 x 6 box has diagonal 7 and allows 7e-9.
    const double size = (mine.box.max - mine.box.min).length();
    geomExpectNear(back.value.box.min, mine.box.min, size * 1e-9);
    geomExpectNear(back.value.box.max, mine.box.max, size * 1e-9);
  }
  std::filesystem::remove_all(dir);
}

TEST(GeomStep, FailuresAreReported) {
  const auto dir = tempDir();
  geomPartS empty;
  EXPECT_EQ(empty.kernel->writeStep((dir / "empty.stp").string()).status, hostStatusE::failed);
  // A refused write must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.stp"));
  geomPartS g;
  geomQuarterBall(g);
  EXPECT_EQ(g.kernel->writeStep((dir / "no" / "such" / "dir.stp").string()).status, hostStatusE::failed);
  EXPECT_EQ(g.kernel->readStepSummary((dir / "missing.stp").string()).status, hostStatusE::failed);
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
  // the next line reads it.
  std::ofstream((dir / "broken.stp").string()) << "ISO-10303-21;\nHEADER;\nnot step at all\n";
  EXPECT_EQ(g.kernel->readStepSummary((dir / "broken.stp").string()).status, hostStatusE::failed);
  std::filesystem::remove_all(dir);
}

}  // namespace
