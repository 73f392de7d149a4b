/*
 * Turns calls by member name into invokeByName on a dispatch object. Most mzIDispatchC methods
 * pack their arguments and go through call(), which checks the handle, empties the pending error
 * and passes it as the exception slot; a failure is then traced or left to the returned status.
 * putDefaultValue, callDefault and defaultValue use a local slot instead. The free functions take
 * the same path for plain holders and add int conversion, while the variant helpers extract a
 * handle first and then follow its default members or symbol references.
 */
#include "KorvCore/loader/mzcomdsp.h"

#include <vector>

#include "KorvCore/loader/mzcatalogue.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzserverstate.h"

namespace {

constexpr uint32_t kCall = 1;
constexpr uint32_t kGet = 2;
constexpr uint32_t kSet = 4;
// Contains the method-call bit: 0x201 is 0x200 plus kCall.
constexpr uint32_t kAsyncCall = 0x201;

// The failure entries keep the line numbers log readers know them by.
constexpr int32_t kInvokeTraceLine = 321;
constexpr int32_t kInvokeAsyncTraceLine = 344;
constexpr int32_t kGetPropertyTraceLine = 237;

// Objects a default-value walk passes at most: a chain of default members that keeps handing out
// new objects ends there.
constexpr int kMaxDefaultRounds = 64;

// Hands out the store's own holder by reference, so releasing or filling it changes the pending
// error itself.
mzComPtrT<mzIException>& pendingHolder() { return mzComLastErrorStore().get(); }

// Replaces `holder`'s exception by a new one (code 1, no inner exception); left empty when the
// allocation fails.
void setException(mzComPtrT<mzIException>& holder, const mzComStringC& source, const mzComStringC& description) {
  // Emptied before the allocation, so a failed create cannot leave an older exception looking like
  // the current one.
  holder.release();
  mzComExceptionObjC* made = mzComExceptionObjC::create(source, description);
  if (!made) return;
  // Holds a reference during the query. Once it goes out of scope the holder's reference keeps the
  // exception alive, or the object goes away if the query failed.
  mzComPtrT<mzIException> keep(static_cast<mzIException*>(made));
  if (keep->queryInterface(IID_mzIException(), holder.slot()) != 0) holder.release();
}

// The trace entry of a failed call: `prefix` followed by the pending error's chain text.
void traceFailure(const mzComStringC& prefix, const char* signature, int32_t line) {
  // Tested first, so the chain text is not built when tracing is off. If building it fails later,
  // the entry consists of the prefix alone.
  if (!mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE)) return;
  mzComStringC text("");
  mzComStringC chain;
  if (mzComExceptionChainText(pendingHolder(), chain, mzComStringC("\n")) == 0) text = chain;
  mzComLogWrite(&mzComLogLevel, mzLOG_TRACE, __FILE__, signature, line, prefix + text);
}

mzComVariantArrayC oneArgument(const mzComVariantC& value) {
  mzComVariantArrayC arguments;
  arguments.append(value);
  return arguments;
}

