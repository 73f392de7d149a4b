#pragma once
// Dispatch client and by-name call functions.
//
// mzIDispatchC is the handle through which the library calls methods and properties of component
// objects by name (engine components, the catalogue's objects, the library's own proxies). Every
// call becomes the object's invokeByName; the calling thread's pending error (mzlasterror.h) is
// emptied first and handed over as the exception slot, so a failing callee's exception ends up
// there. A call through a null handle leaves the pending error "Dispatch Call" / "Empty Object".
//
// Call flags: 1 method call, 2 property get, 4 property set; the asynchronous call sends 0x201. An
// empty member name addresses the object's default member.
//
// The by-name call functions (mzComInvokeByName, mzComInvokeMethod) do the same for a target
// holder and convert the result; every failure is reported through the status and the pending
// error, so the caller only tests the status.
//
// Script symbol references (values passed by reference from scripts) are read with
// mzComSymbolValue and mzComSymbolFlags.
#include <cstdint>
#include <type_traits>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/mzvariant.h"

class proxyAutoTypeCastC;

class mzIDispatchC : public mzComPtrT<mzIDispatch> {
 public:
  mzIDispatchC() noexcept = default;
  mzIDispatchC(const mzIDispatchC& other) = default;
  mzIDispatchC(mzIDispatchC&& other) noexcept = default;
  // The object itself, add-ref'd.
  mzIDispatchC(mzIDispatch* object) : mzComPtrT<mzIDispatch>(object) {}
  mzIDispatchC(const mzComPtrT<mzIDispatch>& object) : mzComPtrT<mzIDispatch>(object) {}
  // The source object asked for "mzIDispatch"; null when it is null or has no such interface.
  mzIDispatchC(const mzComPtrT<mzIUnknown>& source) : mzComPtrT<mzIDispatch>(source) {}
  // Any framework object or proxy: its queryInterface for "mzIDispatch"; null for a null pointer.
  template <class P, class = std::enable_if_t<std::is_base_of_v<mzIUnknown, P> && !std::is_same_v<P, mzIDispatch>>>
  mzIDispatchC(P* object) {
    if (object && object->queryInterface(IID_mzIDispatch(), slot()) != 0) release();
  }
  ~mzIDispatchC() = default;

  mzIDispatchC& operator=(const mzIDispatchC& other) = default;
  mzIDispatchC& operator=(mzIDispatchC&& other) noexcept = default;

  // A new component of the class asked for "mzIDispatch"; null when creation fails (nothing is
  // recorded as pending error).
  static mzIDispatchC createObject(const char* className);
  // The running-object request for the class (context 0 or 2 in use); null when it fails.
  static mzIDispatchC createObjectEx(const char* className, int32_t context);

  // Method call (flags 1). The pending error holds the callee's exception after a failure and is
  // empty after success; a failure is traced. Returns whatever result the callee left.
  mzComVariantC _invoke(const mzComStringC& name, const mzComVariantArrayC& arguments) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComVariantArrayC& arguments) const;
  // Argument packing forms: each argument appended to a new array in the order given.
  mzComVariantC invoke(const mzComStringC& name, const char* text) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComStringC& a, const mzComStringC& b,
                       const mzComStringC& c) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComStringC& a, const mzComVariantC& b) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComVariantC& a, const mzComVariantC& b) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComPtrT<mzIUnknown>& object) const;
  mzComVariantC invoke(const mzComStringC& name, const mzComPtrT<mzIUnknown>& object, const mzComStringC& text) const;
  // The same call with flags 0x201.
  mzComVariantC _invokeAsync(const mzComStringC& name, const mzComVariantArrayC& arguments) const;

  // Property get (flags 2, no arguments); a failure is traced.
  mzComVariantC getProperty(const mzComStringC& name) const;
  uint32_t getProperty(const mzComStringC& name, mzComVariantC& result) const;
  // The property's value as a dispatch handle; null when it is no object answering "mzIDispatch".
  mzIDispatchC getPropertyObject(const mzComStringC& name) const;
  mzComVariantC getDefaultProperty() const;
  uint32_t getDefaultProperty(mzComVariantC& result) const;

  // Property set (flags 4): the value as the one argument / the given arguments.
  uint32_t setProperty(const mzComStringC& name, const mzComVariantC& value) const;
  uint32_t setPropertyArgs(const mzComStringC& name, const mzComVariantArrayC& arguments) const;
  uint32_t setDefaultProperty(const mzComVariantC& value) const;
  // Property set of the default member with a local exception slot: the pending error is not
  // touched; 1 for a null handle.
  uint32_t putDefaultValue(const mzComVariantC& value) const;

  // Method call of the default member with a local exception slot (the pending error is not
  // touched). The first form gives an empty variant when the call fails.
  mzComVariantC callDefault() const;
  uint32_t callDefault(mzComVariantC& result) const;

  // Follows the default members while they return objects answering "mzIDispatch"; the last
  // result. A chain that comes back to an object already passed ends there with the result that
  // holds it; failures are not recorded.
  mzComVariantC defaultValue() const;

  // Follows script symbol references whose values are dispatch objects; an object variant holding
  // the last object reached ("mzIUnknown"; a reference whose value is no dispatch object is kept).
  mzComVariantC unwrapSymbols() const;

 private:
  uint32_t call(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                mzComVariantC& result) const;
};

// The null check of every call that reports "Empty Object": empties the pending error and, for a
// null handle, leaves "Dispatch Call" / "Empty Object" (code 1) in it. True when the handle is set.
bool mzComDispatchCheck(const mzComPtrT<mzIDispatch>& handle);

