// OLE drag and drop over the window table: registration as the window property, the drag loop
// driven by a scripted mouse, file-drop data, and a target put in front of a window's own target
// that passes other drags through to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/comdef.h"
#include "com/dragdrop.h"
#include "win/dropfiles.h"
#include "win/unicode.h"

namespace {

// A drop target that records what reaches it and answers `answer` as its effect.
class recordingTargetC final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      AddRef();
      *object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counter never deletes the object, so tests can keep targets on the stack and compare refs
  // with exact values.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL at, DWORD* effect) override {
    // Keys are logged as the decimal sum of their bits: left button 1 and shift 4 give "keys 5".
    log.push_back("enter " + std::to_string(at.x) + "," + std::to_string(at.y) + " keys " + std::to_string(keys));
    *effect = answer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL at, DWORD* effect) override {
    log.push_back("over " + std::to_string(at.x) + "," + std::to_string(at.y));
    *effect = answer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    log.push_back("leave");
    return S_OK;
  }
  // Logs the drop first, then collects file names if the data can supply them as a global block.
  // Data without that format still gets the effect and S_OK, and files stays as it was.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    log.push_back("drop");
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) == S_OK) {
      const auto drop = static_cast<HDROP>(medium.hGlobal);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      for (UINT i = 0; i < DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        char16_t name[MAX_PATH];
        DragQueryFileW(drop, i, name, MAX_PATH);
        files.push_back(name);
      }
      // GetData left pUnkForRelease null, so this frees the received block itself.
      ReleaseStgMedium(&medium);
    }
    *effect = answer;
    return S_OK;
  }

  ULONG refs = 1;
  DWORD answer = DROPEFFECT_COPY;
  std::vector<std::string> log;
  std::vector<std::u16string> files;
};

// A file-drop block: DROPFILES, then the names, each with its NUL, and the NUL that ends the list.
HGLOBAL fileDrop(const std::vector<std::u16string>& names, bool wide) {
  std::string list;
  for (const auto& n : names) {
    // The wide form copies the UTF-16 bytes as they are, then two zero bytes: "/parts/a.ipt" has
    // 12 characters and takes 24 + 2 = 26 bytes. The narrow form is UTF-8 with a single zero byte.
    if (wide) list.append(reinterpret_cast<const char*>(n.data()), n.size() * 2).append(2, '\0');
    else list.append(korvUtf16ToUtf8(n)).append(1, '\0');
  }
  // The list ends with an empty name, so its terminator must be as wide as the characters.
  list.append(wide ? 2 : 1, '\0');
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
  auto* p = static_cast<char*>(GlobalLock(block));
  // The first field is the offset from the start of the block to the names, which follow the
  // header directly. The last field tells the reader which character width to expect.
  const DROPFILES header{sizeof(DROPFILES), {5, 6}, FALSE, wide ? TRUE : FALSE};
  std::memcpy(p, &header, sizeof header);
  std::memcpy(p + sizeof header, list.data(), list.size());
  GlobalUnlock(block);
  return block;
}

