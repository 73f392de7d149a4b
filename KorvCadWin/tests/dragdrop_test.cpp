// Drag and drop: the drop handler in front of a window's own target (taken formats, pass-through,
// enable and disable, the data block's life), the outgoing file drag, and the cursor tracker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KorvCadWin/dragdrop.h"
#include "win/dropfiles.h"

using namespace KorvCadWin;

namespace {

// The outgoing drags script the cursor at 30,30, which lies inside this rectangle; a change of
// position or size must keep that point covered.
HWND makeWindow() {
  return CreateWindowExW(0, u"View", u"View", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 100, 50, nullptr, nullptr,
                         nullptr, nullptr);
}

// Registering a known name again returns the same id, and letter case does not count, so
// u"korv_export" and "KORV_EXPORT" give one format. Registered ids fit in 16 bits, so the cast
// loses nothing.
CLIPFORMAT formatOf(const char16_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

// A COM object counted by hand, deleted at its last release.
template <class I>
class countedT : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The pointer is already null here, so a refused query never leaves the caller with a stale
    // one.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(I))) return E_NOINTERFACE;
    *object = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because the member no longer exists after the delete.
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
  // Starts with the creator's reference, so each new needs one Release by the test. It is public
  // so that a test can look for references that were taken and not given back.
  ULONG refs = 1;

 protected:
  // Virtual because Release deletes through this base, while the derived classes hold vectors and
  // strings that must be destroyed as well.
  virtual ~countedT() = default;
};

// The window's own target: records every call and answers `answer` with `effectAnswer`.
class hostTargetC final : public countedT<IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return record("enter", effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return record("over", effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return record("leave", nullptr); }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return record("drop", effect); }

  std::vector<std::string> calls;
  HRESULT answer = S_OK;
  DWORD effectAnswer = DROPEFFECT_MOVE;

 private:
  HRESULT record(const char* call, DWORD* effect) {
    calls.push_back(call);
    // DragLeave has no effect to answer and passes null.
    if (effect) *effect = effectAnswer;
    return answer;
  }
};

