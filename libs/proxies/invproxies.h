#pragma once
// The host's implementations of the CAD proxy interfaces, the add-in's application proxy, and the
// process-wide instances of the host-side proxies.
//
// Commands and events made here keep their parameters, results and subscriptions in engine objects
// ("iface.cadcommandbase", "iface.cadeventbase") made through the object factory; a command's run
// step and an event's enabled state are native. The command managers forward to the engine's
// "iface.cadcommandmanager"; the event manager forwards to the scripting root's and registers the
// two host events ("ModelChanged", "ModelSaved") with it; the scripting roots wrap the engine
// object "iface.inventor" of the script package "package.cadproxy.inventor".
#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "ifaces/libs/KorvCadProxies/cadexception.h"
#include "ifaces/libs/KorvCadProxies/cadserviceproxies.h"

namespace KorvCadProxies::Inv {

// Reports, when the engine stops, a command or event still alive: it is not released then.
class invLeftoverReportC final : public mzComServerStateEventC {
 public:
  explicit invLeftoverReportC(const char* kind) : mzComServerStateEventC(0), m_kind(kind) {}
  invLeftoverReportC(const invLeftoverReportC&) = delete;
  invLeftoverReportC& operator=(const invLeftoverReportC&) = delete;
  unsigned int serverDone() override;

 private:
  const char* m_kind;  // "CadCommand" or "CadEvent"
};

// The failure rule of a hook: a cadExceptionC becomes the framework's execution exception with
// the same code, context and text.
template <class F>
decltype(auto) invHook(F&& hook) {
  try {
    return std::forward<F>(hook)();
  } catch (const cadExceptionC& e) {
    throwProxyExecuteException(e.text(), e.context(), e.code());
  }
}

// Builds the engine object of that name through a temporary object factory; an empty handle
// when it cannot be made.
mzIDispatchC invCreateInProcessObject(const char* name);

// ---- commands --------------------------------------------------------------------------------

template <class T>
class cadCommandImplT : public T {
 public:
  cadCommandImplT() : m_leftover("CadCommand"), m_base(invCreateInProcessObject("iface.cadcommandbase")) {}

  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  ProxyPtrT<cadCommandC> Clone() override {
    return invHook([&] { return cloneImpl(); });
  }
  int Reset() override { return cadForwardT<int>::call(m_base, "Reset"); }
  mzComStringC GetName() override { return cadForwardT<mzComStringC>::call(m_base, "GetName"); }
  int SetName(mzComStringC name) override { return cadForwardT<int, mzComStringC>::call(m_base, "SetName", name); }
  int AddParameterName(mzComStringC name) override {
    return cadForwardT<int, mzComStringC>::call(m_base, "AddParameterName", name);
  }
  mzComVariantArrayC GetParameterNames() override {
    return cadForwardT<mzComVariantArrayC>::call(m_base, "GetParameterNames");
  }
  bool HasParameter(mzComStringC name) override {
    return cadForwardT<bool, mzComStringC>::call(m_base, "HasParameter", name);
  }
  mzComVariantC GetParameter(mzComStringC name) override {
    return cadForwardT<mzComVariantC, mzComStringC>::call(m_base, "GetParameter", name);
  }
  int SetParameter(mzComStringC name, mzComVariantC value) override {
    return cadForwardT<int, mzComStringC, mzComVariantC>::call(m_base, "SetParameter", name, value);
  }
  int AddResultName(mzComStringC name) override {
    return cadForwardT<int, mzComStringC>::call(m_base, "AddResultName", name);
  }
  mzComVariantArrayC GetResultNames() override { return cadForwardT<mzComVariantArrayC>::call(m_base, "GetResultNames"); }
  bool HasResult(mzComStringC name) override { return cadForwardT<bool, mzComStringC>::call(m_base, "HasResult", name); }
  mzComVariantC GetResult(mzComStringC name) override {
    return cadForwardT<mzComVariantC, mzComStringC>::call(m_base, "GetResult", name);
  }
  int SetResult(mzComStringC name, mzComVariantC value) override {
    return cadForwardT<int, mzComStringC, mzComVariantC>::call(m_base, "SetResult", name, value);
  }
  int MergeOptions(cadArg<cadDispatchOfVariant> options) override {
    return cadForwardT<int, cadDispatchOfVariant>::call(m_base, "MergeOptions", options);
  }
  // The run step between "OnBegin" and "OnComplete" (or "OnException") notices to the observers.
  int Execute() override;