// Method calls through a handle (flags 1), status 0 on success; 1 and "Empty Object" for a null
// handle. Ex: the caller's exception holder instead of the pending error (emptied first).
uint32_t mzComCallByName(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                         const mzComVariantArrayC& arguments, mzComVariantC& result);
uint32_t mzComCallByNameEx(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                           const mzComVariantArrayC& arguments, mzComVariantC& result,
                           mzComPtrT<mzIException>& exception);
uint32_t mzComCallByNameEx(const mzComPtrT<mzIDispatch>& handle, const mzComStringC& name,
                           const mzComVariantArrayC& arguments, mzComPtrT<mzIException>& exception);

// Appends an object variant of the holder's object ("mzIUnknown"; a variant with no object for an
// empty holder) and returns the array.
mzComVariantArrayC& mzComAppendObjectArg(mzComVariantArrayC& arguments, const mzComPtrT<mzIUnknown>& object);

// ---- script symbol references -----------------------------------------------------------------

// The referenced value; an empty variant for an empty holder.
mzComVariantC mzComSymbolValue(const mzComPtrT<mzScriptSymbolRefI>& ref);
// The value into `out`: the reference's result, 1 for an empty holder.
int32_t mzComSymbolValue(const mzComPtrT<mzScriptSymbolRefI>& ref, mzComVariantC& out);
// The reference's flags; 0 for an empty holder.
uint32_t mzComSymbolFlags(const mzComPtrT<mzScriptSymbolRefI>& ref);
// The object's "mzScriptSymbolRefI" into out (empty when it has none).
void mzComQuerySymbolRef(const mzComPtrT<mzIUnknown>& object, mzComPtrT<mzScriptSymbolRefI>& out);
bool mzComIsSymbolRef(const mzComPtrT<mzIUnknown>& object);
// True when the object answers "mzIUnknown" and then "mzIDispatch".
bool mzComIsDispatchObject(const mzComPtrT<mzIUnknown>& object);
// A new component of the class asked for "mzScriptSymbolRefI"; the creation's result.
int32_t mzComCreateSymbolRef(const char* className, mzComPtrT<mzScriptSymbolRefI>& out);
// A new "MZSCR.Symbol" reference; with a value, that value is put into its default member. `out`
// stays empty when the creation fails.
void mzComNewSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out);
void mzComNewSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out, const mzComVariantC& value);

// ---- variant members that hand out or call dispatch handles -----------------------------------

// The held object's "mzIDispatch" into out: 1 with out untouched when the variant handle is null
// or holds no object value; otherwise out is replaced (emptied when the object is null or has no
// such interface) and the result is 0 when out ends non-empty, else 1.
int32_t mzComVariantGetDispatch(const mzComVariantC& value, mzComPtrT<mzIDispatch>& out);
// The held object as a dispatch handle; null when there is none.
mzIDispatchC mzComVariantGetDispatch(const mzComVariantC& value);
// The held object itself (no query) into out, by the same rules.
int32_t mzComVariantGetObjectRef(const mzComVariantC& value, mzComPtrT<mzIUnknown>& out);
// The held object's default value when it answers "mzIDispatch" (mzIDispatchC::defaultValue);
// otherwise a copy of the value (a null copy for a null handle).
mzComVariantC mzComVariantDefaultValue(const mzComVariantC& value);
// The same with mzIDispatchC::unwrapSymbols in place of the default value.
mzComVariantC mzComVariantUnwrapDispatch(const mzComVariantC& value);

// ---- by-name call functions --------------------------------------------------------------------

// Empties the pending error and calls the target's invokeByName with it as exception slot. An empty
// target gives 1 and the pending error "Invoke" / "Call on NULL object".
uint32_t mzComInvokeByName(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           const mzComVariantArrayC& arguments, mzComVariantC& result);

// Records that the result of a successful call did not convert: a new exception "Typeconversion" /
// "Error convert return value in method '<name>'". With a slot, the exception is stored there with
// one reference that the caller takes over (whatever the slot held is overwritten, not released);
// without one, it becomes the pending error. Returns 0.
uint32_t mzComReportConversionError(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                                    const mzComVariantArrayC& arguments, mzIException** slot);

// Calls with the arguments packed in order (strings as string variants, objects as object variants
// of their "mzIUnknown"). The int forms convert the result with mzComVariantC::toInt: status 1 and a
// "Typeconversion" pending error when it does not convert. The variant form writes the result as
// the call left it.
uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComStringC a);
uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComStringC a, mzComStringC b, mzComStringC c);
uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComPtrT<mzIUnknown> object);
uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           int& result, mzComPtrT<mzIUnknown> object, mzComStringC text);
uint32_t mzComInvokeMethod(const mzComPtrT<mzIDispatch>& target, const mzComStringC& name, uint32_t flags,
                           mzComVariantC& result, mzComPtrT<mzIUnknown> object, mzComStringC text);

// A method stub's parameter as dispatch object: its value, after automatic symbol dereference,
// must hold an object answering "mzIDispatch"; otherwise proxyAutoTypeCastExceptionC is thrown.
// Returns `out`.
mzComPtrT<mzIDispatch>& proxyParamToDispatch(proxyAutoTypeCastC& parameter, mzComPtrT<mzIDispatch>& out);

// Writes "Leave Call <name> -> <status>" at `level` when the general logging unit admits it, with
// the given source file, signature and line; returns `status`, so that an operation can end with
//   return mzComLeaveCallTrace(status, __FILE__, __PRETTY_FUNCTION__, __LINE__, "Name", 5000);
const uint32_t& mzComLeaveCallTrace(const uint32_t& status, const char* sourceFile, const char* signature,
                                    int32_t line, const mzComStringC& name, int32_t level);
