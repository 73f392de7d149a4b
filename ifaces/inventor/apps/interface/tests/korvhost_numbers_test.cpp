// Conversions of documents whose numbers are not finite, or whose sizes lie beyond the kernel's
// precision: refused with the item and the reason before anything is built, within a bounded run,
// and nothing is left in the target folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ifaces/inventor/apps/interface/tests/korvhost_kit.h"

namespace {

using namespace korvhostKit;

class KorvhostNumbers : public KorvhostConversion {
 protected:
  // Converts doc.m3d into an empty "out" (a run still going after a minute is killed and fails);
  // the failure line of standard error, which the log repeats.
  std::string refusal(const std::string& args = "--target out convert doc.m3d") {
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    const runS r = run(args, "timeout -s KILL 60");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const size_t line = r.err.find("conversion failed: ");
    if (line == std::string::npos) {
      ADD_FAILURE() << "no failure line\n" << r.err << r.out;
      return {};
    }
    const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    const std::vector<std::string> left = entries(dir / "out");
    EXPECT_TRUE(left.empty()) << left.front();
    return said;
  }
};

// `text` with its first `from` replaced by `to`.
std::string withText(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The part "Box": a 4 x 2 x 3 box (sketch "S", extrusion "B") with a countersunk drilling "D" into
// its top.
const std::string kNumbersBox =
    "PART { NAME { \"Box\" } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Box.ipt\" } } } } "
    "PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } LOOP { "
    "LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } "
    "DRILLING { NAME { \"D\" } STARTPOINT { 2 1 3 } DIRECTION { 0 0 -1 } DIAMETER { 0.6 } DEPTH { 1 } "
    "COUNTERSINKDEPTH { 0.2 } COUNTERSINKANGLE { 90 } SINKANGLE { 118 } } } }";

// The box with `from` replaced by `to`.
std::string box(const std::string& from, const std::string& to) { return withText(kNumbersBox, from, to); }

// An assembly of the part placed by `matrix`.
std::string assemblyOf(const std::string& part, const std::string& matrix = "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1") {
  return "ASSEMBLY { NAME { \"Pair\" } CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"Pair.iam\" } } } } "
         "ASMPREFS { UNITBASE { 10 } } MEMBER { MAT { " + matrix + " } " + part + " } }";
}

TEST_F(KorvhostNumbers, ANumberThatIsNotFiniteIsRefusedWithItsItem) {
  const struct {
    const char* name;
    std::string document;  // "@" is where the value goes
    std::string says;
  } cases[] = {
      {"part: a sketch point", box("POINT { 4 0 }", "POINT { @ 0 }"),
       "The sketch \"S\" has a coordinate of POINT"},
      {"part: a sketch matrix", box("MAT { 1 0 0 0", "MAT { 1 @ 0 0"),
       "The sketch \"S\" has a matrix entry"},
      {"part: an extrusion length", box("PARAM { 3 0 0 }", "PARAM { @ 0 0 }"),
       "The feature \"B\" has a value of PARAM"},
      {"part: a sink angle", box("SINKANGLE { 118 }", "SINKANGLE { @ }"),
       "The drilling \"D\" has a value of SINKANGLE"},
      {"part: its unit base", box("UNITBASE { 10 }", "UNITBASE { @ }"),
       "The part \"Box\" has a unit base"},
      {"member: its placement", assemblyOf(kNumbersBox, "1 0 0 0  0 1 0 0  0 0 1 0  @ 0 0 1"),
       "The member \"Box\" has a matrix entry"},
      {"member: a sketch point", assemblyOf(box("POINT { 4 2 }", "POINT { 4 @ }")),
       "The sketch \"S\" has a coordinate of POINT"},
      {"member: a drilling diameter", assemblyOf(box("DIAMETER { 0.6 }", "DIAMETER { @ }")),
       "The drilling \"D\" has a value of DIAMETER"},
      {"member: a countersink angle",
       assemblyOf(box("COUNTERSINKANGLE { 90 }", "COUNTERSINKANGLE { @ }")),
       "The drilling \"D\" has a value of COUNTERSINKANGLE"},
  };
  const struct {
    const char* text;
    const char* says;
  } values[] = {{"+nan", " that is not a number (line "}, {"+inf", " that is infinite (+inf) (line "},
                {"-inf", " that is infinite (-inf) (line "}};
  for (const auto& c : cases) {
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.text);
      writeMeta(dir / "doc.m3d", withText(c.document, "@", v.text));
      const std::string said = refusal();
      EXPECT_NE(said.find(c.says + v.says), std::string::npos) << said;
    }
  }
}

