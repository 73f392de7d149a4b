// The component "comadapter.dspwrapper": wraps a COM automation object (IDispatch) so that the
// catalogue's scripts can call it by name. It answers "mzIUnknown", "mzIDispatch" and
// "mzIComDispatchWrapper" (operation 3 hands out the wrapped object, operation 5 takes the object
// to wrap).
//
// A call by name goes to the wrapped object: the name through GetIDsOfNames, the call kinds 1/2/4
// as DISPATCH_METHOD/PROPERTYGET/PROPERTYPUT (a put with its one named argument
// DISPID_PROPERTYPUT), the arguments last-to-first. Values convert both ways: empty, null, bool,
// 32/64-bit integers, doubles, strings; an object argument must be another wrapper (its object is
// passed), an object result comes back wrapped. A failure is the call's exception: source
// "'<name>' on object 'comadapter.dspwrapper'", the object's description (or the HRESULT's
// message), code the HRESULT.
#include <mutex>
#include <string>
#include <vector>

#include "com/comerror.h"
#include "com/dispatch.h"
#include "engine_core.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");
constexpr mzEngineIIDS kWrapper = nameId("mzIComDispatchWrapper");
constexpr mzEngineIIDS kWrapperClass = nameId("comadapter.dspwrapper");

// The wrapper interface as the engine declares it (same operations as the add-in's declaration).
class mzEngineComDispatchWrapperI : public mzEngineUnknownI {
 public:
  virtual int32_t getDispatch(IDispatch*& out) = 0;
  // Holds the place between the two real operations; removing or reordering it would move
  // setDispatch to another slot for callers that use this interface by position.
  virtual int32_t reserved4() = 0;
  virtual int32_t setDispatch(IDispatch* object) = 0;

 protected:
  // Protected and not virtual: nobody can delete through the interface, so lifetime runs through
  // release, and the destructor adds no slot to the operation table.
  ~mzEngineComDispatchWrapperI() = default;
};

// Declared ahead of the class because fromVariant wraps object results and the class in turn calls
// fromVariant.
mzEngineUnknownI* newWrapper(IDispatch* object);

std::u16string numberText(size_t n) {
  // Decimal digits are ASCII, so widening each char to one UTF-16 unit is exact.
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The outcome of one call. A successful hr means no failure; a failure may leave the description
// empty, and fail then fills in the text of the HRESULT.
struct failureS {
  HRESULT hr;
  std::u16string description;
};

// An engine value as a VARIANT argument (the caller clears it).
bool toVariant(const Value& value, VARIANT& out) {
  VariantInit(&out);
  // The case numbers are the positions of the alternatives in values::Value. Reordering those
  // alternatives means reordering these cases, or std::get throws. Kinds beyond 7 have no COM form
  // and end in default.
  switch (value.data.index()) {
    case 0: return true;
    case 1: out.vt = VT_NULL; return true;
    case 2: out.vt = VT_BOOL; out.boolVal = std::get<bool>(value.data) ? VARIANT_TRUE : VARIANT_FALSE; return true;
    case 3: out.vt = VT_I4; out.lVal = std::get<int32_t>(value.data); return true;
    case 4: out.vt = VT_I8; out.llVal = std::get<int64_t>(value.data); return true;
    case 5: out.vt = VT_R8; out.dblVal = std::get<double>(value.data); return true;
    case 6: {
      const std::u16string& text = std::get<std::u16string>(value.data);
      out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      // vt is set only once the string exists, so after a failed allocation the VARIANT is still
      // VT_EMPTY and the caller can clear it like the others.
      if (!out.bstrVal) return false;
      out.vt = VT_BSTR;
      return true;
    }
    case 7: {
      mzEngineUnknownI* object = std::get<values::ObjectRef>(value.data).get();
      if (!object) {
        out.vt = VT_DISPATCH;
        return true;
      }
      mzEngineUnknownI* slot = nullptr;
      // Only an object that answers the wrapper interface can cross into COM; any other engine
      // object makes the conversion fail, which call reports as a type mismatch for that argument.
      if (object->queryInterface(kWrapper, slot) != 0 || !slot) return false;
      IDispatch* wrapped = nullptr;
      // getDispatch hands over a reference of its own, which now belongs to the VARIANT and is
      // dropped by VariantClear. A wrapper that holds nothing yields null and is passed as a null
      // object.
      static_cast<mzEngineComDispatchWrapperI*>(slot)->getDispatch(wrapped);
      slot->release();
      out.vt = VT_DISPATCH;
      out.pdispVal = wrapped;
      return true;
    }
    default: return false;
  }
}

// A VARIANT result as an engine value; false for a type that has none.
bool fromVariant(const VARIANT& in, Value& out) {
  VARIANT v;
  VariantInit(&v);
  // Follows a by-reference VARIANT to its value and makes a copy owned here, so the switch sees
  // plain types and the caller's VARIANT stays untouched. The copy is cleared at the end on
  // success and failure alike.
  if (FAILED(VariantCopyInd(&v, &in))) return false;
  bool ok = true;
  switch (v.vt) {
    case VT_EMPTY: out.data = std::monostate{}; break;
    case VT_NULL: out.data = values::NullValue{}; break;
    case VT_BOOL: out.data = v.boolVal != VARIANT_FALSE; break;
    case VT_I8: out.data = int64_t{v.llVal}; break;
    case VT_UI4:
    case VT_UINT:
    case VT_UI8: {
      VARIANT wide;
      VariantInit(&wide);
      // Unsigned values go through 64 bits to keep their sign: 4294967295 in a VT_UI4 stays
      // 4294967295 instead of becoming -1. A VT_UI8 above the signed 64-bit maximum overflows and
      // has no engine form.
      ok = SUCCEEDED(VariantChangeType(&wide, &v, 0, VT_I8));
      if (ok) out.data = int64_t{wide.llVal};
      break;
    }
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_INT: case VT_ERROR: {
      VARIANT narrow;
      VariantInit(&narrow);
      // An error code is taken over bit for bit instead of being coerced as a number; 0x80020004,
      // for example, arrives as -2147352572.
      if (v.vt == VT_ERROR) {
        out.data = int32_t{v.scode};
        break;
      }
      ok = SUCCEEDED(VariantChangeType(&narrow, &v, 0, VT_I4));
      if (ok) out.data = int32_t{narrow.lVal};
      break;
    }
    case VT_R4: case VT_R8: case VT_DATE: case VT_CY: {
      VARIANT real;
      VariantInit(&real);
      // The conversion also settles the scaled and dated types: a VT_CY stored as 123400 gives
      // 12.34, and a VT_DATE gives its day count with the time of day as the fraction.
      ok = SUCCEEDED(VariantChangeType(&real, &v, 0, VT_R8));
      if (ok) out.data = real.dblVal;
      break;
    }
    // A null BSTR counts as an empty string, as is usual in COM. Taking the length from
    // SysStringLen keeps embedded zero characters.
    case VT_BSTR: out.data = std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)); break;
    case VT_DISPATCH: {
      mzEngineUnknownI* wrapper = v.pdispVal ? newWrapper(v.pdispVal) : nullptr;
      out.data = values::ObjectRef(wrapper);
      if (wrapper) wrapper->release();  // the ObjectRef holds its own reference
      break;
    }
    default: ok = false; break;
  }
  VariantClear(&v);
  return ok;
}

