/*
 * Reaches script modules in two steps, first the manager's "Modules" collection and then "Item"
 * with the module's name; loading adds a "Load" on the same collection before that lookup.
 * Evaluating an expression is separate and goes through the comm service. Modules come back as
 * dispatch handles, empty when a step yields no object.
 */
#include "KorvCadComm/korvcadcommvbs.h"

#include "KorvCadComm/globaloptions.h"

namespace KorvCadComm {
namespace {

mzIDispatchC scriptModules() {
  const mzIDispatchC manager = mzIDispatchC::createObject("brxtools.scriptmanager");
  if (!manager) return mzIDispatchC();
  return manager.getPropertyObject(mzComStringC("Modules"));
}

// A successful call is not enough: the answer must also hold a non-empty object, whose dispatch
// interface is then returned.
mzIDispatchC moduleItem(const mzIDispatchC& modules, const mzComStringC& moduleName) {
  mzComVariantC result;
  if (proxyInvokeStr1(modules, mzComStringC("Item"), 1, moduleName, result) != 0) return mzIDispatchC();
  mzComPtrT<mzIUnknown> module;
  if (result.getObject(module) != 0 || !module) return mzIDispatchC();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  return mzIDispatchC(dispatchInterfaceOf(module.get()));
}

}  // namespace

int evalVBSExpression(const mzComStringC& expression, mzComVariantC& result) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "evalVBSExpression", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (createServiceDispatch("iface.commservice", 0, service) != 0) return 0;
  // The value is collected here and copied to `result` only after success, which keeps the
  // caller's variant unchanged on failure.
  mzComVariantC value;
  if (proxyInvokeStr1(service, mzComStringC("EvalVBSExpression"), 1, expression, value) != 0) {
    displayLastInvokeException();
    return 0;
  }
  result = value;
  return 1;
}

mzIDispatchC getVBSModule(const mzComStringC& moduleName) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getVBSModule", mzLOG_TRACE);
  return moduleItem(scriptModules(), moduleName);
}

mzIDispatchC loadVBSModule(const mzComStringC& source, const mzComStringC& moduleName) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "loadVBSModule:" + source + "," + moduleName, mzLOG_TRACE);
  apiContextEntryC entry;
  const mzIDispatchC manager = mzIDispatchC::createObject("brxtools.scriptmanager");
  if (!manager) return mzIDispatchC();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  const mzIDispatchC modules = manager.getPropertyObject(mzComStringC("Modules"));
  mzComVariantC loaded;
  proxyInvokeStr2(modules, mzComStringC("Load"), 1, source, moduleName, loaded);
  // Only an integer 0 counts as a refusal. Other answers lead to the lookup by name, which then
  // decides whether a module is returned.
  if (loaded.isInt() && variantIntValue(loaded) == 0) return mzIDispatchC();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  return moduleItem(modules, moduleName);
}

}  // namespace KorvCadComm