// Sizes and positions beyond what the kernel resolves, made so by a value or by the unit base,
// are refused with the bound; a unit base that shrinks the part below the kernel's precision is
// refused by the kernel with its reason.
TEST_F(KorvhostNumbers, SizesBeyondTheKernelsPrecisionAreRefusedWithTheBound) {
  const std::string bound = " cm (10 km), beyond which a double's 16 digits no longer hold the kernel's precision";
  const struct {
    const char* name;
    std::string document;
    std::vector<std::string> says;
  } cases[] = {
      {"a unit base of 1e12", box("UNITBASE { 10 }", "UNITBASE { 1e12 }"),
       {"The sketch \"S\" has a coordinate of POINT of 4e+11 cm (line ", "sizes and positions are built up to 1e+06", bound}},
      {"a unit base of 1e15 in a member", assemblyOf(box("UNITBASE { 10 }", "UNITBASE { 1e15 }")),
       {"The sketch \"S\" has a coordinate of POINT of 4e+14 cm (line ", bound}},
      {"a member placed 1e7 cm away", assemblyOf(kNumbersBox, "1 0 0 0  0 1 0 0  0 0 1 0  1e7 0 0 1"),
       {"The member \"Box\" has a matrix entry of 1e+07 cm (line ", bound}},
      {"an extrusion of 2e6 cm", box("PARAM { 3 0 0 }", "PARAM { 2e6 0 0 }"),
       {"The feature \"B\" has a value of PARAM of 2e+06 cm (line ", bound}},
      {"a unit base of 1e-7", box("UNITBASE { 10 }", "UNITBASE { 1e-7 }"),
       {"The CAD system could not create the geometry of the part: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeMeta(dir / "doc.m3d", c.document);
    const std::string said = refusal();
    for (const std::string& text : c.says) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
  }
  // Within the bound the same part converts.
  writeMeta(dir / "doc.m3d", box("UNITBASE { 10 }", "UNITBASE { 1e5 }"));
  const runS r = run("--target out convert doc.m3d", "timeout -s KILL 60");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

// Samples with one number made not a number, changing nothing else: the flange's hole pattern
// sketch matrix (the hole builder's ray search from it would never end) and a location value of
// the parametric pin block. Each is refused before anything is built.
TEST_F(KorvhostNumbers, SamplesWithANanAreRefused) {
  const struct {
    const char* sample;
    const char* command;
    std::vector<std::string> keys;  // found in turn; the first number after the last is made NaN
    const char* says;
  } cases[] = {
      {"flange.meta", "META3DV2", {"FPSKETCH {", "MAT {"},
       "The pattern \"Drill grid\" has a matrix entry that is not a number (line "},
      {"pinblock.meta", "M3DPARAM", {"PLOCVALS {"},
       "The parametric document has a value of PLOCVALS that is not a number (line "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    std::string text = readFile(fs::path(KORV_SAMPLES_DIR) / c.sample);
    size_t at = 0;
    for (const std::string& key : c.keys) {
      at = text.find(key, at);
      ASSERT_NE(at, std::string::npos) << key;
      at += key.size();
    }
    at = text.find_first_not_of(" \n", at);
    const size_t end = text.find_first_of(" \n}", at);
    ASSERT_EQ(text.find_first_not_of("0123456789.-", at), end) << text.substr(at, 20);
    text.replace(at, end - at, "+nan");
    writeFile(dir / "doc.m3d", text);
    const std::string said = refusal(std::string("--target out --command ") + c.command + " convert doc.m3d");
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

}  // namespace