// A drag's data: offers the given formats, each as a block holding `text`; a medium with a
// releaser when `lend` is set.
class dragDataC final : public countedT<IDataObject> {
 public:
  dragDataC(std::vector<CLIPFORMAT> offered, std::string text) : offered(std::move(offered)), text(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // Counted before the checks, so a refused fetch shows in gets as well.
    ++gets;
    if (failGet || !offers(format->cfFormat)) return DV_E_FORMATETC;
    // The extra byte holds the terminating zero, which lets the handler read the block as a C
    // string: "x" gives a block of 2 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // This field decides who frees the block. When it is null, ReleaseStgMedium frees the block
    // itself; when it names an owner, ReleaseStgMedium releases that owner and leaves the block
    // alone.
    medium->pUnkForRelease = lend ? static_cast<IUnknown*>(lend) : nullptr;
    if (lend) {
      // The medium carries a reference of its own, which the receiver gives up through
      // ReleaseStgMedium.
      lend->AddRef();
      lentBlocks.push_back(block);  // the lender's: freed by the test
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return offers(format->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

  bool offers(CLIPFORMAT f) const {
    for (CLIPFORMAT o : offered)
      if (o == f) return true;
    return false;
  }
  std::vector<CLIPFORMAT> offered;
  std::string text;
  int gets = 0;
  // Affects GetData but not QueryGetData, so a drag is still accepted on entry and the failure
  // appears at the drop.
  bool failGet = false;
  // Not referenced by this object itself: the test must keep the lender alive until the last
  // GetData.
  IDropTarget* lend = nullptr;  // any counted object stands for the medium's owner
  std::vector<HGLOBAL> lentBlocks;
};

struct dropS {
  std::u16string format;
  bool hadData = false;
  std::string text;
};

class testHandlerC final : public KorvDropHandlerC {
 public:
  explicit testHandlerC(HWND window) : KorvDropHandlerC(window) {}
  bool onFormatDrop(const mzComStringC& format, void* data) override {
    // The text is copied here because the block behind data is released once the drop is over.
    // Null data is recorded through hadData, which tells it apart from an empty text.
    drops.push_back({format.toStdWString(), data != nullptr, data ? static_cast<const char*>(data) : ""});
    return accept;
  }
  std::vector<dropS> drops;
  bool accept = true;
};

// Reads the window property under which the drop target is registered. The pointer is borrowed,
// with no AddRef, and is null when the window has no target.
IDropTarget* registeredTarget(HWND window) { return static_cast<IDropTarget*>(GetPropW(window, kOleDropTargetProperty)); }

class DropHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test allocates anything, so TearDown can compare against it and find a
    // block that was not freed.
    blocks = korvGlobalBlockCount();
    window = makeWindow();
    // The test keeps the reference from new, and the registration takes another. That is why
    // TearDown expects exactly 1 after revoking.
    host = new hostTargetC;
    ASSERT_EQ(RegisterDragDrop(window, host), S_OK);
  }
  void TearDown() override {
    // Revoking comes first because it drops the registration's reference to host; the count
    // checked below would otherwise be too high.
    RevokeDragDrop(window);
    DestroyWindow(window);
    EXPECT_EQ(host->refs, 1u) << "the window's own target keeps no stray reference";
    host->Release();
    EXPECT_EQ(korvGlobalBlockCount(), blocks) << "every dropped block released";
  }
  // One whole drag over the registered target: enter, over, then drop or leave.
  HRESULT drag(IDataObject* data, bool drop, DWORD* effect) {
    // Looked up for each drag, so the same helper reaches the handler's target while it is enabled
    // and the host's own target otherwise.
    IDropTarget* target = registeredTarget(window);
    const POINTL at{5, 5};
    HRESULT hr = target->DragEnter(data, MK_LBUTTON, at, effect);
    // Both kinds of target are expected to repeat their DragEnter answer on DragOver, whether they
    // take the data or pass it on.
    EXPECT_EQ(target->DragOver(MK_LBUTTON, at, effect), hr);
    if (drop) return target->Drop(data, 0, at, effect);
    // The answer to the leave is not used; a drag without a drop reports what DragEnter returned.
    target->DragLeave();
    return hr;
  }

  size_t blocks = 0;
  HWND window = nullptr;
  hostTargetC* host = nullptr;
};

TEST_F(DropHandler, RegisteredFormatsAreTakenAndOthersPassThrough) {
  testHandlerC handler(window);
  EXPECT_TRUE(handler.registerFormatHandler(mzComStringC("KORV_EXPORT")));
  // A second registration of the same name is refused, so a format cannot be listed twice.
  EXPECT_FALSE(handler.registerFormatHandler(mzComStringC("KORV_EXPORT")));
  EXPECT_TRUE(handler.registerFormatHandler(mzComStringC("KORV_OTHER")));
  handler.enable();
  EXPECT_NE(registeredTarget(window), host);

  // Both registered formats offered: the first registered takes the drag; the host hears nothing.
  auto* ours = new dragDataC({formatOf(u"KORV_OTHER"), formatOf(u"korv_export")}, "part.meta");
  DWORD effect = DROPEFFECT_MOVE;
  EXPECT_EQ(drag(ours, true, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  ASSERT_EQ(handler.drops.size(), 1u);
  EXPECT_EQ(handler.drops[0].format, u"KORV_EXPORT");
  EXPECT_EQ(handler.drops[0].text, "part.meta");
  // Reset so that the COPY from the first drag cannot be mistaken for an answer to the second.
  effect = DROPEFFECT_NONE;
  EXPECT_EQ(drag(ours, false, &effect), S_OK);  // enter, over, leave
  EXPECT_EQ(ours->gets, 1) << "data fetched on drop only";
  EXPECT_TRUE(host->calls.empty());
  ours->Release();

  // Any other format: exactly what the window's own target answers.
  auto* text = new dragDataC({CF_UNICODETEXT}, "text");
  // S_FALSE and LINK differ from the S_OK and COPY given for registered formats, so the checks
  // below show whose answer came back.
  host->answer = S_FALSE;
  host->effectAnswer = DROPEFFECT_LINK;
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(drag(text, true, &effect), S_FALSE);
  EXPECT_EQ(effect, DROPEFFECT_LINK);
  EXPECT_EQ(drag(text, false, &effect), S_FALSE);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"enter", "over", "drop", "enter", "over", "leave"}));
  EXPECT_EQ(handler.drops.size(), 1u);
  EXPECT_EQ(text->gets, 0);
  text->Release();
}