// Identity of an object for the default-value walk.
mzComPtrT<mzIUnknown> identityOf(mzIDispatch* object) {
  // Compares by mzIUnknown, since one object can be reached through different interface pointers.
  // When that gives nothing, the pointer itself serves as the identity.
  mzComPtrT<mzIUnknown> id(object);
  if (!id) id.assign(object);
  return id;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------------

mzIDispatchC mzIDispatchC::createObject(const char* className) {
  mzComPtrT<mzIDispatch> made;
  mzIDispatchC handle;
  // Creation fills a first holder, and the handle is then set by a second query on the new object.
  // A failure in either step returns a null handle.
  if (mzComCreateInstance(className, IID_mzIDispatch(), made.slot()) == 0 && made &&
      made->queryInterface(IID_mzIDispatch(), handle.slot()) != 0)
    handle.release();
  return handle;
}

mzIDispatchC mzIDispatchC::createObjectEx(const char* className, int32_t context) {
  mzComPtrT<mzIDispatch> made;
  mzIDispatchC handle;
  if (mzComCreateInstanceEx(className, IID_mzIDispatch(), context, made.slot(), 0) == 0 && made &&
      made->queryInterface(IID_mzIDispatch(), handle.slot()) != 0)
    handle.release();
  return handle;
}

// ---- calls ---------------------------------------------------------------------------------------

bool mzComDispatchCheck(const mzComPtrT<mzIDispatch>& handle) {
  mzComPtrT<mzIException>& pending = pendingHolder();
  // Emptied for valid handles too, so an error from an earlier call is not taken for one of this
  // call. A caller that needs the old error must read it before calling again.
  pending.release();
  if (handle) return true;
  setException(pending, mzComStringC("Dispatch Call"), mzComStringC("Empty Object"));
  return false;
}

uint32_t mzIDispatchC::call(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                            mzComVariantC& result) const {
  if (!mzComDispatchCheck(*this)) return 1;
  mzComPtrT<mzIException>& pending = pendingHolder();
  pending.release();
  // The pending error itself is the exception slot, so whatever the callee stores there is visible
  // to the caller without copying. The callee's status is returned unchanged.
  return get()->invokeByName(name, flags, arguments, result, pending);
}

mzComVariantC mzIDispatchC::_invoke(const mzComStringC& name, const mzComVariantArrayC& arguments) const {
  mzComVariantC result;
  // Handled before call(), whose status 1 would also produce a trace entry. A null handle is
  // reported through the pending error only.
  if (!get()) {
    mzComDispatchCheck(*this);
    return result;
  }
  // After success the pending error is emptied again, because the callee may have left something
  // in it, for example from calls of its own on this thread, and callers read a filled holder as
  // failure.
  if (call(name, kCall, arguments, result) != 0)
    traceFailure(mzComStringC("mzIDispatchC::invoke ->"), __PRETTY_FUNCTION__, kInvokeTraceLine);
  else
    pendingHolder().release();
  return result;
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComVariantArrayC& arguments) const {
  return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const char* text) const {
  return _invoke(name, oneArgument(mzComVariantC(mzComStringC(text))));
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComStringC& a, const mzComStringC& b,
                                   const mzComStringC& c) const {
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(a)).append(mzComVariantC(b)).append(mzComVariantC(c));
  return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComStringC& a, const mzComVariantC& b) const {
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(a)).append(b);
  return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComVariantC& a, const mzComVariantC& b) const {
  mzComVariantArrayC arguments;
  arguments.append(a).append(b);
  return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComPtrT<mzIUnknown>& object) const {
  mzComVariantArrayC arguments;
  return _invoke(name, mzComAppendObjectArg(arguments, object));
}

mzComVariantC mzIDispatchC::invoke(const mzComStringC& name, const mzComPtrT<mzIUnknown>& object,
                                   const mzComStringC& text) const {
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, object).append(mzComVariantC(text));
  return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::_invokeAsync(const mzComStringC& name, const mzComVariantArrayC& arguments) const {
  mzComVariantC result;
  if (!get()) {
    mzComDispatchCheck(*this);
    return result;
  }
  // The prefix is the same as in _invoke; the signature and the line number tell the two entries
  // apart in the log.
  if (call(name, kAsyncCall, arguments, result) != 0)
    traceFailure(mzComStringC("mzIDispatchC::invoke ->"), __PRETTY_FUNCTION__, kInvokeAsyncTraceLine);
  else
    pendingHolder().release();
  return result;
}

mzComVariantC mzIDispatchC::getProperty(const mzComStringC& name) const {
  mzComVariantC result;
  if (!get()) {
    mzComDispatchCheck(*this);
    return result;
  }
  // Unlike _invoke, a successful get does not empty the pending error afterwards; it stays as the
  // callee left it.
  if (call(name, kGet, mzComVariantArrayC(), result) != 0)
    traceFailure("error:" + name + "::getProperty ->", __PRETTY_FUNCTION__, kGetPropertyTraceLine);
  return result;
}

uint32_t mzIDispatchC::getProperty(const mzComStringC& name, mzComVariantC& result) const {
  // Writes no trace entry. The caller gets the status, which is 1 for a null handle, and finds the
  // details in the pending error.
  return call(name, kGet, mzComVariantArrayC(), result);
}

mzIDispatchC mzIDispatchC::getPropertyObject(const mzComStringC& name) const {
  const mzComVariantC value = getProperty(name);
  mzIDispatchC handle;
  // The failure flag can be ignored: the handle starts null and every failing path of
  // queryDispatchOf leaves it null.
  queryDispatchOf(value, handle);
  return handle;
}

mzComVariantC mzIDispatchC::getDefaultProperty() const { return getProperty(mzComStringC("")); }

uint32_t mzIDispatchC::getDefaultProperty(mzComVariantC& result) const {
  return call(mzComStringC(""), kGet, mzComVariantArrayC(), result);
}

uint32_t mzIDispatchC::setProperty(const mzComStringC& name, const mzComVariantC& value) const {
  mzComVariantC result;
  return call(name, kSet, oneArgument(value), result);
}

