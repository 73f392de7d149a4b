#pragma once
// Registration in the running object table under the item moniker "!" + the class id's registry
// text (the name GetActiveObject looks for), and the type-identity test of dispatch objects.
#include "com/dispatch.h"

namespace KorvCadWin {

// 1 when `object` was registered with `flags` (ROTFLAGS_*) and the cookie written; 0 otherwise,
// with one of the log lines "RegisterWithROT: Error, cant get ROT", "RegisterWithROT: Error,
// cannot create moniker", "RegisterWithROT: Error, cannot register" at level 5000.
int RegisterWithROT(IUnknown* object, DWORD flags, REFCLSID clsid, DWORD* cookie);
// True when the running object table took the registration back.
bool RevokeFromROT(DWORD cookie);

// 1 when the object's type information (GetTypeInfo(0, 0)) has exactly this GUID; 0 for a null
// object, an object without type information, or another GUID.
int TestObjectGUIDCOM(IDispatch* object, REFGUID guid);

}  // namespace KorvCadWin
