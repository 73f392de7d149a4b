// The catalogue samples converted one by one through the conversion entry into a host of the test
// process, every saved document read back and held against the sample's expectations file, and
// the expectations reader itself.
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/samples/samples_kit.h"

using namespace inventor;
using samplesKit::conversionC;

namespace {

class Samples : public commtest::CommTest {};

TEST_F(Samples, ThePartGivesItsVolumeBoxFeaturesThreadsMaterialAndColour) { samplesKit::convertAndCheck("flange"); }

TEST_F(Samples, TheAssemblyPlacesAndMatesItsPartsAndItsNegativeMemberCutsThePlate) {
  samplesKit::convertAndCheck("rack");
}

TEST_F(Samples, TheFamilyBecomesATableDrivenPartOfItsThreeRows) { samplesKit::convertAndCheck("pinblock", "M3DPARAM"); }

TEST_F(Samples, TheDrawingBecomesOneSymbolInTheActiveDrawing) { samplesKit::convertAndCheck("titleplate", "META2DV2"); }

// The reader: expressions as derived, and a clear error naming the line for what it does not take.
TEST(SampleExpectations, ValuesAreExpressionsAndBadLinesAreNamed) {
  std::string error;
  const auto e = korvSamples::parseExpectations(
      "# comment\ndocument A.ipt part\nvolume 384-3+0.75*pi 1e-6 # note\nbox -2 -1 0 (1+1) 1 4\n"
      "feature hole 3\nhole drilled-tapped 1\ncut A.ipt B.ipt\ndocument B.ipt part\nrows 3\n",
      &error);
  ASSERT_TRUE(e) << error;
  ASSERT_EQ(e->documents.size(), 2u);
  EXPECT_DOUBLE_EQ(*e->documents[0].volume, 381 + 0.75 * 3.141592653589793);
  EXPECT_EQ(e->documents[0].volumeTolerance, 1e-6);
  EXPECT_EQ(*e->documents[0].box, (std::vector<double>{-2, -1, 0, 2, 1, 4}));
  EXPECT_EQ(e->documents[0].features.at("hole"), 3);
  EXPECT_EQ(e->documents[0].holes.at("drilled-tapped"), 1);
  ASSERT_EQ(e->cuts.size(), 1u);
  EXPECT_EQ(e->cuts[0].result, "B.ipt");
  EXPECT_EQ(*e->documents[1].rows, 3);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"", "line 0: no document"},
      {"volume 1\n", "line 1: volume before the first document"},
      {"document A.ipt part\nvolume 1+\n", "line 2: not a value: 1+"},
      {"document A.ipt part\nvolume ((((1\n", "line 2: not a value: ((((1"},
      {"document A.ipt part\nvolume 1/0\n", "line 2: not a value: 1/0"},
      {"document A.ipt part\nbox 0 0 0 1 1\n", "line 2: box takes six values and a tolerance"},
      {"document A.ipt part\nthreads 1.5\n", "line 2: threads takes a count"},
      {"document A.ipt part\nfeature hole -1\n", "line 2: feature takes a kind and a count"},
      {"document A.ipt sheet\n", "line 1: unknown type sheet"},
      {"document A.ipt part\ncolour red\n", "line 2: unknown statement colour"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(korvSamples::parseExpectations(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(korvSamples::readExpectations("/nonexistent/x.expect", &error));
  EXPECT_EQ(error, "/nonexistent/x.expect: cannot be read");
}

}  // namespace
