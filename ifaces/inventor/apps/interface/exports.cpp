// The library's entry points, compiled once per pointer size and linked into every build (the
// static libraries' own symbols stay inside the library).
#include "hostbridge.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) { return hostbridgeDllGetClassObject(clsid, iid, out); }
STDAPI DllCanUnloadNow() { return hostbridgeDllCanUnloadNow(); }
STDAPI_(BOOL) DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return hostbridgeDllMain(instance, reason, reserved);
}
