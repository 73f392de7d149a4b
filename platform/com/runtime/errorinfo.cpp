// Error objects, the per-thread error slot and the message texts of HRESULTs.
#include <algorithm>
#include <cstdio>
#include <string>

#include "com/comerror.h"
#include "com/errorinfo.h"
#include "refcounted.h"

namespace {

// One object offers two interfaces over the same fields: ICreateErrorInfo fills them and
// IErrorInfo reads them. Both share a single reference count, and IID_IUnknown is answered with
// the IErrorInfo pointer, so callers can compare identities whichever interface they started from.
class errorInfoC final : public IErrorInfo, public ICreateErrorInfo, public korvole::refCountedT<errorInfoC> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IErrorInfo)) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (IsEqualIID(riid, IID_ICreateErrorInfo)) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The count is raised only once an interface has matched; the failing branch returns before
    // this.
    addRefImpl();
    return S_OK;
  }
  KORVOLE_REFCOUNT

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* text) override { return give(m_source, text); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override { return give(m_description, text); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* text) override { return give(m_helpFile, text); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = m_helpContext;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return take(m_source, text); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override { return take(m_description, text); }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return take(m_helpFile, text); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD context) override {
    m_helpContext = context;
    return S_OK;
  }

 private:
  // Error objects are filled once, then read; a mutable text is not shared across threads.
  static HRESULT give(const _bstr_t& text, BSTR* out) {
    // The caller receives its own copy of the text and must free it. A field that was never set
    // gives a null BSTR with S_OK, so a null result means out of memory only if the field holds a
    // text.
    if (!out) return E_INVALIDARG;
    *out = text.copy();
    return !text || *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT take(_bstr_t& field, LPOLESTR text) {
    // The copy is made before the field is touched, so a failed allocation leaves the old text in
    // place. A null text is valid and clears the field.
    _bstr_t copy(static_cast<const OLECHAR*>(text));
    if (text && !copy) return E_OUTOFMEMORY;
    field = std::move(copy);
    return S_OK;
  }

  GUID m_guid = GUID_NULL;
  _bstr_t m_source;
  _bstr_t m_description;
  _bstr_t m_helpFile;
  DWORD m_helpContext = 0;
};

// The thread's slot; what it still holds when the thread ends is released then.
struct errorSlotS {
  IErrorInfo* info = nullptr;
  ~errorSlotS() {
    if (info) info->Release();
  }
};
// The slot owns one reference to its object. SetErrorInfo puts that reference in, GetErrorInfo
// hands it out, and each thread sees only its own slot.
thread_local errorSlotS t_slot;

// Maps one code to its text. The texts must stay plain ASCII, because korvHResultText widens them
// byte by byte.
struct messageS {
  HRESULT hr;
  const char* text;
};

// The platform's message texts of the codes this system meets.
constexpr messageS kMessages[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "Incorrect function."},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "General access denied error"},
    {E_HANDLE, "Invalid handle"},
    {E_OUTOFMEMORY, "Ran out of memory"},
    {E_INVALIDARG, "One or more arguments are invalid"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_ARRAYISLOCKED, "Memory is locked."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {MK_E_UNAVAILABLE, "Operation unavailable"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CONNECT_E_NOCONNECTION, "The connection does not exist."},
    {CONNECT_E_CANNOTCONNECT, "The connection cannot be made."},
    {RPC_E_CALL_REJECTED, "Call was rejected by callee."},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
    {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
};

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  // The new object starts with a count of 1, which becomes the caller's reference, so no AddRef
  // follows. To pass the object on to SetErrorInfo, the caller queries it for IErrorInfo.
  auto* object = new (std::nothrow) errorInfoC;
  *info = object;
  return object ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  // The new object gets its reference before the old one loses its own, so setting the object that
  // is already in the slot cannot destroy it. A null info just empties the slot.
  if (info) info->AddRef();
  IErrorInfo* old = t_slot.info;
  t_slot.info = info;
  // Released last, when the slot already holds the new value, because Release may run a destructor
  // that uses the slot itself.
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = t_slot.info;
  // The slot's reference passes to the caller, hence no AddRef. Reading therefore empties the
  // slot: a second call in a row returns S_FALSE and null.
  t_slot.info = nullptr;
  return *info ? S_OK : S_FALSE;
}

// Returns the full length of the text without its terminator, even when the buffer is null or too
// small, so a caller can ask for the size first. With capacity 5, "Invalid pointer" is stored as
// "Inva" plus a zero, and the result is 15.
UINT korvHResultText(HRESULT hr, OLECHAR* buffer, UINT capacity) {
  char unknown[40];
  const char* text = nullptr;
  for (const messageS& m : kMessages)
    if (m.hr == hr) text = m.text;
  if (!text) {
    // The formatted text takes 24 characters and a terminator, which fits the 40 bytes. The cast
    // makes negative codes print as their eight hex digits.
    std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", static_cast<unsigned>(hr));
    text = unknown;
  }
  const std::string_view view(text);
  if (buffer && capacity > 0) {
    // One place is kept for the terminator; the capacity check above keeps the subtraction from
    // wrapping at zero.
    const size_t n = std::min<size_t>(view.size(), capacity - 1);
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<OLECHAR>(static_cast<unsigned char>(view[i]));
    buffer[n] = 0;
  }
  return static_cast<UINT>(view.size());
}