TEST_F(DropHandler, TheCallbacksAnswerDecidesAndTheBlockIsReleasedEitherWay) {
  testHandlerC handler(window);
  handler.registerFormatHandler(mzComStringC("KORV_EXPORT"));
  handler.enable();
  auto* data = new dragDataC({formatOf(u"KORV_EXPORT")}, "x");
  DWORD effect = DROPEFFECT_NONE;
  // The callback's false becomes S_FALSE from Drop, and its true becomes S_OK in the drags further
  // down.
  handler.accept = false;
  EXPECT_EQ(drag(data, true, &effect), S_FALSE);
  EXPECT_EQ(korvGlobalBlockCount(), blocks) << "block freed after a refused drop";

  // Data that cannot be fetched: the callback is still asked, with null data.
  data->failGet = true;
  handler.accept = true;
  EXPECT_EQ(drag(data, true, &effect), S_OK);
  ASSERT_EQ(handler.drops.size(), 2u);
  EXPECT_FALSE(handler.drops[1].hadData);

  // A medium with an owner of its own: the owner is released, its block left to it.
  data->failGet = false;
  auto* lender = new hostTargetC;
  data->lend = lender;
  EXPECT_EQ(drag(data, true, &effect), S_OK);
  EXPECT_TRUE(handler.drops[2].hadData);
  // GetData raised the count to 2 for the medium; being back at 1 shows that the handler released
  // the owner.
  EXPECT_EQ(lender->refs, 1u);
  ASSERT_EQ(data->lentBlocks.size(), 1u);
  EXPECT_EQ(GlobalSize(data->lentBlocks[0]), 2u) << "the lender's block is still there";
  // The lender owns this block and has no code to free it, so the test does; TearDown would
  // otherwise count one block too many.
  GlobalFree(data->lentBlocks[0]);
  lender->Release();
  data->Release();
}

TEST_F(DropHandler, EnableTwiceThenDisableGivesTheWindowItsOwnTargetBack) {
  {
    testHandlerC handler(window);
    handler.registerFormatHandler(mzComStringC("KORV_EXPORT"));
    EXPECT_TRUE(handler.enable());
    IDropTarget* ours = registeredTarget(window);
    EXPECT_TRUE(handler.enable());
    // A second enable must change nothing. If it put a new target in front of the first, disable
    // would hand back the handler's own target and not host.
    EXPECT_EQ(registeredTarget(window), ours);
    EXPECT_TRUE(handler.disable());
    EXPECT_EQ(registeredTarget(window), host);
    EXPECT_TRUE(handler.disable());
    EXPECT_EQ(registeredTarget(window), host);
    // Enabled again so that the destructor, not disable, has to restore the host's target.
    handler.enable();
  }
  EXPECT_EQ(registeredTarget(window), host) << "destruction while enabled restores the window's target";
}