uint32_t mzIDispatchC::setPropertyArgs(const mzComStringC& name, const mzComVariantArrayC& arguments) const {
  mzComVariantC result;
  return call(name, kSet, arguments, result);
}

uint32_t mzIDispatchC::setDefaultProperty(const mzComVariantC& value) const {
  return setProperty(mzComStringC(""), value);
}

uint32_t mzIDispatchC::putDefaultValue(const mzComVariantC& value) const {
  if (!get()) return 1;
  mzComVariantC result;
  // Goes around call(), which would empty the pending error. The callee's exception lands here and
  // is dropped on return, so the status is the only sign of a failure.
  mzComPtrT<mzIException> local;
  return get()->invokeByName(mzComStringC(""), kSet, oneArgument(value), result, local);
}

mzComVariantC mzIDispatchC::callDefault() const {
  mzComVariantC result;
  // A callee may write a result and still fail, so a new empty variant is returned in place of a
  // half-valid one.
  if (callDefault(result) != 0) return mzComVariantC();
  return result;
}

uint32_t mzIDispatchC::callDefault(mzComVariantC& result) const {
  if (!get()) return 1;
  mzComPtrT<mzIException> local;
  return get()->invokeByName(mzComStringC(""), kCall, mzComVariantArrayC(), result, local);
}

// Calls the default member of each object the previous call returned. If A gives B and B gives 5,
// round 0 leaves B in result and moves on to it, round 1 leaves 5, which is no object, and 5 is
// returned. If B gives A instead, A has already been passed and the variant holding A is returned.
mzComVariantC mzIDispatchC::defaultValue() const {
  mzComVariantC result;
  if (!get()) return result;
  const mzComVariantArrayC arguments;
  const mzComStringC name("");
  mzComPtrT<mzIDispatch> d(*this);
  std::vector<mzComPtrT<mzIUnknown>> passed{identityOf(d.get())};
  for (int round = 0; round < kMaxDefaultRounds; ++round) {
    mzComPtrT<mzIException> e;
    // A failing call ends the walk without clearing result, so the previous object stays in it
    // unless the callee wrote something else.
    if (d->invokeByName(name, kCall, arguments, result, e) != 0) break;
    mzComPtrT<mzIUnknown> object;
    if (result.getObject(object) != 0) break;
    mzComPtrT<mzIDispatch> next(object);
    if (!next) break;
    mzComPtrT<mzIUnknown> id = identityOf(next.get());
    bool seen = false;
    for (const mzComPtrT<mzIUnknown>& p : passed) seen = seen || p == id;
    if (seen) break;  // the chain came back: its result holds that object
    // These are counted references: an object already passed stays alive during the walk, so its
    // address cannot be reused by a new object and mistaken for a repeat.
    passed.push_back(std::move(id));
    d = std::move(next);
  }
  return result;
}

// Moves d along the chain while s shows that the current object is a symbol reference. If R1
// refers to R2 and R2 to a plain dispatch object O, d goes from R1 to R2 to O, the query for s
// then gives nothing, and O is returned. If R1 holds the number 5, the object read fails and R1
// itself is returned.
mzComVariantC mzIDispatchC::unwrapSymbols() const {
  mzComPtrT<mzIDispatch> d(*this);
  mzComPtrT<mzScriptSymbolRefI> s(d);
  std::vector<mzComPtrT<mzIUnknown>> passed;
  // There is no limit on rounds as in defaultValue; apart from reaching a value that is no
  // reference, only the list of passed references ends a cycle.
  while (s) {
    mzComPtrT<mzIUnknown> id(s);
    bool seen = false;
    for (const mzComPtrT<mzIUnknown>& p : passed) seen = seen || p == id;
    if (seen) break;  // references that refer to each other: stop at the reference reached again
    passed.push_back(std::move(id));

    const mzComVariantC value = mzComSymbolValue(s);
    mzComPtrT<mzIUnknown> object;
    if (value.getObject(object) != 0) break;  // d stays the reference
    d = mzComPtrT<mzIDispatch>(object);
    if (!d) break;
    s = mzComPtrT<mzScriptSymbolRefI>(d);
  }
  return mzComVariantC(mzComPtrT<mzIUnknown>(d));
}

uint32_t mzComCallByName(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                         const mzComVariantArrayC& arguments, mzComVariantC& result) {
  if (!mzComDispatchCheck(handle)) return 1;
  mzComPtrT<mzIException>& pending = pendingHolder();
  pending.release();
  return handle->invokeByName(name, kCall, arguments, result, pending);
}

