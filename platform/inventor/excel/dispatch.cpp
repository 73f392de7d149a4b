// The stand-in's IDispatch: names, Invoke by the member rows, errors.
#include "platform/inventor/excel/dispatch.h"

#include "platform/inventor/core/dispatchsteps.h"
#include "win/unicode.h"

namespace {

// Members every object has.
const excelMemberS kCommon[] = {
    EXCEL_GET(excelObjectC, Application, excelid::Application, ""),
    EXCEL_GET(excelObjectC, Parent, excelid::Parent, ""),
    EXCEL_END,
};

// Looks through the class's own rows first, so a class row wins over a common row with the same
// id. Both loops stop at a row whose name is null, so a table without EXCEL_END would be read past
// its end.
const excelMemberS* findById(const excelMemberS* rows, DISPID id) {
  for (const excelMemberS* t : {rows, kCommon})
    for (const excelMemberS* m = t; m->name; ++m)
      if (m->id == id) return m;
  return nullptr;
}

const excelMemberS* findByName(const excelMemberS* rows, const char16_t* name) {
  for (const excelMemberS* t : {rows, kCommon})
    for (const excelMemberS* m = t; m->name; ++m)
      if (hostSameNameNoCase(m->name, name)) return m;
  return nullptr;
}

// Setting bit 0x20 folds the optional upper-case letters onto the required ones: 'V' (0x56)
// becomes 'v' (0x76). Whether the argument may be left out is decided in Invoke, not here.
VARTYPE vtOf(char letter) {
  switch (letter | 0x20) {
    case 'i': return VT_I4;
    case 's': return VT_BSTR;
    case 'b': return VT_BOOL;
    default: return VT_EMPTY;  // any value
  }
}

// Converts one argument; a value parameter takes plain values only.
HRESULT convert(const VARIANT& in, char letter, _variant_t& out) {
  const VARTYPE vt = vtOf(letter);
  if (vt == VT_EMPTY) {
    // Follows a by-reference argument and copies what it points to, so the handler never holds a
    // pointer into the caller's variables.
    const HRESULT hr = VariantCopyInd(&out, &in);
    if (FAILED(hr)) return hr;
    const VARTYPE got = static_cast<VARTYPE>(out.vt & ~VT_BYREF);
    // An object is refused rather than replaced by its default property, so assigning a range
    // object to Value is a type mismatch.
    if ((got & VT_ARRAY) || got == VT_DISPATCH || got == VT_UNKNOWN || got == VT_VARIANT) return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
  // Every conversion failure, overflow included, is reported as a type mismatch. Text "12" passed
  // for an 'i' parameter arrives as the number 12.
  return FAILED(VariantChangeType(&out, &in, 0, vt)) ? DISP_E_TYPEMISMATCH : S_OK;
}

void raise(const std::string& text, HRESULT scode, EXCEPINFO* exception) {
  hostRaiseDispatchError(u"Excel", korvUtf8ToUtf16(text), scode, exception);
}

excelCallHookT& callHook() {
  // Allocated once and never destroyed, so a call made while the process shuts down still finds a
  // valid hook object.
  static excelCallHookT* const s_hook = new excelCallHookT;
  return *s_hook;
}

}  // namespace

void excelSetCallHook(excelCallHookT hook) { callHook() = std::move(hook); }

excelObjectC::excelObjectC(excelApplicationC* instance) : m_instance(instance) {
  // Keeps the application alive as long as one of its objects lives. The application passes null
  // for itself, since a reference to itself would never let its count reach zero.
  if (m_instance) m_instance->AddRef();
}

excelObjectC::~excelObjectC() {
  if (m_instance) m_instance->Release();
}

excelApplicationC& excelObjectC::instance() const noexcept {
  // A null m_instance means that this object is the application. The cast depends on that: another
  // class passing null to the base constructor would be cast to a type it is not.
  return m_instance ? *m_instance : *static_cast<excelApplicationC*>(const_cast<excelObjectC*>(this));
}

excelObjectC* excelObjectC::fromUnknown(IUnknown* object) noexcept {
  return hostOwnObjectOf<excelObjectC>(object, IID_excelObjectC);
}

HRESULT STDMETHODCALLTYPE excelObjectC::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_excelObjectC) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE excelObjectC::AddRef() { return ++m_refs; }

