// The smallest add-in the host program can load: a class factory, the add-in server (Activate,
// Deactivate) and an application-events sink that notes OnReady. Each step is appended to the file
// that KORV_FIXTURE_TRACE names, so tests see what reached the add-in.
//
// It also adds a button "Fixture:Press" to a panel of its own on the part ribbon. Pressed, the button
// notes "OnExecute", opens a part, listens to its document events and draws a sketch circle in it:
// each change event is noted as "OnChange(<command name>)".
//
// At activation it also registers an object in the engine's object table under the name the real
// add-in uses ("brxtools.adeskinv" + release), which answers "ConvertFile" the way the add-in's
// application object does: it reads the request dictionary, builds a 2 x 3 x 4 cm box part through
// the host and saves it into the target folder, and writes "targetfilename" and
// "adjustedmetadocument" back. KORV_FIXTURE_ENGINE_OBJECT=0 leaves the registration out.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "KorvCore/loader/mzbuildprofile.h"
#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzexception.h"
#include "inventor/events.h"
#include "inventor/wrappers.h"

// C linkage keeps the entry points' names unmangled, and default visibility exports them even when
// the library is built with hidden symbols.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

// The engine client's profile: the fixture binds the engine of its own pointer size.
const mzBuildProfileS& mzBuildProfile() {
  constexpr bool k64 = sizeof(void*) == 8;
  // Static, because the caller gets a reference that must outlive the call.
  static const mzBuildProfileS profile{2021, 25, k64 ? 64 : 32, k64 ? u"$BRELLIX/bin/x86/64" : u"$BRELLIX/bin/x86/32",
                                       k64 ? u"64" : u"32", true, u"korv_fixture_addin"};
  return profile;
}

namespace {

// The only class DllGetClassObject answers for; kFixtureClientId is the same GUID as text.
constexpr CLSID kFixtureClsid = korvGuid("{4B4F5256-0000-4000-8000-466978747572}");
// Counts the live COM objects of this library: constructors add, destructors subtract, and
// DllCanUnloadNow reads it.
std::atomic<int> g_live{0};

// Opens, appends and closes for each line, so a line is in the file as soon as the call returns.
// With the variable unset or empty, or a file that does not open, the line is dropped silently.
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
    // A subclass names its event interface through extraIid() and is answered with the same
    // IDispatch pointer, since events arrive through Invoke. The default repeats IID_IDispatch and
    // so adds nothing.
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
    // The count is kept in a local because the members are gone after delete.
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
  // Starts at 1: whoever calls new owns that reference and must release it or hand it on.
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

// A sink of one event interface whose calls go to a handler.
class handlerSinkC final : public dispatchBaseC {
 public:
  using handlerT = std::function<void(DISPID, DISPPARAMS*)>;
  // Keeps the interface id by value for extraIid(), so the sink does not depend on the caller's
  // copy. What the handler captures by pointer must outlive the connection.
  handlerSinkC(const IID& iid, handlerT handler) : m_iid(iid), m_handler(std::move(handler)) {}
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Failed host calls inside the handler are thrown as _com_error. They are turned into a return
    // code here so that they do not cross the COM call. The trace shows the code as a signed
    // decimal: E_FAIL is written as "error -2147467259".
    try {
      m_handler(id, params);
    } catch (const _com_error& e) {
      trace("error " + std::to_string(e.Error()));
      return e.Error();
    }
    // Events the handler ignores are answered with S_OK too, unlike in sinkC.
    return S_OK;
  }

 protected:
  const IID& extraIid() const override { return m_iid; }

 private:
  IID m_iid;
  handlerT m_handler;
};

// One advised connection: the source's connection point, the sink and the cookie.
struct adviseS {
  IConnectionPointPtr point;
  dispatchBaseC* sink = nullptr;
  DWORD cookie = 0;