uint32_t mzComCallByNameEx(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                           const mzComVariantArrayC& arguments, mzComVariantC& result,
                           mzComPtrT<mzIException>& exception) {
  // A null handle is reported in the pending error, and the caller's holder keeps its content,
  // because it is emptied only after this check.
  if (!mzComDispatchCheck(handle)) return 1;
  exception.release();
  return handle->invokeByName(name, kCall, arguments, result, exception);
}

uint32_t mzComCallByNameEx(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                           const mzComVariantArrayC& arguments, mzComPtrT<mzIException>& exception) {
  // The callee still needs a place for its result; it is discarded here.
  mzComVariantC result;
  return mzComCallByNameEx(handle, name, arguments, result, exception);
}

mzComVariantArrayC& mzComAppendObjectArg(mzComVariantArrayC& arguments, const mzComPtrT<mzIUnknown>& object) {
  return arguments.append(mzComVariantC(object));
}

// ---- script symbol references -----------------------------------------------------------------

mzComVariantC mzComSymbolValue(const mzComPtrT<mzScriptSymbolRefI>& ref) {
  mzComVariantC value;
  if (ref) ref->value(value);
  return value;
}

int32_t mzComSymbolValue(const mzComPtrT<mzScriptSymbolRefI>& ref, mzComVariantC& out) {
  if (!ref) return 1;
  return ref->value(out);
}

uint32_t mzComSymbolFlags(const mzComPtrT<mzScriptSymbolRefI>& ref) {
  uint32_t flags = 0;
  // The reference may have written flags before failing, so they are reset to 0.
  if (ref && ref->flags(flags) != 0) flags = 0;
  return flags;
}

void mzComQuerySymbolRef(const mzComPtrT<mzIUnknown>& object, mzComPtrT<mzScriptSymbolRefI>& out) {
  out = mzComPtrT<mzScriptSymbolRefI>(object);
}

bool mzComIsSymbolRef(const mzComPtrT<mzIUnknown>& object) {
  return static_cast<bool>(mzComPtrT<mzScriptSymbolRefI>(object));
}

bool mzComIsDispatchObject(const mzComPtrT<mzIUnknown>& object) {
  mzComPtrT<mzIUnknown> identity;
  // The second query goes to the identity object and not to the pointer passed in, so an
  // aggregated part is judged by the object that controls it.
  if (!object || object->queryInterface(IID_mzIUnknown(), identity.slot()) != 0 || !identity) return false;
  return static_cast<bool>(mzComPtrT<mzIDispatch>(identity));
}

int32_t mzComCreateSymbolRef(const char* className, mzComPtrT<mzScriptSymbolRefI>& out) {
  return mzComCreateInstance(className, IID_mzScriptSymbolRefI(), out.slot());
}

void mzComNewSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out) {
  // Releases whatever the holder had before, so a failed creation cannot pass off an older
  // reference as the new one.
  if (mzComCreateSymbolRef("MZSCR.Symbol", out) != 0) out.release();
}

void mzComNewSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out, const mzComVariantC& value) {
  mzComNewSymbolRef(out);
  // Uses putDefaultValue because its local exception slot keeps this step from changing the
  // pending error. With no reference created, the value is not used.
  if (out) mzIDispatchC(mzComPtrT<mzIUnknown>(out)).putDefaultValue(value);
}

// ---- variant members -----------------------------------------------------------------------------

int32_t mzComVariantGetDispatch(const mzComVariantC& value, mzComPtrT<mzIDispatch>& out) {
  // Read into a local holder, so out keeps its content when the value holds no object.
  mzComPtrT<mzIUnknown> object;
  if (value.isNullHandle() || value.getObject(object) != 0) return 1;
  out = mzComPtrT<mzIDispatch>(object);
  return out ? 0 : 1;
}

mzIDispatchC mzComVariantGetDispatch(const mzComVariantC& value) {
  mzIDispatchC handle;
  mzComVariantGetDispatch(value, handle);
  return handle;
}

int32_t mzComVariantGetObjectRef(const mzComVariantC& value, mzComPtrT<mzIUnknown>& out) {
  mzComPtrT<mzIUnknown> object;
  if (value.isNullHandle() || value.getObject(object) != 0) return 1;
  out = std::move(object);
  return out ? 0 : 1;
}

mzComVariantC mzComVariantDefaultValue(const mzComVariantC& value) {
  // The dispatch case comes first. A null handle is answered with a null handle, and all other
  // values, such as plain text, come back as a copy.
  if (const mzIDispatchC d = mzComVariantGetDispatch(value)) return d.defaultValue();
  if (value.isNullHandle()) return mzComVariantC::fromHandle(nullptr);
  return mzComVariantC(value);
}

