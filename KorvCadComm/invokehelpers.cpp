/*
 * Wraps calls by name on the engine's objects and converts what comes back. The proxyInvoke
 * functions pack their parameters into one argument array, pass it to mzComInvokeByName and return
 * a status, 0 for success. Those with a typed result go through toIntResult, toStringResult or
 * toDispatchResult, which write the result only after both call and conversion succeeded. The
 * invoke functions take the value straight from _invoke and give no status. After a failed status,
 * displayLastInvokeException fetches the last error and shows it through the application manager.
 */
#include "KorvCadComm/invokehelpers.h"

#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlasterror.h"

namespace {

mzComVariantArrayC args() { return mzComVariantArrayC(); }
mzComVariantArrayC args(const mzComVariantC& a) {
  mzComVariantArrayC out;
  out.append(a);
  return out;
}
// Builds the array in call order: the first value through the one-argument overload, the rest
// through a fold over the comma operator, which runs left to right, so args(a, b, c) gives a, b,
// c. For a single value the plain overload is preferred to this template with an empty pack, so
// the inner args(a) does not recurse.
template <class... V>
mzComVariantArrayC args(const mzComVariantC& a, const V&... rest) {
  mzComVariantArrayC out = args(a);
  (out.append(mzComVariantC(rest)), ...);
  return out;
}

// Reports a call that succeeded but gave a value of the wrong type. It returns 1 in every case, so
// the converters below can report and leave in one statement.
uint32_t conversionFailed(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                          const mzComVariantArrayC& arguments) {
  mzComReportConversionError(target, method, kind, arguments, nullptr);
  return 1;
}

// The status of a failed call is passed on unchanged; a value that does not convert gives 1. A
// caller that sees 1 therefore cannot tell from the number alone which of the two happened.
uint32_t toIntResult(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                     const mzComVariantArrayC& arguments, int& result) {
  mzComVariantC value;
  const uint32_t status = mzComInvokeByName(target, method, kind, arguments, value);
  if (status != 0) return status;
  // A local takes the conversion, so that a failing toInt cannot disturb the caller's result.
  int converted = 0;
  if (value.toInt(converted) != 0) return conversionFailed(target, method, kind, arguments);
  result = converted;
  return 0;
}

uint32_t toStringResult(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                        const mzComVariantArrayC& arguments, mzComStringC& result) {
  mzComVariantC value;
  const uint32_t status = mzComInvokeByName(target, method, kind, arguments, value);
  if (status != 0) return status;
  mzComStringC converted;
  if (value.toString(converted) != 0) return conversionFailed(target, method, kind, arguments);
  result = converted;
  return 0;
}

// A method that succeeds but returns no object counts as a conversion failure here, as does an
// object without the mzIDispatch interface. Callers may therefore use out without a further check
// once the status is 0.
uint32_t toDispatchResult(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                          const mzComVariantArrayC& arguments, mzComPtrT<mzIDispatch>& out) {
  mzComVariantC value;
  const uint32_t status = mzComInvokeByName(target, method, kind, arguments, value);
  if (status != 0) return status;
  mzComPtrT<mzIUnknown> object;
  mzComPtrT<mzIDispatch> dispatch;
  // Two steps: the variant gives up its object as mzIUnknown, and the pointer conversion then asks
  // that object for mzIDispatch, which may leave dispatch empty.
  if (value.toObject(object) == 0 && object) dispatch = mzComPtrT<mzIDispatch>(object);
  if (!dispatch) return conversionFailed(target, method, kind, arguments);
  out = dispatch;
  return 0;
}

}  // namespace

// ---- calls with a result variant -------------------------------------------------------------
uint32_t proxyInvoke0Variant(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                             mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(), result);
}
uint32_t proxyInvokeStr1(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a), result);
}
uint32_t proxyInvokeStr2(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, const mzComStringC& b, mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a, b), result);
}
uint32_t proxyInvokeStr4(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, const mzComStringC& b, const mzComStringC& c,
                         const mzComStringC& d, mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a, b, c, d), result);
}
uint32_t proxyInvokeStrVar(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                           const mzComStringC& a, const mzComVariantC& b, mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a, b), result);
}
uint32_t proxyInvokeInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int a,
                        mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a), result);
}
uint32_t proxyInvokeIntStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int a,
                           const mzComStringC& b, mzComVariantC& result) {
  return mzComInvokeByName(target, method, kind, args(a, b), result);
}
uint32_t proxyInvokeCStrStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                            const char* a, const mzComStringC& b, mzComVariantC& result) {
  // The character pointer is made a string first, so that the method receives a text argument.
  return mzComInvokeByName(target, method, kind, args(mzComStringC(a), b), result);
}
uint32_t proxyInvokeStrObjStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const char* a, const mzComPtrT<mzIUnknown>& object, const char* c,
                              mzComVariantC& result) {
  // Arguments keep the parameter order: text, object, text. The object travels as its mzIUnknown
  // interface, and a null object still takes up its place, so the last text stays third.
  return mzComInvokeByName(target, method, kind,
                           args(mzComStringC(a), newVariantFromObject(object.get()), mzComStringC(c)), result);
}

