/*
 * Routes drags over a window either to registered format handlers or to the target the window had
 * before, and also runs a file drag outwards. For incoming drags, DragEnter picks a handler and
 * remembers it in m_current; the later calls of the same drag follow that choice, and Drop fetches
 * the data, passes it to the owner and releases it. For outgoing drags, drag_file_out builds a
 * file-drop block, gives it to a data object and lets OLE run the drag with a drop source. The
 * handler and its reference-counted target are separate objects because OLE may keep the target
 * longer.
 */
#include "KorvCadWin/dragdrop.h"

#include <cstring>

#include "KorvCore/loader/mzlog.h"
#include "win/dropfiles.h"

namespace KorvCadWin {

namespace {

// Declares a local named frame, so it can stand only once in a scope. Being a macro, it records
// the function and line of the place that uses it.
#define DD_FRAME(text) traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, (text), mzLOG_TRACE)

// The standard description of a global block in `format`.
FORMATETC hglobalFormat(CLIPFORMAT format) {
  FORMATETC f{};
  f.cfFormat = format;
  f.ptd = nullptr;
  f.dwAspect = DVASPECT_CONTENT;
  // The index -1 asks for all of the data rather than one page or part of it.
  f.lindex = -1;
  f.tymed = TYMED_HGLOBAL;
  return f;
}

}  // namespace

// ---- the drop handler ----------------------------------------------------------------------------

KorvDropHandlerC::KorvDropHandlerC(HWND window) {
  DD_FRAME("KorvDropHandlerC(window)");
  m_impl = new KorvDropHandlerImplC(this, window);
}

KorvDropHandlerC::~KorvDropHandlerC() {
  DD_FRAME("~KorvDropHandlerC()");
  m_impl->disable();
  // OLE may still hold the target (a failed revoke leaves it registered): it must not call back.
  m_impl->m_owner = nullptr;
  // Gives up the reference that m_refs starts with. The target deletes itself here only when OLE
  // holds no further reference.
  m_impl->Release();
}

bool KorvDropHandlerC::registerFormatHandler(const mzComStringC& format) {
  DD_FRAME("registerFormatHandler(format)");
  for (const auto* h : m_impl->m_handlers)
    if (h->name == format) return false;
  // DragEnter asks the handlers in this order, so when a drag offers several registered formats,
  // the one registered first gets it.
  m_impl->m_handlers.push_back(new KorvDropHandlerImplC::formatHandlerC(format));
  return true;
}

bool KorvDropHandlerC::unregisterFormatHandler(const mzComStringC& format) {
  DD_FRAME("unregisterFormatHandler(format)");
  auto& handlers = m_impl->m_handlers;
  for (auto it = handlers.begin(); it != handlers.end(); ++it) {
    if ((*it)->name != format) continue;
    KorvDropHandlerImplC::formatHandlerC* handler = *it;
    handlers.erase(it);
    // A drag in progress may have chosen this handler. With m_current cleared, its remaining calls
    // go to the window's own target instead of through a pointer to a deleted handler.
    if (m_impl->m_current == handler) m_impl->m_current = nullptr;
    handler->releaseData();
    delete handler;
    return true;
  }
  return false;
}

bool KorvDropHandlerC::enable() {
  DD_FRAME("enable()");
  m_impl->enable();
  return true;
}

bool KorvDropHandlerC::disable() {
  DD_FRAME("disable()");
  m_impl->disable();
  return true;
}

// ---- the drop target -----------------------------------------------------------------------------

KorvDropHandlerImplC::formatHandlerC::formatHandlerC(const mzComStringC& formatName) : name(formatName) {
  const std::u16string text = formatName.toStdWString();
  // Windows gives the same number for the same format name in every process, which is how this
  // matches the drag source's format. Registered numbers lie between 0xC000 and 0xFFFF, so the
  // cast to 16 bits loses nothing.
  format = hglobalFormat(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(text.c_str())));
  medium = STGMEDIUM{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = nullptr;
  medium.pUnkForRelease = nullptr;
}

// Unlocks before releasing, since the release may free the block. Resetting the fields afterwards
// makes a repeated call do nothing and leaves the medium ready for the next GetData.
void KorvDropHandlerImplC::formatHandlerC::releaseData() {
  if (locked && medium.hGlobal) GlobalUnlock(medium.hGlobal);
  if (medium.hGlobal || medium.pUnkForRelease) ReleaseStgMedium(&medium);
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = nullptr;
  medium.pUnkForRelease = nullptr;
  locked = false;
  lockedData = nullptr;
}

KorvDropHandlerImplC::KorvDropHandlerImplC(KorvDropHandlerC* owner, HWND window) : m_owner(owner), m_window(window) {}

KorvDropHandlerImplC::~KorvDropHandlerImplC() {
  disable();
  // A revoke that failed left the window's own target with us.
  if (m_hostTarget) m_hostTarget->Release();
  for (formatHandlerC* h : m_handlers) {
    h->releaseData();
    delete h;
  }
}

void KorvDropHandlerImplC::enable() {
  if (m_enabled) return;
  // OLE keeps a window's registered target in a window property. When the atom of its name does
  // not exist, there is no earlier target to put aside.
  const ATOM atom = GlobalFindAtomW(kOleDropTargetProperty);
  auto* registered = atom ? static_cast<IUnknown*>(GetPropW(m_window, MAKEINTATOM(atom))) : nullptr;
  if (registered) {
    void* target = nullptr;
    // QueryInterface adds a reference of our own, so the window's target survives the revoke
    // below, in which OLE drops its reference.
    registered->QueryInterface(IID_IDropTarget, &target);
    if (m_hostTarget) m_hostTarget->Release();
    m_hostTarget = static_cast<IDropTarget*>(target);
    RevokeDragDrop(m_window);
  }
  // A window can have only one registered target, so this has to come after the revoke.
  RegisterDragDrop(m_window, this);
  m_enabled = true;
}

void KorvDropHandlerImplC::disable() {
  if (!m_enabled) return;
  // The window's target is put back only once ours is out of the way. RegisterDragDrop takes its
  // own reference, so the one held since enable() can then be released.
  if (SUCCEEDED(RevokeDragDrop(m_window)) && m_hostTarget) {
    RegisterDragDrop(m_window, m_hostTarget);
    m_hostTarget->Release();
    m_hostTarget = nullptr;
  }
  m_enabled = false;
}

HRESULT STDMETHODCALLTYPE KorvDropHandlerImplC::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE KorvDropHandlerImplC::AddRef() {
  return static_cast<ULONG>(__atomic_add_fetch(&m_refs, 1, __ATOMIC_ACQ_REL));
}

ULONG STDMETHODCALLTYPE KorvDropHandlerImplC::Release() {
  // The new count is kept in a local because m_refs no longer exists after the delete.
  const LONG left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_ACQ_REL);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE KorvDropHandlerImplC::DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                                          DWORD* effect) {
  for (formatHandlerC* h : m_handlers) {
    // This only asks whether the format is on offer; no data is fetched until Drop.
    if (data && data->QueryGetData(&h->format) == S_OK) {
      if (effect) *effect = DROPEFFECT_COPY;
      m_current = h;
      return S_OK;
    }
  }
  // With no matching format the window's own target decides. S_FALSE is the answer when the window
  // had none.
  return m_hostTarget ? m_hostTarget->DragEnter(data, keyState, point, effect) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE KorvDropHandlerImplC::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  // The window's own target was not told of a drag taken in DragEnter, so it must not see that
  // drag's later calls either.
  if (m_current) {
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  return m_hostTarget ? m_hostTarget->DragOver(keyState, point, effect) : S_FALSE;
}

HRESULT STDMETHODCALLTYPE KorvDropHandlerImplC::DragLeave() {
  if (m_current) {
    m_current = nullptr;
    return S_OK;
  }
  return m_hostTarget ? m_hostTarget->DragLeave() : S_FALSE;
}

HRESULT STDMETHODCALLTYPE KorvDropHandlerImplC::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  if (!m_current) return m_hostTarget ? m_hostTarget->Drop(data, keyState, point, effect) : S_FALSE;
  formatHandlerC* handler = m_current;
  // A drop ends the drag without a DragLeave, so the choice has to be cleared here or it would
  // carry over into the next drag.
  m_current = nullptr;
  // The handler is gone: nothing to hand the data to.
  if (!m_owner) return S_FALSE;
  const mzComStringC name = handler->name;
  void* block = nullptr;
  if (handler->locked) {
    block = handler->lockedData;
  } else if (data && SUCCEEDED(data->GetData(&handler->format, &handler->medium))) {
    if (handler->medium.hGlobal) {
      handler->lockedData = GlobalLock(handler->medium.hGlobal);
      // Records only a lock that succeeded, so that releaseData unlocks exactly when there is
      // something to unlock.
      handler->locked = handler->lockedData != nullptr;
      block = handler->lockedData;
    }
  }
  // The owner is called even when fetching or locking failed; block is then null.
  const bool taken = m_owner->onFormatDrop(name, block);
  // Every medium fetched is released, also one whose block could not be locked.
  handler->releaseData();
  return taken ? S_OK : S_FALSE;
}

