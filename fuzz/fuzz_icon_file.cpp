// Icon files: any input is either refused with a reason or read into images that lie inside it,
// with sizes the format allows; the reader never reads past the input (the sanitizer's part).
#include <algorithm>
#include <memory>

#include "fuzz_support.h"
#include "win/iconfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read one byte past the input is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
  std::copy(data, data + size, exact.get());
  korvIconFileS icon;
  std::string error;
  if (!korvReadIconFile(exact.get(), size, &icon, &error)) {
    KORV_FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  KORV_FUZZ_CHECK(!icon.images.empty(), "an icon without images");
  for (const korvIconImageS& image : icon.images) {
    KORV_FUZZ_CHECK(image.offset <= size && image.size <= size - image.offset, "an image outside the input");
    KORV_FUZZ_CHECK(image.width > 0 && image.width <= 4096 && image.height > 0 && image.height <= 4096,
                    std::to_string(image.width) + " x " + std::to_string(image.height));
  }
  return 0;
}
