// The smallest add-in the host program can load: a class factory, the add-in server (Activate,
// Deactivate) and an application-events sink that notes OnReady. Each step is appended to the file
// that KORV_FIXTURE_TRACE names, so tests see what reached the add-in.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inventor/events.h"
#include "inventor/wrappers.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr CLSID kFixtureClsid = korvGuid("{4B4F5256-0000-4000-8000-466978747572}");
std::atomic<int> g_live{0};

void trace(const std::string& line) {
  const char* file = std::getenv("KORV_FIXTURE_TRACE");
  if (!file || !*file) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// IDispatch with reference counting; Invoke by id is the subclass's.
class dispatchBaseC : public IDispatch {
 public:
  dispatchBaseC() { ++g_live; }
  virtual ~dispatchBaseC() { --g_live; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == extraIid()) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

 protected:
  virtual const IID& extraIid() const { return IID_IDispatch; }

 private:
  std::atomic<ULONG> m_refs{1};
};

class sinkC final : public dispatchBaseC {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id == hostid::ApplicationEvents_OnReady && params && params->cArgs == 3) {
      // Arguments arrive last-to-first: rgvarg[2] is BeforeOrAfter.
      trace("OnReady(" + std::to_string(params->rgvarg[2].lVal) + ")");
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  const IID& extraIid() const override { return IID_hostApplicationEventsSink; }
};

class serverC final : public dispatchBaseC {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    try {
      if (id == hostid::ApplicationAddInServer_Activate) return activate(params);
      if (id == hostid::ApplicationAddInServer_Deactivate) return deactivate();
      if (id == hostid::ApplicationAddInServer_Automation) {
        if (result) VariantInit(result);
        return S_OK;
      }
    } catch (const _com_error& e) {
      trace("error " + std::to_string(e.Error()));
      return e.Error();
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  HRESULT activate(DISPPARAMS* params) {
    if (!params || params->cArgs != 2 || params->rgvarg[1].vt != VT_DISPATCH) return E_INVALIDARG;
    IDispatch* siteIn = params->rgvarg[1].pdispVal;
    const bool firstTime = params->rgvarg[0].vt == VT_BOOL && params->rgvarg[0].boolVal;
    void* site = nullptr;
    if (FAILED(siteIn->QueryInterface(IID_hostApplicationAddInSite, &site))) return E_NOINTERFACE;
    inventor::ApplicationAddInSitePtr sitePtr(static_cast<IDispatch*>(site), false);
    m_app = sitePtr.Application();
    const int major = m_app.SoftwareVersion().Major();
    inventor::ApplicationEventsPtr events = m_app.ApplicationEvents();
    IConnectionPointContainerPtr container(events.GetInterfacePtr());
    if (!container) return E_NOINTERFACE;
    IConnectionPoint* point = nullptr;
    HRESULT hr = container->FindConnectionPoint(IID_hostApplicationEventsSink, &point);
    if (FAILED(hr)) return hr;
    m_point = point;
    point->Release();
    m_sink = new sinkC;
    hr = m_point->Advise(m_sink, &m_cookie);
    trace(std::string("Activate(site, ") + (firstTime ? "true" : "false") + ") major " + std::to_string(major));
    return hr;
  }

  HRESULT deactivate() {
    if (m_point) m_point->Unadvise(m_cookie);
    m_point = nullptr;
    if (m_sink) m_sink->Release();
    m_sink = nullptr;
    m_app = nullptr;
    trace("Deactivate");
    return S_OK;
  }

  inventor::ApplicationPtr m_app;
  IConnectionPointPtr m_point;
  sinkC* m_sink = nullptr;
  DWORD m_cookie = 0;
};

class factoryC final : public IClassFactory {
 public:
  factoryC() { ++g_live; }
  ~factoryC() { --g_live; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* server = new serverC;
    const HRESULT hr = server->QueryInterface(riid, object);
    server->Release();
    if (SUCCEEDED(hr)) trace("CreateInstance");
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

FIXTURE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == kFixtureClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new factoryC;
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  if (SUCCEEDED(hr)) trace("DllGetClassObject");
  return hr;
}

FIXTURE_EXPORT HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }
