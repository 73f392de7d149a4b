// The running object table and item monikers.
//
// The table is process-wide and lives in this library only, so every module sees the same
// registrations. Entries are keyed by the moniker's display name, ignoring case. The table is never
// destroyed: objects still registered at exit belong to modules that may already be gone.
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "com/classreg.h"
#include "com/com.h"
#include "com/rot.h"
#include "refcounted.h"
#include "textkey.h"

namespace {

constexpr CLSID kItemMonikerClass = korvGuid("00000304-0000-0000-C000-000000000046");
constexpr DWORD kItemMonikerKind = 4;  // MKSYS_ITEMMONIKER

// The display name of any moniker; empty on failure.
std::u16string displayNameOf(IMoniker* moniker) {
  LPOLESTR name = nullptr;
  // A failed call and a moniker without a name both come back as an empty string, which callers
  // treat as having no usable key.
  if (!moniker || FAILED(moniker->GetDisplayName(nullptr, nullptr, &name)) || !name) return {};
  std::u16string text(name);
  CoTaskMemFree(name);
  return text;
}

// One registration. The entry owns a reference to its object, but nothing releases it
// automatically: add takes it and Revoke must give it back. The key is already folded, so lookups
// compare it directly.
struct entryS {
  DWORD cookie;
  std::u16string key;
  IUnknown* object;
};

// Holds the registrations behind one mutex. Both the moniker interface and the active object
// functions end in add, find and Revoke. Calls into monikers and the final Release of an object
// happen outside the lock, since they may come back into the table and the mutex is not recursive.
class runningObjectTableC final : public IRunningObjectTable {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IRunningObjectTable)) {
      *object = static_cast<IRunningObjectTable*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The table is static: references do not govern its life.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // Constant and never 0, so a caller that releases its pointer sees an object that is still
  // alive.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
    if (!object || !name || !cookie) return E_INVALIDARG;
    std::u16string key = korvole::foldedKey(displayNameOf(name));
    // An unnamed entry is refused; otherwise all monikers whose name cannot be read would match
    // it.
    if (key.empty()) return E_INVALIDARG;
    // A name already in use gives MK_S_MONIKERALREADYREGISTERED. That is a success code: the entry
    // exists and its cookie must be revoked like the others.
    return add(object, std::move(key), *cookie);
  }

  HRESULT STDMETHODCALLTYPE Revoke(DWORD cookie) override {
    IUnknown* object = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->cookie == cookie) {
          object = it->object;
          m_entries.erase(it);
          break;
        }
      }
    }
    // Registered objects are never null, so null here means that no entry has this cookie. Cookie
    // 0 always ends up here, because add does not issue it.
    if (!object) return E_INVALIDARG;
    object->Release();  // outside the lock: the object may revoke more as it goes
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE IsRunning(IMoniker* name) override {
    IUnknown* object = find(korvole::foldedKey(displayNameOf(name)));
    if (!object) return S_FALSE;
    // The lookup returned a reference that is not needed for a yes or no answer.
    object->Release();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetObject(IMoniker* name, IUnknown** object) override {
    if (!object) return E_INVALIDARG;
    *object = find(korvole::foldedKey(displayNameOf(name)));
    return *object ? S_OK : MK_E_UNAVAILABLE;
  }

  HRESULT STDMETHODCALLTYPE NoteChangeTime(DWORD, FILETIME*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IMoniker*, FILETIME*) override { return MK_E_UNAVAILABLE; }
  HRESULT STDMETHODCALLTYPE EnumRunning(IEnumMoniker**) override { return E_NOTIMPL; }

  HRESULT add(IUnknown* object, std::u16string key, DWORD& cookie) {
    // Taken before the lock, so the object's own code does not run while the table is locked.
    object->AddRef();
    std::lock_guard<std::mutex> guard(m_lock);
    bool already = false;
    // A repeated key is noted but still added. Lookups return the oldest entry, and the newer one
    // becomes visible once that is revoked.
    for (const entryS& e : m_entries) already = already || e.key == key;
    // Skips 0 when the counter wraps: after 0xFFFFFFFF comes 1.
    if (++m_lastCookie == 0) ++m_lastCookie;
    cookie = m_lastCookie;
    m_entries.push_back({cookie, std::move(key), object});
    return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
  }

  // The first object registered under the key, AddRef'd; null when none.
  IUnknown* find(const std::u16string& key) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const entryS& e : m_entries) {
      if (e.key == key) {
        // The reference must be taken under the lock; otherwise another thread could revoke the
        // entry and release the object before the caller holds it.
        e.object->AddRef();
        return e.object;
      }
    }
    return nullptr;
  }

 private:
  std::mutex m_lock;
  std::vector<entryS> m_entries;
  DWORD m_lastCookie = 0;
};