TEST_F(DropHandler, AWindowWithoutTargetGetsOursAlone) {
  // Drops the target registered by SetUp, so enable finds nothing to pass unknown formats on to.
  RevokeDragDrop(window);
  testHandlerC handler(window);
  handler.registerFormatHandler(mzComStringC("KORV_EXPORT"));
  handler.enable();
  auto* text = new dragDataC({CF_UNICODETEXT}, "text");
  // A starting value other than NONE and COPY, so that any write to the effect during the drag
  // would be noticed.
  DWORD effect = DROPEFFECT_LINK;
  EXPECT_EQ(drag(text, true, &effect), S_FALSE);
  EXPECT_EQ(effect, DROPEFFECT_LINK) << "effect left unchanged";
  text->Release();
  handler.disable();
  EXPECT_EQ(registeredTarget(window), nullptr);
  RegisterDragDrop(window, host);  // for TearDown
}

TEST_F(DropHandler, ADropAfterTheHandlerIsGoneDoesNothing) {
  IDropTarget* target = nullptr;
  auto* data = new dragDataC({formatOf(u"KORV_EXPORT")}, "late");
  auto* handler = new testHandlerC(window);
  handler->registerFormatHandler(mzComStringC("KORV_EXPORT"));
  handler->enable();
  // The extra reference keeps the target object alive after the handler is deleted, as happens
  // when a drag is under way at that moment.
  registeredTarget(window)->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&target));  // as OLE holds it
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
  // Deleted between enter and drop: the target has already accepted the data, yet it must not call
  // into the handler that is gone.
  delete handler;
  EXPECT_EQ(registeredTarget(window), host);
  EXPECT_EQ(target->Drop(data, 0, POINTL{1, 1}, &effect), S_FALSE);
  // The late drop is turned away before the data is fetched, so no block has to be released.
  EXPECT_EQ(data->gets, 0);
  target->Release();
  data->Release();
}

TEST_F(DropHandler, UnregisteringKeepsTheOthersInOrder) {
  testHandlerC handler(window);
  for (const char* f : {"A_FMT", "B_FMT", "C_FMT"}) handler.registerFormatHandler(mzComStringC(f));
  EXPECT_TRUE(handler.unregisterFormatHandler(mzComStringC("B_FMT")));
  EXPECT_FALSE(handler.unregisterFormatHandler(mzComStringC("B_FMT")));
  handler.enable();
  // The data offers the three formats in reverse, including the one just removed. A_FMT is the
  // earliest registration left and has to win over C_FMT.
  auto* data = new dragDataC({formatOf(u"C_FMT"), formatOf(u"B_FMT"), formatOf(u"A_FMT")}, "d");
  DWORD effect = DROPEFFECT_NONE;
  drag(data, true, &effect);
  ASSERT_EQ(handler.drops.size(), 1u);
  EXPECT_EQ(handler.drops[0].format, u"A_FMT");
  data->Release();
}

// ---- outgoing ----------------------------------------------------------------------------------

// A target that reads the dropped file list and answers `effectAnswer`.
class fileTargetC final : public countedT<IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = effectAnswer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = effectAnswer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // An lindex of -1 asks for the whole content, and the tymed asks for it as a global memory
    // block.
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      size = GlobalSize(m.hGlobal);
      const auto* p = static_cast<const unsigned char*>(GlobalLock(m.hGlobal));
      // The raw bytes are kept so that the test can check the header fields after the medium is
      // released.
      bytes.assign(p, p + size);
      GlobalUnlock(m.hGlobal);
      char16_t name[64] = {};
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      count = DragQueryFileW(static_cast<HDROP>(m.hGlobal), 0xFFFFFFFF, nullptr, 0);
      DragQueryFileW(static_cast<HDROP>(m.hGlobal), 0, name, 64);
      first = name;
      // The copy received from GetData belongs to this target; the test compares the block count
      // at its end.
      ReleaseStgMedium(&m);
    }
    *effect = effectAnswer;
    return S_OK;
  }
  DWORD effectAnswer = DROPEFFECT_COPY;
  SIZE_T size = 0;
  std::vector<unsigned char> bytes;
  UINT count = 0;
  std::u16string first;
};