  // Takes over the creator's reference to newSink, also when a later step fails: unadvise()
  // releases it. A connection already held must be ended with unadvise() first, because the sink
  // pointer is overwritten without a release.
  HRESULT advise(IDispatch* source, const IID& iid, dispatchBaseC* newSink) {
    sink = newSink;
    IConnectionPointContainerPtr container(source);
    if (!container) return E_NOINTERFACE;
    IConnectionPoint* p = nullptr;
    HRESULT hr = container->FindConnectionPoint(iid, &p);
    if (FAILED(hr)) return hr;
    point = p;
    // The smart pointer has added its own reference, so the one FindConnectionPoint returned is
    // given back.
    p->Release();
    return point->Advise(sink, &cookie);
  }
  // Ends the connection before releasing the sink, so the source is told to stop while the sink
  // still exists. On a connection that was never made, or already ended, both tests fail and
  // nothing happens.
  void unadvise() {
    if (point) point->Unadvise(cookie);
    point = nullptr;
    if (sink) sink->Release();
    sink = nullptr;
  }
};

constexpr const char16_t* kFixtureClientId = u"{4B4F5256-0000-4000-8000-466978747572}";

// ---- the engine object ----

uint32_t callByName(const mzIDispatchC& target, const char* name, mzComVariantArrayC arguments, mzComVariantC& result) {
  return mzComInvokeByName(target, mzComStringC(name), 1, arguments, result);
}

mzComVariantArrayC argumentsOf(const mzComVariantC& a) {
  mzComVariantArrayC out;
  out.append(a);
  return out;
}
mzComVariantArrayC argumentsOf(const mzComVariantC& a, const mzComVariantC& b) {
  mzComVariantArrayC out = argumentsOf(a);
  out.append(b);
  return out;
}

// The dictionary's entry, or an empty value when it has none.
mzComVariantC itemOf(const mzIDispatchC& dict, const char* key) {
  mzComVariantC exists, value;
  // Exists is asked first because a Scripting.Dictionary adds a missing key when its Item is read,
  // which would change the caller's request.
  if (callByName(dict, "Exists", argumentsOf(mzComVariantC(key)), exists) != 0) return {};
  bool there = false;
  if (exists.toBool(there) != 0 || !there) return {};
  callByName(dict, "Item", argumentsOf(mzComVariantC(key)), value);
  return value;
}

// A value that does not convert gives an empty string, so callers cannot tell it from an empty
// entry.
std::string textOf(const mzIDispatchC& dict, const char* key) {
  mzComStringC text;
  if (itemOf(dict, key).toString(text) != 0) return {};
  return text.toStdString();
}

// The object registered in the engine's table. The engine or a script may hold it longer than the
// add-in is active, so its tie to the host application can be cut separately through drop().
class engineObjectC final : public mzComDispatchBaseC {
 public:
  explicit engineObjectC(inventor::ApplicationPtr app) : m_app(std::move(app)) { ++g_live; }
  ~engineObjectC() override { --g_live; }
  // After this a ConvertFile call can still arrive: buildBox() then throws E_POINTER, which is
  // reported like any other failed build.
  void drop() { m_app = nullptr; }

