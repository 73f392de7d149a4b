// Every build of the add-in reports the host release, pointer size and host version it was made for.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct VariantCase {
  int release;
  int bits;
  int hostMajor;
  int customDimensions;
};

void PrintTo(const VariantCase& c, std::ostream* os) {
  *os << c.release << " " << c.bits << "-bit (host " << c.hostMajor << ", custom dimensions " << c.customDimensions
      << ")";
}

std::string runProbe(const std::string& probe, const std::string& library) {
  const std::string command = probe + " " + library + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "popen failed";
  std::string out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

class VariantTest : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantTest, ReportsItsRelease) {
  const VariantCase& c = GetParam();
  if (c.bits == 32 && !KORV_HAVE_32) GTEST_SKIP() << "32-bit variants are not built here";
  const std::string name = "hostbridge" + std::to_string(c.release) + "_" + std::to_string(c.bits);
  const std::string probe = std::string(KORV_PROBE_DIR) + (c.bits == 32 ? "/hostbridge_probe_32" : "/hostbridge_probe");
  const std::string folder = c.bits == 32 ? "$BRELLIX/bin/x86/32" : "$BRELLIX/bin/x86/64";
  const std::string expected = std::to_string(c.release) + " " + std::to_string(c.bits) + " " +
                               std::to_string(c.hostMajor) + " " + std::to_string(c.customDimensions) + " " + name +
                               " " + folder + "\n";
  EXPECT_EQ(runProbe(probe, std::string(KORV_ADDIN_DIR) + "/" + name + ".so"), expected);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, VariantTest,
                         testing::Values(VariantCase{2021, 64, 25, 1}, VariantCase{2020, 64, 24, 1},
                                         VariantCase{2019, 64, 23, 1}, VariantCase{2018, 64, 22, 1},
                                         VariantCase{2017, 64, 21, 0}, VariantCase{2016, 64, 20, 0},
                                         VariantCase{2015, 64, 19, 0}, VariantCase{2014, 64, 18, 0},
                                         VariantCase{2015, 32, 19, 0}, VariantCase{2014, 32, 18, 0}),
                         [](const testing::TestParamInfo<VariantCase>& info) {
                           return "R" + std::to_string(info.param.release) + "_" + std::to_string(info.param.bits);
                         });

}  // namespace
