// Conversions of damaged documents whose geometry the host's kernel cannot make: each ends at once
// with its reason (or converts), never hangs or crashes the host program. Every run is killed
// after 60 s, which counts as a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ifaces/inventor/apps/interface/tests/korvhost_kit.h"

namespace {

class KorvhostKernel : public KorvhostConversion {};

// The flange sample as a fuzz run left it: its pattern's base feature renamed away and its boss
// unnamed, which once made a pattern of 121 overlapping bosses whose join never ended.
TEST_F(KorvhostKernel, ThePatternWithoutABaseFeatureFailsAtOnceWithItsReason) {
  std::filesystem::copy_file(std::filesystem::path(KORV_TEST_SOURCE_DIR) / "tests/fixtures/flange-pattern-hang.meta",
                             dir / "flange.meta");
  const korvhostKit::runS r = run("--command META3DV2 --target out convert flange.meta", "timeout 60");
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string reason = "Could not create feature pattern: Drill grid: it names no base feature";
  EXPECT_NE(r.err.find("conversion failed: errormessage: " + reason), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("errormessage: " + reason), std::string::npos) << r.out;
  EXPECT_TRUE(korvhostKit::entries(dir / "out").empty());
}

// A plate with a blind, a counterbored and a countersunk drilling, its unit base past the kernel's
// precision: the drillings the kernel cannot make are refused (the hole tool's section face
// checked before it is revolved), and the host program ends normally.
TEST_F(KorvhostKernel, DrillingsAtHugeUnitBasesEndWithoutACrash) {
  for (const char* unitBase : {"1e12", "1e15"}) {
    SCOPED_TRACE(unitBase);
    korvhostKit::writeMeta(
        dir / "drilled.meta",
        std::string("PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Drilled.ipt\" } } } } "
                    "PARTPREFS { UNITBASE { ") +
            unitBase +
            " } } ITEMS { SKETCH { NAME { \"Plate\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { "
            "LINE { POINT { 0 0 } POINT { 8 0 } } LINE { POINT { 8 0 } POINT { 8 6 } } "
            "LINE { POINT { 8 6 } POINT { 0 6 } } LINE { POINT { 0 6 } POINT { 0 0 } } } } "
            "BASE { NAME { \"Plate\" } USED { \"Plate\" } TYP { EXTRUDE } PARAM { 2 0 0 } } "
            "DRILLING { NAME { \"Blind\" } STARTPOINT { 2 2 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1 } } "
            "DRILLING { NAME { \"Bored\" } STARTPOINT { 6 2 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1.5 } "
            "COUNTERBOREDEPTH { 0.5 } COUNTERBOREDIAMETER { 1.2 } } "
            "DRILLING { NAME { \"Sunk\" } STARTPOINT { 4 4 2 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1.5 } "
            "COUNTERSINKDEPTH { 0.2 } COUNTERSINKANGLE { 90 } } } }");
    const korvhostKit::runS r = run("--command META3DV2 --target out convert drilled.meta", "timeout 60");
    // Converted, or refused with a reason and nothing saved.
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.code << "\n" << r.err;
    if (r.code == 0) {
      EXPECT_NE(r.out.find("targetfilename: " + (dir / "out" / "Drilled.ipt").string()), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.err.find("conversion failed: errormessage: "), std::string::npos) << r.err;
      EXPECT_TRUE(korvhostKit::entries(dir / "out").empty());
    }
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
  }
}

}  // namespace
