// The class registry (class objects by CLSID and server context) and the ProgID map.
//
// Both are process-wide, guarded by one lock, and never destroyed (see rot.cpp). Class objects are
// called outside the lock.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/classreg.h"
#include "textkey.h"

namespace {

// A registration must name at least one of these bits, and only these bits decide whether two
// registrations of a class collide.
constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Owns one reference to classObject, from CoRegisterClassObject until CoRevokeClassObject. A used
// entry stays in the list so that its cookie can still be revoked.
struct classEntryS {
  DWORD cookie;
  CLSID clsid;
  IUnknown* classObject;
  DWORD context;
  DWORD flags;
  bool used;  // a single-use registration that has served its one request
};

struct progIdS {
  std::u16string name;  // as registered
  CLSID clsid;
  uint64_t sequence;  // order of registration: a class's first name is its ProgID
};

struct registryS {
  std::mutex lock;
  std::vector<classEntryS> classes;
  DWORD lastCookie = 0;
  std::map<std::u16string, progIdS> progIds;  // folded name -> entry
  uint64_t nextSequence = 0;
};

// The local static is created once even when threads race for the first call. Only the pointer is
// static, so no destructor runs at exit.
registryS& registry() {
  static registryS* const s_registry = new registryS;
  return *s_registry;
}

// Contexts are searched in-process first, then out of process.
IUnknown* takeClassObject(REFCLSID clsid, DWORD context) {
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // The whole list is scanned once for each group, so an in-process entry wins over a local-server
  // entry registered earlier when the request allows both.
  for (DWORD kind : {CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER}) {
    if (!(context & kind)) continue;
    for (classEntryS& e : r.classes) {
      // One bit must be common to the entry, the group and the request: an entry registered only
      // as CLSCTX_INPROC_HANDLER does not serve a request for CLSCTX_INPROC_SERVER.
      if (e.used || !(e.context & kind & context) || !IsEqualCLSID(e.clsid, clsid)) continue;
      // Marked under the lock, so two threads cannot both get a single-use object. In-process
      // entries keep serving whatever their flags.
      if (e.flags == REGCLS_SINGLEUSE && (e.context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER))) e.used = true;
      // The caller's reference is taken before the lock goes, otherwise a concurrent revocation
      // could release the last one first.
      e.classObject->AddRef();
      return e.classObject;
    }
  }
  return nullptr;
}

// The text is allocated with CoTaskMemAlloc because ownership passes to the API's caller. Null
// when memory is short.
LPOLESTR taskCopy(const std::u16string& text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (copy) {
    text.copy(copy, text.size());
    copy[text.size()] = 0;
  }
  return copy;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie) {
  if (!classObject || !cookie || !(context & kServerKinds)) return E_INVALIDARG;
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // A used entry does not block a new registration, nor does one of the same class for other
  // server kinds.
  for (const classEntryS& e : r.classes)
    if (!e.used && IsEqualCLSID(e.clsid, clsid) && (e.context & context & kServerKinds)) return CO_E_OBJISREG;
  classObject->AddRef();
  // Zero is skipped when the counter wraps: after 0xFFFFFFFF comes 1.
  if (++r.lastCookie == 0) ++r.lastCookie;
  *cookie = r.lastCookie;
  // Dropping REGCLS_SUSPENDED makes the object available at once and lets takeClassObject compare
  // flags for equality.
  r.classes.push_back({*cookie, clsid, classObject, context, flags & ~REGCLS_SUSPENDED, false});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  // Carries the entry's reference out of the locked block. The final Release may run code that
  // calls the registry again, and std::mutex is not recursive.
  IUnknown* classObject = nullptr;
  {
    registryS& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.classes.begin(); it != r.classes.end(); ++it) {
      if (it->cookie == cookie) {
        classObject = it->classObject;
        r.classes.erase(it);
        break;
      }
    }
  }
  if (!classObject) return CO_E_OBJNOTREG;
  classObject->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO*, REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  IUnknown* classObject = takeClassObject(clsid, context);
  if (!classObject) return REGDB_E_CLASSNOTREG;
  // A single-use entry is already spent here, even if this query fails.
  const HRESULT hr = classObject->QueryInterface(riid, object);
  classObject->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT korvRegisterProgID(LPCOLESTR progId, REFCLSID clsid) {
  if (!progId || !*progId) return E_INVALIDARG;
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  progIdS& entry = r.progIds[korvole::foldedKey(progId)];
  // An empty name marks an entry that operator[] has just created, since empty names are rejected
  // above.
  const bool sameClass = !entry.name.empty() && IsEqualCLSID(entry.clsid, clsid);
  entry.name = progId;
  // Registering a name again for its class keeps its rank. With A (0) and B (1) for one class,
  // moving A to another class gives A sequence 2, and B becomes the first class's ProgID.
  if (!sameClass) entry.sequence = r.nextSequence++;
  entry.clsid = clsid;
  return S_OK;
}

HRESULT korvUnregisterProgID(LPCOLESTR progId) {
  if (!progId) return E_INVALIDARG;
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.progIds.erase(korvole::foldedKey(progId)) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  // Text that starts with a brace is parsed as a CLSID and never looked up in the map.
  if (progId[0] == u'{') return CLSIDFromString(progId, clsid);
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto it = r.progIds.find(korvole::foldedKey(progId));
  if (it == r.progIds.end()) {
    *clsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  *clsid = it->second.clsid;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  registryS& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const progIdS* found = nullptr;
  // The map is ordered by folded name, not by age, so every entry is checked for the lowest
  // sequence. The name is copied while the lock still protects the entry.
  for (const auto& [key, entry] : r.progIds)
    if (IsEqualCLSID(entry.clsid, clsid) && (!found || entry.sequence < found->sequence)) found = &entry;
  if (!found) return REGDB_E_CLASSNOTREG;
  *progId = taskCopy(found->name);
  return *progId ? S_OK : E_OUTOFMEMORY;
}
