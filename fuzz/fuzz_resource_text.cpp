// The module resource reader: any resource file text is read or refused with a reason, and the
// version block it makes answers every query the text's own entries name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "win/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string fault = korvCheckResourceText(text);
  // A text the reader takes must make a version block that answers its entries.
  // (A refusal starts "text line <n>:"; a query that failed starts "the version".)
  if (fault.rfind("the version", 0) == 0) std::abort();
  return 0;
}