// ---- the outgoing data object --------------------------------------------------------------------

DataObject::~DataObject() {
  if (m_block) GlobalFree(m_block);
}

void DataObject::set_hglobal(HGLOBAL block) {
  // Setting the block already held must not free it, or the object would go on offering freed
  // memory.
  if (m_block && m_block != block) GlobalFree(m_block);
  m_block = block;
}

// Hands out a fresh copy for each request, so the object's own block stays available for further
// requests and the receiver can free what it got.
HRESULT STDMETHODCALLTYPE DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  DD_FRAME("DataObject::GetData(format, medium)");
  if (!format || !medium) return E_INVALIDARG;
  if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
  // A receiver may name several acceptable media at once, so the flag is tested as a bit and not
  // for equality.
  if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
  const SIZE_T size = GlobalSize(m_block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!copy) return E_OUTOFMEMORY;
  if (size > 0) {
    void* from = GlobalLock(m_block);
    void* to = GlobalLock(copy);
    if (from && to) std::memcpy(to, from, size);
    if (to) GlobalUnlock(copy);
    if (from) GlobalUnlock(m_block);
  }
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = copy;
  // Null here means that ReleaseStgMedium on the receiver's side frees the copy itself.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE DataObject::QueryGetData(FORMATETC* format) {
  DD_FRAME("DataObject::QueryGetData(format)");
  return format && format->cfFormat == CF_HDROP ? S_OK : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE DataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE DataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) {
  DD_FRAME("DataObject::EnumFormatEtc(direction, enumerator)");
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  // Only formats that can be read are listed; SetData is not implemented, so there are none for
  // the other direction.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  CComObject<EnumFORMATETC>* made = nullptr;
  const HRESULT hr = CComObject<EnumFORMATETC>::CreateInstance(&made);
  if (FAILED(hr)) return hr;
  // The enumerator copies the records and therefore does not depend on this object staying alive.
  made->init(m_formats);
  // CreateInstance returns an object with a count of zero; this call takes the first reference,
  // which belongs to the caller.
  return made->QueryInterface(IID_IEnumFORMATETC, reinterpret_cast<void**>(enumerator));
}

