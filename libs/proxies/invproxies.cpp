/*
 * Holds the host's singleton proxies (scripting roots, command managers, event manager) and the
 * notifications sent around a command or a model event. Each singleton sits in a holder below,
 * which InitInstance fills and Teardown empties. Creating a root also creates its command manager,
 * and tearing the root down drops the manager first; the event manager has its own InitInstance,
 * which needs a root, and its own Teardown. Calls to script objects go by name through
 * invokeIgnored, and most creation failures are logged and show up as a null pointer.
 */
#include "libs/proxies/invproxies.h"

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzlog.h"

namespace KorvCadProxies::Inv {

// Each definition is followed by a static registration object, so the registration runs with the
// module's static initialisation and not on first use of the class.
PROXY_DEFINE_CLASS(InvCommandManagerProxyC, cadCommandManagerC, "InvCommandManagerProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvCommandManagerProxyC> s_register_InvCommandManagerProxyC;

PROXY_DEFINE_CLASS(InvCommandProxyC, cadCommandC, "InvCommandProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvCommandProxyC> s_register_InvCommandProxyC;

PROXY_DEFINE_CLASS(InvModelChangedEventProxyC, cadEventC, "InvModelChangedEventProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvModelChangedEventProxyC> s_register_InvModelChangedEventProxyC;

PROXY_DEFINE_CLASS(InvModelSavedEventProxyC, cadEventC, "InvModelSavedEventProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvModelSavedEventProxyC> s_register_InvModelSavedEventProxyC;

PROXY_DEFINE_CLASS(InvOfflineCommandManagerProxyC, cadCommandManagerC, "InvOfflineCommandManagerProxyC",
                   proxyReservedMembers<0>())
static proxyAutoRegisterT<InvOfflineCommandManagerProxyC> s_register_InvOfflineCommandManagerProxyC;

PROXY_DEFINE_CLASS(InvOfflineScriptingRootProxyC, cadScriptingRootC, "InvOfflineScriptingRootProxyC",
                   proxyReservedMembers<0>())
static proxyAutoRegisterT<InvOfflineScriptingRootProxyC> s_register_InvOfflineScriptingRootProxyC;

PROXY_DEFINE_CLASS(InvScriptingRootProxyC, cadScriptingRootC, "InvScriptingRootProxyC", proxyReservedMembers<0>())
static proxyAutoRegisterT<InvScriptingRootProxyC> s_register_InvScriptingRootProxyC;

namespace {

ProxyPtrT<InvCommandManagerProxyC> g_commandManager;
// Typed as the base class, unlike the other holders; InvEventManagerProxyC::Instance() casts it
// back.
ProxyPtrT<cadEventManagerC> g_eventManager;
ProxyPtrT<InvOfflineCommandManagerProxyC> g_offlineCommandManager;
ProxyPtrT<InvOfflineScriptingRootProxyC> g_offlineScriptingRoot;
ProxyPtrT<InvScriptingRootProxyC> g_scriptingRoot;

void log(int32_t level, const mzComStringC& text) { KORV_COMM_LOG(level, text); }

// A by-name call whose result is not examined.
void invokeIgnored(const mzIDispatchC& target, const char* name, std::initializer_list<mzComVariantC> arguments) {
  mzComVariantArrayC list;
  // The order is kept, so for a dictionary's "Add" the key comes first and the value second.
  for (const mzComVariantC& a : arguments) list.append(a);
  mzComVariantC ignored;
  mzComInvokeByName(target, mzComStringC(name), proxyKindCall, list, ignored);
}

mzComVariantC objectValue(const mzIDispatchC& object) { return mzComVariantC(object.get()); }

// A singleton function traced as a call: "Enter Call " + text, "Leave Call " + text + " -> unknown";
// an exception leaving it is logged and passed on.
template <class F>
auto tracedCall(const char* signature, int line, const char* text, F&& body) {
  // Signature and line come from the caller, since __PRETTY_FUNCTION__ and __LINE__ taken here
  // would name this helper instead of the singleton function.
  const mzComStringC callText(text);
  traceLeaveCall(__FILE__, signature, line, false, callText, mzLOG_TRACE);
  try {
    // The body has to return a value; the void Teardown functions trace with a traceFrameC
    // instead.
    auto result = std::forward<F>(body)();
    traceLeaveCallResultString(mzComStringC("unknown"), __FILE__, signature, line, callText, mzLOG_TRACE);
    return result;
  } catch (...) {
    mzComTraceException(&mzComLogLevel, __FILE__, signature, line, text);
    throw;
  }
}

// The singleton of a class constructed without arguments, made on the first call.
template <class T>
ProxyPtrT<T> initSingleton(ProxyPtrT<T>& holder, const char* what) {
  if (!holder) {
    try {
      holder = new T();
    } catch (...) {
      // The holder stays empty, so the caller gets null and the next call tries again.
      log(40000, mzComStringC(what) + " could not be created");
    }
  }
  return holder;
}

// The root over "iface.inventor" of the host's script package; the command manager beside it.
template <class Root, class Manager>
ProxyPtrT<Root> initRoot(ProxyPtrT<Root>& holder) {
  // An existing root is returned as it is; neither the package nor the command manager is touched
  // again.
  if (holder) return holder;
  mzComPtrT<mzScriptMgrExtI> manager = cadCreateScriptManager("brxtools.scriptmanager");
  if (manager) {
    mzComPtrT<mzIUnknown> module, error;
    manager->loadPackage(0, mzComStringC("package.cadproxy.inventor"), mzComStringC(), module, error);
  } else {
    // Only logged: the creation of "iface.inventor" below is still attempted.
    log(40000, mzComStringC("brxtools.scriptmanager not available: package.cadproxy.inventor not loaded"));
  }
  const mzIDispatchC inventor = createDispatchObject(mzComStringC("iface.inventor"));
  try {
    ProxyPtrT<Root> made(new Root(inventor));
    mzIUnknown* own = nullptr;
    // The root is kept only if it answers to its own class id; otherwise the holder stays empty
    // and made destroys the object on leaving the block. The release() gives back the reference
    // that queryInterface added, while the holder has its own.
    if (made->queryInterface(Root::classId(), own) == 0 && own) {
      holder = made.get();
      own->release();
    }
  } catch (...) {
    log(40000, mzComStringC("the scripting root could not be created"));
  }
  // No command manager without a root, so the two appear together.
  if (holder) Manager::InitInstance();
  return holder;
}

// Takes down in the reverse order of initRoot: the manager goes while its root still exists. With
// an empty holder the manager is not touched either.
template <class Root, class Manager>
void teardownRoot(ProxyPtrT<Root>& holder) {
  if (!holder) return;
  Manager::Teardown();
  holder = nullptr;
}

template <class T>
void fireModelEvent(T& event, const char* name) {
  // A disabled or suspended event costs nothing: no dictionary is created and no subscriber is
  // called.
  if (!event.isEnabledImpl()) return;
  try {
    mzIDispatchC info = createDispatchObject(mzComStringC("scripting.dictionary"));
    invokeIgnored(info, "Add", {mzComVariantC("EventName"), mzComVariantC(name)});
    event.NotifySubscribers(info);
  } catch (...) {
    // An exception ends here, so a failing subscriber does not disturb the code that fired the
    // event.
    log(40000, mzComStringC("Event exception: ") + name);
  }
}

}  // namespace

// Only writes the trace line; it releases nothing and returns 0 in each case.
unsigned int invLeftoverReportC::serverDone() {
  log(mzLOG_TRACE, mzComStringC("Bad thing will happen soon: C++ ") + m_kind + " not destructed before KorvCadCommTerm");
  return 0;
}

// A failure is logged and gives an empty handle, so the caller has to test the result instead of
// catching.
mzIDispatchC invCreateInProcessObject(const char* name) {
  try {
    ProxyPtrT<cadObjectFactoryVBSC> factory(new cadObjectFactoryVBSC());
    return factory->CreateInProcessObject(mzComStringC(name));
  } catch (...) {
    log(40000, mzComStringC(name) + " could not be created");
    return mzIDispatchC();
  }
}

// ---- commands --------------------------------------------------------------------------------

namespace detail {

// The returned dictionary is the one the observers got with "OnBegin". The caller passes it on to
// executeComplete or executeFailed, which empty it and use it again for the closing notification.
mzIDispatchC executeBegin(const mzIDispatchC& base) {
  mzIDispatchC info = createDispatchObject(mzComStringC("scripting.dictionary"));
  invokeIgnored(base, "ClearResults", {});
  invokeIgnored(info, "RemoveAll", {});
  invokeIgnored(base, "NotifyObserver", {mzComVariantC("OnBegin"), objectValue(info)});
  return info;
}

// The parameters are cleared before the observers hear "OnComplete", whereas executeFailed clears
// them after its notification. "Success" carries the result number itself, so a result of 3
// arrives as 3 and not as a true or false.
void executeComplete(const mzIDispatchC& base, const mzIDispatchC& info, unsigned result) {
  invokeIgnored(base, "ClearParameters", {});
  invokeIgnored(info, "RemoveAll", {});
  invokeIgnored(info, "Add", {mzComVariantC("Success"), mzComVariantC(static_cast<int>(result))});
  invokeIgnored(base, "NotifyObserver", {mzComVariantC("OnComplete"), objectValue(info)});
}

// Copies code, context and text of the C++ exception into a script object, as observers reached by
// name cannot receive the C++ type. They find it under the key "Exception".
void executeFailed(const mzIDispatchC& base, const mzIDispatchC& info, const cadExceptionC& e) {
  mzIDispatchC exception = createDispatchObject(mzComStringC("brxtools.exception"));
  const struct {
    const char* name;
    mzComVariantC value;
  } properties[] = {{"Number", mzComVariantC(e.code())}, {"Source", mzComVariantC(e.context())},
                    {"Description", mzComVariantC(e.text())}};
  for (const auto& p : properties) {
    // A property set takes its new value as the single entry of the argument list.
    mzComVariantArrayC value;
    value.append(p.value);
    mzComVariantC ignored;
    mzComInvokeByName(exception, mzComStringC(p.name), proxyKindSet, value, ignored);
  }
  invokeIgnored(info, "RemoveAll", {});
  invokeIgnored(info, "Add", {mzComVariantC("Exception"), objectValue(exception)});
  invokeIgnored(base, "NotifyObserver", {mzComVariantC("OnException"), objectValue(info)});
  clearParameters(base);
}

void clearParameters(const mzIDispatchC& base) { invokeIgnored(base, "ClearParameters", {}); }

}  // namespace detail

ProxyPtrT<InvCommandManagerProxyC> InvCommandManagerProxyC::InitInstance() {
  return initSingleton(g_commandManager, "InvCommandManagerProxyC");
}

// Empties the holder; the next InitInstance makes a new manager.
void InvCommandManagerProxyC::Teardown() { g_commandManager = nullptr; }

ProxyPtrT<InvOfflineCommandManagerProxyC> InvOfflineCommandManagerProxyC::InitInstance() {
  return initSingleton(g_offlineCommandManager, "InvOfflineCommandManagerProxyC");
}

void InvOfflineCommandManagerProxyC::Teardown() { g_offlineCommandManager = nullptr; }

// ---- events ----------------------------------------------------------------------------------

int InvEventProxyC::enableImpl() {
  // The return value tells whether the state changed: 1 for a switch, 0 when it was already so.
  // disableImpl follows the same rule.
  if (m_enabled) return 0;
  m_enabled = true;
  return 1;
}

int InvEventProxyC::disableImpl() {
  if (!m_enabled) return 0;
  m_enabled = false;
  return 1;
}

void InvEventProxyC::suspend() {
  if (!m_enabled) return;
  m_enabled = false;
  // Remembers that the event was on, so that resume() switches back on only what suspend()
  // switched off. An event that was disabled at suspend() stays disabled after resume().
  m_suspended = true;
}

void InvEventProxyC::resume() {
  if (!m_suspended) return;
  m_enabled = true;
  m_suspended = false;
}

InvModelChangedEventProxyC::~InvModelChangedEventProxyC() { disableImpl(); }

int InvModelChangedEventProxyC::fire() {
  fireModelEvent(*this, "ModelChanged");
  // Returned whether or not subscribers were reached: a disabled event and a logged exception give
  // 1 as well.
  return 1;
}

InvModelSavedEventProxyC::~InvModelSavedEventProxyC() { disableImpl(); }

int InvModelSavedEventProxyC::fire() {
  fireModelEvent(*this, "ModelSaved");
  return 1;
}

namespace {
mzIDispatchC eventManagerOf(const ProxyPtrT<cadScriptingRootC>& root) {
  // Runs while the base class is being initialised, so a null root is stopped before the
  // constructor body uses root without a test. InitInstance catches the exception, logs it and
  // leaves the holder empty.
  if (!root) throw cadExceptionC(mzComStringC("no scripting root"));
  ProxyPtrT<cadEventManagerC> manager = root->GetEventManager();
  // A root without an event manager is accepted and gives the base class an empty handle.
  return manager ? manager->getDispatch() : mzIDispatchC();
}
}  // namespace

InvEventManagerProxyC::InvEventManagerProxyC(const ProxyPtrT<cadScriptingRootC>& root)
    : cadEventManagerVBST<cadEventManagerC>(eventManagerOf(root)) {
  RegisterEvent(mzComStringC("ModelChanged"), ProxyPtrT<cadEventC>(new InvModelChangedEventProxyC()));
  RegisterEvent(mzComStringC("ModelSaved"), ProxyPtrT<cadEventC>(new InvModelSavedEventProxyC()));
  RegisterCadOptions(root->GetOptionManager());
}

InvEventManagerProxyC::~InvEventManagerProxyC() {
  // Each step gets its own try: one failure does not skip the remaining steps, and no exception
  // leaves the destructor.
  const auto quietly = [](const char* what, auto&& call) {
    try {
      call();
    } catch (...) {
      log(40000, mzComStringC(what) + " failed");
    }
  };
  // The options, registered last, go first; the names below must match those used in the
  // constructor.
  quietly("UnregisterCadOptions", [&] { UnregisterCadOptions(); });
  quietly("UnregisterEvent(ModelChanged)", [&] { UnregisterEvent(mzComStringC("ModelChanged")); });
  quietly("UnregisterEvent(ModelSaved)", [&] { UnregisterEvent(mzComStringC("ModelSaved")); });
}

ProxyPtrT<InvEventManagerProxyC> InvEventManagerProxyC::InitInstance(const ProxyPtrT<cadScriptingRootC>& root) {
  // The root counts only for the call that creates the manager; later calls return the existing
  // one whatever root they pass.
  if (!g_eventManager) {
    try {
      g_eventManager = new InvEventManagerProxyC(root);
    } catch (...) {
      log(40000, mzComStringC("InvEventManagerProxyC could not be created"));
    }
  }
  return Instance();
}

ProxyPtrT<InvEventManagerProxyC> InvEventManagerProxyC::Instance() {
  // The cast is unchecked, so the holder may contain nothing but an InvEventManagerProxyC, also
  // when it is assigned through invEventManagerInstance(). An empty holder gives null.
  return ProxyPtrT<InvEventManagerProxyC>(static_cast<InvEventManagerProxyC*>(g_eventManager.get()));
}

void InvEventManagerProxyC::Teardown() { g_eventManager = nullptr; }

// ---- scripting roots -------------------------------------------------------------------------

ProxyPtrT<InvScriptingRootProxyC> InvScriptingRootProxyC::InitInstance() {
  return tracedCall(__PRETTY_FUNCTION__, __LINE__, "InitInstance()",
                    [] { return initRoot<InvScriptingRootProxyC, InvCommandManagerProxyC>(g_scriptingRoot); });
}

ProxyPtrT<InvScriptingRootProxyC> InvScriptingRootProxyC::Instance() {
  // Creates nothing: the result is null before a successful InitInstance and after Teardown.
  return tracedCall(__PRETTY_FUNCTION__, __LINE__, "Instance()", [] { return g_scriptingRoot; });
}

void InvScriptingRootProxyC::Teardown() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "Teardown()", mzLOG_TRACE);
  // The event manager is not included; it has to be dropped through its own Teardown.
  teardownRoot<InvScriptingRootProxyC, InvCommandManagerProxyC>(g_scriptingRoot);
}

ProxyPtrT<InvOfflineScriptingRootProxyC> InvOfflineScriptingRootProxyC::InitInstance() {
  return tracedCall(__PRETTY_FUNCTION__, __LINE__, "InitInstance()", [] {
    // Uses its own holder and manager class, so the offline root and the normal root are created
    // and torn down independently.
    return initRoot<InvOfflineScriptingRootProxyC, InvOfflineCommandManagerProxyC>(g_offlineScriptingRoot);
  });
}

ProxyPtrT<InvOfflineScriptingRootProxyC> InvOfflineScriptingRootProxyC::Instance() {
  return tracedCall(__PRETTY_FUNCTION__, __LINE__, "Instance()", [] { return g_offlineScriptingRoot; });
}

void InvOfflineScriptingRootProxyC::Teardown() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "Teardown()", mzLOG_TRACE);
  teardownRoot<InvOfflineScriptingRootProxyC, InvOfflineCommandManagerProxyC>(g_offlineScriptingRoot);
}

// These accessors return the holders themselves and not copies: an assignment through one changes
// what the matching InitInstance and Teardown work on.
ProxyPtrT<InvCommandManagerProxyC>& invCommandManagerInstance() { return g_commandManager; }
ProxyPtrT<cadEventManagerC>& invEventManagerInstance() { return g_eventManager; }
ProxyPtrT<InvOfflineCommandManagerProxyC>& invOfflineCommandManagerInstance() { return g_offlineCommandManager; }
ProxyPtrT<InvOfflineScriptingRootProxyC>& invOfflineScriptingRootInstance() { return g_offlineScriptingRoot; }
ProxyPtrT<InvScriptingRootProxyC>& invScriptingRootInstance() { return g_scriptingRoot; }

}  // namespace KorvCadProxies::Inv

