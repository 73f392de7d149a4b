// The host's main frame and view windows, and the drop target of its views.
#include "platform/inventor/model/windows.h"

#include <new>

#include "com/dragdrop.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/views.h"
#include "win/dropfiles.h"

// The host's own drop target of a view window: file drops are taken (copied) and their names kept;
// every other drag is refused (no effect).
class hostViewDropTargetC final : public IDropTarget {
 public:
  // Keeps a reference to the caller's list, not a copy, so that list has to outlive this target.
  explicit hostViewDropTargetC(std::vector<std::u16string>& dropped) : m_dropped(dropped) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      // The caller receives a reference of its own and must release it.
      AddRef();
      *object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format = fileDrop();
    // DragOver receives no data object, so the answer found here is remembered for the rest of the
    // drag.
    m_files = data && data->QueryGetData(&format) == S_OK;
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return answer(effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    m_files = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // A drop ends the drag without a DragLeave, so the flag is read and then cleared here, before
    // any early return.
    const bool files = m_files;
    m_files = false;
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!files || !data) return S_OK;
    FORMATETC format = fileDrop();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return S_OK;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      const auto drop = static_cast<HDROP>(medium.hGlobal);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // With no buffer the call returns the length without the terminator. For a name of 8
        // characters the string gets size 8, and the second call is told 9, the last being the
        // string's own terminator.
        std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        m_dropped.push_back(name);
      }
      *effect = DROPEFFECT_COPY;
    }
    // Frees the dropped data, so it has to follow the copying of the names. It also runs when the
    // medium is of another type.
    ReleaseStgMedium(&medium);
    return S_OK;
  }

 private:
  // Private, so that the object can go away through Release alone.
  ~hostViewDropTargetC() = default;
  static FORMATETC fileDrop() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }
  // On entry the effect holds what the source allows, on return what the target chose. With files,
  // copy or move allowed gives copy; move alone gives none.
  HRESULT answer(DWORD* effect) const {
    if (!effect) return E_INVALIDARG;
    *effect = m_files && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  // Starts with the creator's reference, which destroyView gives back.
  ULONG m_refs = 1;
  bool m_files = false;
  std::vector<std::u16string>& m_dropped;
};

hostWindowsC::~hostWindowsC() {
  // Views go before the frame: destroying the frame would destroy its child windows while their
  // drop targets were still registered.
  for (auto& [key, view] : m_views) destroyView(view.window, view.target);
  m_views.clear();
  if (m_frame) DestroyWindow(m_frame);
}

HWND hostWindowsC::mainFrame() {
  // A frame destroyed from elsewhere leaves a stale handle, so it is tested and the frame made
  // anew.
  if (!m_frame || !IsWindow(m_frame))
    m_frame = CreateWindowExW(0, u"KorvHostFrame", u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600, 1000, nullptr,
                              nullptr, nullptr, nullptr);
  return m_frame;
}

HWND hostWindowsC::viewWindow(const hostDocumentC* doc, uint64_t viewKey) {
  const auto key = std::make_pair(doc, viewKey);
  const auto it = m_views.find(key);
  if (it != m_views.end() && IsWindow(it->second.window)) return it->second.window;
  const HWND window = CreateWindowExW(0, u"KorvHostView", u"", WS_CHILD | WS_VISIBLE, 0, 120, 1600, 880, mainFrame(),
                                      nullptr, nullptr, nullptr);
  if (!window) throw hostErrorC(E_FAIL, "The view window could not be made");
  auto* target = new hostViewDropTargetC(m_dropped);
  // The registration takes a second reference, so the target stays alive until it is both revoked
  // and released.
  RegisterDragDrop(window, target);
  m_views[key] = viewWindowS{window, target};
  return window;
}

void hostWindowsC::dropDocument(const hostDocumentC* doc) {
  for (auto it = m_views.begin(); it != m_views.end();) {
    // The document pointer serves just as a key to compare and is not followed.
    if (it->first.first == doc) {
      destroyView(it->second.window, it->second.target);
      it = m_views.erase(it);
    } else {
      ++it;
    }
  }
}

void hostWindowsC::destroyView(HWND window, hostViewDropTargetC* target) {
  // Whatever is registered now (the host's target, or one an add-in put in front) is released.
  RevokeDragDrop(window);
  DestroyWindow(window);
  target->Release();
}

// ---- handlers ----

void hostApplicationC::getMainFrameHWND(hostCallC& call) {
  // Window handles have 32 significant bits on Windows, so the narrowing to a 32-bit result keeps
  // their value.
  call.setResult(static_cast<int32_t>(reinterpret_cast<intptr_t>(windows().mainFrame())));
}

// The first view of the active document.
void hostApplicationC::getActiveView(hostCallC& call) {
  hostDocumentC* doc = activeDocument();
  if (!doc || doc->model().views.empty()) throw hostErrorC(E_FAIL, "There is no active view");
  // A short-lived collection gives access to the first view object; the test for an empty list
  // above makes index 1 valid.
  hostViewsC views(*doc);
  call.setResultObject(views.itemAt(1));
}

void hostViewC::getHWND(hostCallC& call) {
  call.setResult(static_cast<int32_t>(reinterpret_cast<intptr_t>(m_doc->app().windows().viewWindow(m_doc.get(), m_key))));
}
