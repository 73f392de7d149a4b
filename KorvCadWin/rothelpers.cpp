/*
 * Publishes COM objects in the running object table, withdraws them again, and compares a dispatch
 * object's type GUID with a given one. Registering writes a cookie that the caller must keep,
 * since revoking finds the entry by it alone. Interface pointers and strings obtained on the way
 * are given back before each function returns.
 */
#include "KorvCadWin/rothelpers.h"

#include "KorvCore/loader/mzlog.h"
#include "com/classreg.h"
#include "com/rot.h"
#include "com/typeinfo.h"

namespace KorvCadWin {

int RegisterWithROT(IUnknown* object, DWORD flags, REFCLSID clsid, DWORD* cookie) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "RegisterWithROT", mzLOG_TRACE);
  IRunningObjectTable* table = nullptr;
  if (FAILED(GetRunningObjectTable(0, &table)) || !table) {
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "RegisterWithROT: Error, cant get ROT");
    return 0;
  }
  int registered = 0;
  LPOLESTR text = nullptr;
  IMoniker* moniker = nullptr;
  // Each step runs when the ones before it succeeded; after a failure text and moniker may still
  // be null, which the shared cleanup below allows for.
  if (FAILED(StringFromCLSID(clsid, &text)) || FAILED(CreateItemMoniker(u"!", text, &moniker)) || !moniker) {
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "RegisterWithROT: Error, cannot create moniker");
  } else if (!cookie || FAILED(table->Register(flags, object, moniker, cookie))) {
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "RegisterWithROT: Error, cannot register");
  } else {
    registered = 1;
  }
  CoTaskMemFree(text);
  if (moniker) moniker->Release();
  table->Release();
  return registered;
}

bool RevokeFromROT(DWORD cookie) {
  IRunningObjectTable* table = nullptr;
  if (FAILED(GetRunningObjectTable(0, &table)) || !table) return false;
  const bool revoked = table->Revoke(cookie) == S_OK;
  table->Release();
  return revoked;
}

int TestObjectGUIDCOM(IDispatch* object, REFGUID guid) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "TestObjectGUIDCOM", mzLOG_TRACE);
  if (!object) return 0;
  ITypeInfo* info = nullptr;
  if (FAILED(object->GetTypeInfo(0, 0, &info)) || !info) return 0;
  int same = 0;
  TYPEATTR* attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes)) && attributes) {
    same = IsEqualGUID(attributes->guid, guid) ? 1 : 0;
    // The attributes belong to the type info, so they go back before it is released.
    info->ReleaseTypeAttr(attributes);
  }
  info->Release();
  return same;
}

}  // namespace KorvCadWin
