// The host's IDispatch: QueryInterface, names, type information and Invoke by the member tables.
#include "platform/inventor/core/hostobject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/inventor/core/dispatchsteps.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/docevents.h"
#include "win/unicode.h"

namespace {

// Serves COM automation calls on host objects from the constant class tables. Invoke checks the
// thread, finds the member along the base chain, gives the fault rules a chance to take the call
// and otherwise hands over to invokeMember. That converts the arguments to the row's types, runs
// the handler on a hostCallC over the same argument vector, and copies out values and the result
// back. Errors thrown on the way are stored as the application's last error, which Invoke then
// turns into exception information and a log entry.
std::vector<const char*> classChain(const hostClassS& cls) {
  std::vector<const char*> chain;
  for (const hostClassS* c = &cls; c; c = c->base) chain.push_back(c->name);
  return chain;
}

// The braced form takes 38 characters and a null, so 40 is enough. QI fault rules are matched
// against this text.
std::string iidText(REFIID iid) {
  OLECHAR buf[40];
  StringFromGUID2(iid, buf, 40);
  return hostUtf8(buf);
}

// Types without a case of their own, none and variant, become VT_VARIANT.
VARTYPE vtOf(hostVtE t) {
  switch (t) {
    case hostVtE::i2: return VT_I2;
    case hostVtE::i4: return VT_I4;
    case hostVtE::r8: return VT_R8;
    case hostVtE::boolean: return VT_BOOL;
    case hostVtE::bstr: return VT_BSTR;
    case hostVtE::obj: return VT_DISPATCH;
    case hostVtE::arrR8: return VT_ARRAY | VT_R8;
    case hostVtE::arrI4: return VT_ARRAY | VT_I4;
    case hostVtE::arrBstr: return VT_ARRAY | VT_BSTR;
    case hostVtE::arrVariant: return VT_ARRAY | VT_VARIANT;
    default: return VT_VARIANT;
  }
}

// A one-dimensional array of `vt` from an array argument of any element type that converts.
HRESULT coerceArray(const VARIANT& in, VARTYPE elem, _variant_t& out) {
  if (!(in.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  SAFEARRAY* sa = (in.vt & VT_BYREF) ? (in.pparray ? *in.pparray : nullptr) : in.parray;
  // A null array is accepted and passed on as an empty value; arrayDoubles later reads that as no
  // elements.
  if (!sa) {
    out = _variant_t();
    return S_OK;
  }
  if (SafeArrayGetDim(sa) != 1) return DISP_E_TYPEMISMATCH;
  VARTYPE have = VT_EMPTY;
  SafeArrayGetVartype(sa, &have);
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  // The element types agree, so the array is copied whole. The copy belongs to the argument, and a
  // handler cannot alter the caller's array through it.
  if (have == elem) {
    SAFEARRAY* copy = nullptr;
    if (FAILED(SafeArrayCopy(sa, &copy))) return E_OUTOFMEMORY;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | elem;
    v.parray = copy;
    out.Attach(v);
    return S_OK;
  }
  // Elements are converted only when one side is an array of variants. A VT_I4 array for an R8
  // parameter is refused, while a variant array holding integers is converted element by element.
  if (have != VT_VARIANT && elem != VT_VARIANT) return DISP_E_TYPEMISMATCH;
  // The caller's lower bound is kept: bounds 1 to 3 make a vector of 3 elements starting at 1, so
  // the same index i serves both arrays.
  SAFEARRAY* made = SafeArrayCreateVector(elem, lo, static_cast<ULONG>(hi - lo + 1));
  if (!made) return E_OUTOFMEMORY;
  for (LONG i = lo; i <= hi; ++i) {
    _variant_t item;
    if (have == VT_VARIANT) {
      VARIANT src;
      VariantInit(&src);
      SafeArrayGetElement(sa, &i, &src);
      item.Attach(src);
    } else {
      // Read one element of a typed array into a variant.
      VARIANT src;
      VariantInit(&src);
      src.vt = have;
      // The value members of a VARIANT share one address, so the element lands in the member that
      // src.vt names. item then owns it and frees a string at the end of the turn.
      SafeArrayGetElement(sa, &i, &src.llVal);
      item.Attach(src);
    }
    if (elem == VT_VARIANT) {
      SafeArrayPutElement(made, &i, static_cast<VARIANT*>(&item));
      continue;
    }
    _variant_t conv;
    if (FAILED(VariantChangeType(&conv, &item, 0, elem))) {
      SafeArrayDestroy(made);
      return DISP_E_TYPEMISMATCH;
    }
    // SafeArrayPutElement expects a BSTR itself but the address of a number. It stores its own
    // copy, so conv still frees its string.
    void* p = elem == VT_BSTR ? static_cast<void*>(conv.bstrVal) : static_cast<void*>(&conv.llVal);
    SafeArrayPutElement(made, &i, p);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | elem;
  v.parray = made;
  out.Attach(v);
  return S_OK;
}

// Converts one argument to the row's type.
HRESULT coerce(const VARIANT& in, const hostParamS& p, _variant_t& out) {
  switch (p.type) {
    case hostVtE::variant:
      // Follows a by-reference variant to its value, so the handler gets a copy and not the
      // caller's variable.
      return VariantCopyInd(&out, &in);
    case hostVtE::obj: {
      _variant_t d;
      if (FAILED(VariantChangeType(&d, &in, 0, VT_DISPATCH))) return DISP_E_TYPEMISMATCH;
      // The pointer carries no reference of its own; d keeps the object alive while its class is
      // checked. Null and foreign objects both end in E_INVALIDARG, as does an object of an
      // unrelated class.
      hostObjectC* o = hostObjectC::fromUnknown(d.pdispVal);
      if (!o || (p.objClass && !hostIsA(o->hostClass(), *p.objClass))) return E_INVALIDARG;
      out = std::move(d);
      return S_OK;
    }
    case hostVtE::arrR8:
    case hostVtE::arrI4:
    case hostVtE::arrBstr:
    case hostVtE::arrVariant:
      return coerceArray(in, static_cast<VARTYPE>(vtOf(p.type) & ~VT_ARRAY), out);
    default: {
      const HRESULT hr = VariantChangeType(&out, &in, 0, vtOf(p.type));
      // Conversion errors are reported alike, so 70000 for an I2 parameter is a type mismatch and
      // not an overflow.
      return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }
  }
}

// The elements of a number array argument (ARR(R8)); none for any other value.
std::vector<double> arrayDoubles(const VARIANT& v) {
  std::vector<double> out;
  // Only an array held by value with exactly this element type is read. Arguments that went
  // through coerceArray have that form.
  if (v.vt != (VT_ARRAY | VT_R8) || !v.parray) return out;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  for (LONG k = lo; k <= hi; ++k) {
    double d = 0;
    SafeArrayGetElement(v.parray, &k, &d);
    out.push_back(d);
  }
  return out;
}

// False when a number argument, or an element of a number array, is NaN or infinite: the kernel
// would compute with it (a ray from such a point never ends its search).
bool finiteArgument(const VARIANT& v) {
  switch (v.vt) {
    case VT_R8: return std::isfinite(v.dblVal);
    case VT_R4: return std::isfinite(v.fltVal);
    case VT_ARRAY | VT_R8: {
      const std::vector<double> values = arrayDoubles(v);
      return std::all_of(values.begin(), values.end(), [](double d) { return std::isfinite(d); });
    }
    default: return true;
  }
}

_variant_t defaultValue(const hostParamS& p) {
  const hostDefaultS& d = p.def;
  _variant_t v;
  switch (d.kind) {
    case hostDefaultS::kindE::missing:
    // An optional parameter with no stated default is treated like one declared missing, so the
    // handler can tell with isMissing that it was left out.
    case hostDefaultS::kindE::none:
      return korvMissingArgument();
    case hostDefaultS::kindE::number: v = _variant_t(d.number); break;
    case hostDefaultS::kindE::flag: v = _variant_t(d.flag); break;
    case hostDefaultS::kindE::text: v = _variant_t(d.text); break;
  }
  // Numeric defaults are stored as double. A default of 5 reaches an I4 parameter as the integer 5
  // after the conversion below, but a variant parameter as the double 5.
  if (p.type == hostVtE::variant || p.type == hostVtE::obj) return v;
  _variant_t conv;
  if (FAILED(VariantChangeType(&conv, &v, 0, vtOf(p.type)))) return v;
  return conv;
}

// Writes an out value through a by-reference argument.
HRESULT writeThrough(VARIANT& target, _variant_t& value) {
  if (target.vt == (VT_BYREF | VT_VARIANT)) {
    if (!target.pvarVal) return E_POINTER;
    // Releases what the caller's variant held before it is overwritten. Detach then passes
    // ownership on, so the value is not freed twice.
    VariantClear(target.pvarVal);
    *target.pvarVal = value.Detach();
    return S_OK;
  }
  const VARTYPE vt = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
  if (!target.byref) return E_POINTER;
  if (vt & VT_ARRAY) {
    // The handler set nothing, so the caller's array stays as it was.
    if (value.vt == VT_EMPTY) return S_OK;
    if (value.vt != vt) return DISP_E_TYPEMISMATCH;
    if (*target.pparray) SafeArrayDestroy(*target.pparray);
    *target.pparray = value.Detach().parray;
    return S_OK;
  }
  // The caller's variable decides the type: a double result of 2.6 written to a VT_I4 variable
  // arrives as 3.
  _variant_t conv;
  if (FAILED(VariantChangeType(&conv, &value, 0, vt))) return DISP_E_TYPEMISMATCH;
  switch (vt) {
    case VT_I2: *target.piVal = conv.iVal; break;
    case VT_I4: *target.plVal = conv.lVal; break;
    case VT_INT: *target.pintVal = conv.intVal; break;
    case VT_R8: *target.pdblVal = conv.dblVal; break;
    case VT_BOOL: *target.pboolVal = conv.boolVal; break;
    case VT_BSTR:
      // The old string belongs to the variable and is freed before being replaced. SysFreeString
      // accepts null, whereas Release below needs the test.
      SysFreeString(*target.pbstrVal);
      *target.pbstrVal = conv.Detach().bstrVal;
      break;
    case VT_DISPATCH:
      if (*target.ppdispVal) (*target.ppdispVal)->Release();
      *target.ppdispVal = conv.Detach().pdispVal;
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

std::string summary(const VARIANT& v) {
  char buf[64];
  const VARIANT* p = &v;
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) p = v.pvarVal;
  switch (p->vt & ~VT_BYREF) {
    case VT_EMPTY: return "empty";
    case VT_I2: std::snprintf(buf, sizeof buf, "%d", (p->vt & VT_BYREF) ? *p->piVal : p->iVal); return buf;
    case VT_I4: case VT_INT: std::snprintf(buf, sizeof buf, "%d", static_cast<int>((p->vt & VT_BYREF) ? *p->plVal : p->lVal)); return buf;
    case VT_R8: std::snprintf(buf, sizeof buf, "%g", (p->vt & VT_BYREF) ? *p->pdblVal : p->dblVal); return buf;
    case VT_BOOL: return ((p->vt & VT_BYREF) ? *p->pboolVal : p->boolVal) ? "true" : "false";
    case VT_BSTR: {
      std::string s = hostUtf8((p->vt & VT_BYREF) ? (*p->pbstrVal ? *p->pbstrVal : u"") : (p->bstrVal ? p->bstrVal : u""));
      // Keeps log entries short: text over 24 UTF-8 bytes is cut and marked with dots.
      if (s.size() > 24) s = s.substr(0, 24) + "...";
      return "\"" + s + "\"";
    }
    case VT_DISPATCH: {
      IDispatch* d = (p->vt & VT_BYREF) ? *p->ppdispVal : p->pdispVal;
      if (!d) return "null";
      // Asks for IID_hostObjectC, which QueryInterface answers before it consults the fault rules,
      // so logging an object does not advance a rule's count.
      hostObjectC* o = hostObjectC::fromUnknown(d);
      return o ? o->hostClass().name : "object";
    }
    case VT_ERROR: return p->scode == DISP_E_PARAMNOTFOUND ? "missing" : "error";
    default: return (p->vt & VT_ARRAY) ? "array" : "value";
  }
}

}  // namespace

std::string hostUtf8(std::u16string_view text) { return korvUtf16ToUtf8(text); }

std::u16string hostUtf16(std::string_view text) { return korvUtf8ToUtf16(text); }

// ---- class tables ----

const hostClassS* hostClassByName(const char* name) {
  for (const hostClassS* const* c = kHostClasses; *c; ++c)
    if (std::strcmp((*c)->name, name) == 0) return *c;
  return nullptr;
}

const hostMemberS* hostFindMember(const hostClassS& cls, int32_t id) {
  // Goes from the derived class to its bases, so a row in the derived class hides a base row with
  // the same id. Within one class, members are tried before aliases.
  for (const hostClassS* c = &cls; c; c = c->base) {
    for (const hostMemberS* m = c->members; m->name; ++m)
      if (m->id == id) return m;
    // An alias resolves to the row of its member, so the returned id can differ from the one asked
    // for. Invoke still logs, and passes to the fault rules, the id the caller used.
    for (const hostAliasS* a = c->aliases; a->member; ++a)
      if (a->id == id)
        for (const hostMemberS* m = c->members; m->name; ++m)
          if (std::strcmp(m->name, a->member) == 0) return m;
  }
  return nullptr;
}

const hostMemberS* hostFindMemberByName(const hostClassS& cls, const char16_t* name) {
  if (!name) return nullptr;
  for (const hostClassS* c = &cls; c; c = c->base)
    for (const hostMemberS* m = c->members; m->name; ++m)
      if (hostSameNameNoCase(m->name, name)) return m;
  return nullptr;
}

// Compares the addresses of table rows, not names, and a class counts as derived from itself.
bool hostIsA(const hostClassS& cls, const hostClassS& base) {
  for (const hostClassS* c = &cls; c; c = c->base)
    if (c == &base) return true;
  return false;
}

int hostParamCount(const hostMemberS& member) {
  int n = 0;
  while (member.params[n].dir != hostDirE::end) ++n;
  return n;
}

// ---- the object ----

hostObjectC::hostObjectC(const hostClassS& cls, hostApplicationC* app, hostObjectC* parent)
    : m_class(&cls), m_app(app), m_parent(parent) {
  // Both references are held for the object's whole life, so a child keeps its parent alive after
  // the caller has let the parent go.
  if (m_app) m_app->AddRef();
  if (m_parent) m_parent->AddRef();
}

hostObjectC::~hostObjectC() {
  // The parent goes first, while this object's reference still holds the application for whatever
  // the parent's destructor does.
  if (m_parent) m_parent->Release();
  if (m_app) m_app->Release();
}

hostApplicationC& hostObjectC::app() const noexcept {
  // A null m_app means that this object is the application itself, which is the only case where
  // the downcast is valid. Any other object must be constructed with an application.
  return m_app ? *m_app : *static_cast<hostApplicationC*>(const_cast<hostObjectC*>(this));
}

hostObjectC* hostObjectC::fromUnknown(IUnknown* object) noexcept {
  return hostOwnObjectOf<hostObjectC>(object, IID_hostObjectC);
}

HRESULT hostObjectC::queryExtra(REFIID, void**) { return E_NOINTERFACE; }

HRESULT STDMETHODCALLTYPE hostObjectC::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // These three are answered before the fault rules, so a rule cannot break identity checks or the
  // host's own recognition of its objects.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_hostObjectC) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  hostApplicationC& a = app();
  if (!a.faults().empty()) {
    const std::string text = iidText(riid);
    hostFaultSiteS site{hostFaultSiteS::kindE::qi, classChain(*m_class), text, 0};
    // Whatever action the rule names, the query fails with E_NOINTERFACE; the rule's own HRESULT
    // is not used here.
    if (auto action = a.faults().check(site)) {
      a.callLog().add({0, std::this_thread::get_id(), m_class->name, 0, "QI " + text, 0, "", E_NOINTERFACE});
      return E_NOINTERFACE;
    }
  }
  // The IID of the class or of one of its bases gets the same IDispatch pointer; members are still
  // reached through Invoke.
  for (const hostClassS* c = m_class; c; c = c->base)
    if (riid == c->iid) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
  return queryExtra(riid, object);
}

ULONG STDMETHODCALLTYPE hostObjectC::AddRef() { return ++m_refs; }

ULONG STDMETHODCALLTYPE hostObjectC::Release() {
  // The count is kept in a local because no member may be read after the delete.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE hostObjectC::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE hostObjectC::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  const std::u16string name = hostUtf16(m_class->name);
  return korvCreateTypeInfo(m_class->iid, name.c_str(), info);
}

HRESULT STDMETHODCALLTYPE hostObjectC::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  hostApplicationC& a = app();
  if (std::this_thread::get_id() != a.threadId()) return RPC_E_WRONG_THREAD;
  // Preset so that names left unresolved by an early return read as unknown.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!a.faults().empty()) {
    hostFaultSiteS site{hostFaultSiteS::kindE::names, classChain(*m_class), "*", 0};
    // Only a rule with an HRESULT chooses the error; the other actions make the name look unknown.
    if (auto action = a.faults().check(site)) return action->kind == hostFaultActionS::kindE::fail ? action->hr : DISP_E_UNKNOWNNAME;
  }
  if (count == 0) return S_OK;
  const hostMemberS* m = hostFindMemberByName(*m_class, names[0]);
  if (!m) return DISP_E_UNKNOWNNAME;
  // The member's id is filled in even when argument names follow. The call then reports an unknown
  // name, with the other ids still DISPID_UNKNOWN.
  ids[0] = m->id;
  // Argument names are not known by name.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT STDMETHODCALLTYPE hostObjectC::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                              VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  hostApplicationC& a = app();
  // The object, the fault rules and the log belong to the host's thread. A call from another
  // thread is turned away before it touches them and so leaves no log entry.
  if (std::this_thread::get_id() != a.threadId()) return RPC_E_WRONG_THREAD;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;

  hostCallEntryS entry;
  entry.thread = std::this_thread::get_id();
  entry.cls = m_class->name;
  entry.id = id;
  entry.kind = flags;
  // COM passes arguments last first, so counting down logs them in call order: for Add(1, 2) the
  // array holds 2, 1 and the entry reads "1, 2". This is done before the call because out
  // arguments are overwritten by it.
  for (UINT i = params->cArgs; i-- > 0;) {
    if (!entry.args.empty()) entry.args += ", ";
    entry.args += summary(params->rgvarg[i]);
  }

  const hostMemberS* member = hostFindMember(*m_class, id);
  std::string errorText;
  HRESULT hr;
  if (!member) {
    hr = DISP_E_MEMBERNOTFOUND;
  } else {
    entry.member = member->name;
    std::optional<hostFaultActionS> action;
    if (!a.faults().empty())
      action = a.faults().check({hostFaultSiteS::kindE::call, classChain(*m_class), member->name, id});
    if (action && action->kind == hostFaultActionS::kindE::fail) {
      errorText = action->text.empty() ? std::string(m_class->name) + "." + member->name + " failed" : action->text;
      hr = DISP_E_EXCEPTION;
      if (exception) exception->scode = action->hr;
      entry.hr = action->hr;
      // Stored as the last error because the common path below takes the code from there; the call
      // itself returns DISP_E_EXCEPTION.
      a.setLastError(action->hr, errorText);
      a.reportError(hostUtf16(errorText));  // an operation the host failed: its message is kept
    } else if (action) {
      // The handler is skipped and the call succeeds. The null action yields an object result that
      // is null, while the others leave the result empty.
      if (result) {
        VariantClear(result);
        if (action->kind == hostFaultActionS::kindE::nullObject) {
          result->vt = VT_DISPATCH;
          result->pdispVal = nullptr;
        }
      }
      hr = S_OK;
    } else {
      hr = invokeMember(*member, flags, params, result, argError, errorText);
    }
  }

  // Only this code comes with a message and an error object. Others, such as a bad argument count,
  // are returned bare.
  if (hr == DISP_E_EXCEPTION) {
    HRESULT scode = a.lastErrorHr();
    hostRaiseDispatchError(u"Inventor", hostUtf16(errorText), scode, exception, &m_class->iid);
    // The log keeps the underlying code, which says more than DISP_E_EXCEPTION.
    entry.hr = scode;
  } else {
    entry.hr = hr;
  }
  a.callLog().add(std::move(entry));
  return hr;
}

HRESULT hostObjectC::invokeMember(const hostMemberS& member, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  UINT* argError, std::string& errorText) {
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  std::vector<_variant_t> args;
  std::vector<VARIANT*> outs;
  hostHandlerF handler = nullptr;
  auto fail = [&](HRESULT hr, UINT index) {
    if (argError) *argError = index;
    return hr;
  };

  if (put) {
    if (member.kind != hostKindE::prop && member.kind != hostKindE::put) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = hostCheckPutParams(*params); FAILED(hr)) return hr;
    // A property value is described as an in parameter of the member's own type, so coerce applies
    // the same rules as for a method argument.
    hostParamS p{hostDirE::in, member.result, member.resultClass, {}};
    _variant_t value;
    const HRESULT hr = coerce(params->rgvarg[0], p, value);
    if (FAILED(hr)) return fail(hr, 0);
    args.push_back(std::move(value));
    handler = member.put;
  } else {
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    const bool getKind = member.kind == hostKindE::get || member.kind == hostKindE::prop;
    // The flags are tested as bits, so a caller that sets both DISPATCH_METHOD and
    // DISPATCH_PROPERTYGET can reach a property as well as a method.
    if (getKind && !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (member.kind == hostKindE::method && !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (member.kind == hostKindE::put || member.kind == hostKindE::event) return DISP_E_MEMBERNOTFOUND;
    const int count = hostParamCount(member);
    if (params->cArgs > static_cast<UINT>(count)) return DISP_E_BADPARAMCOUNT;
    args.resize(count);
    // Runs parallel to args: a non-null entry marks an out argument and is where its value is
    // written after the handler succeeds.
    outs.assign(count, nullptr);
    for (int i = 0; i < count; ++i) {
      const hostParamS& p = member.params[i];
      // Turns call order into the reversed order of rgvarg: with three arguments, parameter 0 is
      // at index 2 and parameter 2 at index 0. The test on the next line keeps it from being used
      // for a trailing argument that was not passed.
      const UINT index = params->cArgs - 1 - static_cast<UINT>(i);
      VARIANT* a = static_cast<UINT>(i) < params->cArgs ? &params->rgvarg[index] : nullptr;
      const bool missing = hostArgLeftOut(a);
      if (p.dir == hostDirE::out || p.dir == hostDirE::inout) {
        if (missing) return fail(DISP_E_PARAMNOTFOUND, index);
        // An out value needs a variable to be written to, so a plain value is refused before the
        // handler runs.
        if (!(a->vt & VT_BYREF)) return fail(DISP_E_TYPEMISMATCH, index);
        outs[i] = a;
        if (p.dir == hostDirE::inout) {
          const VARIANT* in = a->vt == (VT_BYREF | VT_VARIANT) ? a->pvarVal : a;
          // A variable that is still empty is allowed and leaves the argument empty instead of
          // failing the conversion.
          if (in && (in->vt & ~VT_BYREF) != VT_EMPTY) {
            const HRESULT hr = coerce(*in, p, args[i]);
            if (FAILED(hr)) return fail(hr, index);
          }
        }
        continue;
      }
      if (missing) {
        if (p.dir != hostDirE::opt) return fail(DISP_E_PARAMNOTFOUND, index);
        args[i] = defaultValue(p);
        continue;
      }
      const HRESULT hr = coerce(*a, p, args[i]);
      if (FAILED(hr)) return fail(hr, index);
    }
    handler = member.get;
  }

  hostCallC call(*this, member, args);
  // Change events: the documents this call changes fire OnChange once it has succeeded.
  hostChangeScopeC changes(app());
  // No hostErrorC, COM error or standard exception leaves through the COM interface; each becomes
  // a stored last error and DISP_E_EXCEPTION.
  try {
    // Thrown inside the try so that a member without a handler reports E_NOTIMPL along with its
    // name.
    if (!handler)
      throw hostErrorC(E_NOTIMPL, std::string(m_class->name) + "." + member.name + " is not implemented");
    checkAlive();
    // Checked after conversion, so text or variant elements that became doubles are covered too.
    // The number in the message is 1-based in call order.
    for (size_t i = 0; i < args.size(); ++i)
      if (!finiteArgument(args[i]))
        throw hostErrorC(E_INVALIDARG, std::string(m_class->name) + "." + member.name + ": argument " +
                                           std::to_string(i + 1) + " is not a finite number");
    handler(*this, call);
  } catch (const hostErrorC& e) {
    errorText = e.what();
    app().setLastError(e.hr(), errorText);
    return DISP_E_EXCEPTION;
  } catch (const _com_error& e) {
    // Prefers the description the failing component supplied over the general text for the code.
    errorText = e.Description().length() ? hostUtf8(e.Description().view()) : hostUtf8(e.ErrorMessage());
    app().setLastError(e.Error(), errorText);
    return DISP_E_EXCEPTION;
  } catch (const std::exception& e) {
    errorText = e.what();
    app().setLastError(E_FAIL, errorText);
    return DISP_E_EXCEPTION;
  }

  // Reached only when the handler succeeded, so a failing handler leaves the caller's variables
  // unchanged.
  for (size_t i = 0; i < outs.size(); ++i) {
    if (!outs[i]) continue;
    const HRESULT hr = writeThrough(*outs[i], args[i]);
    if (FAILED(hr)) return fail(hr, params->cArgs - 1 - static_cast<UINT>(i));
  }
  // Must stay before the result is handed over, because Detach below empties the value that is
  // passed here.
  changes.fire(*this, member, put, call.result());
  if (result) {
    VariantClear(result);
    // A property put has no result, so a variable given for one is only cleared.
    if (!put) *result = call.result().Detach();
  }
  return S_OK;
}

// ---- the call ----

bool hostCallC::isMissing(size_t i) const {
  const VARIANT& v = arg(i);
  return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

const VARIANT& hostCallC::arg(size_t i) const {
  // Static so that the returned reference stays valid. An index past the end therefore reads as
  // empty, which isMissing does not count as missing.
  static const VARIANT empty{};
  return i < m_args.size() ? m_args[i] : empty;
}

int32_t hostCallC::i4(size_t i) const {
  _variant_t v;
  // Converts instead of requiring an integer, so the text "12" gives 12. The missing marker does
  // not convert and throws; handlers must ask isMissing first for optional numbers.
  if (FAILED(VariantChangeType(&v, &arg(i), 0, VT_I4))) throw hostErrorC(E_INVALIDARG, "integer expected");
  return v.lVal;
}

double hostCallC::r8(size_t i) const {
  _variant_t v;
  if (FAILED(VariantChangeType(&v, &arg(i), 0, VT_R8))) throw hostErrorC(E_INVALIDARG, "number expected");
  // Needed besides finiteArgument, which looks only at floating-point values and R8 arrays and not
  // at text converted here.
  if (!std::isfinite(v.dblVal)) throw hostErrorC(E_INVALIDARG, "a finite number expected");
  return v.dblVal;
}

bool hostCallC::flag(size_t i) const {
  _variant_t v;
  if (FAILED(VariantChangeType(&v, &arg(i), 0, VT_BOOL))) throw hostErrorC(E_INVALIDARG, "Boolean expected");
  return v.boolVal != VARIANT_FALSE;
}

std::u16string hostCallC::text(size_t i) const {
  // A left-out text argument reads as an empty string, unlike the number accessors, which throw.
  if (isMissing(i)) return {};
  _variant_t v;
  if (FAILED(VariantChangeType(&v, &arg(i), 0, VT_BSTR))) throw hostErrorC(E_INVALIDARG, "text expected");
  // The stored length is used, so embedded nulls survive; it is 0 for a null BSTR.
  return std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
}

// An argument that is not an R8 array gives an empty vector, just like an array without elements.
std::vector<double> hostCallC::doubles(size_t i) const { return arrayDoubles(arg(i)); }

void hostCallC::setOut(size_t i, _variant_t value) {
  // Replaces the argument in place, where invokeMember picks it up for the caller. An index past
  // the end is ignored.
  if (i < m_args.size()) m_args[i] = std::move(value);
}

namespace {

// A one-dimensional array of `values` (lower bound 0) as the out argument `i`.
template <class T>
void setOutArray(hostCallC& call, size_t i, VARTYPE type, const std::vector<T>& values) {
  // The element size follows from type, so T must match it: double for VT_R8 and int32_t for
  // VT_I4, as the two callers below pass.
  SAFEARRAY* sa = SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size()));
  if (!sa) throw hostErrorC(E_OUTOFMEMORY, "out of memory");
  for (LONG k = 0; k < static_cast<LONG>(values.size()); ++k) {
    T e = values[static_cast<size_t>(k)];
    SafeArrayPutElement(sa, &k, &e);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | type;
  v.parray = sa;
  // From here the array has an owner that frees it if it is not passed on.
  _variant_t owned;
  owned.Attach(v);
  call.setOut(i, std::move(owned));
}

}  // namespace

void hostCallC::setOutDoubles(size_t i, const std::vector<double>& values) { setOutArray(*this, i, VT_R8, values); }
void hostCallC::setOutInts(size_t i, const std::vector<int32_t>& values) { setOutArray(*this, i, VT_I4, values); }

// ---- handlers every object has ----

void hostObjectC::getApplication(hostCallC& call) { call.setResultObject(app().dispatchObject()); }

void hostObjectC::getParent(hostCallC& call) {
  // An object without a parent names the application as its parent. The pointer is borrowed, so
  // the result gets a reference of its own.
  hostObjectC* p = m_parent ? m_parent : &app();
  p->AddRef();
  call.setResultObject(p);
}

void hostObjectC::getType(hostCallC& call) { call.setResult(m_class->typeCode); }
