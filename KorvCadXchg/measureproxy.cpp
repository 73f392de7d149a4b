/*
 * Carries measuring calls both ways between catalogue scripts and the CAD host, and wraps requests
 * for the engine's progress objects. Script calls enter through the member table, where thin
 * wrappers turn the host's statuses into script answers. Host calls go out by name to the handler
 * object that the script has set with MeasureCallbackHandlerSet. That handler is the only shared
 * state: it is fetched as a copy under the lock and called after the lock is released. The
 * progress functions are independent of the proxy.
 */
#include "KorvCadXchg/measureproxy.h"

namespace KorvCadXchg {
namespace {

using ProxyC = cadMeasureProxyC;

// Each row gives the script name, the kind, the argument count and the stub; the count must match
// the method behind the stub, such as 4 for one text and three integers. MeasureDistanceChainStart
// leads to measureDistanceChain, not to the virtual of nearly the same name, so that a failure
// becomes a script error. The null row ends the table.
const proxyMethodS kMeasureMembers[] = {
    {"MeasureDistanceChainStart", proxyKindCall, 4, &proxyStubT<&ProxyC::measureDistanceChain>::stub},
    {"MeasureEnd", proxyKindCall, 0, &proxyStubT<&ProxyC::scriptMeasureEnd>::stub},
    {"MeasureAbort", proxyKindCall, 0, &proxyStubT<&ProxyC::scriptMeasureAbort>::stub},
    {"MeasureCallbackHandlerSet", proxyKindCall, 1, &proxyStubT<&ProxyC::measureCallbackHandlerSet>::stub},
    {"MeasureConfigure", proxyKindCall, 0, &proxyStubT<&ProxyC::scriptMeasureConfigure>::stub},
    {nullptr, 0, 0, nullptr},
};

void callHandler(const mzIDispatchC& handler, const char* method) {
  mzComVariantC ignored;
  invokeNoArgs(handler, ignored, mzComStringC(method));
}

mzIDispatchC progressFrom(uint32_t status, const mzComVariantC& result, const char* method,
                          const mzComPtrT<mzIDispatch>& factory) {
  // A failed call gives an empty handle with no conversion error; that error is kept for a call
  // that succeeded but returned no object.
  if (status != 0) return mzIDispatchC();
  mzComPtrT<mzIUnknown> object;
  if (result.getObject(object) != 0 || !object) {
    mzComReportConversionError(factory, mzComStringC(method), 1, mzComVariantArrayC(), nullptr);
    return mzIDispatchC();
  }
  return mzIDispatchC(dispatchInterfaceOf(object.get()));
}

void setRange(const mzIDispatchC& progress, const mzComVariantArrayC& numbers) {
  mzComVariantC ignored;
  mzComInvokeByName(progress, mzComStringC("SetRange"), 1, numbers, ignored);
}

}  // namespace

PROXY_DEFINE_CLASS(cadMeasureProxyC, proxyObjectC, "cadMeasureProxyC", kMeasureMembers)
static proxyAutoRegisterT<cadMeasureProxyC> s_register_cadMeasureProxyC;

cadMeasureProxyC::~cadMeasureProxyC() = default;

mzIDispatchC cadMeasureProxyC::handler() const {
  // Callers invoke the returned copy without holding the lock. The mutex is not recursive, so a
  // handler that answered a call by setting a new handler on the same thread would otherwise block
  // itself.
  std::lock_guard<std::mutex> guard(m_lock);
  return m_handler;
}

unsigned cadMeasureProxyC::LockUI() {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("LockUI()"));
  callHandler(handler(), "LockUI");
  return 0;
}

unsigned cadMeasureProxyC::UnlockUI() {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("UnlockUI()"));
  // The handler is fetched anew at each call, so this goes to the one set at this moment.
  callHandler(handler(), "UnlockUI");
  return 0;
}

unsigned cadMeasureProxyC::measureCallbackUpdate(const mzComStringC& first, const mzComStringC& second) {
  const mzIDispatchC target = handler();
  // A missing handler is reported by status alone; only a failed call, further down, is also shown
  // to the user.
  if (!target) return 1;
  int ignored = 0;
  // Delivery is judged by the status of the call; the integer the handler answers is ignored.
  if (proxyInvoke2Str(target, mzComStringC("MeasureCallbackUpdate"), 1, ignored, first, second) == 0) return 0;
  KorvCadComm::displayLastInvokeException();
  return 1;
}

unsigned cadMeasureProxyC::getHandlerProperty(const mzComStringC& name, mzComVariantC& value) {
  mzComVariantC result;
  invokeWithString(handler(), result, mzComStringC("GetProperty"), name);
  // Assigning unconditionally means that value loses its former content even when the handler
  // gives no answer.
  value = result;
  return 0;
}

unsigned cadMeasureProxyC::setHandlerProperty(const mzComStringC& name, const mzComVariantC& value) {
  mzComVariantC ignored;
  proxyInvokeStrVar(handler(), mzComStringC("SetProperty"), 1, name, value, ignored);
  return 0;
}

int cadMeasureProxyC::measureDistanceChain(mzComStringC text, int first, int second, int third) {
  // Host status 0 becomes script answer 1. Any other status leaves through the exception, so a
  // script never gets 0 from this member.
  if (measureDistanceChainStart(text, first, second, third) != 0)
    throwProxyExecuteException(mzComStringC("Error in measureDistanceChain"), mzComStringC("measureDistanceChain"), 1);
  return 1;
}

mzComVariantC cadMeasureProxyC::scriptMeasureEnd() {
  mzComVariantC result;
  // The status is not passed on; the script gets whatever measureEnd put into result, or an empty
  // variant when it put nothing there.
  measureEnd(result);
  return result;
}

// Inverts the host's convention for scripts: status 0 gives 1, and a status such as 5 gives 0.
int cadMeasureProxyC::scriptMeasureAbort() { return measureAbort() == 0 ? 1 : 0; }

int cadMeasureProxyC::measureCallbackHandlerSet(mzComPtrT<mzIDispatch> handler) {
  std::lock_guard<std::mutex> guard(m_lock);
  // The parameter hides the method handler() in this body. The new handler replaces the old one,
  // and calls that already fetched a copy finish on the old one.
  m_handler = mzIDispatchC(handler);
  return 1;
}

int cadMeasureProxyC::scriptMeasureConfigure() { return measureConfigure() == 0 ? 1 : 0; }

// ---- progress requests ------------------------------------------------------------------------------

mzIDispatchC createProgress(double minimum, double maximum, double value, bool flag) {
  mzComPtrT<mzIDispatch> factory;
  if (createServiceDispatch("progress.factory", 0, factory) != 0) return mzIDispatchC();
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(minimum));
  arguments.append(mzComVariantC(maximum));
  arguments.append(mzComVariantC(value));
  // The arguments are positional, and the flag travels as the integer 1 or 0, not as a boolean.
  arguments.append(mzComVariantC(flag ? 1 : 0));
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(factory, mzComStringC("CreateProgress"), 1, arguments, result);
  return progressFrom(status, result, "CreateProgress", factory);
}

mzIDispatchC createMarquee() {
  mzComPtrT<mzIDispatch> factory;
  if (createServiceDispatch("progress.factory", 0, factory) != 0) return mzIDispatchC();
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(factory, mzComStringC("CreateMarquee"), 1, mzComVariantArrayC(), result);
  return progressFrom(status, result, "CreateMarquee", factory);
}

void setProgressRange(const mzIDispatchC& progress, double value) {
  mzComVariantArrayC numbers;
  // Both overloads call the same SetRange member and differ only in the number of arguments: a
  // value of 40 is sent as (40), a range from 0 to 200 as (0, 200).
  numbers.append(mzComVariantC(value));
  setRange(progress, numbers);
}

void setProgressRange(const mzIDispatchC& progress, double minimum, double maximum) {
  mzComVariantArrayC numbers;
  numbers.append(mzComVariantC(minimum));
  numbers.append(mzComVariantC(maximum));
  setRange(progress, numbers);
}

void setProgressText(const mzIDispatchC& progress, const mzComStringC& text) {
  mzComVariantC ignored;
  invokeWithString(progress, ignored, mzComStringC("SetText"), text);
}

}  // namespace KorvCadXchg
