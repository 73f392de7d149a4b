// Pictures loaded the way button icons are: the file read whole into movable global memory, a
// stream on it that frees it, and the picture loaded from the stream.
#include <gtest/gtest.h>

#include <cstring>

#include "../../win/tests/icon_bytes.h"
#include "com/comdef.h"
#include "com/picture.h"

namespace {

// The stream on a copy of the bytes; the block goes with the stream.
IStream* streamOf(const std::vector<uint8_t>& bytes) {
  // The block is movable, so the handle is not an address and the bytes are reached through
  // GlobalLock. The lock and unlock are skipped for an empty vector, which has nothing to copy.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  // TRUE gives the block to the stream, whose last Release frees it, so no caller of this helper
  // frees the block itself.
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  return stream;
}

TEST(Picture, AnIconLoadsAsAPictureOfItsFirstImagesSize) {
  // Counted before the first stream exists. The inner scope ends with every interface released, so
  // an equal count at the end shows that nothing still holds a block.
  const size_t blocks = korvGlobalBlockCount();
  {
    // The two images differ in size so that the result shows which one was taken: 16 pixels give
    // 423, while 32 would give about 846.
    IStream* stream = streamOf(iconFileBytes({{16, 16, 32}, {32, 32, 32}}));
    IPictureDisp* disp = nullptr;
    ASSERT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPictureDisp, reinterpret_cast<void**>(&disp)), S_OK);
    // Released before the picture is queried, so the checks below also show that the picture does
    // not need its stream any more.
    stream->Release();
    IPicture* picture = nullptr;
    // Adds a second reference to the same picture, which is why there are two Release calls at the
    // end and only the last must return 0.
    ASSERT_EQ(disp->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
    SHORT type = 0;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    OLE_HANDLE handle = 0;
    EXPECT_EQ(picture->get_Type(&type), S_OK);
    EXPECT_EQ(type, PICTYPE_ICON);
    // 16 pixels at 96 an inch: 16 / 96 * 2540 = 423.33 hundredths of a millimetre.
    picture->get_Width(&width);
    picture->get_Height(&height);
    EXPECT_EQ(width, 423);
    EXPECT_EQ(height, 423);
    picture->get_Handle(&handle);
    EXPECT_NE(handle, 0u);
    // The same by dispatch id.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Reused by the three reads without clearing, since the 16-bit and 32-bit integers it receives
    // own no memory.
    _variant_t v;
    ASSERT_EQ(disp->Invoke(DISPID_PICT_TYPE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.iVal, PICTYPE_ICON);
    ASSERT_EQ(disp->Invoke(DISPID_PICT_WIDTH, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 423);
    ASSERT_EQ(disp->Invoke(DISPID_PICT_HANDLE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(static_cast<OLE_HANDLE>(v.lVal), handle);
    // The width can be read but not set: the same id that answered the get above is an unknown
    // member for a put.
    EXPECT_EQ(disp->Invoke(DISPID_PICT_WIDTH, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    picture->Release();
    EXPECT_EQ(disp->Release(), 0u);
  }
  EXPECT_EQ(korvGlobalBlockCount(), blocks) << "the stream freed its block";
}

TEST(Picture, WhatIsNotAPictureIsRefused) {
  auto truncated = iconFileBytes({{32, 32, 8}});
  // Cutting ten bytes off the end leaves the start of the file as it was, so the loader has to
  // notice that the data stop too early.
  truncated.erase(truncated.end() - 10, truncated.end());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated icon", truncated},
      {"bitmap header only", {'B', 'M', 0, 0}},
  };
  for (const auto& c : cases) {
    IStream* stream = streamOf(c.bytes);
    // Starts as a non-null dummy so that the check for nullptr proves the failing load cleared the
    // output itself.
    IPictureDisp* disp = reinterpret_cast<IPictureDisp*>(1);
    EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPictureDisp, reinterpret_cast<void**>(&disp)),
              CTL_E_INVALIDPICTURE)
        << c.what;
    EXPECT_EQ(disp, nullptr) << c.what;
    stream->Release();
  }
  void* out = nullptr;
  EXPECT_EQ(OleLoadPicture(nullptr, 0, FALSE, IID_IPictureDisp, &out), E_POINTER);
}

TEST(Picture, AStreamReadsWritesAndSeeksOverItsBlock) {
  IStream* stream = nullptr;
  // With no block given the stream makes its own, and TRUE again ties that block's life to the
  // stream.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG n = 0;
  ASSERT_EQ(stream->Write("abcdef", 6, &n), S_OK);
  EXPECT_EQ(n, 6u);
  HGLOBAL block = nullptr;
  // The handle still belongs to the stream, so it is looked at here but not freed.
  ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
  EXPECT_EQ(GlobalSize(block), 6u) << "grown by the write";
  ULARGE_INTEGER at{};
  // Four back from the end of six bytes is position 2, where "cdef" begins.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{-4}, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 2u);
  char buffer[8] = {};
  // Eight bytes are asked for and four remain after position 2, so n becomes 4 and gives the
  // length of the text compared next.
  EXPECT_EQ(stream->Read(buffer, 8, &n), S_FALSE) << "fewer than asked";
  EXPECT_EQ(std::string(buffer, n), "cdef");
  // A target before the start of the stream is refused. The new position is optional, hence the
  // null.
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  stream->Release();
}

}  // namespace