// Reads four bytes in the machine's byte order; memcpy avoids any demand on alignment. The caller
// must make sure that at + 4 does not pass the end, which the size check in the test does.
uint32_t u32At(const std::vector<unsigned char>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(DragFileOut, TheFileDropRecordAndTheOutcome) {
  const size_t blocks = korvGlobalBlockCount();
  HWND window = makeWindow();
  auto* target = new fileTargetC;
  RegisterDragDrop(window, target);
  const POINT over{30, 30};
  // Each case lists the button state seen at successive polls. Two polls with the left button down
  // complete the drop, and a poll with no button between them does not disturb the count. A right
  // button on the second poll cancels, and a target that answers NONE gives 0 although the polls
  // alone would have led to a drop.
  const struct {
    const char16_t* name;
    std::vector<DWORD> keys;
    DWORD effect;
    int result;
  } cases[] = {
      {u"", {MK_LBUTTON, MK_LBUTTON}, DROPEFFECT_COPY, 1},
      {u"C:\\w\\bolt.ipt", {MK_LBUTTON, 0, MK_LBUTTON}, DROPEFFECT_COPY, 1},
      {u"C:\\w\\bolt.ipt", {MK_LBUTTON, MK_RBUTTON}, DROPEFFECT_COPY, 0},
      {u"C:\\w\\bolt.ipt", {MK_LBUTTON, MK_LBUTTON}, DROPEFFECT_NONE, 0},
  };
  for (const auto& c : cases) {
    target->effectAnswer = c.effect;
    // Emptied for each case, so the header checks cannot read the record of an earlier drop.
    target->bytes.clear();
    std::vector<korvMouseStateS> states;
    for (DWORD k : c.keys) states.push_back({over, k, false});
    korvScriptMouse(states);
    EXPECT_EQ(drag_file_out(mzComStringC(c.name)), c.result) << int(c.keys.size());
    korvClearMouseScript();
    // The cases that expect 0 deliver no record worth checking.
    if (c.result != 1) continue;
    const size_t n = std::char_traits<char16_t>::length(c.name);
    // The record is a 20-byte header, the name at 2 bytes a character, and two 2-byte terminators
    // for the name and the list. The 13 characters of the bolt path give 50 bytes, and an empty
    // name gives 24.
    ASSERT_EQ(target->size, 2 * n + 24);
    EXPECT_EQ(u32At(target->bytes, 0), 20u);                     // file list offset
    EXPECT_EQ(u32At(target->bytes, 4) | u32At(target->bytes, 8), 0u);  // drop point
    EXPECT_EQ(u32At(target->bytes, 12), 0u);                     // fNC
    EXPECT_EQ(u32At(target->bytes, 16), 1u);                     // fWide
    EXPECT_EQ(target->first, c.name);
    EXPECT_EQ(target->count, n ? 1u : 0u) << "an empty name ends the list at once";
  }
  RevokeDragDrop(window);
  DestroyWindow(window);
  EXPECT_EQ(target->refs, 1u);
  target->Release();
  EXPECT_EQ(korvGlobalBlockCount(), blocks);
}

TEST(DragFileOut, DropSourceCountsLeftButtonPollsAndCancelsOnTheRight) {
  CComObject<DropSource>* source = nullptr;
  ASSERT_EQ(CComObject<DropSource>::CreateInstance(&source), S_OK);
  // CreateInstance returns an object with a count of 0, so this reference is what keeps it alive
  // until the Release at the end.
  source->AddRef();
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), S_OK) << "button up neither counts nor resets";
  // The second poll with the left button down reaches the count of two and drops; the poll with no
  // button in between is not counted.
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK) << "count reset after the drop";
  // The left button is down too, and this would be the second counted poll, but the right button
  // takes precedence and cancels.
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_RBUTTON), DRAGDROP_S_CANCEL);
  // TRUE reports that Escape was pressed, which cancels whatever the buttons say.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, 0), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  source->Release();
}

