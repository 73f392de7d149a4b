/*
 * Passes meta tree nodes to the engine's script services and turns the outcome into a bool plus an
 * optional error. The callback and option paths share one course: open a context entry, empty the
 * holder, wrap the node in a script-callable object, create the service by name and invoke it. The
 * error is fetched only when that invocation fails, so a false result with an empty holder means a
 * missing piece or, for options, an answer of 0. The shorter overloads forward to the full ones,
 * and those without a holder use a local one and display what it holds.
 */
#include "KorvCadComm/xchgcallbacks.h"

#include "KorvCadComm/globaloptions.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvMetaApi/metaread/metaobject.h"

namespace KorvCadXchg {

using KorvCadComm::apiContextEntryC;

namespace {

bool exchangeService(const char* name, mzComPtrT<mzIDispatch>& out) { return createServiceDispatch(name, 0, out) == 0; }

void addEntry(const mzIDispatchC& dictionary, const char* key, const mzComVariantC& value) {
  mzComVariantC result;
  proxyInvokeStrVar(dictionary, mzComStringC("add"), 1, mzComStringC(key), value, result);
}

// A null appName selects "SetupObject" with the object alone; otherwise the name follows as second
// argument. The choice depends on the pointer, so an empty name still goes to
// "SetupObjectWithConfigName".
bool setupOptions(metaTreePtrT anyObject, const mzComStringC* appName, mzComPtrT<mzIException>& exp) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "setupMetaCreationOptions", mzLOG_TRACE);
  apiContextEntryC entry;
  // Emptied before the first early return, so that an error from an earlier call is not taken for
  // one of this call.
  exp.release();
  const mzIDispatchC object = getDispatchFromMetaObject(anyObject, 0);
  if (!object) return false;
  mzComPtrT<mzIDispatch> service;
  if (!exchangeService("iface.metaoptionservice", service)) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(object));
  if (appName) arguments.append(mzComVariantC(*appName));
  int answer = 0;
  const mzComStringC method(appName ? "SetupObjectWithConfigName" : "SetupObject");
  if (proxyInvokeToInt(service, method, 1, arguments, answer) != 0) {
    exp = mzComGetLastError();
    return false;
  }
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  return answer != 0;
}

// Takes the holder by reference on purpose: callers pass the result and the holder in one
// expression, and the holder is read only in here, after the call that fills it has finished.
bool reported(bool result, const mzComPtrT<mzIException>& exp) {
  if (!result && exp) KorvCadComm::displayException(exp);
  return result;
}

}  // namespace

bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, const mzComVariantC& defRetValue, mzComPtrT<mzIException>& exp) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "executeCallback",
            executeCallback(callbackcode, metaPtr, sysObj, retValue, defRetValue, exp));
  KORV_COMM_LOG(mzLOG_PROGRESS, "Code :" + callbackcode);
  apiContextEntryC entry;
  // defRetValue must be a different variant from retValue, because it is read only after this
  // clear.
  retValue.clear();
  exp.release();
  if (callbackcode.length() == 0) {
    KORV_COMM_LOG(mzLOG_PROGRESS, mzComStringC("empty callback found -> ignore"));
    retValue = defRetValue;
    return true;
  }
  // Made before the service is looked up, so without a meta object the function returns before the
  // warning about a missing service.
  const mzIDispatchC metaObject = getDispatchFromMetaObject(metaPtr, 0);
  if (!metaObject) return false;
  mzComPtrT<mzIDispatch> service;
  if (!exchangeService("iface.xchgservice", service)) {
    KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.xchgservice"));
    return false;
  }
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("service found"));
  const mzIDispatchC dictionary = mzIDispatchC::createObject("scripting.dictionary");
  addEntry(dictionary, "metaobj", newVariantFromObject(metaObject.get()));
  // The key is added even when sysObj is an empty handle, so a script finds the same three keys on
  // each call.
  addEntry(dictionary, "sysobj", newVariantFromObject(sysObj.get()));
  addEntry(dictionary, "context", newVariantFromObject(entry.context().get()));

  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(callbackcode));
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(dictionary));
  // Only the status of the invocation decides the result. A script that returns 0 or False still
  // gives true here, and the caller has to look at retValue for it.
  if (mzComInvokeByName(service, mzComStringC("ExecuteCallback"), 1, arguments, retValue) == 0) return true;
  exp = mzComGetLastError();
  return false;
}

bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, mzComPtrT<mzIException>& exp) {
  return executeCallback(callbackcode, metaPtr, sysObj, retValue, mzComVariantC(), exp);
}

bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, const mzComVariantC& defRetValue) {
  mzComPtrT<mzIException> exp;
  return reported(executeCallback(callbackcode, metaPtr, sysObj, retValue, defRetValue, exp), exp);
}

bool setupMetaCreationOptions(metaTreePtrT anyObject, mzComPtrT<mzIException>& exp) {
  return setupOptions(anyObject, nullptr, exp);
}

bool setupMetaCreationOptions(metaTreePtrT anyObject, const mzComStringC& appName, mzComPtrT<mzIException>& exp) {
  return setupOptions(anyObject, &appName, exp);
}

bool setupMetaCreationOptions(metaTreePtrT anyObject) {
  mzComPtrT<mzIException> exp;
  return reported(setupOptions(anyObject, nullptr, exp), exp);
}

bool setupMetaCreationOptions(metaTreePtrT anyObject, const mzComStringC& appName) {
  mzComPtrT<mzIException> exp;
  return reported(setupOptions(anyObject, &appName, exp), exp);
}

// The node's key name tells the factory what to create; a node PART { ... } leads to
// Create("PART"). The new object knows nothing of the tree until bindNode hands it the node and
// the flag.
mzIDispatchC getDispatchFromMetaObject(metaTreePtrT node, int flag) {
  const mzComStringC key = metaObjectC(node, 0).getKeyName();
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "getDispatchFromMetaObject for:" + key, mzLOG_TRACE);
  mzComPtrT<mzIDispatch> factory;
  if (mzComCreateInstance("brxtools.metaobjectfactory", factory) != 0 || !factory) return mzIDispatchC();
  mzComVariantC made;
  proxyInvokeStr1(factory, mzComStringC("Create"), 1, key, made);
  mzComPtrT<mzIUnknown> object;
  if (made.toObject(object) != 0 || !object) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Object is ivalid"));
    return mzIDispatchC();
  }
  // Building this pointer from another interface type asks the object for prxMetaBaseI and leaves
  // it empty when the object does not offer it.
  const mzComPtrT<prxMetaBaseI> binding(object);
  if (!binding) return mzIDispatchC();
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  binding->bindNode(node, flag);
  return mzIDispatchC(object);
}

bool displayCreationWarningI(warnLevel level, const mzComStringC& source, const mzComStringC& message,
                             const mzComStringC&, const char* file, const char* function, int line) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "displayCreationWarningI", mzLOG_TRACE);
  // This first line carries the place the caller passed in, with null names turned into empty
  // text, while the lines after it carry this function's own place.
  KorvCadComm::commLog(mzLOG_TRACE, file ? file : "", function ? function : "", line, "Creation Warning: " + message);
  KORV_COMM_LOG(mzLOG_TRACE, "Level =" + mzComStringC::number(static_cast<int>(level), 10));
  KORV_COMM_LOG(mzLOG_TRACE, "Source=" + source);
  KORV_COMM_LOG(mzLOG_TRACE, "Msg   =" + message);
  return true;
}

mzComStringC dumpMetaToTempFile(metaTreePtrT node) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "dumpMetaToTempFile", mzLOG_TRACE);
  mzComPathC path;
  // Without a name nothing is written. Otherwise the file stays on disk after the return, as
  // nothing here deletes it.
  if (!path.makeTempName(mzComStringC("dumpmeta"), mzComStringC("ps3"))) return mzComStringC();
  const mzComStringC name = path.toString();
  metaObjectC(node, 0).saveToFile(name, 1, 0);
  return name;
}

}  // namespace KorvCadXchg