// A data object offering one format as copies of a global block (the receiver owns its copy).
class dataC final : public IDataObject {
 public:
  // Takes ownership of the block: the destructor frees it, so the caller must not free it or give
  // it to a second object.
  dataC(CLIPFORMAT format, HGLOBAL block) : m_format(format), m_block(block) {}
  ~dataC() { GlobalFree(m_block); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      AddRef();
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Checks the format before touching the medium, then fills it with a fresh copy. The receiver
  // can therefore release what it gets while m_block stays usable for the next request.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    const SIZE_T size = GlobalSize(m_block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
    medium->pUnkForRelease = nullptr;
    // Moveable blocks are handles and not addresses, so both must be locked for the copy and
    // unlocked after it.
    std::memcpy(GlobalLock(medium->hGlobal), GlobalLock(m_block), size);
    GlobalUnlock(medium->hGlobal);
    GlobalUnlock(m_block);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // tymed is a set of bits, so a request that lists several media matches as long as a global
    // block is among them.
    return format->cfFormat == m_format && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  ULONG refs = 1;

 private:
  CLIPFORMAT m_format;
  HGLOBAL m_block;
};

// The usual drop source: Escape or the right button cancels, releasing the left button drops.
class dropSourceC final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
      AddRef();
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    ++polls;
    // Cancelling is tested before the left button, so a right button press wins even if the left
    // one is released in the same state.
    if (escape || (keys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    // Keeps the effects in the order the drag loop reports them, so a test can compare the whole
    // sequence.
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

  ULONG refs = 1;
  int polls = 0;
  std::vector<DWORD> feedback;
};

// A frame with a view child (100..500 x 100..400); a second window elsewhere; and the mouse.
struct dragFixture : ::testing::Test {
  void SetUp() override {
    // The mouse script is shared outside the fixture, so it is cleared before and after a test to
    // keep leftover states from driving the next drag.
    korvClearMouseScript();
    frame = CreateWindowExW(0, u"Frame", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                            nullptr, nullptr);
    view = CreateWindowExW(0, u"View", u"", WS_CHILD | WS_VISIBLE, 100, 100, 400, 300, frame, nullptr, nullptr, nullptr);
    other = CreateWindowExW(0, u"Other", u"", WS_VISIBLE, 1000, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && view && other);
  }
  // The tests' targets live on their stacks: a window that goes keeps no reference to release.
  void TearDown() override {
    // The view is a child of the frame and is destroyed with it.
    DestroyWindow(frame);
    DestroyWindow(other);
    korvClearMouseScript();
  }
  HRESULT drag(std::vector<korvMouseStateS> states, DWORD* effect, DWORD allowed = DROPEFFECT_COPY) {
    // The script has to be in place before DoDragDrop, because the drag loop takes its mouse
    // states from there and runs to its end within the call.
    korvScriptMouse(states);
    return DoDragDrop(&data, &source, allowed, effect);
  }

  HWND frame = nullptr, view = nullptr, other = nullptr;
  // The data object owns this block and frees it when the fixture goes.
  dataC data{CF_HDROP, fileDrop({u"/parts/a.ipt", u"/parts/b.ipt"}, true)};
  dropSourceC source;
};

using OleDragDrop = dragFixture;

TEST_F(OleDragDrop, RegistrationIsTheWindowPropertyHoldingTheTarget) {
  recordingTargetC target;
  EXPECT_EQ(RegisterDragDrop(view, nullptr), E_INVALIDARG);
  // This handle names no window, which is reported differently from a missing target.
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x123), &target), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(view), DRAGDROP_E_NOTREGISTERED);
  ASSERT_EQ(RegisterDragDrop(view, &target), S_OK);
  EXPECT_EQ(target.refs, 2u) << "the registration holds a reference";
  EXPECT_EQ(RegisterDragDrop(view, &target), DRAGDROP_E_ALREADYREGISTERED);

  // Found as code that looks behind the registration finds it: the atom, then the property.
  const ATOM atom = GlobalFindAtomW(u"OleDropTargetInterface");
  ASSERT_NE(atom, 0);
  // The property holds the target's interface pointer itself, without an extra reference for
  // whoever reads it.
  auto* held = static_cast<IUnknown*>(GetPropW(view, MAKEINTATOM(atom)));
  ASSERT_EQ(held, static_cast<IUnknown*>(&target));
  IDropTarget* queried = nullptr;
  ASSERT_EQ(held->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&queried)), S_OK);
  // Gives back the queried reference so that refs can return to 1 once the registration is
  // revoked.
  queried->Release();
  EXPECT_EQ(GetPropW(frame, MAKEINTATOM(atom)), nullptr);

  ASSERT_EQ(RevokeDragDrop(view), S_OK);
  EXPECT_EQ(target.refs, 1u);
  EXPECT_EQ(GetPropW(view, MAKEINTATOM(atom)), nullptr);
}