TEST(DragFileOut, DataObjectAndItsEnumerator) {
  const size_t blocks = korvGlobalBlockCount();
  CComObject<DataObject>* data = nullptr;
  ASSERT_EQ(CComObject<DataObject>::CreateInstance(&data), S_OK);
  data->AddRef();
  FORMATETC drop{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  data->add(drop);
  data->add(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "abc", 4);
  GlobalUnlock(block);
  // Ownership of the block moves to the data object: the test never frees it, and the block count
  // at the end must match.
  data->set_hglobal(block);

  STGMEDIUM m{};
  // The text format was added and will be enumerated, yet GetData refuses it; being listed does
  // not mean that a format can be fetched.
  EXPECT_EQ(data->GetData(&text, &m), DV_E_FORMATETC);
  FORMATETC stream = drop;
  stream.tymed = TYMED_ISTREAM;
  EXPECT_EQ(data->GetData(&stream, &m), DV_E_TYMED);
  ASSERT_EQ(data->GetData(&drop, &m), S_OK);
  // Because the receiver has a block of its own, ReleaseStgMedium below does not touch the one the
  // data object keeps.
  EXPECT_NE(m.hGlobal, block) << "the receiver gets a copy";
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(m.hGlobal)), "abc");
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  EXPECT_EQ(data->QueryGetData(&drop), S_OK);
  EXPECT_EQ(data->QueryGetData(&text), E_NOTIMPL);

  IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC got[3] = {};
  // A value no call here can return, so the 0 checked further down must have been written by Next.
  ULONG fetched = 9;
  EXPECT_EQ(e->Next(2, got, nullptr), S_FALSE) << "more than one needs the fetched count";
  EXPECT_EQ(e->Skip(2), S_FALSE) << "skipping exactly to the end";
  // Succeeds because the failed Next and Skip(2) left the cursor at 0; it now stands at 1, on the
  // second of the two formats.
  EXPECT_EQ(e->Skip(1), S_OK);
  IEnumFORMATETC* copy = nullptr;
  ASSERT_EQ(e->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, got, nullptr), S_OK) << "the clone keeps the cursor";
  EXPECT_EQ(got[0].cfFormat, CF_UNICODETEXT);
  // The clone has given out its last element, so nothing is fetched and the count is set to 0.
  EXPECT_EQ(copy->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Reset(), S_OK);
  // Asking for 3 of 2 elements gives a partial result: both are delivered and counted, and S_FALSE
  // reports the shortfall.
  EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  copy->Release();
  e->Release();
  data->Release();
  EXPECT_EQ(korvGlobalBlockCount(), blocks) << "the data object frees its block";
}

TEST(CursorTracker, StepsInAndOutWithTheEdgesInside) {
  HWND window = makeWindow();  // 10..110 x 20..70
  RECT r{};
  ASSERT_TRUE(GetWindowRect(window, &r));
  dragDropHandlerC tracker(window);
  bool done = false;
  SetCursorPos(0, 0);
  EXPECT_EQ(tracker.step(done), dragDropHandlerC::outside);
  // A repeated step without movement gives the same answer again.
  EXPECT_EQ(tracker.step(done), dragDropHandlerC::outside);
  // The corner 110,70 counts as inside, although a Windows rectangle normally excludes its right
  // and bottom edges.
  SetCursorPos(r.right, r.bottom);
  EXPECT_EQ(tracker.inside(), 1);
  EXPECT_EQ(tracker.step(done), dragDropHandlerC::inside_);
  SetCursorPos(r.left, r.top);
  EXPECT_EQ(tracker.step(done), dragDropHandlerC::inside_);
  // One pixel past the right edge, at 111, is the first position outside.
  SetCursorPos(r.right + 1, r.top);
  EXPECT_EQ(tracker.step(done), dragDropHandlerC::outside);
  // Entering and leaving the window are not enough to set done.
  EXPECT_FALSE(done);
  DestroyWindow(window);
}

}  // namespace
