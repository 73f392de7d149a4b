#pragma once
// The process's class registry: class objects registered by their servers, instances created
// through them, and the ProgID names of classes; the task memory allocator.
//
// There is no system registry of classes here: a server registers its class object with
// CoRegisterClassObject (in-process servers as CLSCTX_INPROC_SERVER, a running program's classes as
// CLSCTX_LOCAL_SERVER) and its ProgID with korvRegisterProgID.
#include "com/unknwn.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;
inline constexpr DWORD REGCLS_SUSPENDED = 4;

struct COSERVERINFO;

// Task memory: blocks that any module may free.
KORVOLE_API void* CoTaskMemAlloc(SIZE_T size);
KORVOLE_API void* CoTaskMemRealloc(void* block, SIZE_T size);
KORVOLE_API void CoTaskMemFree(void* block);

// Registers a class object (AddRef'd while registered) for the contexts in `context`. With
// REGCLS_SINGLEUSE a local-server registration serves one CoGetClassObject/CoCreateInstance and is
// then hidden.
// S_OK with a cookie (never 0); E_INVALIDARG for null arguments or a context without a server kind;
// CO_E_OBJISREG when the class is registered already (and not used up) for one of those contexts.
KORVOLE_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                          DWORD* cookie);
// Takes a registration back (releasing the class object). S_OK; CO_E_OBJNOTREG for an unknown
// cookie.
KORVOLE_API HRESULT CoRevokeClassObject(DWORD cookie);
// The class object of `clsid` registered for one of the contexts asked for (in-process first),
// queried for riid. S_OK; REGDB_E_CLASSNOTREG when none is registered; E_NOINTERFACE; E_INVALIDARG
// for a null out.
KORVOLE_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid,
                                     void** object);
// Creates an instance through the class object's IClassFactory::CreateInstance. S_OK;
// REGDB_E_CLASSNOTREG; CLASS_E_NOAGGREGATION or any failure of the factory; E_INVALIDARG for a
// null out (*object is null on failure).
KORVOLE_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// ProgIDs. Names compare ignoring case.
// Maps progId to clsid (replacing an earlier mapping of the name) and clsid to progId (the first
// name registered for a class stays its ProgID). S_OK; E_INVALIDARG for an empty name.
KORVOLE_API HRESULT korvRegisterProgID(LPCOLESTR progId, REFCLSID clsid);
// Removes the name. S_OK; REGDB_E_CLASSNOTREG when it is not registered.
KORVOLE_API HRESULT korvUnregisterProgID(LPCOLESTR progId);
// The class of a ProgID; text in the registry form "{...}" is accepted as the class id itself.
// S_OK; CO_E_CLASSSTRING for an unknown name (*clsid zeroed); E_INVALIDARG for null arguments.
KORVOLE_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// The ProgID of a class as a new CoTaskMemAlloc text. S_OK; REGDB_E_CLASSNOTREG when the class has
// none; E_INVALIDARG for a null out; E_OUTOFMEMORY.
KORVOLE_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