// ---- calls with a converted result -----------------------------------------------------------
uint32_t proxyInvoke0(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int& result) {
  return toIntResult(target, method, kind, args(), result);
}
uint32_t proxyInvokeCStrToInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const char* a, int& result) {
  return toIntResult(target, method, kind, args(mzComStringC(a)), result);
}
// result stands before the two texts in this parameter list, unlike in its neighbours; only a and
// b are sent to the method, in that order.
uint32_t proxyInvoke2Str(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int& result,
                         const mzComStringC& a, const mzComStringC& b) {
  mzComVariantArrayC arguments;
  appendStringArg(arguments, a);
  appendStringArg(arguments, b);
  return toIntResult(target, method, kind, arguments, result);
}

uint32_t proxyInvokeWithObject(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                               mzComVariantC& result, const mzComPtrT<mzIUnknown>& object) {
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, object);
  return mzComInvokeByName(target, method, kind, arguments, result);
}

uint32_t proxyInvokeToInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                          const mzComVariantArrayC& arguments, int& result) {
  return toIntResult(target, method, kind, arguments, result);
}
uint32_t proxyInvokeToString0(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComVariantArrayC& arguments, mzComStringC& result) {
  return toStringResult(target, method, kind, arguments, result);
}
uint32_t proxyInvokeToString2(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComStringC& a, const mzComStringC& b, mzComStringC& result) {
  return toStringResult(target, method, kind, args(a, b), result);
}
uint32_t proxyInvokeToString3(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComStringC& a, const mzComStringC& b, const mzComStringC& c,
                              mzComStringC& result) {
  return toStringResult(target, method, kind, args(a, b, c), result);
}
uint32_t proxyInvoke0ForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                 mzComPtrT<mzIDispatch>& out) {
  return toDispatchResult(target, method, kind, args(), out);
}
uint32_t proxyInvokeCStrForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                    const char* a, mzComPtrT<mzIDispatch>& out) {
  return toDispatchResult(target, method, kind, args(mzComStringC(a)), out);
}
uint32_t proxyInvokeStrForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                   const mzComStringC& a, mzComPtrT<mzIDispatch>& out) {
  return toDispatchResult(target, method, kind, args(a), out);
}
uint32_t proxyInvokeForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                const mzComVariantArrayC& arguments, mzComPtrT<mzIDispatch>& out) {
  return toDispatchResult(target, method, kind, arguments, out);
}
uint32_t proxyInvoke0ToApiPointer(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                  KorvCadComm::mzComApiPtrT<mzIDispatchC>& out) {
  return proxyInvokeToApiPointer(target, method, kind, args(), out);
}
// Same conversion as toDispatchResult, but delivered into an API pointer. On failure out is not
// touched, so a pointer that was empty before stays empty; getLocalContext builds on this.
uint32_t proxyInvokeToApiPointer(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                 const mzComVariantArrayC& arguments, KorvCadComm::mzComApiPtrT<mzIDispatchC>& out) {
  mzComPtrT<mzIDispatch> object;
  const uint32_t status = toDispatchResult(target, method, kind, arguments, object);
  if (status == 0) out.set(mzIDispatchC(object));
  return status;
}

// ---- direct method calls ----------------------------------------------------------------------
mzComVariantC& invokeNoArgs(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method) {
  // args() supplies an empty array, not a missing one. The returned reference is the caller's own
  // result, which lets the call be used inside an expression.
  result = target._invoke(method, args());
  return result;
}
mzComVariantC& invokeWithInt(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method,
                             int value) {
  result = target._invoke(method, args(value));
  return result;
}
mzComVariantC& invokeWithString(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method,
                                const mzComStringC& value) {
  result = target._invoke(method, args(value));
  return result;
}
mzComVariantC& invokeWithStrings(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method,
                                 const mzComStringC& first, const mzComStringC& second) {
  result = target._invoke(method, args(first, second));
  return result;
}

