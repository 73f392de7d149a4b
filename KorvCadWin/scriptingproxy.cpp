/*
 * Wraps an automation object in an engine component and gets it out again. Both directions go
 * through queryComDispatchWrapper, which asks an engine object for the wrapper interface; the
 * engine references taken on the way are held by smart pointers, so the early returns need no
 * cleanup.
 */
#include "KorvCadWin/scriptingproxy.h"

#include "KorvCadWin/tracewriters.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzserverstate.h"

namespace KorvCadWin {

int32_t queryComDispatchWrapper(mzIUnknown* object, mzComPtrT<mzIComDispatchWrapper>& out) {
  out.release();
  if (!object) return 1;
  const int32_t result = object->queryInterface(IID_mzIComDispatchWrapper(), out.slot());
  // Keeps out empty whenever the result is not 0, even if the query wrote to the slot.
  if (result != 0) out.release();
  return result;
}

mzIDispatchC createScriptingProxy(IDispatch* inDsp) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "createScriptingProxy(inDsp)", createScriptingProxy(inDsp));
  mzComPtrT<mzIDispatch> wrapper;
  if (mzComCreateInstance("comadapter.dspwrapper", wrapper) != 0 || !wrapper) return {};
  mzComPtrT<mzIComDispatchWrapper> typed;
  if (queryComDispatchWrapper(wrapper.get(), typed) != 0 || !typed) return {};
  typed->setDispatch(inDsp);
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "create ok");
  traceLeaveCallUnknown(__FILE__, __PRETTY_FUNCTION__, __LINE__, "createScriptingProxy", mzLOG_TRACE);
  return mzIDispatchC(wrapper);
}

bool resolveScriptingProxy(const mzIDispatchC& inDsp, IDispatch*& out) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "resolveScriptingProxy(inDsp,out)", resolveScriptingProxy(inDsp, out));
  out = nullptr;
  mzComPtrT<mzIComDispatchWrapper> typed;
  if (queryComDispatchWrapper(inDsp.get(), typed) != 0 || !typed) return false;
  // True means a wrapper was found; out may still be null when it holds nothing.
  typed->getDispatch(out);
  return true;
}

}  // namespace KorvCadWin
