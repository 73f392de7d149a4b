#pragma once
// Drag and drop on the host's windows.
//
// KorvDropHandlerC puts a drop target of its own in front of the one a window already has: drags
// whose data offers one of its registered clipboard formats are taken and handed to onFormatDrop;
// every other drag goes to the window's own target unchanged. The outgoing direction,
// drag_file_out, drags one file in the standard file-drop format; dragDropHandlerC tells whether
// the cursor is inside a window. Everything runs on the window's thread, with OLE initialised.
#include <vector>

#include "KorvCore/loader/mzstring.h"
#include "atl/atlcom.h"
#include "com/dragdrop.h"

namespace KorvCadWin {

class KorvDropHandlerImplC;

class KorvDropHandlerC {
 public:
  // Nothing is registered yet: the derived class registers its formats and calls enable().
  explicit KorvDropHandlerC(HWND window);
  // Gives the window its own target back when still enabled. A drop that reaches the target after
  // this (OLE may still hold it) is refused without calling anything.
  virtual ~KorvDropHandlerC();
  KorvDropHandlerC(const KorvDropHandlerC&) = delete;
  KorvDropHandlerC& operator=(const KorvDropHandlerC&) = delete;

  // A drop of `format`: `data` is the locked contents of the dropped block, or null when the data
  // could not be fetched; valid only during the call. True: the drop was taken.
  virtual bool onFormatDrop(const mzComStringC& format, void* data) = 0;

  // False when a handler of that exact name is registered already.
  bool registerFormatHandler(const mzComStringC& format);
  // Removes the first handler of that name; false when there is none.
  bool unregisterFormatHandler(const mzComStringC& format);
  // Registers this target in front of the window's own; a second call does nothing. Always true.
  bool enable();
  // Registers the window's own target again; a second call does nothing. Always true.
  bool disable();

 private:
  KorvDropHandlerImplC* m_impl;
};

// The drop target registered on the window.
class KorvDropHandlerImplC final : public IDropTarget {
 public:
  KorvDropHandlerImplC(KorvDropHandlerC* owner, HWND window);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

 private:
  friend class KorvDropHandlerC;

  struct formatHandlerC {
    explicit formatHandlerC(const mzComStringC& format);
    // Unlocks and releases a block still held.
    void releaseData();

    mzComStringC name;
    bool locked = false;
    void* lockedData = nullptr;
    FORMATETC format;
    STGMEDIUM medium;
  };

  ~KorvDropHandlerImplC();
  void enable();
  void disable();

  KorvDropHandlerC* m_owner;  // not owned; cleared when the owner goes
  LONG m_refs = 1;
  HWND m_window;
  IDropTarget* m_hostTarget = nullptr;
  bool m_enabled = false;
  std::vector<formatHandlerC*> m_handlers;
  formatHandlerC* m_current = nullptr;
};

// The data object of an outgoing file drag: offers one block in the file-drop format.
class DataObject : public CComObjectRootEx<CComSingleThreadModel>, public IDataObject {
 public:
  BEGIN_COM_MAP(DataObject)
  COM_INTERFACE_ENTRY(IDataObject)
  END_COM_MAP()

  ~DataObject();
  // The block offered (the object owns it and frees it when it goes).
  void set_hglobal(HGLOBAL block);
  // Announces one more format.
  void add(const FORMATETC& format) { m_formats.push_back(format); }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** enumerator) override;

 private:
  HGLOBAL m_block = nullptr;
  std::vector<FORMATETC> m_formats;
};

class EnumFORMATETC : public CComObjectRootEx<CComSingleThreadModel>, public IEnumFORMATETC {
 public:
  BEGIN_COM_MAP(EnumFORMATETC)
  COM_INTERFACE_ENTRY(IEnumFORMATETC)
  END_COM_MAP()

  // Append copies of the records, in order.
  void init(const std::vector<FORMATETC>& formats);
  void init(const std::vector<FORMATETC*>& formats);
  void add(const FORMATETC& format) { m_formats.push_back(format); }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* items, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** copy) override;

 private:
  std::vector<FORMATETC> m_formats;
  int m_cursor = 0;
};

class DropSource : public CComObjectRootEx<CComSingleThreadModel>, public IDropSource {
 public:
  BEGIN_COM_MAP(DropSource)
  COM_INTERFACE_ENTRY(IDropSource)
  END_COM_MAP()

  // Cancels on Escape or the right button; drops at the second poll that sees the left button down.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

 private:
  int m_polls = 0;
  DWORD m_cancelMask = MK_RBUTTON;
  DWORD m_dropMask = MK_LBUTTON;
};

// Drags one file out: 0 nothing dropped (cancelled, refused or failed), 1 the target copied it,
// 2 the target moved it.
int drag_file_out(const mzComStringC& fileName);

// Follows the cursor in and out of a window.
class dragDropHandlerC {
 public:
  enum stateE { initial = 0, outside = 1, inside_ = 2 };

  explicit dragDropHandlerC(HWND window) : m_window(window) {}
  // 1 when the cursor lies inside the window's rectangle, edges included.
  int inside();
  // initial -> outside; outside -> inside when the cursor is in; inside -> outside when it left.
  // `done` is left as it is.
  stateE step(bool& done);

 private:
  stateE m_state = initial;
  HWND m_window;
};

}  // namespace KorvCadWin
