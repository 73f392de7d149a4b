// A library built apart from the host that finds the running host the way the add-in does
// (GetActiveObject of the ProgID's class) and reads Ready a number of times.
#include <string>

#include "inventor/wrappers.h"

// Writes "0,0,1" style Ready answers into `out` (capacity `size`); the HRESULT of the lookup.
extern "C" __attribute__((visibility("default"))) HRESULT korvProbeReady(int polls, char* out, int size) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(u"Inventor.Application", &clsid);
  if (FAILED(hr)) return hr;
  IUnknown* unknown = nullptr;
  hr = GetActiveObject(clsid, nullptr, &unknown);
  if (FAILED(hr)) return hr;
  IDispatch* dispatch = nullptr;
  hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr)) return hr;
  inventor::ApplicationPtr app(dispatch, false);
  std::string answers;
  try {
    for (int i = 0; i < polls; ++i) answers += std::string(i ? "," : "") + (app.Ready() ? "1" : "0");
  } catch (const _com_error& e) {
    return e.Error();
  }
  snprintf(out, static_cast<size_t>(size), "%s", answers.c_str());
  return S_OK;
}
