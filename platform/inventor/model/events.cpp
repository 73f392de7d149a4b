// Event sources and firing.
#include "platform/inventor/model/events.h"

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/transient.h"

// Delivers application events to outside listeners through COM connection points. A client reaches
// the connection point container through queryExtra and registers its sink there. Firing an event
// walks the sinks registered for one interface, invokes each in turn and writes one call log entry
// per sink, whether the call was made or not.
extern const hostClassS kHostClass_ApplicationEvents;

hostEventSourceC::hostEventSourceC(const hostClassS& cls, hostApplicationC& app, std::initializer_list<IID> interfaces)
    : hostObjectC(cls, &app), m_points(static_cast<IDispatch*>(this), interfaces) {}

hostEventSourceC::~hostEventSourceC() { m_points.disconnectAll(); }

HRESULT hostEventSourceC::queryExtra(REFIID riid, void** object) {
  if (riid == IID_IConnectionPointContainer) {
    *object = static_cast<IConnectionPointContainer*>(&m_points);
    // The container is a member of this object, so the reference is counted on the object itself,
    // which keeps the member alive.
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

int hostEventSourceC::fire(REFIID sink, const char* member, int32_t id, std::vector<_variant_t> args,
                           int handlingIndex) {
  hostApplicationC& a = app();
  int answered = 0;
  for (IUnknown* unknown : m_points.sinks(sink)) {
    // Takes over the reference that comes with the sink, so it is released on every way out of the
    // loop body, including both continues.
    hostRefT<IUnknown> hold = hostRefT<IUnknown>::adopt(unknown);
    hostCallEntryS entry;
    entry.thread = std::this_thread::get_id();
    entry.cls = hostClass().name;
    entry.id = id;
    entry.member = std::string("Event ") + member;
    entry.kind = DISPATCH_METHOD;
    // An injected fault stands in for the call: the sink is not invoked, and E_FAIL is logged
    // unless the fault brings its own code.
    if (auto action = a.faults().check({hostFaultSiteS::kindE::event, {hostClass().name}, member, id})) {
      entry.hr = action->kind == hostFaultActionS::kindE::fail ? action->hr : E_FAIL;
      a.callLog().add(std::move(entry));
      continue;
    }
    IDispatch* d = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d) {
      entry.hr = E_NOINTERFACE;
      a.callLog().add(std::move(entry));
      continue;
    }
    LONG handling = kEventNotHandled;
    std::vector<VARIANT> rg(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // DISPPARAMS wants arguments last to first: of three, argument 0 goes to rg[2].
      VARIANT& v = rg[args.size() - 1 - i];
      if (static_cast<int>(i) == handlingIndex) {
        VariantInit(&v);
        v.vt = VT_BYREF | VT_I4;
        v.plVal = &handling;
      } else {
        v = args[i];  // shallow: args own the values for the call's duration
      }
    }
    DISPPARAMS params{rg.data(), nullptr, static_cast<UINT>(rg.size()), 0};
    EXCEPINFO info{};
    UINT argError = 0;
    _variant_t result;
    entry.hr = d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argError);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (entry.hr == S_OK) ++answered;
    d->Release();
    a.callLog().add(std::move(entry));
  }
  return answered;
}

hostApplicationEventsC::hostApplicationEventsC(hostApplicationC& app)
    : hostEventSourceC(kHostClass_ApplicationEvents, app, {IID_hostApplicationEventsSink}) {}
