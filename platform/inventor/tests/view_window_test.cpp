// The host's windows as the add-in shell reaches them: the main frame and the active view's
// window are real windows, and the view window's own drop target takes file drops, also when a
// target of the add-in's kind stands in front of it and passes other drags through.
#include <gtest/gtest.h>

#include <cstring>

#include "com/dragdrop.h"
#include "platform/inventor/model/windows.h"
#include "platform/inventor/testing/part_kit.h"
#include "win/dropfiles.h"

using namespace inventor;

namespace {

using namespace hostPartKit;

::HWND handleOf(int32_t value) { return reinterpret_cast<::HWND>(static_cast<intptr_t>(value)); }

// A data object of one format over a global block (copies handed out), and a drop source that
// drops when the left button is released.
class dataC final : public IDataObject {
 public:
  dataC(CLIPFORMAT format, const std::u16string& file) : m_format(format) {
    // Two characters beyond the path are reserved: one ends the name, the other ends the list of
    // names. For the 17 characters of "/parts/flange.ipt" that makes (17 + 2) * 2 = 38 bytes after
    // the header.
    const size_t bytes = sizeof(DROPFILES) + (file.size() + 2) * 2;
    // GMEM_ZEROINIT supplies both terminators, since the copies below write only the header and
    // the path's characters.
    m_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* p = static_cast<char*>(GlobalLock(m_block));
    // The first member is the offset from the block's start to the names, directly behind the
    // header; the final TRUE marks them as UTF-16.
    const DROPFILES header{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, file.data(), file.size() * 2);
    GlobalUnlock(m_block);
  }
  ~dataC() { GlobalFree(m_block); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the test's stack: Release must never
  // delete it, and it has to outlive each drag it is passed to.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Only cfFormat decides; the aspect, index and medium asked for are not compared.
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    const SIZE_T size = GlobalSize(m_block);
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    // The receiver gets a block of its own. The cleared medium has no pUnkForRelease, so
    // ReleaseStgMedium frees this copy, while m_block stays with the object and can serve another
    // drag.
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(medium->hGlobal), GlobalLock(m_block), size);
    GlobalUnlock(medium->hGlobal);
    GlobalUnlock(m_block);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format->cfFormat == m_format ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  CLIPFORMAT m_format;
  HGLOBAL m_block;
};

class sourceC final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Escape is tested first, so it cancels even when the button is released in the same step.
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// In front of the window's own target as the add-in's drop handler stands: takes its one format,
// passes the rest through.
class frontTargetC final : public IDropTarget {
 public:
  // QueryInterface takes a reference to the window's own target before RevokeDragDrop drops the
  // one held by the registration. The revoke has to come before registering this object, because a
  // window accepts one target at a time.
  frontTargetC(::HWND window, CLIPFORMAT format) : m_window(window), m_format(format) {
    // OLE keeps a window's registered target in this window property, which is how the target can
    // be reached without help from the host.
    auto* own = static_cast<IUnknown*>(GetPropW(window, MAKEINTATOM(GlobalFindAtomW(u"OleDropTargetInterface"))));
    if (own) {
      own->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&m_own));
      RevokeDragDrop(window);
    }
    RegisterDragDrop(window, this);
  }
  ~frontTargetC() {
    // The own target is put back only if this object's registration could be revoked.
    // RegisterDragDrop takes its own reference, so the one from the constructor is released
    // afterwards in either case.
    if (RevokeDragDrop(m_window) == S_OK && m_own) RegisterDragDrop(m_window, m_own);
    if (m_own) m_own->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    FORMATETC format{m_format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The choice made on entry holds for the whole drag: DragOver, DragLeave and Drop follow
    // m_taken and don't ask the data again, so one target sees the complete sequence.
    m_taken = data->QueryGetData(&format) == S_OK;
    if (m_taken) return *effect = DROPEFFECT_COPY, S_OK;
    return m_own ? m_own->DragEnter(data, keys, at, effect) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    if (m_taken) return *effect = DROPEFFECT_COPY, S_OK;
    return m_own ? m_own->DragOver(keys, at, effect) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    // Both ways a drag can end, here and in Drop, clear m_taken.
    if (m_taken) return m_taken = false, S_OK;
    return m_own ? m_own->DragLeave() : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    if (m_taken) return m_taken = false, ++taken, S_OK;
    return m_own ? m_own->Drop(data, keys, at, effect) : S_FALSE;
  }
  int taken = 0;

 private:
  ::HWND m_window;
  CLIPFORMAT m_format;
  IDropTarget* m_own = nullptr;
  bool m_taken = false;
};

