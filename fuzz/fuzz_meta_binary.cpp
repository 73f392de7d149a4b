// Binary data nodes ("CODE", "SIZE", "DATA"): reading any node gives either its bytes, exactly
// SIZE of them, or the refusal; the text code reads back what it wrote for any bytes.
#include <cstring>
#include <string>
#include <vector>

#include "KorvMetaApi/metaread/metabinary.h"
#include "fuzz_meta_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvfuzz::bindMetaTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = korvfuzz::bytesOf(data, size);

  // The input as a node tree, read through the view.
  korvfuzz::TreeGuard tree{metaTreeFromString(korvfuzz::engineText(input))};
  if (tree.root) {
    metaObjBinDataC bin(tree.root, 0);
    const int32_t n = bin.getSize();
    std::string bytes;
    const int32_t got = bin.getStdString(bytes);
    KORV_FUZZ_CHECK(got == 0 || (got == n && bytes.size() == size_t(n)), std::to_string(got));
    std::vector<uint8_t> buffer(64);
    const int32_t small = bin.get(buffer.data(), int32_t(buffer.size()));
    KORV_FUZZ_CHECK(small == -1 || (small == got && std::memcmp(bytes.data(), buffer.data(), bytes.size()) == 0),
                    std::to_string(small));
    mzComStringC text;
    bin.getString(text);
  }

  // The input as text of the code, and as bytes to encode.
  std::string decoded;
  if (metaObjBinDataC::decodeText(std::string(input), decoded)) {
    // Bits past the last byte are dropped, so the bytes (not the text) come back.
    std::string again;
    const std::string text = metaObjBinDataC::encodeText(decoded.data(), uint32_t(decoded.size()));
    KORV_FUZZ_CHECK(text.size() == size && metaObjBinDataC::decodeText(text, again) && again == decoded, text);
  }
  const std::string encoded = metaObjBinDataC::encodeText(data, uint32_t(size));
  KORV_FUZZ_CHECK(metaObjBinDataC::decodeText(encoded, decoded) && decoded == input, encoded);

  // Stored in a node and read back.
  korvfuzz::TreeGuard node{metaTreeNewElementNode(mzComStringC("BIN"))};
  metaObjBinDataC stored(node.root, 0);
  KORV_FUZZ_CHECK(stored.set(data, uint32_t(size), 0), "");
  std::string back;
  KORV_FUZZ_CHECK(stored.getStdString(back) == int32_t(size) && back == input, "");
  return 0;
}