  // The outcome is spread over three places. Status 0 with result 1 means built and saved; status
  // 0 with result 0 means no document; status 1 comes with an exception holding the error text.
  // Status 4 answers a call that is not ConvertFile with exactly one argument and flag bit 1 set.
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exception) override {
    if (name.compare(mzComStringC("ConvertFile"), false) != 0 || !(flags & 1) || arguments.size() != 1) {
      mzComNewException(exception, mzComStringC("fixture"), mzComStringC("Object call error"));
      return 4;
    }
    mzComPtrT<mzIUnknown> object;
    // The dictionary may come in as a symbol that refers to it, so the argument is dereferenced
    // before it is read as an object.
    mzComVariantC(arguments[0]).derefSymbol().toObject(object);
    const mzIDispatchC args(object);
    if (!args) {
      mzComNewException(exception, mzComStringC("ERROR"), mzComStringC("ConvertFile needs a dictionary"));
      return 1;
    }
    const std::string command = textOf(args, "command"), source = textOf(args, "source"),
                      target = textOf(args, "target"), mode = textOf(args, "mode");
    int batched = 0;
    itemOf(args, "batched").toInt(batched);
    mzComPtrT<mzIUnknown> dogObject;
    itemOf(args, "watchdog").toObject(dogObject);
    const mzIDispatchC watchdog(dogObject);
    // Written before the command and the source are checked, so refused requests show up as well.
    // Only the source's file name is noted, which keeps the line independent of the folder a test
    // runs in.
    trace("ConvertFile command=" + command + " source=" + std::filesystem::path(source).filename().string() +
          " mode=" + mode + " batched=" + std::to_string(batched) + " watchdog=" + (watchdog ? "yes" : "no"));

    std::string error;
    // Stays 0 on each path but the complete build, which sets 1 as its last step.
    result = 0;
    if (command != "META3DV2") {
      error = "unknown command \"" + command + "\"";
    } else if (!std::filesystem::exists(source)) {
      return 0;  // a source that cannot be read: no document, no error text
    } else {
      // Three nodes: document, sketch, feature; the watchdog is pinged before each.
      for (int node = 0; node < 3; ++node) {
        // The ping's status and answer are both dropped, so a failing watchdog does not stop the
        // conversion. All three pings are sent before buildBox() starts.
        mzComVariantC ignored;
        if (watchdog) callByName(watchdog, "ping", mzComVariantArrayC(), ignored);
      }
      try {
        // The source's last extension is replaced: "Plate.x" with target folder "out" gives
        // "out/Plate.ipt".
        const std::filesystem::path file =
            std::filesystem::path(target) / (std::filesystem::path(source).stem().string() + ".ipt");
        buildBox(file);
        mzComVariantC ignored;
        // Added only after buildBox() has returned, so a build that throws never reports a file
        // name.
        callByName(args, "Add", argumentsOf(mzComVariantC("targetfilename"), mzComVariantC(file.string().c_str())),
                   ignored);
        mzIDispatchC adjusted = mzIDispatchC::createObject("scripting.dictionary");
        callByName(args, "Add",
                   argumentsOf(mzComVariantC("adjustedmetadocument"), mzComVariantC(adjusted.get())), ignored);
        result = 1;
        return 0;
      } catch (const _com_error& e) {
        error = "the host failed the build (" + std::to_string(e.Error()) + ")";
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    // In offline mode the error text goes into the request dictionary and the call itself succeeds
    // with result 0. In other modes the same text is raised as an exception.
    if (mode == "offline") {
      mzComVariantC ignored;
      callByName(args, "Add", argumentsOf(mzComVariantC("errormessage"), mzComVariantC(error.c_str())), ignored);
      return 0;
    }
    mzComNewException(exception, mzComStringC("ERROR"), mzComStringC(error.c_str()));
    return 1;
  }

 private:
  // Reports failure by throwing _com_error, which invokeByName() turns into error text. The new
  // document is left open in the host after the save.
  void buildBox(const std::filesystem::path& file) {
    // The pointer is null once drop() has been called.
    if (!m_app) throw _com_error(E_POINTER);
    inventor::PartDocumentPtr doc(m_app.Documents().Add(12290, u"", true));
    inventor::PartComponentDefinitionPtr def(doc.ComponentDefinition());
    inventor::TransientGeometryPtr tg(m_app.TransientGeometry());
    inventor::PlanarSketchPtr sketch(def.Sketches().Add(inventor::WorkPlanePtr(def.WorkPlanes().Item(3))));
    sketch.SketchLines().AddAsTwoPointRectangle(tg.CreatePoint2d(0, 0), tg.CreatePoint2d(2, 3));
    // The rectangle from (0, 0) to (2, 3) extruded by 4.0 gives the 2 x 3 x 4 box, 24 cubic
    // centimetres.
    def.Features().ExtrudeFeatures().AddByDistanceExtent(sketch.Profiles().AddForSolid(), _variant_t(4.0), 20993, 20481);
    doc.SaveAs(file.u16string(), false);
  }

  inventor::ApplicationPtr m_app;
};

// The add-in server the host talks to. Activate collects the application pointer, the event
// connections and the engine registration; Deactivate gives them back. The members between the two
// calls are the add-in's whole state.
class serverC final : public dispatchBaseC {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    try {
      if (id == hostid::ApplicationAddInServer_Activate) return activate(params);
      if (id == hostid::ApplicationAddInServer_Deactivate) return deactivate();
      if (id == hostid::ApplicationAddInServer_Automation) {
        // There is no automation object to offer, so the caller gets an empty value and success.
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
    // Arguments arrive last-to-first: rgvarg[1] is the site and rgvarg[0] the first-time flag. A
    // flag of another type than VT_BOOL counts as false.
    if (!params || params->cArgs != 2 || params->rgvarg[1].vt != VT_DISPATCH) return E_INVALIDARG;
    IDispatch* siteIn = params->rgvarg[1].pdispVal;
    const bool firstTime = params->rgvarg[0].vt == VT_BOOL && params->rgvarg[0].boolVal;
    void* site = nullptr;
    if (FAILED(siteIn->QueryInterface(IID_hostApplicationAddInSite, &site))) return E_NOINTERFACE;
    // QueryInterface has already added a reference; false makes the smart pointer take that one
    // over instead of adding a second.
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
    // The count of 1 from construction belongs to m_sink and is released in deactivate().
    m_sink = new sinkC;
    hr = m_point->Advise(m_sink, &m_cookie);
    // Written whether or not Advise succeeded, and before the button is made, so a failure in
    // addButton() still leaves this line in the trace.
    trace(std::string("Activate(site, ") + (firstTime ? "true" : "false") + ") major " + std::to_string(major));
    // A failed step skips those after it and its code goes back to the host. What was already
    // connected stays in the members, where deactivate() finds it.
    if (SUCCEEDED(hr)) hr = addButton();
    if (SUCCEEDED(hr)) registerEngineObject(major);
    return hr;
  }

  // The button and its panel on the part ribbon, and the sink of its presses.
  HRESULT addButton() {
    inventor::ButtonDefinitionPtr button = m_app.CommandManager().ControlDefinitions().AddButtonDefinition(
        u"Press", u"Fixture:Press", 2, kFixtureClientId);
    inventor::RibbonPtr ribbon(m_app.UserInterfaceManager().Ribbons().Item(u"Part"));
    inventor::RibbonTabPtr tab = ribbon.RibbonTabs().Add(u"Fixture", u"Fixture:Tab", kFixtureClientId);
    inventor::RibbonPanelPtr panel = tab.RibbonPanels().Add(u"Fixture", u"Fixture:Panel", kFixtureClientId);
    panel.CommandControls().AddButton(button);
    // The handler captures the server as a plain pointer without a reference, so this connection
    // must end before the server is destroyed; deactivate() does that.
    return m_button.advise(button.GetInterfacePtr(), IID_hostButtonDefinitionEventsSink,
                           new handlerSinkC(IID_hostButtonDefinitionEventsSink, [this](DISPID id, DISPPARAMS*) {
                             if (id == hostid::ButtonDefinitionSink_OnExecute) pressed();
                           }));
  }

  // A press: a new part whose change events are noted, and a sketch circle drawn in it.
  void pressed() {
    trace("OnExecute");
    inventor::PartDocumentPtr doc(m_app.Documents().Add(12290, u"", true));
    // Drops the document of an earlier press, so change events are noted for the latest part only.
    m_changes.unadvise();
    // Connected before anything is drawn, so that the changes made by the sketch and the circle
    // below can reach the sink.
    const HRESULT hr = m_changes.advise(
        doc.DocumentEvents().GetInterfacePtr(), IID_hostDocumentEventsSink,
        new handlerSinkC(IID_hostDocumentEventsSink, [](DISPID id, DISPPARAMS* params) {
          // Arguments arrive last-to-first: rgvarg[1] is the context.
          if (id != hostid::DocumentEvents_OnChange || !params || params->cArgs != 4) return;
          if (params->rgvarg[1].vt != VT_DISPATCH) return;
          inventor::NameValueMapPtr context(params->rgvarg[1].pdispVal);
          const _variant_t name = context.Value(u"InternalName");
          std::string text;  // the command names are ASCII
          // A name that is not a string leaves the text empty and is noted as "OnChange()".
          if (name.vt == VT_BSTR && name.bstrVal)
            for (const char16_t* c = name.bstrVal; *c; ++c) text += static_cast<char>(*c);
          trace("OnChange(" + text + ")");
        }));
    if (FAILED(hr)) throw _com_error(hr);
    inventor::PartComponentDefinitionPtr def(doc.ComponentDefinition());
    inventor::PlanarSketchPtr sketch(def.Sketches().Add(inventor::WorkPlanePtr(def.WorkPlanes().Item(3))));
    sketch.SketchCircles().AddByCenterRadius(m_app.TransientGeometry().CreatePoint2d(0, 0), 1.0);
  }

  // Under the add-in's name in the engine's object table (flags 4); a failed registration is no error.
  void registerEngineObject(int major) {
    const char* wanted = std::getenv("KORV_FIXTURE_ENGINE_OBJECT");
    // Only the exact text "0" turns the registration off; an unset variable or another value
    // leaves it on.
    if (wanted && std::string(wanted) == "0") return;
    m_engineObject = new engineObjectC(m_app);
    mzComPtrT<mzIUnknown> unknown;
    // The returned status is not needed: if the query fails, unknown stays null and is tested
    // before the registration.
    m_engineObject->queryInterface(IID_mzIUnknown(), unknown.slot());
    // The release year is the major version plus 1996: major 25 gives "brxtools.adeskinv2021".
    const std::string name = "brxtools.adeskinv" + std::to_string(major + 1996);
    // A cookie of 0 means "not registered", which is what deactivate() tests before revoking.
    if (!unknown || mzComRegisterObjectByName(unknown.get(), name.c_str(), 4, m_engineCookie) != 0) m_engineCookie = 0;
  }

  // Undoes activate() starting with the engine object, so that no new lookup by name finds it
  // while the rest is taken down. Each member is tested or may be empty, so this also works after
  // an activation that stopped halfway, and a second call finds nothing left to release.
  HRESULT deactivate() {
    if (m_engineCookie) mzComRevokeObject(m_engineCookie);
    m_engineCookie = 0;
    // Releasing our pointer may not destroy the object if someone else still holds it, so its
    // application pointer is cleared explicitly.
    if (m_engineObject) m_engineObject->drop();
    m_engineObject = nullptr;
    m_changes.unadvise();
    m_button.unadvise();
    if (m_point) m_point->Unadvise(m_cookie);
    m_point = nullptr;
    if (m_sink) m_sink->Release();
    m_sink = nullptr;
    // Released after the connections, which are made to objects of this application.
    m_app = nullptr;
    trace("Deactivate");
    return S_OK;
  }

  inventor::ApplicationPtr m_app;
  mzComObjPtrT<engineObjectC> m_engineObject;
  uint32_t m_engineCookie = 0;
  adviseS m_button, m_changes;
  IConnectionPointPtr m_point;
  // A plain pointer that owns one reference, released by hand in deactivate().
  sinkC* m_sink = nullptr;
  DWORD m_cookie = 0;
};

// Counts its own references because it implements IClassFactory, not the IDispatch that
// dispatchBaseC provides.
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
    // The server cannot be part of an outer object, so aggregation is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* server = new serverC;
    const HRESULT hr = server->QueryInterface(riid, object);
    // Gives up the reference from new. After a successful query the caller's reference keeps the
    // server alive; after a failed one the count drops to 0 and the server deletes itself.
    server->Release();
    if (SUCCEEDED(hr)) trace("CreateInstance");
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

// The host's way in: it asks for the factory of kFixtureClsid, and the factory then makes the
// server. The output is cleared before the class is checked, so a refused class leaves a null
// pointer.
FIXTURE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == kFixtureClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new factoryC;
  const HRESULT hr = factory->QueryInterface(riid, object);
  // As in CreateInstance, this leaves the caller's reference alone, or destroys the factory when
  // the interface was refused.
  factory->Release();
  if (SUCCEEDED(hr)) trace("DllGetClassObject");
  return hr;
}

// Sinks, servers, factories and engine objects all count, so an engine object still held elsewhere
// keeps the library loaded after Deactivate.
FIXTURE_EXPORT HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }
