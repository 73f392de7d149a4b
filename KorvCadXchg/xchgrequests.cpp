/*
 * Turns each request into a call by name on the exchange service, looked up anew every time, and
 * its answer into a bool. The two dialog requests share seamlessRequest, which wants an integer;
 * the other three pack their arguments and leave the call and the conversion to booleanAnswer.
 */
#include "KorvCadXchg/xchgrequests.h"

#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/xchgcallbacks.h"

namespace KorvCadXchg {
namespace {

using KorvCadComm::displayLastInvokeException;

// The exchange service; `checked`: a missing one is traced and reported as absent.
bool exchangeService(mzComPtrT<mzIDispatch>& service, bool checked) {
  // With `checked` false this returns true even when no service was found; the call that follows
  // then fails and is shown instead of traced.
  if (createServiceDispatch("iface.xchgservice", 0, service) == 0 || !checked) return true;
  KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.xchgservive"));
  return false;
}

bool seamlessRequest(const char* method) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, method, mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (!exchangeService(service, true)) return false;
  int answer = 0;
  // A non-zero result also covers an answer that is no integer, such as "one"; an integer other
  // than 1 passes here and gives false without a message.
  if (proxyInvoke0(service, mzComStringC(method), 1, answer) != 0) {
    displayLastInvokeException();
    return false;
  }
  return answer == 1;
}

// The call's answer as a boolean; a failed call is shown.
bool booleanAnswer(const mzComPtrT<mzIDispatch>& service, const char* method, const mzComVariantArrayC& arguments) {
  mzComVariantC result;
  if (mzComInvokeByName(service, mzComStringC(method), 1, arguments, result) != 0) {
    displayLastInvokeException();
    return false;
  }
  bool answer = false;
  // toBool returns 0 on success, so an answer that does not convert, such as "maybe", is false
  // with no message.
  return result.toBool(answer) == 0 && answer;
}

}  // namespace

bool startSeamlessDialog() { return seamlessRequest("StartSeamlessDialog"); }
bool closeSeamlessDialog() { return seamlessRequest("CloseSeamlessDialog"); }

bool startGeoSearch(const mzComStringC& fileName, const mzComStringC& startupFolder) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "startGeoSearch", mzLOG_TRACE);
  // The entry stays in scope until the return, so the lookup and the call both run inside it.
  KorvCadComm::apiContextEntryC entry;
  KORV_COMM_LOG(mzLOG_TRACE, fileName);
  KORV_COMM_LOG(mzLOG_TRACE, startupFolder);
  mzComPtrT<mzIDispatch> service;
  exchangeService(service, false);
  mzComVariantArrayC arguments;
  appendStringArg(arguments, fileName);
  appendStringArg(arguments, startupFolder);
  return booleanAnswer(service, "startGeoSearch", arguments);
}

bool nativeCheckin(const mzComStringC& text) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "nativeCheckin", mzLOG_TRACE);
  KorvCadComm::apiContextEntryC entry;
  mzComPtrT<mzIDispatch> service;
  if (!exchangeService(service, true)) return false;
  mzComVariantArrayC arguments;
  appendStringArg(arguments, text);
  return booleanAnswer(service, "NativeCheckin", arguments);
}

bool postProcessNativeCheckin(metaTreePtrT& node, const mzComStringC& text) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "postProcessNativeCheckin", mzLOG_TRACE);
  KorvCadComm::apiContextEntryC entry;
  // Fetched before the service, so a node without a script object ends the request with no lookup
  // and no call.
  const mzIDispatchC object = getDispatchFromMetaObject(node, 0);
  if (!object) return false;
  mzComPtrT<mzIDispatch> service;
  exchangeService(service, false);
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(object));
  appendStringArg(arguments, text);
  return booleanAnswer(service, "postProcessNativeCheckin", arguments);
}

}  // namespace KorvCadXchg
