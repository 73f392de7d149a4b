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

}  // namespace