TEST_F(OleDragDrop, ADragOverATargetEntersMovesAndDropsTheFiles) {
  recordingTargetC target;
  ASSERT_EQ(RegisterDragDrop(view, &target), S_OK);
  DWORD effect = 99;
  // The first state is over the bare frame, the second enters the view with left button and shift,
  // the third moves within it, and the fourth releases the button at the same point. The release
  // becomes a drop without another "over", and the source gets feedback for the first three states
  // only.
  EXPECT_EQ(drag({{{50, 50}, MK_LBUTTON}, {{150, 150}, MK_LBUTTON | MK_SHIFT}, {{160, 170}, MK_LBUTTON}, {{160, 170}, 0}},
                 &effect),
            DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(target.log, (std::vector<std::string>{"enter 150,150 keys 5", "over 160,170", "drop"}));
  EXPECT_EQ(target.files, (std::vector<std::u16string>{u"/parts/a.ipt", u"/parts/b.ipt"}));
  // Over the frame (no target) the source is told no effect; over the view, the target's.
  EXPECT_EQ(source.feedback, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_COPY}));
  EXPECT_EQ(data.refs, 1u);
  EXPECT_EQ(source.refs, 1u);
  EXPECT_EQ(target.refs, 2u) << "only the registration's reference is left";
}

