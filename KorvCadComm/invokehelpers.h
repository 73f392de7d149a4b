#pragma once
// By-name call helpers of the catalogue connection: argument packing, a call by name and the
// conversion of its result; interface queries; the string parameter reader of script-callable
// members; the call trace lines; and the display of failures and messages through the engine.
//
// Every helper makes its call with mzComInvokeByName, which empties the calling thread's pending
// error first. A helper returns the call's status (0 success) unless the result failed to convert:
// then the conversion error stands as the pending error and the helper returns 1. Nothing throws
// except proxyParamToString. The pending error is per thread, so a failed helper and the
// displayLastInvokeException that shows it run on the same thread.
#include <cstdint>

#include "KorvCadComm/mzappmanager.h"
#include "KorvCadComm/mzcomapiptr.h"
#include "KorvCore/loader/mzcatalogue.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/proxyobj.h"

using mzDispatchTargetT = mzComPtrT<mzIDispatch>;

// ---- calls with a result variant -------------------------------------------------------------
uint32_t proxyInvoke0Variant(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                             mzComVariantC& result);
uint32_t proxyInvokeStr1(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, mzComVariantC& result);
uint32_t proxyInvokeStr2(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, const mzComStringC& b, mzComVariantC& result);
uint32_t proxyInvokeStr4(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                         const mzComStringC& a, const mzComStringC& b, const mzComStringC& c,
                         const mzComStringC& d, mzComVariantC& result);
uint32_t proxyInvokeStrVar(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                           const mzComStringC& a, const mzComVariantC& b, mzComVariantC& result);
uint32_t proxyInvokeInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int a,
                        mzComVariantC& result);
uint32_t proxyInvokeIntStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int a,
                           const mzComStringC& b, mzComVariantC& result);
uint32_t proxyInvokeCStrStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                            const char* a, const mzComStringC& b, mzComVariantC& result);
// The object goes as the variant of its "mzIUnknown" (an empty object for an empty holder).
uint32_t proxyInvokeStrObjStr(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const char* a, const mzComPtrT<mzIUnknown>& object, const char* c,
                              mzComVariantC& result);

// ---- calls with a converted result (converting reads; `result` untouched on failure) ------------
uint32_t proxyInvoke0(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int& result);
uint32_t proxyInvokeCStrToInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const char* a, int& result);
uint32_t proxyInvokeToInt(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                          const mzComVariantArrayC& arguments, int& result);
uint32_t proxyInvokeToString0(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComVariantArrayC& arguments, mzComStringC& result);
uint32_t proxyInvokeToString2(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComStringC& a, const mzComStringC& b, mzComStringC& result);
uint32_t proxyInvokeToString3(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                              const mzComStringC& a, const mzComStringC& b, const mzComStringC& c,
                              mzComStringC& result);
// Object results: the object's "mzIDispatch"; an empty object is a failed conversion.
uint32_t proxyInvoke0ForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                 mzComPtrT<mzIDispatch>& out);
uint32_t proxyInvokeCStrForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                    const char* a, mzComPtrT<mzIDispatch>& out);
uint32_t proxyInvokeStrForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                   const mzComStringC& a, mzComPtrT<mzIDispatch>& out);
uint32_t proxyInvokeForDispatch(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                const mzComVariantArrayC& arguments, mzComPtrT<mzIDispatch>& out);
uint32_t proxyInvoke0ToApiPointer(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                  KorvCadComm::mzComApiPtrT<mzIDispatchC>& out);
uint32_t proxyInvokeToApiPointer(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                                 const mzComVariantArrayC& arguments, KorvCadComm::mzComApiPtrT<mzIDispatchC>& out);

// Two strings; the result converted to an integer (a conversion failure is recorded and gives 1).
uint32_t proxyInvoke2Str(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind, int& result,
                         const mzComStringC& a, const mzComStringC& b);
// The object as one argument (the variant of its "mzIUnknown"); the result as the call left it.
uint32_t proxyInvokeWithObject(const mzDispatchTargetT& target, const mzComStringC& method, uint32_t kind,
                               mzComVariantC& result, const mzComPtrT<mzIUnknown>& object);

