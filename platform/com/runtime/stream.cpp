// Streams on global memory, and the release of storage media.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "com/dataobject.h"
#include "com/classreg.h"
#include "refcounted.h"

namespace {

// The block and its ownership, shared by a stream and its clones.
struct blockOwnerS {
  HGLOBAL block = nullptr;
  bool deleteOnRelease = false;
  ~blockOwnerS() {
    // Runs when the last stream sharing this owner goes, so a clone may outlive the stream it came
    // from. Without the flag the block stays with whoever supplied it.
    if (deleteOnRelease) GlobalFree(block);
  }
};

// Data and size are shared through m_owner, while the position belongs to each stream: a write
// through one is visible to its clones but does not move them. No length is kept apart from the
// block, so the end of the stream is what GlobalSize reports.
class hglobalStreamC final : public IStream, public korvole::refCountedT<hglobalStreamC> {
 public:
  hglobalStreamC(std::shared_ptr<blockOwnerS> owner, ULONGLONG position) : m_owner(std::move(owner)), m_position(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream)) {
      addRefImpl();
      *object = static_cast<IStream*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  KORVOLE_REFCOUNT

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    const ULONGLONG size = GlobalSize(m_owner->block);
    // A position at or past the end reads nothing, which also keeps the subtraction from wrapping.
    // With size 10, position 8 and 5 bytes asked, n is 2 and the result is S_FALSE.
    const ULONG n = m_position >= size ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(bytes, size - m_position));
    if (n) {
      const auto* p = static_cast<const unsigned char*>(GlobalLock(m_owner->block));
      if (!p) return E_FAIL;
      std::memcpy(buffer, p + m_position, n);
      GlobalUnlock(m_owner->block);
      m_position += n;
    }
    if (read) *read = n;
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    // Leaves before the growth test, so an empty write past the end does not enlarge the block.
    if (!bytes) return S_OK;
    const ULONGLONG end = m_position + bytes;
    // Seeking past the end is allowed, and the gap is filled with zeros when a write grows the
    // block. With size 4, position 10 and 2 bytes to write, the block grows to 12 and bytes 4 to 9
    // are zero.
    if (end > GlobalSize(m_owner->block)) {
      const HRESULT hr = resize(end);
      if (FAILED(hr)) return hr;
    }
    // Locked only after the resize, since reallocation may move the memory.
    auto* p = static_cast<unsigned char*>(GlobalLock(m_owner->block));
    if (!p) return E_FAIL;
    std::memcpy(p + m_position, buffer, bytes);
    GlobalUnlock(m_owner->block);
    m_position = end;
    if (written) *written = bytes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LONGLONG base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<LONGLONG>(m_position);
    else if (origin == STREAM_SEEK_END) base = static_cast<LONGLONG>(GlobalSize(m_owner->block));
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    const LONGLONG target = base + move.QuadPart;
    // Only a negative target is refused, and the position then stays where it was. A target past
    // the end is kept without changing the size.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (position) position->QuadPart = m_position;
    return S_OK;
  }
  // The position is not adjusted, so after shrinking it may lie past the end, where Read returns
  // no bytes.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return resize(size.QuadPart); }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    if (!target) return STG_E_INVALIDPOINTER;
    const ULONGLONG size = GlobalSize(m_owner->block);
    // Clamping to what is left lets a caller pass a huge count to mean the rest of the stream, and
    // bounds the buffer below.
    const ULONGLONG n = m_position >= size ? 0 : std::min<ULONGLONG>(bytes.QuadPart, size - m_position);
    // The bytes pass through a separate buffer because target may be a clone on the same block,
    // and its Write may reallocate the memory being read. One byte is allocated when there is
    // nothing to copy.
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[n ? n : 1]);
    if (!copy) return E_OUTOFMEMORY;
    ULONG got = 0, put = 0;
    // This moves the position even if the following write fails; the two counts tell the caller
    // how far each side got.
    HRESULT hr = Read(copy.get(), static_cast<ULONG>(n), &got);
    if (SUCCEEDED(hr)) hr = target->Write(copy.get(), got, &put);
    if (read) read->QuadPart = got;
    if (written) written->QuadPart = put;
    return FAILED(hr) ? hr : S_OK;
  }
  // Writes go directly to the block, so there is nothing held back to commit or to revert.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // The structure was zeroed before, so its name pointer is null and the caller has no string to
    // free, whatever flags it passed.
    stat->cbSize.QuadPart = GlobalSize(m_owner->block);
    return S_OK;
  }
  // The clone starts at the current position and moves on its own from there. Sharing m_owner
  // keeps the block alive for both.
  HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = new (std::nothrow) hglobalStreamC(m_owner, m_position);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

  HGLOBAL block() const { return m_owner->block; }

 private:
  HRESULT resize(ULONGLONG size) {
    // Larger sizes fail before the block is touched, so its content survives.
    if (size > 0x7FFFFFFFu) return STG_E_MEDIUMFULL;
    return GlobalReAlloc(m_owner->block, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT) ? S_OK
                                                                                                     : E_OUTOFMEMORY;
  }

  std::shared_ptr<blockOwnerS> m_owner;
  // Byte offset from the start of the block, possibly past its end.
  ULONGLONG m_position;
};

// Tells streams of this class from other IStream implementations, which have no block to give out.
// No reference is added.
bool isOurStream(IStream* stream, hglobalStreamC** ours) {
  *ours = dynamic_cast<hglobalStreamC*>(stream);
  return *ours != nullptr;
}

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  auto owner = std::make_shared<blockOwnerS>();
  if (!block) {
    // Without a block the stream starts empty on a new one, which Write grows on demand. A given
    // block is used in place, with its present content readable from position 0.
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
  }
  owner->block = block;
  owner->deleteOnRelease = deleteOnRelease != FALSE;
  *stream = new (std::nothrow) hglobalStreamC(std::move(owner), 0);
  return *stream ? S_OK : E_OUTOFMEMORY;
}

// The handle is lent, not transferred: a stream created with deleteOnRelease still frees the block
// when its last sharer goes.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
  if (!block) return E_INVALIDARG;
  *block = nullptr;
  hglobalStreamC* ours = nullptr;
  if (!stream || !isOurStream(stream, &ours)) return E_INVALIDARG;
  *block = ours->block();
  return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // A non-null pUnkForRelease means that object answers for the data, so releasing the handle or
  // pointer here as well would free it twice.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else {
    switch (medium->tymed) {
      case TYMED_HGLOBAL:
        if (medium->hGlobal) GlobalFree(medium->hGlobal);
        break;
      case TYMED_ISTREAM:
        if (medium->pstm) medium->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (medium->pstg) reinterpret_cast<IUnknown*>(medium->pstg)->Release();
        break;
      case TYMED_FILE:
        CoTaskMemFree(medium->lpszFileName);
        break;
      default:
        break;
    }
  }
  medium->tymed = TYMED_NULL;
  // The handle shares a union with the other pointers, so this clears whichever was set. Together
  // with TYMED_NULL it makes a repeated call do nothing.
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}
