// Pictures loaded from streams: icons and bitmaps, described, not drawn.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "com/picture.h"
#include "refcounted.h"
#include "win/iconfile.h"

namespace {

// Converts pixels at 96 per inch to hundredths of a millimetre, 2540 per inch. Adding 48, half the
// divisor, rounds to nearest: 32 pixels give 81328 / 96 = 847. The product is taken in 64 bits so
// it cannot overflow.
LONG himetric(int32_t pixels) { return static_cast<LONG>((static_cast<int64_t>(pixels) * 2540 + 48) / 96); }

uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting, since a shift by 24 could otherwise reach
  // the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Handles of loaded pictures: distinct values that are not addresses.
OLE_HANDLE nextHandle() {
  // The atomic counter lets pictures be created on several threads at once without sharing a
  // handle.
  static std::atomic<OLE_HANDLE> next{0x5E000000u};
  return next.fetch_add(4);
}

struct pictureS {
  SHORT type = PICTYPE_NONE;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;  // as loaded
};

// A bitmap file: file header "BM" (14 bytes), then an information header of at least 40 bytes,
// whose bits must lie inside the file.
bool readBitmapFile(const std::vector<uint8_t>& b, pictureS* picture) {
  // This minimum size covers every fixed offset read below, the last being the compression field
  // at 30 to 33. It also keeps the subtraction of 14 in the next check from wrapping.
  if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t bitsOffset = le32(b.data() + 10), headerSize = le32(b.data() + 14);
  if (headerSize < 40 || headerSize > b.size() - 14 || bitsOffset > b.size()) return false;
  const auto w = static_cast<int32_t>(le32(b.data() + 18));
  auto h = static_cast<int32_t>(le32(b.data() + 22));
  // INT32_MIN has no positive counterpart, so it is left negative and refused by the range check
  // below.
  if (h < 0 && h != INT32_MIN) h = -h;  // top-down rows
  const uint16_t bits = static_cast<uint16_t>(b[28] | b[29] << 8);
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || bits == 0 || bits > 32) return false;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which round up to 8 words or 32
  // bytes.
  const uint64_t row = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
  const uint32_t compression = le32(b.data() + 30);
  // Only uncompressed rows have a size that follows from the dimensions. For other compression
  // values just the start of the bits has been checked.
  if (compression == 0 && bitsOffset + row * static_cast<uint64_t>(h) > b.size()) return false;
  picture->type = PICTYPE_BITMAP;
  picture->width = w;
  picture->height = h;
  return true;
}

// An immutable picture behind two interfaces: IPicture for direct callers and IPictureDisp for
// property access by DISPID through Invoke. Both read the same fields and share one reference
// count. IID_IUnknown is answered with the IPicture pointer, so the object has one identity.
class pictureC final : public IPicture, public IPictureDisp, public korvole::refCountedT<pictureC> {
 public:
  explicit pictureC(pictureS picture) : m_picture(std::move(picture)), m_handle(nextHandle()) {}