mzComVariantC mzComVariantUnwrapDispatch(const mzComVariantC& value) {
  if (const mzIDispatchC d = mzComVariantGetDispatch(value)) return d.unwrapSymbols();
  if (value.isNullHandle()) return mzComVariantC::fromHandle(nullptr);
  return mzComVariantC(value);
}

// ---- by-name call functions --------------------------------------------------------------------

uint32_t mzComInvokeByName(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           const mzComVariantArrayC& arguments, mzComVariantC& result) {
  mzComPtrT<mzIException>& pending = pendingHolder();
  // Emptied before the null check, so after either outcome the pending error belongs to this call.
  // The null text differs from that of mzComDispatchCheck, which shows by which route the call
  // came.
  pending.release();
  if (!target) {
    setException(pending, mzComStringC("Invoke"), mzComStringC("Call on NULL object"));
    return 1;
  }
  return target->invokeByName(name, flags, arguments, result, pending);
}

uint32_t mzComReportConversionError(const mzComPtrT<mzIDispatch>&, const mzComStringC& name, uint32_t,
                                    const mzComVariantArrayC&, mzIException** slot) {
  const mzComStringC source("Typeconversion");
  const mzComStringC description = "Error convert return value in method '" + name + "'";
  if (slot) {
    mzComExceptionObjC* made = mzComExceptionObjC::create(source, description);
    mzIException* exception = made;
    // The new exception starts without a reference of its own, so this one is what the caller
    // takes over and must release. After a failed allocation the slot receives null.
    if (exception) exception->addRef();  // the caller's reference
    *slot = exception;
    return 0;
  }
  setException(pendingHolder(), source, description);
  return 0;
}

namespace {

uint32_t invokeForInt(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags, int& result,
                      const mzComVariantArrayC& arguments) {
  mzComVariantC r;
  uint32_t status = mzComInvokeByName(target, name, flags, arguments, r);
  // The conversion runs only after a successful call. A callee status of 5 is returned as 5 with
  // the callee's exception still pending, whereas a result that does not convert gives status 1
  // and puts the "Typeconversion" exception in the pending error.
  if (status == 0) {
    status = r.toInt(result) == 0 ? 0 : 1;
    if (status == 1) mzComReportConversionError(target, name, flags, arguments, nullptr);
  }
  return status;
}

}  // namespace

uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComStringC a) {
  return invokeForInt(target, name, flags, result, oneArgument(mzComVariantC(a)));
}

uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComStringC a, mzComStringC b, mzComStringC c) {
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(a)).append(mzComVariantC(b)).append(mzComVariantC(c));
  return invokeForInt(target, name, flags, result, arguments);
}

uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComPtrT<mzIUnknown> object) {
  mzComVariantArrayC arguments;
  return invokeForInt(target, name, flags, result, mzComAppendObjectArg(arguments, object));
}

uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComPtrT<mzIUnknown> object, mzComStringC text) {
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, object).append(mzComVariantC(text));
  return invokeForInt(target, name, flags, result, arguments);
}

uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           mzComVariantC& result, mzComPtrT<mzIUnknown> object, mzComStringC text) {
  mzComVariantArrayC arguments;
  mzComAppendObjectArg(arguments, object).append(mzComVariantC(text));
  // Without a conversion step, the status and the pending error come from the call alone.
  return mzComInvokeByName(target, name, flags, arguments, result);
}

mzComPtrT<mzIDispatch>& proxyParamToDispatch(proxyAutoTypeCastC& parameter, mzComPtrT<mzIDispatch>& out) {
  // When this throws, out is already empty, so a stub that catches the exception does not find an
  // older object in it.
  dispatchInterfaceFromVariant(out, parameter);
  return out;
}

const uint32_t& mzComLeaveCallTrace(const uint32_t& status, const char* sourceFile, const char* signature,
                                    int32_t line, const mzComStringC& name, int32_t level) {
  // The text is put together only when the level is admitted. For name "Open" and status 1 it
  // reads "Leave Call Open -> 1".
  if (mzComLogAdmits(&mzComLogLevel, level))
    mzComLogWrite(&mzComLogLevel, level, sourceFile, signature, line,
                  "Leave Call " + name + " -> " + unsignedToString(status));
  // This is the caller's own argument by reference, so a temporary passed as status must be copied
  // before the full expression ends.
  return status;
}