// ---- interfaces and small helpers ------------------------------------------------------------
mzComVariantC newVariantFromObject(mzIUnknown* object) {
  mzComVariantC v;
  variantFromObject(v, object);
  return v;
}
// Asks the object for mzIUnknown instead of storing the pointer as given, so the variant holds
// what the object itself answers, whichever of its bases the caller had. A null object, or one
// that refuses, leaves an empty pointer in the variant.
void variantFromObject(mzComVariantC& variant, mzIUnknown* object) {
  variant = mzComPtrT<mzIUnknown>(unknownInterfaceOf(object));
}

namespace {
// Shared by the typed queries below. An empty answer means either a null object or one without the
// interface; callers cannot tell these apart.
template <class I>
mzComPtrT<I> interfaceOf(mzIUnknown* object) {
  mzComPtrT<I> out;
  // The slot lets queryInterface fill the pointer directly. On a non-zero status it is emptied, so
  // that whatever a refusing object left there is not returned.
  if (object && object->queryInterface(mzInterfaceIdOf<I>(), out.slot()) != 0) out.release();
  return out;
}
}  // namespace

mzComPtrT<mzIUnknown> unknownInterfaceOf(mzIUnknown* object) { return interfaceOf<mzIUnknown>(object); }
mzComPtrT<mzIDispatch> dispatchInterfaceOf(mzIUnknown* object) { return interfaceOf<mzIDispatch>(object); }
mzComPtrT<mzIComAppMessageIface> appMessageInterfaceOf(mzIUnknown* object) {
  return interfaceOf<mzIComAppMessageIface>(object);
}
mzComPtrT<mzIComAppMessageIfaceExt> appMessageExtInterfaceOf(mzIUnknown* object) {
  return interfaceOf<mzIComAppMessageIfaceExt>(object);
}
mzComPtrT<mzIComServiceFramework> serviceFrameworkInterfaceOf(mzIUnknown* object) {
  return interfaceOf<mzIComServiceFramework>(object);
}

// Empties out first, so a failure never leaves a caller with the object of an earlier call.
int32_t createServiceDispatch(const char* className, int32_t classContext, mzComPtrT<mzIDispatch>& out) {
  out.release();
  mzComPtrT<mzIUnknown> object;
  // The instance is requested as mzIUnknown and then queried for mzIDispatch. A class that exists
  // but cannot be called by name thus gives 1, like a class that cannot be created.
  if (mzComCreateInstanceEx(className, IID_mzIUnknown(), classContext, object.slot(), 0) != 0 || !object) return 1;
  out = dispatchInterfaceOf(object.get());
  return out ? 0 : 1;
}

mzComVariantArrayC& appendIntArg(mzComVariantArrayC& arguments, int value) { return arguments.append(mzComVariantC(value)); }
mzComVariantArrayC& appendStringArg(mzComVariantArrayC& arguments, const mzComStringC& value) {
  return arguments.append(mzComVariantC(value));
}

mzComStringC variantStringValue(const mzComVariantC& value) {
  mzComStringC out;
  // A fresh empty string is returned, so nothing a failed getString may have written gets out.
  if (value.getString(out) != 0) return mzComStringC();
  return out;
}
// A stored 0 and a value that is no integer both give 0. Use toIntResult's callers, such as
// proxyInvokeToInt, where the difference matters.
int variantIntValue(const mzComVariantC& value) {
  int out = 0;
  return value.getInt(out) == 0 ? out : 0;
}

void setResultInt(mzComVariantC& result, int value) { result = value; }
void setResultString(mzComVariantC& result, const mzComStringC& value) { result = value; }
// Goes through variantFromObject, so script results carry objects in the same form as call
// arguments do.
void setResultObject(mzComVariantC& result, mzIUnknown* object) { variantFromObject(result, object); }

// Reads one script parameter as text for a stub such as objectStub. out is assigned after the
// check, so a parameter that cannot be read leaves it as it was.
mzComStringC& proxyParamToString(proxyAutoTypeCastC& parameter, mzComStringC& out, bool lenient) {
  // Works on a separate variant, because an object is replaced by its default value in the next
  // step and the parameter itself should keep the object.
  mzComVariantC value = parameter.value;
  if (value.isObjectType()) value = mzComVariantDefaultValue(value);
  mzComStringC read;
  // lenient selects the converting toString; otherwise getString has to find a string in the
  // variant.
  if ((lenient ? value.toString(read) : value.getString(read)) != 0) throwProxyTypeCastException();
  out = read;
  return out;
}