// ---- direct method calls: no status; `result` is returned, a failure stays the pending error ----
mzComVariantC& invokeNoArgs(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method);
mzComVariantC& invokeWithInt(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method, int value);
mzComVariantC& invokeWithString(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method,
                                const mzComStringC& value);
mzComVariantC& invokeWithStrings(const mzIDispatchC& target, mzComVariantC& result, const mzComStringC& method,
                                 const mzComStringC& first, const mzComStringC& second);

// ---- interfaces and small helpers ------------------------------------------------------------
// A variant holding the object's "mzIUnknown"; an empty object for a null pointer.
mzComVariantC newVariantFromObject(mzIUnknown* object);
void variantFromObject(mzComVariantC& variant, mzIUnknown* object);
// The object's interface; empty for a null pointer or when the object refuses.
mzComPtrT<mzIUnknown> unknownInterfaceOf(mzIUnknown* object);
mzComPtrT<mzIDispatch> dispatchInterfaceOf(mzIUnknown* object);
mzComPtrT<mzIComAppMessageIface> appMessageInterfaceOf(mzIUnknown* object);
mzComPtrT<mzIComAppMessageIfaceExt> appMessageExtInterfaceOf(mzIUnknown* object);
mzComPtrT<mzIComServiceFramework> serviceFrameworkInterfaceOf(mzIUnknown* object);
// A component created by class name through the running-object request with the class context,
// asked for "mzIDispatch"; 0 on success, otherwise `out` is empty.
int32_t createServiceDispatch(const char* className, int32_t classContext, mzComPtrT<mzIDispatch>& out);
mzComVariantArrayC& appendIntArg(mzComVariantArrayC& arguments, int value);
mzComVariantArrayC& appendStringArg(mzComVariantArrayC& arguments, const mzComStringC& value);
// Strict reads: the string (empty when the variant holds none), the integer (0 when it holds none).
mzComStringC variantStringValue(const mzComVariantC& value);
int variantIntValue(const mzComVariantC& value);
// Result setters of member stubs.
void setResultInt(mzComVariantC& result, int value);
void setResultString(mzComVariantC& result, const mzComStringC& value);
void setResultObject(mzComVariantC& result, mzIUnknown* object);

// A member stub's string parameter: an object in it is first replaced by its default value; then
// lenient converts the value to text, strict requires a string. Throws proxyAutoTypeCastExceptionC
// (code 1) when the read fails. Returns `out`.
mzComStringC& proxyParamToString(proxyAutoTypeCastC& parameter, mzComStringC& out, bool lenient);

// ---- call trace lines (written only when the module's level admits `level`) ------------------------
// "Enter Call " + text, or "Leave Call " + text when leaving.
void traceLeaveCall(const char* file, const char* signature, int32_t line, bool leaving, const mzComStringC& text,
                    int32_t level);
// "Leave Call " + text + " -> " + the one-byte result in decimal.
void traceLeaveCallResult(uint8_t result, const char* file, const char* signature, int32_t line,
                          const mzComStringC& text, int32_t level);
// "Leave Call " + text + " -> " + result; returns result.
const mzComStringC& traceLeaveCallResultString(const mzComStringC& result, const char* file, const char* signature,
                                               int32_t line, const mzComStringC& text, int32_t level);

namespace KorvCadComm {

// One log entry of the catalogue connection at `level` (only when admitted).
void commLog(int32_t level, const char* file, const char* signature, int32_t line, const mzComStringC& text);
#define KORV_COMM_LOG(level, text) ::KorvCadComm::commLog((level), __FILE__, __PRETTY_FUNCTION__, __LINE__, (text))

// The engine's application manager; false (out empty) when the engine or the manager cannot be
// reached.
bool applicationManagerOf(mzComPtrT<mzIComApplicationManager>& out);

// Shows the calling thread's pending error through displayException; false with the log line
// "unknown invoke exception" when there is none.
bool displayLastInvokeException();
// True for an empty exception (nothing shown). Otherwise shown through the application manager's
// extended message interface, else its message interface; false when neither answers or the engine
// cannot be reached.
bool displayException(const mzComPtrT<mzIException>& exception);
// Shows the text through the application manager's message interface; false without it.
bool displayMessage(const mzComStringC& text);

}  // namespace KorvCadComm