runningObjectTableC& table() {
  // Initialisation of a local static is thread-safe, so concurrent first calls get the same table.
  static runningObjectTableC* const s_table = new runningObjectTableC;
  return *s_table;
}

// A moniker that is just a name: it binds by looking that name up in the running object table. The
// name is const, so no lock is needed. The original spelling is kept for display and folded afresh
// for comparing, hashing and lookup.
class itemMonikerC final : public IMoniker, public korvole::refCountedT<itemMonikerC> {
 public:
  explicit itemMonikerC(std::u16string name) : m_name(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // These interfaces form a single inheritance chain ending in IMoniker, so one pointer serves
    // them all.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStream) ||
        IsEqualIID(riid, IID_IMoniker)) {
      addRefImpl();
      *object = static_cast<IMoniker*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  KORVOLE_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = kItemMonikerClass;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    IUnknown* running = table().find(korvole::foldedKey(m_name));
    if (!running) return MK_E_NOOBJECT;
    const HRESULT hr = running->QueryInterface(riid, object);
    // Balances the reference from the lookup; the caller keeps only the one obtained by
    // QueryInterface.
    running->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
    if (!reduced) return E_POINTER;
    // The moniker cannot be reduced further, so it returns itself, and the caller gets its own
    // reference.
    addRefImpl();
    *reduced = this;
    return MK_S_REDUCED_TO_SELF;
  }
  HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker** composite) override {
    if (composite) *composite = nullptr;
    return E_NOTIMPL;
  }
  // Success with a null enumerator tells the caller that the moniker has no parts to list.
  HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker** enumerator) override {
    if (!enumerator) return E_POINTER;
    *enumerator = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) override {
    if (!other) return E_INVALIDARG;
    // Compares names only, so a moniker of another class with the same display name counts as
    // equal, whatever its case.
    return korvole::foldedKey(displayNameOf(other)) == korvole::foldedKey(m_name) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) override {
    if (!hash) return E_POINTER;
    DWORD h = 0;
    // Hashes the folded name, so names that differ only in case get the same value. The arithmetic
    // wraps at 32 bits. A folded key of "!1" gives 33 * 31 + 49 = 1072.
    for (char16_t c : korvole::foldedKey(m_name)) h = h * 31 + c;
    *hash = h;
    return S_OK;
  }
  // The table asks this moniker for its display name again, so it searches with the same key that
  // Register would build.
  HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return table().IsRunning(this); }
  HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return MK_E_UNAVAILABLE; }
  HRESULT STDMETHODCALLTYPE Inverse(IMoniker** inverse) override {
    if (inverse) *inverse = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker** prefix) override {
    if (prefix) *prefix = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker** path) override {
    if (path) *path = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    if (!name) return E_POINTER;
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(OLECHAR)));
    if (!*name) return E_OUTOFMEMORY;
    // This copy does not add a terminator, hence the explicit zero after it.
    m_name.copy(*name, m_name.size());
    (*name)[m_name.size()] = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten, IMoniker** result) override {
    if (eaten) *eaten = 0;
    if (result) *result = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) override {
    if (!kind) return E_POINTER;
    *kind = kItemMonikerKind;
    return S_OK;
  }

 private:
  static constexpr HRESULT MK_S_REDUCED_TO_SELF = 0x000401E2;
  const std::u16string m_name;
};

// The ROT key of a class's active object: "!" + "{CLSID}".
std::u16string activeObjectKey(REFCLSID clsid) {
  // The braced text takes 39 characters with its terminator, so it fits. The key equals that of an
  // item moniker made from "!" and the same text, so such a moniker finds the active object too.
  OLECHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return korvole::foldedKey(std::u16string(u"!") + text);
}

}  // namespace

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Only this way to the table requires COM to be initialised on entry; the active object
  // functions below reach it directly.
  if (korvComInitCount() <= 0) return CO_E_NOTINITIALIZED;
  *out = &table();
  return S_OK;
}

HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker) {
  if (!delimiter || !item || !moniker) return E_INVALIDARG;
  *moniker = new (std::nothrow) itemMonikerC(std::u16string(delimiter) + item);
  return *moniker ? S_OK : E_OUTOFMEMORY;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD, DWORD* cookie) {
  if (!object || !cookie) return E_INVALIDARG;
  // The result is dropped on purpose of the interface here: a second object for the same class
  // also reports S_OK, and GetActiveObject keeps returning the first. The table holds a full
  // reference until the cookie is revoked.
  table().add(object, activeObjectKey(clsid), *cookie);
  return S_OK;
}

// Cookies come from the same counter as those of Register, so one Revoke serves both.
HRESULT RevokeActiveObject(DWORD cookie, void*) { return table().Revoke(cookie); }

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object) {
  // The lookup has already added a reference, which the caller must release.
  if (!object) return E_INVALIDARG;
  *object = table().find(activeObjectKey(clsid));
  return *object ? S_OK : MK_E_UNAVAILABLE;
}
