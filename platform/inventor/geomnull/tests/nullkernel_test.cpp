// The geometry-less kernel: features are the model's, every geometry answer is "not implemented",
// unknown features are absent, and no STEP file is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/inventor/kernel/kernel.h"

namespace {

TEST(NullKernel, RecordsFeaturesAnswersNotImplemented) {
  // Declared before the kernel, which refers to it, and so destroyed after it.
  hostPartModelC part;
  const hostIdT sketch = part.addSketchOnPlane(part.originPlane(2)).value;
  part.addSketchRectangle(sketch, {0, 0}, {4, 2});
  const hostIdT profile = part.addProfile(sketch).value;
  const hostIdT e = part.addExtrude(profile, "10 mm", hostDirectionPositive, hostOperationJoin).value;
  const auto kernel = hostMakeNullKernel(part);
  EXPECT_FALSE(kernel->hasGeometry());
  EXPECT_TRUE(kernel->evaluate().ok());
  EXPECT_EQ(kernel->featureHealth(e), hostHealthUnknown);
  EXPECT_EQ(kernel->featureFaces(e).status, hostStatusE::notImplemented);
  // No feature has the id 999, so `deleted` must win over `notImplemented`.
  EXPECT_EQ(kernel->featureFaces(999).status, hostStatusE::deleted);
  EXPECT_EQ(kernel->bodies().status, hostStatusE::notImplemented);
  EXPECT_EQ(kernel->massProperties(1.0).status, hostStatusE::notImplemented);
  EXPECT_EQ(kernel->findUsingRay({0, 0, 5}, {0, 0, -1}, 0.1, true).status, hostStatusE::notImplemented);
  // A made-up handle will do, as the answer does not depend on it.
  EXPECT_EQ(kernel->faceSurfaceType(hostFaceH{1, 1}).status, hostStatusE::notImplemented);
  EXPECT_TRUE(kernel->resolve(hostFaceH{1, 1}).empty());
  // Suppressed after the kernel was made and with no second `evaluate`: the next line passes only
  // if health is read from the live part.
  ASSERT_TRUE(part.setFeatureSuppressed(e, true).ok());
  EXPECT_EQ(kernel->featureHealth(e), hostHealthSuppressed);

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "korv_nullkernel.stp";
  // The file name is fixed, so a leftover from an earlier run would make the last check fail
  // although nothing was written.
  std::filesystem::remove(file);
  EXPECT_EQ(kernel->writeStep(file.string()).status, hostStatusE::notImplemented);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
