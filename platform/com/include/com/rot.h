#pragma once
// The process's running object table: objects registered under monikers, and the active objects
// of classes (registered under the item moniker "!" + the class id's registry text).
#include "com/unknwn.h"

class IBindCtx;
class IEnumMoniker;
class IStream;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

class IPersist : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

class IPersistStream : public IPersist {
 public:
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;

 protected:
  ~IPersistStream() = default;
};

class IMoniker : public IPersistStream {
 public:
  virtual HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* context, IMoniker* left, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reduce(IBindCtx* context, DWORD howFar, IMoniker** left, IMoniker** reduced) = 0;
  virtual HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(BOOL forward, IEnumMoniker** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx* context, IMoniker* left, FILETIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE Inverse(IMoniker** inverse) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker* other, IMoniker** prefix) = 0;
  virtual HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker* other, IMoniker** path) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR name,
                                                     ULONG* eaten, IMoniker** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) = 0;

 protected:
  ~IMoniker() = default;
};

class IRunningObjectTable : public IUnknown {
 public:
  // Registers `object` (AddRef'd while registered) under `name` (compared by display name, ignoring
  // case). S_OK with a cookie (never 0); MK_S_MONIKERALREADYREGISTERED when the name was registered
  // already (registered again, new cookie); E_INVALIDARG for null arguments.
  virtual HRESULT STDMETHODCALLTYPE Register(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) = 0;
  // S_OK; E_INVALIDARG for an unknown cookie.
  virtual HRESULT STDMETHODCALLTYPE Revoke(DWORD cookie) = 0;
  // S_OK when registered, S_FALSE otherwise.
  virtual HRESULT STDMETHODCALLTYPE IsRunning(IMoniker* name) = 0;
  // The object registered first under the name (AddRef'd): S_OK; MK_E_UNAVAILABLE when none.
  virtual HRESULT STDMETHODCALLTYPE GetObject(IMoniker* name, IUnknown** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE NoteChangeTime(DWORD cookie, FILETIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IMoniker* name, FILETIME* time) = 0;
  // Not offered: E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE EnumRunning(IEnumMoniker** enumerator) = 0;

 protected:
  ~IRunningObjectTable() = default;
};

KORV_DEFINE_IID(IPersist, "0000010C-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IPersistStream, "00000109-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IMoniker, "0000000F-0000-0000-C000-000000000046");
KORV_DEFINE_IID(IRunningObjectTable, "00000010-0000-0000-C000-000000000046");

// IRunningObjectTable::Register flags.
inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;
inline constexpr DWORD ROTFLAGS_ALLOWANYCLIENT = 0x2;
// RegisterActiveObject flags.
inline constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
inline constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;

// The process's table (AddRef'd). S_OK; CO_E_NOTINITIALIZED when the calling thread has not
// initialised COM (*table null); E_INVALIDARG for a null out. The active-object functions below
// reach the same table without that condition.
KORVOLE_API HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);
// An item moniker whose display name is delimiter + item. S_OK; E_INVALIDARG for null arguments;
// E_OUTOFMEMORY. Its BindToObject looks the name up in the table; IsEqual and Hash compare display
// names ignoring case; the other operations answer E_NOTIMPL.
KORVOLE_API HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker);
// Registers `object` as the active object of `clsid` (under "!" + "{CLSID}"). S_OK with a cookie
// (never 0); E_INVALIDARG for null arguments. The table holds a reference either way (weak
// registration is not distinguished: the owner revokes before it goes).
KORVOLE_API HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* cookie);
// S_OK; E_INVALIDARG for an unknown cookie.
KORVOLE_API HRESULT RevokeActiveObject(DWORD cookie, void* reserved);
// The active object of `clsid` (AddRef'd). S_OK; MK_E_UNAVAILABLE when none is registered (object
// null); E_INVALIDARG for a null out.
KORVOLE_API HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);