  // IUnknown (both interfaces)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPicture)) {
      *object = static_cast<IPicture*>(this);
    } else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IPictureDisp)) {
      *object = static_cast<IPictureDisp*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    addRefImpl();
    return S_OK;
  }
  KORVOLE_REFCOUNT

  // IPicture
  HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) override { return put(handle, m_handle); }
  HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) override { return put(palette, OLE_HANDLE{0}); }
  HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) override { return put(type, m_picture.type); }
  HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) override { return put(width, himetric(m_picture.width)); }
  HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) override {
    return put(height, himetric(m_picture.height));
  }
  HRESULT STDMETHODCALLTYPE Render(HDC, LONG, LONG, LONG, LONG, OLE_XPOS_HIMETRIC, OLE_YPOS_HIMETRIC, OLE_XSIZE_HIMETRIC,
                                  OLE_YSIZE_HIMETRIC, const tagRECT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CurDC(HDC* dc) override { return put(dc, static_cast<HDC>(nullptr)); }
  HRESULT STDMETHODCALLTYPE SelectPicture(HDC, HDC*, OLE_HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* keep) override { return put(keep, BOOL{TRUE}); }
  HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PictureChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* stream, BOOL, LONG* bytes) override {
    if (!stream) return E_POINTER;
    ULONG written = 0;
    // Writes the bytes exactly as they were loaded, whatever the picture type. The count is
    // reported even when the write fails.
    const HRESULT hr = stream->Write(m_picture.bytes.data(), static_cast<ULONG>(m_picture.bytes.size()), &written);
    if (bytes) *bytes = static_cast<LONG>(written);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) override { return put(attributes, DWORD{0}); }

  // IDispatch: the properties by id, read only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return put(count, UINT{0}); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    static const struct { const char16_t* name; DISPID id; } kNames[] = {
        {u"handle", DISPID_PICT_HANDLE}, {u"hpal", DISPID_PICT_HPAL}, {u"type", DISPID_PICT_TYPE},
        {u"width", DISPID_PICT_WIDTH}, {u"height", DISPID_PICT_HEIGHT}};
    // Only the first name can be a property; further names would be arguments, and these
    // properties take none. Their ids stay DISPID_UNKNOWN, and a call with more than one name
    // fails even if the first is found.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    // Setting bit 0x20 lowers ASCII capitals, so "Width" matches "width". The table names must
    // therefore stay in lower case. Both strings must end together, which rules out mere prefixes.
    for (const auto& n : kNames) {
      const char16_t* a = names[0];
      const char16_t* b = n.name;
      while (*a && *b && (*a | 0x20) == *b) ++a, ++b;
      if (!*a && !*b) {
        ids[0] = n.id;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Tests a single bit, so callers that combine DISPATCH_METHOD with DISPATCH_PROPERTYGET are
    // served as well.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VARIANT v{};
    switch (id) {
      case DISPID_PICT_HANDLE: v.vt = VT_I4; v.lVal = static_cast<LONG>(m_handle); break;
      case DISPID_PICT_HPAL: v.vt = VT_I4; v.lVal = 0; break;
      case DISPID_PICT_TYPE: v.vt = VT_I2; v.iVal = m_picture.type; break;
      case DISPID_PICT_WIDTH: v.vt = VT_I4; v.lVal = himetric(m_picture.width); break;
      case DISPID_PICT_HEIGHT: v.vt = VT_I4; v.lVal = himetric(m_picture.height); break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    // The values are plain numbers that own nothing, so a plain struct copy is enough. The caller
    // may pass null when it does not want the value.
    if (result) *result = v;
    return S_OK;
  }

 private:
  // Common tail of the property getters: a null target gives E_POINTER, otherwise the value is
  // stored.
  template <class T, class V>
  static HRESULT put(T* out, V value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }

  pictureS m_picture;
  OLE_HANDLE m_handle;
};

}  // namespace

// Reads the stream into memory, recognises an icon or a bitmap, and wraps the result in a
// pictureC. The output is null on each failure after the first check.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, REFIID riid, void** picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (!stream) return E_POINTER;
  std::vector<uint8_t> bytes;
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes.data(), static_cast<ULONG>(size), &read);
    if (FAILED(hr)) return hr;
    // The stream may hold less than the stated size; only the bytes actually read are kept and
    // parsed.
    bytes.resize(read);
  } else {
    // With a size of zero or less the stream is read to its end, and a chunk that is not full
    // counts as the end. A stream of 8192 bytes takes three reads, the last returning 0.
    uint8_t chunk[4096];
    for (;;) {
      ULONG read = 0;
      const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
      if (FAILED(hr)) return hr;
      bytes.insert(bytes.end(), chunk, chunk + read);
      if (read < sizeof chunk) break;
    }
  }
  pictureS p;
  korvIconFileS icon;
  if (korvReadIconFile(bytes.data(), bytes.size(), &icon, nullptr)) {
    p.type = PICTYPE_ICON;
    // An icon file may hold several images; the first one gives the size of the picture.
    p.width = icon.images.front().width;
    p.height = icon.images.front().height;
  } else if (!readBitmapFile(bytes, &p)) {
    return CTL_E_INVALIDPICTURE;
  }
  // Moved only now, because both readers above still needed the bytes.
  p.bytes = std::move(bytes);
  auto* made = new (std::nothrow) pictureC(std::move(p));
  if (!made) return E_OUTOFMEMORY;
  const HRESULT hr = made->QueryInterface(riid, picture);
  // Drops the creator's reference. After a successful query the caller's reference remains; after
  // a failed one this deletes the picture.
  made->Release();
  return hr;
}