// A drag from outside the frame onto the view, released there.
HRESULT dragOntoTheView(IDataObject* data, DWORD* effect) {
  korvClearMouseScript();
  // The button is held from x = 1700 through the moves to (800, 500) and (810, 510). The last step
  // stays at that point with no button down, which makes sourceC answer DRAGDROP_S_DROP.
  korvScriptMouse({{{1700, 500}, MK_LBUTTON}, {{800, 500}, MK_LBUTTON}, {{810, 510}, MK_LBUTTON}, {{810, 510}, 0}});
  sourceC source;
  // DoDragDrop returns only when the drag has ended, so a source on the stack lives long enough.
  return DoDragDrop(data, &source, DROPEFFECT_COPY, effect);
}

TEST(HostWindows, TheFrameAndTheActiveViewAreRealWindows) {
  hostFixtureC fx;
  partS part(fx);
  ApplicationPtr app = fx.application();
  const ::HWND frame = handleOf(app.MainFrameHWND());
  ASSERT_TRUE(IsWindow(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_EQ(handleOf(app.MainFrameHWND()), frame);
  const ::HWND view = handleOf(app.ActiveView().HWND());
  ASSERT_TRUE(IsWindow(view));
  EXPECT_EQ(GetParent(view), frame);
  EXPECT_EQ(GetWindow(view, GW_CHILD), nullptr) << "the drop target is on the view window itself";
  EXPECT_EQ(handleOf(ViewPtr(part.doc.Views().Item(1)).HWND()), view) << "one window per view";

  // A second document's view has its own window; closing the document takes it away.
  PartDocumentPtr second(app.Documents().Add(kPart, u"", true));
  const ::HWND secondView = handleOf(app.ActiveView().HWND());
  EXPECT_NE(secondView, view);
  second.Close(true);
  EXPECT_FALSE(IsWindow(secondView));
  EXPECT_TRUE(IsWindow(view));
}

TEST(HostWindows, NoActiveViewIsAnError) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  try {
    // The call is expected to throw, so the failure below is reached only when it returns
    // normally.
    app.ActiveView();
    ADD_FAILURE() << "no document is open";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
  }
}

TEST(HostWindows, TheViewsOwnTargetTakesFileDropsAlsoBehindAFrontTarget) {
  hostFixtureC fx;
  partS part(fx);
  const ::HWND view = handleOf(fx.application().ActiveView().HWND());
  // Held by reference, so the later size checks see drops added after this line.
  const auto& dropped = fx.host().windows().droppedFiles();

  dataC files(CF_HDROP, u"/parts/flange.ipt");
  DWORD effect = 0;
  EXPECT_EQ(dragOntoTheView(&files, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(dropped, std::vector<std::u16string>{u"/parts/flange.ipt"});

  // Other data is refused by the host's target.
  dataC text(CF_UNICODETEXT, u"not files");
  // The result says only that the button was released; the refusal shows in the effect, which is
  // DROPEFFECT_NONE.
  EXPECT_EQ(dragOntoTheView(&text, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(dropped.size(), 1u);

  {
    const auto exportFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"KORV_EXPORT"));
    // The enclosing block limits the front target's life: its destructor restores the host's
    // target before the last drag.
    frontTargetC front(view, exportFormat);
    // A drag the front target does not take reaches the host's target.
    EXPECT_EQ(dragOntoTheView(&files, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(dropped.size(), 2u);
    // With an empty name the block holds the header and two zero characters. The front target asks
    // only for the format and never reads them.
    dataC exported(exportFormat, u"");
    EXPECT_EQ(dragOntoTheView(&exported, &effect), DRAGDROP_S_DROP);
    // A count of 1 after two drags also shows that the file drag before was passed on, not taken.
    EXPECT_EQ(front.taken, 1);
    EXPECT_EQ(dropped.size(), 2u) << "the front target's format never reaches the host";
  }
  // With the front target gone the host's own is registered again.
  EXPECT_EQ(dragOntoTheView(&files, &effect), DRAGDROP_S_DROP);
  // The count went from 1 to 2 behind the front target, stayed at 2 for the exported format, and
  // reaches 3 with this direct drop.
  EXPECT_EQ(dropped.size(), 3u);
  korvClearMouseScript();
}

}  // namespace