HRESULT STDMETHODCALLTYPE DataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE DataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE DataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

// ---- the format enumerator -----------------------------------------------------------------------

void EnumFORMATETC::init(const std::vector<FORMATETC>& formats) {
  DD_FRAME("EnumFORMATETC::init(formats)");
  m_formats.insert(m_formats.end(), formats.begin(), formats.end());
}

void EnumFORMATETC::init(const std::vector<FORMATETC*>& formats) {
  DD_FRAME("EnumFORMATETC::init(formats)");
  for (const FORMATETC* f : formats)
    if (f) m_formats.push_back(*f);
}

HRESULT STDMETHODCALLTYPE EnumFORMATETC::Next(ULONG count, FORMATETC* items, ULONG* fetched) {
  DD_FRAME("EnumFORMATETC::Next(count, items, fetched)");
  // Set before the early return, so a caller never reads a stale count.
  if (fetched) *fetched = 0;
  const auto size = static_cast<int>(m_formats.size());
  // The caller may leave out fetched only when asking for a single item, since otherwise it could
  // not tell how many were written.
  if (count == 0 || !items || m_cursor >= size || (!fetched && count != 1)) return S_FALSE;
  ULONG copied = 0;
  while (copied < count && m_cursor < size) items[copied++] = m_formats[static_cast<size_t>(m_cursor++)];
  if (fetched) *fetched = copied;
  // With three records, the cursor at 1 and a count of 5, two are copied, fetched becomes 2, the
  // cursor ends at 3 and the result is S_FALSE.
  return copied == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE EnumFORMATETC::Skip(ULONG count) {
  DD_FRAME("EnumFORMATETC::Skip(count)");
  // The sum is formed in 64 bits, so a very large count cannot wrap round and pass the test.
  if (static_cast<uint64_t>(m_cursor) + count < m_formats.size()) {
    m_cursor += static_cast<int>(count);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE EnumFORMATETC::Reset() {
  DD_FRAME("EnumFORMATETC::Reset()");
  m_cursor = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EnumFORMATETC::Clone(IEnumFORMATETC** copy) {
  DD_FRAME("EnumFORMATETC::Clone(copy)");
  if (!copy) return E_POINTER;
  *copy = nullptr;
  CComObject<EnumFORMATETC>* made = nullptr;
  const HRESULT hr = CComObject<EnumFORMATETC>::CreateInstance(&made);
  if (FAILED(hr)) return hr;
  made->m_formats = m_formats;
  // The clone continues from the same position; after that the two cursors move independently.
  made->m_cursor = m_cursor;
  return made->QueryInterface(IID_IEnumFORMATETC, reinterpret_cast<void**>(copy));
}

// ---- the drop source -----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE DropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  DD_FRAME("DropSource::QueryContinueDrag(escapePressed, keyState)");
  // Tested before the drop condition, so a cancel wins when both apply in the same poll.
  if (escapePressed || (keyState & m_cancelMask)) return DRAGDROP_S_CANCEL;
  if ((keyState & m_dropMask) != m_dropMask) return S_OK;
  if (++m_polls >= 2) {
    m_polls = 0;
    return DRAGDROP_S_DROP;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DropSource::GiveFeedback(DWORD) {
  DD_FRAME("DropSource::GiveFeedback(effect)");
  // Leaves it to OLE to show its standard cursor for the current effect.
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- the outgoing file drag ----------------------------------------------------------------------

int drag_file_out(const mzComStringC& fileName) {
  DD_FRAME("drag_file_out(fileName)");
  const std::u16string name = fileName.toStdWString();
  // The two extra characters are the NUL that ends the name and the one that ends the list. For an
  // 8-character name that is (8 + 2) * 2 = 20 bytes behind the 20-byte header, 40 in all.
  const SIZE_T bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes);
  if (!block) return 0;
  auto* record = static_cast<DROPFILES*>(GlobalLock(block));
  if (!record) {
    GlobalFree(block);
    return 0;
  }
  // Offset from the start of the record to the file list, which follows the header directly; fWide
  // below marks that list as UTF-16.
  record->pFiles = sizeof(DROPFILES);
  record->pt.x = 0;
  record->pt.y = 0;
  record->fNC = FALSE;
  record->fWide = TRUE;
  // The name, its NUL and the list's closing NUL (both already zero).
  if (!name.empty()) std::memcpy(reinterpret_cast<char*>(record) + sizeof(DROPFILES), name.data(), name.size() * sizeof(char16_t));
  GlobalUnlock(block);

  CComObject<DataObject>* data = nullptr;
  if (FAILED(CComObject<DataObject>::CreateInstance(&data))) {
    // No data object has taken the block yet, so it must be freed by hand here.
    GlobalFree(block);
    return 0;
  }
  // CreateInstance leaves the count at zero. This reference keeps the object alive during the
  // drag, and the matching Release lets it go.
  data->AddRef();
  data->add(hglobalFormat(CF_HDROP));
  // From here the data object owns the block, so the later exits only release the object and must
  // not free the block as well.
  data->set_hglobal(block);
  CComObject<DropSource>* source = nullptr;
  if (FAILED(CComObject<DropSource>::CreateInstance(&source))) {
    data->Release();
    return 0;
  }
  source->AddRef();
  DWORD effect = DROPEFFECT_NONE;
  // Blocks until the drag is over, running its own message loop; both objects must stay referenced
  // until it returns.
  const HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  data->Release();
  if (hr != DRAGDROP_S_DROP) return 0;
  // A drop that the target refused leaves the effect at none and falls through to 0.
  if (effect == DROPEFFECT_COPY) return 1;
  if (effect == DROPEFFECT_MOVE) return 2;
  return 0;
}

// ---- the cursor tracker --------------------------------------------------------------------------

int dragDropHandlerC::inside() {
  DD_FRAME("dragDropHandlerC::inside()");
  POINT cursor{};
  RECT rect{};
  // If either position cannot be read the answer is 0, which step() treats as the cursor being
  // outside.
  if (!GetCursorPos(&cursor) || !GetWindowRect(m_window, &rect)) return 0;
  return rect.left <= cursor.x && cursor.x <= rect.right && rect.top <= cursor.y && cursor.y <= rect.bottom ? 1 : 0;
}

// Makes at most one transition per call. The first call only leaves the initial state without
// looking at the cursor, so a cursor that is already inside is reported by the second call.
dragDropHandlerC::stateE dragDropHandlerC::step(bool&) {
  DD_FRAME("dragDropHandlerC::step(done)");
  switch (m_state) {
    case initial:
      m_state = outside;
      break;
    case outside:
      if (inside()) m_state = inside_;
      break;
    case inside_:
      if (!inside()) m_state = outside;
      break;
  }
  return m_state;
}

}  // namespace KorvCadWin
