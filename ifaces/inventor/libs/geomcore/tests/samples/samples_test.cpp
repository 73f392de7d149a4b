// The catalogue samples converted one by one through the conversion entry into a host of the test
// process, every saved document read back and held against the sample's expectations file, and
// the expectations reader itself.
#include <string>

#include "ifaces/inventor/libs/geomcore/tests/samples/samples_kit.h"

using namespace inventor;
using samplesKit::conversionC;

namespace {

class Samples : public commtest::CommTest {};

TEST_F(Samples, ThePartGivesItsVolumeBoxFeaturesThreadsMaterialAndColour) {
  conversionC c;
  const auto expect = samplesKit::expectationsOf("flange");
  const auto o = c.convert(samplesKit::sampleFile("flange"));
  ASSERT_FALSE(o.threw) << o.thrown;
  ASSERT_EQ(o.result, 1) << o.errorMessage;
  for (const auto& d : expect.documents) samplesKit::checkDocument(d, c.fx().target(d.file));
}

}  // namespace