// Holds one IDispatch and presents it to the engine through two interfaces: the wrapper interface
// sets and fetches the object, the dispatch interface calls it by name. invokeByName takes its own
// reference to the object, call converts the arguments, invokes and converts the result back, and
// fail turns any failure into an engine exception. m_lock covers only the pointer, not the COM
// call.
class DspWrapperC final : public mzEngineComDispatchWrapperI, public mzEngineDispatchI, public CountedT<DspWrapperC> {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    // Both interfaces derive from mzEngineUnknownI, so this object has two such bases. Each answer
    // must be cast through the interface asked for, because callers such as toVariant cast the
    // pointer straight back to it. The unknown and dispatch ids share one pointer.
    mzEngineUnknownI* answer = nullptr;
    if (idEqual(id, kUnknown) || idEqual(id, kDispatch))
      answer = static_cast<mzEngineDispatchI*>(this);
    else if (idEqual(id, kWrapper))
      answer = static_cast<mzEngineComDispatchWrapperI*>(this);
    if (!answer) return 1;
    assignOut(out, answer);
    return 0;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  // The caller receives a reference and must release it. With nothing wrapped, out is null and the
  // answer is 1.
  int32_t getDispatch(IDispatch*& out) override {
    std::lock_guard<std::mutex> guard(m_lock);
    out = m_object;
    if (out) out->AddRef();
    return out ? 0 : 1;
  }
  int32_t reserved4() override { return 1; }
  int32_t setDispatch(IDispatch* object) override {
    // The new reference is taken before the old one is dropped, so setting the same object again
    // cannot destroy it in between. Null unwraps.
    if (object) object->AddRef();
    IDispatch* old = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      old = m_object;
      m_object = object;
    }
    // Released outside the lock, since the last Release can run foreign code that calls back into
    // this wrapper, and m_lock is not recursive.
    if (old) old->Release();
    return 0;
  }

  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    noteCallByName();
    // Treats the holder as the bare pointer inside it, which requires mzComPtrT to be laid out as
    // exactly one pointer.
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      IDispatch* object = nullptr;
      // This reference keeps the object alive for the whole call even if another thread replaces
      // it through setDispatch meanwhile.
      getDispatch(object);
      if (!object) return fail(name, {E_POINTER, u"no object wrapped"}, result, exception);
      Value value;
      const failureS failure = call(object, name, flags & 7u, script::argumentsOf(arguments), value);
      object->Release();
      if (FAILED(failure.hr)) return fail(name, failure, result, exception);
      script::putResult(result, value);
      return 0;
    } catch (...) {
      return 1;  // allocation failure
    }
  }

 private:
  friend class CountedT<DspWrapperC>;  // the last release deletes
  ~DspWrapperC() {
    if (m_object) m_object->Release();
  }

  static failureS call(IDispatch* object, const std::u16string& name, uint32_t kinds, const values::ArrayValue* args,
                       Value& out) {
    // An empty name skips the lookup and addresses the object's default member.
    DISPID id = DISPID_VALUE;
    if (!name.empty()) {
      LPOLESTR names[1] = {const_cast<LPOLESTR>(name.c_str())};
      const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
      if (FAILED(hr)) return {hr, {}};
    }
    const size_t count = args ? args->items.size() : 0;
    std::vector<VARIANT> arguments(count);
    for (VARIANT& v : arguments) VariantInit(&v);
    failureS failure{S_OK, {}};
    // COM wants arguments in reverse: of three, item 0 goes to slot 2 and item 2 to slot 0. For a
    // property put the new value is the last item and so lands in slot 0, where the named argument
    // must be. The loop stops at the first argument that cannot be converted; the message counts
    // from 1.
    for (size_t i = 0; i < count && SUCCEEDED(failure.hr); ++i)
      if (!toVariant(args->items[i], arguments[count - 1 - i]))
        failure = {DISP_E_TYPEMISMATCH, u"argument " + numberText(i + 1) + u" has no COM form"};
    if (SUCCEEDED(failure.hr)) {
      // A put excludes the other kinds because it needs its own parameter form: kinds 7 becomes a
      // put alone, 3 asks for method or get together, and 0 is treated like 3.
      WORD wFlags = kinds & 4u ? DISPATCH_PROPERTYPUT : 0;
      if (!wFlags) wFlags = static_cast<WORD>((kinds & 1u ? DISPATCH_METHOD : 0) | (kinds & 2u ? DISPATCH_PROPERTYGET : 0));
      if (!wFlags) wFlags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params{arguments.data(), wFlags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                        static_cast<UINT>(count), wFlags == DISPATCH_PROPERTYPUT ? 1u : 0u};
      VARIANT result;
      VariantInit(&result);
      EXCEPINFO info{};
      UINT argError = 0;
      const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, wFlags, &params,
                                        wFlags == DISPATCH_PROPERTYPUT ? nullptr : &result, &info, &argError);
      if (FAILED(hr)) {
        // The object's own code replaces DISP_E_EXCEPTION only if it is itself a failure. With
        // scode 0 the general code stays, so the result still counts as failed.
        failure.hr = hr == DISP_E_EXCEPTION && FAILED(info.scode) ? info.scode : hr;
        if (info.bstrDescription) failure.description.assign(info.bstrDescription, SysStringLen(info.bstrDescription));
      } else if (!fromVariant(result, out)) {
        failure = {DISP_E_TYPEMISMATCH, u"the result has no script form"};
      }
      // After Invoke these strings belong to the caller. The description was copied above, and
      // SysFreeString accepts null.
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      VariantClear(&result);
    }
    // Also right after a conversion that stopped early: slots not reached are still VT_EMPTY,
    // while filled ones give back their strings and object references.
    for (VARIANT& v : arguments) VariantClear(&v);
    return failure;
  }

  static uint32_t fail(const std::u16string& member, failureS failure, mzComVariantC& result,
                       mzEngineUnknownI*& exception) {
    if (failure.description.empty()) {
      // The first call, without a buffer, gives the length; the extra unit makes room for the
      // terminator, which pop_back then removes.
      failure.description.resize(korvHResultText(failure.hr, nullptr, 0) + 1);
      korvHResultText(failure.hr, failure.description.data(), static_cast<UINT>(failure.description.size()));
      failure.description.pop_back();
    }
    script::clearResult(result);
    script::storeException(exception, script::newException(u"'" + member + u"' on object 'comadapter.dspwrapper'",
                                                           failure.description, failure.hr));
    return 1;
  }

  std::mutex m_lock;
  IDispatch* m_object = nullptr;
};

// Returns a wrapper whose creation reference belongs to the caller. The wrapper adds its own
// reference to the object, so the caller keeps the one it had.
mzEngineUnknownI* newWrapper(IDispatch* object) {
  auto* wrapper = new DspWrapperC();
  wrapper->setDispatch(object);
  return static_cast<mzEngineDispatchI*>(wrapper);
}

}  // namespace

// Gives null for any other class id and when construction fails. The new wrapper is empty: calls
// by name fail with E_POINTER until setDispatch supplies an object.
mzEngineUnknownI* createDspWrapper(const mzEngineIIDS& classId) {
  if (!idEqual(classId, kWrapperClass)) return nullptr;
  try {
    return static_cast<mzEngineDispatchI*>(new DspWrapperC());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korv::engine
