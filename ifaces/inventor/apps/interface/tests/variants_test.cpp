// Every build of the add-in reports the host release, pointer size and host version it was made for.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "win/resource.h"
#include "win/unicode.h"

namespace {

// One expected row per build: release and bits pick the library file, while hostMajor and
// customDimensions are only compared with what the probe prints.
struct VariantCase {
  int release;
  int bits;
  int hostMajor;
  int customDimensions;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VariantCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const VariantCase& c, std::ostream* os) {
  *os << c.release << " " << c.bits << "-bit (host " << c.hostMajor << ", custom dimensions " << c.customDimensions
      << ")";
}

// Standard error is folded into the returned text, so a library that fails to load shows its
// loader message in the failed comparison. The probe's exit code is dropped when the pipe closes.
std::string runProbe(const std::string& probe, const std::string& library) {
  const std::string command = probe + " " + library + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "popen failed";
  std::string out;
  // fgets stores at most 255 characters and a terminator per round; a longer line is joined over
  // several rounds.
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

class VariantTest : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantTest, ReportsItsRelease) {
  const VariantCase& c = GetParam();
  if (c.bits == 32 && !KORV_HAVE_32) GTEST_SKIP() << "32-bit variants are not built here";
  const std::string name = "hostbridge" + std::to_string(c.release) + "_" + std::to_string(c.bits);
  // A process can only load a library of its own pointer size, hence one probe program for each.
  const std::string probe = std::string(KORV_PROBE_DIR) + (c.bits == 32 ? "/hostbridge_probe_32" : "/hostbridge_probe");
  // Compared as literal text: the variable is never expanded, because this string does not pass
  // through the shell.
  const std::string folder = c.bits == 32 ? "$BRELLIX/bin/x86/32" : "$BRELLIX/bin/x86/64";
  // For the row 2021, 64, 25, 1 this gives "2021 64 25 1 hostbridge2021_64 $BRELLIX/bin/x86/64"
  // and the newline the probe ends with.
  const std::string expected = std::to_string(c.release) + " " + std::to_string(c.bits) + " " +
                               std::to_string(c.hostMajor) + " " + std::to_string(c.customDimensions) + " " + name +
                               " " + folder + "\n";
  EXPECT_EQ(runProbe(probe, std::string(KORV_ADDIN_DIR) + "/" + name + ".so"), expected);
}

// The resources written beside each build: its version block names the build, its release and
// pointer size, and carries the common version numbers.
TEST_P(VariantTest, CarriesItsVersionBlock) {
  const VariantCase& c = GetParam();
  if (c.bits == 32 && !KORV_HAVE_32) GTEST_SKIP() << "32-bit variants are not built here";
  const std::string name = "hostbridge" + std::to_string(c.release) + "_" + std::to_string(c.bits);
  const std::u16string file = korvUtf8ToUtf16(std::string(KORV_ADDIN_DIR) + "/" + name + ".so");
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  ASSERT_GT(size, 0u) << name;
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
  auto text = [&](const char16_t* key) {
    void* value = nullptr;
    UINT length = 0;
    const std::u16string query = std::u16string(u"\\StringFileInfo\\040904E4\\") + key;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length)) return std::string("<none>");
    return korvUtf16ToUtf8(static_cast<const char16_t*>(value));
  };
  EXPECT_EQ(text(u"HostRelease"), std::to_string(c.release));
  EXPECT_EQ(text(u"PointerSize"), std::to_string(c.bits));
  // The recorded name ends in .dll although the file opened above ends in .so.
  EXPECT_EQ(text(u"OriginalFilename"), name + ".dll");
  EXPECT_EQ(text(u"FileDescription"), name + " 11.00.194809");
  EXPECT_EQ(text(u"ProductName"), "KORVAsuite");
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  // The low half packs two 16-bit numbers, here 19 and 4809; 194809, as the description spells it,
  // would not fit in one.
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, (19u << 16) | 4809u);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, VariantTest,
                         testing::Values(VariantCase{2021, 64, 25, 1}, VariantCase{2020, 64, 24, 1},
                                         VariantCase{2019, 64, 23, 1}, VariantCase{2018, 64, 22, 1},
                                         VariantCase{2017, 64, 21, 0}, VariantCase{2016, 64, 20, 0},
                                         VariantCase{2015, 64, 19, 0}, VariantCase{2014, 64, 18, 0},
                                         VariantCase{2015, 32, 19, 0}, VariantCase{2014, 32, 18, 0}),
                         [](const testing::TestParamInfo<VariantCase>& info) {
                           // Test names must be unique, and 2014 and 2015 occur with both pointer
                           // sizes, so the bits are part of the name: R2015_64 and R2015_32.
                           return "R" + std::to_string(info.param.release) + "_" + std::to_string(info.param.bits);
                         });

}  // namespace