  // The command base object (parameters, results, observers).
  const mzIDispatchC& commandBase() const { return m_base; }

 protected:
  // The clone step; none by default.
  virtual ProxyPtrT<cadCommandC> cloneImpl() { throw cadExceptionC(mzComStringC(kCadNotImplemented)); }
  // The run step of a concrete command; its result is Execute's.
  virtual unsigned executeImpl() = 0;

 private:
  invLeftoverReportC m_leftover;
  mzIDispatchC m_base;
};

// Execute's by-name steps, shared by every command class.
namespace detail {
mzIDispatchC executeBegin(const mzIDispatchC& base);
void executeComplete(const mzIDispatchC& base, const mzIDispatchC& info, unsigned result);
void executeFailed(const mzIDispatchC& base, const mzIDispatchC& info, const cadExceptionC& e);
void clearParameters(const mzIDispatchC& base);
}  // namespace detail

template <class T>
int cadCommandImplT<T>::Execute() {
  mzIDispatchC info;
  try {
    info = detail::executeBegin(m_base);
    const unsigned result = executeImpl();
    detail::executeComplete(m_base, info, result);
    return static_cast<int>(result);
  } catch (const cadExceptionC& e) {
    detail::executeFailed(m_base, info, e);
    throwProxyExecuteException(e.text(), e.context(), e.code());
  } catch (...) {
    // No stale parameters for the next run, whatever stopped this one.
    detail::clearParameters(m_base);
    throw;
  }
}

class InvCommandProxyC : public cadCommandImplT<cadCommandC> {
  PROXY_DECLARE_CLASS(InvCommandProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandImplT<cadCommandC>)
};

class InvCommandManagerProxyC : public cadCommandManagerVBST<cadCommandManagerC> {
  PROXY_DECLARE_CLASS(InvCommandManagerProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandManagerVBST<cadCommandManagerC>)
  // The singleton, made on the first call (empty when it cannot be made).
  static ProxyPtrT<InvCommandManagerProxyC> InitInstance();
  static void Teardown();
};

class InvOfflineCommandManagerProxyC : public cadCommandManagerVBST<cadCommandManagerC> {
  PROXY_DECLARE_CLASS(InvOfflineCommandManagerProxyC)

 public:
  PROXY_QUERY_OWN_ID(cadCommandManagerVBST<cadCommandManagerC>)
  static ProxyPtrT<InvOfflineCommandManagerProxyC> InitInstance();
  static void Teardown();
};

// ---- events ----------------------------------------------------------------------------------

template <class T>
class cadEventImplT : public T {
 public:
  cadEventImplT() : m_leftover("CadEvent"), m_base(invCreateInProcessObject("iface.cadeventbase")) {}

  mzIDispatchC getDispatch() override { return mzIDispatchC(static_cast<mzIDispatch*>(this)); }
  bool IsEnabled() override {
    return invHook([&] { return isEnabledImpl(); });
  }
  int Enable() override {
    return invHook([&] { return enableImpl(); });
  }
  int Disable() override {
    return invHook([&] { return disableImpl(); });
  }
  int GetCountSubscriptions() override { return cadForwardT<int>::call(m_base, "GetCountSubscriptions"); }
  int AddSubscription(mzIDispatchC subscriber, mzComStringC name) override {
    return cadForwardT<int, mzIDispatchC, mzComStringC>::call(m_base, "AddSubscription", subscriber, name);
  }
  int RemoveSubscription(int index) override { return cadForwardT<int, int>::call(m_base, "RemoveSubscription", index); }
  // Raises the event: the subscribers get the information object.
  int NotifySubscribers(const mzIDispatchC& info) {
    return cadForwardT<int, mzIDispatchC>::call(m_base, "NotifySubscribers", info);
  }

  virtual bool isEnabledImpl() = 0;
  virtual int enableImpl() = 0;
  virtual int disableImpl() = 0;