// ---- trace lines --------------------------------------------------------------------------------
void traceLeaveCall(const char* file, const char* signature, int32_t line, bool leaving, const mzComStringC& text,
                    int32_t level) {
  // With the text "open", leaving gives "Leave Call open" and entering gives "Enter Call open".
  KorvCadComm::commLog(level, file, signature, line, mzComStringC(leaving ? "Leave Call " : "Enter Call ") + text);
}

void traceLeaveCallResult(uint8_t result, const char* file, const char* signature, int32_t line,
                          const mzComStringC& text, int32_t level) {
  // The byte is written as a number: result 1 for "open" gives "Leave Call open -> 1".
  KorvCadComm::commLog(level, file, signature, line, "Leave Call " + text + " -> " + unsignedToString(result));
}

const mzComStringC& traceLeaveCallResultString(const mzComStringC& result, const char* file, const char* signature,
                                               int32_t line, const mzComStringC& text, int32_t level) {
  KorvCadComm::commLog(level, file, signature, line, "Leave Call " + text + " -> " + result);
  // The argument itself is handed back, so a function can trace and return its result in one
  // expression. Given a temporary, the reference is valid only until the end of that full
  // expression.
  return result;
}

// ---- error display ------------------------------------------------------------------------------
namespace KorvCadComm {

// The level test saves the writing, not the building of the text: traceLeaveCall and its
// neighbours have joined their strings before this runs.
void commLog(int32_t level, const char* file, const char* signature, int32_t line, const mzComStringC& text) {
  if (mzComLogAdmits(&mzComLogLevel, level)) mzComLogWrite(&mzComLogLevel, level, file, signature, line, text);
}

// Goes from the engine to its manager afresh on each call. Every step checks the status and the
// pointer, as a call may report 0 and still give nothing.
bool applicationManagerOf(mzComPtrT<mzIComApplicationManager>& out) {
  out.release();
  mzComPtrT<mzIComEngine> engine;
  if (mzComGetEngineRemote(engine) != 0 || !engine) return false;
  mzComPtrT<mzIUnknown> manager;
  if (engine->getApplicationManager(manager.slot()) != 0 || !manager) return false;
  // The conversion asks for the manager interface and can come back empty, so the answer is taken
  // from out itself.
  out = mzComPtrT<mzIComApplicationManager>(manager);
  return static_cast<bool>(out);
}

// Call it directly after the failing call, before another one can replace the last error. It
// returns false when no error is recorded or when no display could be reached.
bool displayLastInvokeException() {
  const mzComPtrT<mzIException> last = mzComGetLastError();
  if (!last) {
    KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("unknown invoke exception"));
    return false;
  }
  KORV_COMM_LOG(mzLOG_WARNING, mzComExceptionText(last, mzComStringC("\n")));
  return displayException(last);
}

// Tries the extended interface first, because it takes the exception object itself; the plain
// message interface gets only the text built from it. True means that the exception was handed
// over or that there was none, as the status of the show calls is not looked at.
bool displayException(const mzComPtrT<mzIException>& exception) {
  if (!exception) return true;
  const mzComStringC text = mzComExceptionText(exception, mzComStringC("\n"));
  KORV_COMM_LOG(mzLOG_PROGRESS, "displayException :" + text);
  mzComPtrT<mzIComApplicationManager> manager;
  // Without a manager there is nobody to show the exception, so the log line above is then its
  // only trace.
  if (!applicationManagerOf(manager)) return false;
  if (mzComPtrT<mzIComAppMessageIfaceExt> ext = appMessageExtInterfaceOf(manager.get())) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
    ext->showException(exception.get(), mzComStringC());
    return true;
  }
  if (mzComPtrT<mzIComAppMessageIface> message = appMessageInterfaceOf(manager.get())) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
    message->showMessage(text);
    return true;
  }
  return false;
}

// Uses the plain message interface alone, since there is no exception object to pass on. False
// means that the manager or that interface could not be had, and the text is then found only in
// the trace.
bool displayMessage(const mzComStringC& text) {
  KORV_COMM_LOG(mzLOG_TRACE, "DisplayMessage:" + text);
  mzComPtrT<mzIComApplicationManager> manager;
  if (!applicationManagerOf(manager)) return false;
  mzComPtrT<mzIComAppMessageIface> message = appMessageInterfaceOf(manager.get());
  if (!message) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("Checkpoint"));
  message->showMessage(text);
  return true;
}

}  // namespace KorvCadComm
