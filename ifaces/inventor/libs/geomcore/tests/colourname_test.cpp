// The asset names of colours.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>

#include "ifaces/inventor/libs/geomcore/invtools.h"

namespace {

// Texts need the engine of this build.
class ColourName : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
  }
};

TEST_F(ColourName, CarriesTheTruncatedComponentsAndOnlyAPositiveTransparency) {
  const struct {
    double r, g, b, t;
    const char* name;
  } cases[] = {
      {12.7, 0, 255, 0, "KORVRGB-12-0-255"},
      {12.7, 0, 255, 0.25, "KORVRGB-12-0-255-25"},
      {12.9, 12.1, 0.99, -0.5, "KORVRGB-12-12-0"},
      {-1, 0, 0, 0, "KORVRGB-4294967295-0-0"},               // written as unsigned
      {1e12, std::nan(""), 0, 0, "KORVRGB-2147483647-0-0"},  // held at the 32-bit range, NaN as 0
  };
  for (const auto& c : cases) EXPECT_EQ(colourName(c.r, c.g, c.b, c.t), mzComStringC(c.name)) << c.name;
}

TEST_F(ColourName, ComponentsAreNumbersFrom0To255) {
  EXPECT_TRUE(isColourComponent(0));
  EXPECT_TRUE(isColourComponent(255));
  EXPECT_FALSE(isColourComponent(255.01));
  EXPECT_FALSE(isColourComponent(-0.01));
  EXPECT_FALSE(isColourComponent(std::nan("")));
}

}  // namespace