TEST_F(OleDragDrop, DropsElsewhereLeavingsAndCancelsGiveNoEffect) {
  recordingTargetC target;
  // The target sits on the frame this time, so points inside the view reach it through the parent.
  ASSERT_EQ(RegisterDragDrop(frame, &target), S_OK);
  const struct {
    const char* what;
    std::vector<korvMouseStateS> states;
    HRESULT result;
    std::vector<std::string> log;
  } cases[] = {
      // The view has no target of its own: its parent's takes the drag.
      {"child of a target window", {{{150, 150}, MK_LBUTTON}, {{150, 150}, 0}}, DRAGDROP_S_DROP, {"enter 150,150 keys 1", "drop"}},
      {"left for a window without target", {{{20, 20}, MK_LBUTTON}, {{1100, 50}, MK_LBUTTON}, {{1100, 50}, 0}},
       DRAGDROP_S_DROP, {"enter 20,20 keys 1", "leave"}},
      {"over the bare desktop", {{{1500, 900}, MK_LBUTTON}, {{1500, 900}, 0}}, DRAGDROP_S_DROP, {}},
      {"right button", {{{20, 20}, MK_LBUTTON}, {{20, 20}, MK_LBUTTON | MK_RBUTTON}}, DRAGDROP_S_CANCEL,
       {"enter 20,20 keys 1", "leave"}},
      {"escape", {{{20, 20}, MK_LBUTTON}, {{20, 20}, MK_LBUTTON, true}}, DRAGDROP_S_CANCEL, {"enter 20,20 keys 1", "leave"}},
      {"script runs out", {{{20, 20}, MK_LBUTTON}}, DRAGDROP_S_CANCEL, {"enter 20,20 keys 1", "leave"}},
  };
  for (const auto& c : cases) {
    // One target serves the whole table, so its log is emptied before each case.
    target.log.clear();
    // The value 99 is not an expected result, so a case passes only if the call writes the effect.
    DWORD effect = 99;
    EXPECT_EQ(drag(c.states, &effect), c.result) << c.what;
    // The expected effect follows from the expected log: a case whose last entry is "drop" gives a
    // copy, and the others give none.
    const bool dropped = !c.log.empty() && c.log.back() == "drop";
    EXPECT_EQ(effect, dropped ? DROPEFFECT_COPY : DROPEFFECT_NONE) << c.what;
    EXPECT_EQ(target.log, c.log) << c.what;
  }
  // A target that refuses every effect gets no drop.
  target.log.clear();
  target.answer = DROPEFFECT_NONE;
  DWORD effect = 99;
  // The result still says that the button was released for a drop; the zero effect and the "leave"
  // in the log tell that nothing was dropped.
  EXPECT_EQ(drag({{{20, 20}, MK_LBUTTON}, {{20, 20}, 0}}, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.log, (std::vector<std::string>{"enter 20,20 keys 1", "leave"}));
  // An effect the source does not allow is masked away.
  target.answer = DROPEFFECT_MOVE;
  // drag() allows only a copy by default, and move masked with copy leaves no bit set.
  EXPECT_EQ(drag({{{20, 20}, MK_LBUTTON}, {{20, 20}, 0}}, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

// A target put in front of the window's own, the way an add-in takes one format and leaves the
// rest to the window's owner: it reads the registration from the window property, revokes it and
// registers itself; drags without its format go to the target it replaced.
class frontTargetC final : public IDropTarget {
 public:
  frontTargetC(HWND window, CLIPFORMAT format) : m_window(window), m_format(format) {
    const ATOM atom = GlobalFindAtomW(u"OleDropTargetInterface");
    // The own target is queried before the revoke because the registration's reference goes away
    // with it; m_own then keeps the target alive. The revoke must also come before registering
    // this object, since a window with a target refuses a second one. Without an earlier
    // registration m_own stays null.
    if (auto* own = static_cast<IUnknown*>(GetPropW(window, MAKEINTATOM(atom)))) {
      own->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&m_own));
      RevokeDragDrop(window);
    }
    RegisterDragDrop(window, this);
  }
  void restore() {
    // This target leaves the window before the old one is registered again, for the same reason.
    // The saved reference is released last, when the new registration already holds its own.
    if (RevokeDragDrop(m_window) == S_OK && m_own) RegisterDragDrop(m_window, m_own);
    if (m_own) m_own->Release();
    m_own = nullptr;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      AddRef();
      *object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    FORMATETC format{m_format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The choice is made once on entering and kept in m_taken, so the later calls of the same drag
    // go to the same side without looking at the data again.
    m_taken = data->QueryGetData(&format) == S_OK;
    if (m_taken) {
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    // With no target behind this one, the answer is S_FALSE and the effect is left as the caller
    // set it.
    return m_own ? m_own->DragEnter(data, keys, at, effect) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override {
    if (m_taken) {
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    return m_own ? m_own->DragOver(keys, at, effect) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    // The comma expression resets the flag and returns S_OK in one statement.
    if (m_taken) return m_taken = false, S_OK;
    return m_own ? m_own->DragLeave() : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override {
    if (m_taken) {
      ++taken;
      // A drop ends the drag without a "leave" after it, so the flag is reset here as well.
      m_taken = false;
      return S_OK;
    }
    return m_own ? m_own->Drop(data, keys, at, effect) : S_FALSE;
  }

  ULONG refs = 1;
  int taken = 0;

 private:
  HWND m_window;
  CLIPFORMAT m_format;
  IDropTarget* m_own = nullptr;
  bool m_taken = false;
};

TEST_F(OleDragDrop, ADragTheFrontTargetDoesNotTakeReachesTheWindowsOwnTarget) {
  recordingTargetC own;
  ASSERT_EQ(RegisterDragDrop(view, &own), S_OK);
  // Must come after the registration of own, which the constructor looks up. The export below
  // registers this format name in lower case and has to get the same number, since clipboard
  // format names ignore case.
  frontTargetC front(view, static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"KORV_EXPORT")));
  DWORD effect = 0;
  // The fixture's data offers only file names, so the front target passes the whole drag on and
  // taken stays 0.
  EXPECT_EQ(drag({{{150, 150}, MK_LBUTTON}, {{150, 150}, 0}}, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(front.taken, 0);
  EXPECT_EQ(own.log, (std::vector<std::string>{"enter 150,150 keys 1", "drop"}));
  EXPECT_EQ(own.files, (std::vector<std::u16string>{u"/parts/a.ipt", u"/parts/b.ipt"}));

  // A drag of the front target's format never reaches the window's own target.
  dataC exported{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"korv_export")), GlobalAlloc(GMEM_MOVEABLE, 8)};
  own.log.clear();
  // The script is set directly here because drag() would offer the fixture's file data.
  korvScriptMouse({{{150, 150}, MK_LBUTTON}, {{160, 160}, MK_LBUTTON}, {{160, 160}, 0}});
  EXPECT_EQ(DoDragDrop(&exported, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(front.taken, 1);
  EXPECT_TRUE(own.log.empty());

  // Has to run while both targets are alive: it puts the window's own target back and drops the
  // references between them, so front.refs returns to 1.
  front.restore();
  const ATOM atom = GlobalFindAtomW(u"OleDropTargetInterface");
  EXPECT_EQ(GetPropW(view, MAKEINTATOM(atom)), static_cast<HANDLE>(static_cast<IDropTarget*>(&own)));
  EXPECT_EQ(front.refs, 1u);
}

}  // namespace