ULONG STDMETHODCALLTYPE excelObjectC::Release() {
  // The count is kept in a local because the object may be gone after the delete, when m_refs can
  // no longer be read.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE excelObjectC::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE excelObjectC::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE excelObjectC::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (std::this_thread::get_id() != instance().threadId()) return RPC_E_WRONG_THREAD;
  if (instance().ended()) return RPC_E_DISCONNECTED;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (count == 0) return S_OK;
  const excelMemberS* m = findByName(members(), names[0]);
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->id;
  // Names after the first are argument names, and the rows record none. The member's id is still
  // filled in, while the others stay DISPID_UNKNOWN.
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT STDMETHODCALLTYPE excelObjectC::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                               VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (std::this_thread::get_id() != instance().threadId()) return RPC_E_WRONG_THREAD;
  if (instance().ended()) return RPC_E_DISCONNECTED;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  const excelMemberS* m = findById(members(), id);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  // Asked once the member is known but before its arguments are checked. A returned fault ends the
  // call here, so the handler does not run and nothing changes.
  if (const excelCallHookT& hook = callHook())
    if (std::optional<excelFaultS> fault = hook(className(), m->name, id, flags)) {
      raise(fault->text, fault->hr, exception);
      return DISP_E_EXCEPTION;
    }
  auto fail = [&](HRESULT hr, UINT index) {
    if (argError) *argError = index;
    return hr;
  };

  callS call;
  excelHandlerF handler = nullptr;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put) {
    if (m->kind != memberS::kindE::prop) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = hostCheckPutParams(*params); FAILED(hr)) return hr;
    call.args.emplace_back();
    const HRESULT hr = convert(params->rgvarg[0], m->params[0], call.args[0]);
    if (FAILED(hr)) return fail(hr, 0);
    handler = m->put;
  } else {
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // A caller that sets both DISPATCH_METHOD and DISPATCH_PROPERTYGET passes for either kind of
    // row.
    if (m->kind == memberS::kindE::method ? !(flags & DISPATCH_METHOD) : !(flags & DISPATCH_PROPERTYGET))
      return DISP_E_MEMBERNOTFOUND;
    // A property's letter describes the value to be put, so reading it takes no arguments.
    const UINT count = m->kind == memberS::kindE::prop ? 0 : static_cast<UINT>(std::char_traits<char>::length(m->params));
    if (params->cArgs > count) return DISP_E_BADPARAMCOUNT;
    call.args.resize(count);
    for (UINT i = 0; i < count; ++i) {
      const char letter = m->params[i];
      // COM passes arguments last first. For Cells(2, 5), i = 0 picks rgvarg[1], the row 2, and i
      // = 1 picks rgvarg[0], the column 5.
      const UINT index = params->cArgs - 1 - i;
      const VARIANT* a = i < params->cArgs ? &params->rgvarg[index] : nullptr;
      if (hostArgLeftOut(a)) {
        // Lower-case letters sort from 'a' up in ASCII, so this test means "required". An argument
        // missing from the end of the list has no position to report, so argError stays untouched.
        if (letter >= 'a') return a ? fail(DISP_E_PARAMNOTFOUND, index) : DISP_E_PARAMNOTFOUND;
        call.args[i] = korvMissingArgument();
        continue;
      }
      const HRESULT hr = convert(*a, letter, call.args[i]);
      if (FAILED(hr)) return fail(hr, index);
    }
    handler = m->get;
  }

  // Handler errors become HRESULTs here. excelErrorC must be caught before its base
  // std::exception, or its own HRESULT would be replaced by E_FAIL.
  try {
    handler(*this, call);
  } catch (const excelErrorC& e) {
    raise(e.what(), e.hr(), exception);
    return DISP_E_EXCEPTION;
  } catch (const std::exception& e) {
    raise(e.what(), E_FAIL, exception);
    return DISP_E_EXCEPTION;
  }
  if (result) {
    VariantClear(result);
    // Detach hands ownership to the caller, so the destructor of `call` does not free the value.
    // After a put the result is left empty.
    if (!put) *result = call.result.Detach();
  }
  return S_OK;
}

void excelObjectC::getApplication(callS& call) {
  excelApplicationC& app = instance();
  // setObject takes over one reference, so one is added for it first.
  app.AddRef();
  call.setObject(&app);
}

// parent() must return a pointer that already carries a reference for the caller, or null.
void excelObjectC::getParent(callS& call) { call.setObject(parent()); }