 private:
  invLeftoverReportC m_leftover;
  mzIDispatchC m_base;
};

// A host event the add-in can switch off and on, and suspend around a build.
class InvEventProxyC : public cadEventImplT<cadEventC> {
 public:
  bool isEnabledImpl() override { return m_enabled; }
  // 1 when the state changed, 0 when it already was so.
  int enableImpl() override;
  int disableImpl() override;
  // When enabled: disabled and marked suspended.
  void suspend();
  // When suspended: enabled again.
  void resume();
  bool isSuspended() const { return m_suspended; }

 private:
  bool m_enabled = false;
  bool m_suspended = false;
};

class InvModelChangedEventProxyC : public InvEventProxyC {
  PROXY_DECLARE_CLASS(InvModelChangedEventProxyC)

 public:
  PROXY_QUERY_OWN_ID(InvEventProxyC)
  ~InvModelChangedEventProxyC() override;
  // When enabled, notifies the subscribers with "EventName" = "ModelChanged". Always 1; a failed
  // notice is logged, never thrown into the host's event handler.
  int fire();
};

class InvModelSavedEventProxyC : public InvEventProxyC {
  PROXY_DECLARE_CLASS(InvModelSavedEventProxyC)

 public:
  PROXY_QUERY_OWN_ID(InvEventProxyC)
  ~InvModelSavedEventProxyC() override;
  // As InvModelChangedEventProxyC::fire, with "ModelSaved".
  int fire();
};

// The scripting root's event manager with the two host events registered.
class InvEventManagerProxyC : public cadEventManagerVBST<cadEventManagerC> {
 public:
  // Registers "ModelChanged", "ModelSaved" and the root's CAD options; raises what a failing
  // forwarded call raises.
  explicit InvEventManagerProxyC(const ProxyPtrT<cadScriptingRootC>& root);
  // Unregisters the options and both events; failures there are logged.
  ~InvEventManagerProxyC() override;

  // The singleton over the root, made on the first call (empty when it cannot be made).
  static ProxyPtrT<InvEventManagerProxyC> InitInstance(const ProxyPtrT<cadScriptingRootC>& root);
  static ProxyPtrT<InvEventManagerProxyC> Instance();
  static void Teardown();
};

// ---- scripting roots -------------------------------------------------------------------------

class InvScriptingRootProxyC : public cadScriptingRootVBST<cadScriptingRootC> {
  PROXY_DECLARE_CLASS(InvScriptingRootProxyC)

 public:
  explicit InvScriptingRootProxyC(const mzIDispatchC& root) : cadScriptingRootVBST<cadScriptingRootC>(root) {}
  PROXY_QUERY_OWN_ID(cadScriptingRootVBST<cadScriptingRootC>)

  // The root singleton, made on the first call with its command manager (empty when the root
  // cannot be made). Loads "package.cadproxy.inventor" and wraps its "iface.inventor" object.
  static ProxyPtrT<InvScriptingRootProxyC> InitInstance();
  // The singleton; empty before InitInstance and after Teardown.
  static ProxyPtrT<InvScriptingRootProxyC> Instance();
  // Releases the command manager, then the root.
  static void Teardown();
};

// The same for an offline root, with singletons of its own.
class InvOfflineScriptingRootProxyC : public cadScriptingRootVBST<cadScriptingRootC> {
  PROXY_DECLARE_CLASS(InvOfflineScriptingRootProxyC)

 public:
  explicit InvOfflineScriptingRootProxyC(const mzIDispatchC& root) : cadScriptingRootVBST<cadScriptingRootC>(root) {}
  PROXY_QUERY_OWN_ID(cadScriptingRootVBST<cadScriptingRootC>)

  static ProxyPtrT<InvOfflineScriptingRootProxyC> InitInstance();
  static ProxyPtrT<InvOfflineScriptingRootProxyC> Instance();
  static void Teardown();
};

// The holders of the singletons above, which InitInstance fills and Teardown empties.
ProxyPtrT<InvCommandManagerProxyC>& invCommandManagerInstance();
ProxyPtrT<cadEventManagerC>& invEventManagerInstance();
ProxyPtrT<InvOfflineCommandManagerProxyC>& invOfflineCommandManagerInstance();
ProxyPtrT<InvOfflineScriptingRootProxyC>& invOfflineScriptingRootInstance();
ProxyPtrT<InvScriptingRootProxyC>& invScriptingRootInstance();

}  // namespace KorvCadProxies::Inv

#include "libs/proxies/appproxy.h"
