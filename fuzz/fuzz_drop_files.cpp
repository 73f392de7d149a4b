// File-drop blocks (data another program hands over in a drag): any block gives a count of names,
// each name's length as reported is the length copied, and nothing is read beyond the block.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "win/dropfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (size) {
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
  }
  const auto drop = static_cast<HDROP>(block);
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  KORV_FUZZ_CHECK(count <= size, "more names than bytes");
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::u16string name(length + 1, u'\0');
    KORV_FUZZ_CHECK(DragQueryFileW(drop, i, name.data(), length + 1) == length, "length and copy disagree");
    KORV_FUZZ_CHECK(name[length] == 0, "copy without its end");
    char narrow[16];
    DragQueryFileA(drop, i, narrow, sizeof narrow);
  }
  KORV_FUZZ_CHECK(DragQueryFileW(drop, count, nullptr, 0) == 0, "a name past the count");
  GlobalFree(block);
  return 0;
}
