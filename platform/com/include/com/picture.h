#pragma once
// Picture objects: an image loaded from a stream (icon files; bitmap files), answering its type,
// handle and size through IPicture and, by dispatch id, through IPictureDisp. Pictures are not
// drawn here: Render and the device-context members answer E_NOTIMPL.
#include "com/dataobject.h"
#include "com/dispatch.h"
#include "win/cursor.h"

struct HDC__;
using HDC = HDC__*;
struct tagRECT;

using OLE_HANDLE = UINT;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

inline constexpr SHORT PICTYPE_UNINITIALIZED = -1;
inline constexpr SHORT PICTYPE_NONE = 0;
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr SHORT PICTYPE_METAFILE = 2;
inline constexpr SHORT PICTYPE_ICON = 3;
inline constexpr SHORT PICTYPE_ENHMETAFILE = 4;

// IPictureDisp's properties by dispatch id (all read-only here).
inline constexpr DISPID DISPID_PICT_HANDLE = 0;
inline constexpr DISPID DISPID_PICT_HPAL = 2;
inline constexpr DISPID DISPID_PICT_TYPE = 3;
inline constexpr DISPID DISPID_PICT_WIDTH = 4;
inline constexpr DISPID DISPID_PICT_HEIGHT = 5;

inline constexpr HRESULT CTL_E_INVALIDPICTURE = korvHResult(0x800A01E1u);

class IPicture : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                          OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc,
                                          OLE_YSIZE_HIMETRIC cySrc, const tagRECT* bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurDC(HDC* dc) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectPicture(HDC dcIn, HDC* dcOut, OLE_HANDLE* bitmapOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* keep) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL keep) = 0;
  virtual HRESULT STDMETHODCALLTYPE PictureChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* stream, BOOL saveMemCopy, LONG* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) = 0;

 protected:
  ~IPicture() = default;
};

// The picture's dispatch interface: IDispatch with the properties above.
class IPictureDisp : public IDispatch {
 protected:
  ~IPictureDisp() = default;
};

KORV_DEFINE_IID(IPicture, "7BF80980-BF32-101A-8BBB-00AA00300CAB");
KORV_DEFINE_IID(IPictureDisp, "7BF80981-BF32-101A-8BBB-00AA00300CAB");

// Loads a picture from `size` bytes of the stream from its position (0 or less: to the stream's
// end) and returns it as `riid` (IPicture, IPictureDisp, IDispatch, IUnknown). An icon file
// (win/iconfile.h) gives a PICTYPE_ICON picture of its first image; a bitmap file ("BM") a
// PICTYPE_BITMAP picture. Width and height are in HIMETRIC units at 96 pixels an inch (pixels *
// 2540 / 96, rounded). SaveAsFile writes the bytes loaded. S_OK; E_POINTER for a null stream or
// out; CTL_E_INVALIDPICTURE for bytes that are not a well-formed picture (nothing is created);
// E_NOINTERFACE; a stream read failure as it is.
KORVOLE_API HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID riid, void** picture);
