/*
 * Plays a host application's object: a test adds members with a body, hands the object to the code
 * under test, then reads back what arrived. GetIDsOfNames turns a name into the id that Invoke
 * looks up in the same member list, and Invoke records the call before it runs the body. The state
 * is public so that a test can set and inspect it directly.
 */
#pragma once
// A host-like automation object for the helpers' tests: members by name (ignoring case), a record
// of every Invoke with copies of its arguments, programmable failures, and optional type
// information.
#include <functional>
#include <string>
#include <vector>

#include "com/comdef.h"

namespace automation_fixture {

struct callS {
  DISPID id;
  WORD flags;
  LCID lcid;
  std::vector<_variant_t> arguments;  // as passed: last argument first
  std::vector<DISPID> named;
};

class hostObjectC final : public IDispatch {
 public:
  struct memberS {
    std::u16string name;
    DISPID id;
    std::function<HRESULT(const callS&, VARIANT*)> body;
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // owned by the test
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = typeGuid ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    *info = nullptr;
    // Without a typeGuid the object behaves as one that has no type information; index 0 is the
    // one description on offer.
    if (!typeGuid || index != 0) return TYPE_E_ELEMENTNOTFOUND;
    return korvCreateTypeInfo(*typeGuid, u"HostObject", info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    ++nameLookups;
    // Kept apart from callS::lcid because the lookup and the call may use different locales.
    lookupLcid = lcid;
    if (count != 1) return DISP_E_UNKNOWNNAME;
    for (const memberS& m : members) {
      if (equalNoCase(m.name, names[0])) {
        ids[0] = m.id;
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override {
    callS call{id, flags, lcid, {}, {}};
    // _variant_t makes deep copies, so the record stays valid after the caller frees its
    // arguments.
    for (UINT i = 0; i < params->cArgs; ++i) call.arguments.emplace_back(params->rgvarg[i]);
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
    // Recorded before the lookup, so calls with an unknown id are listed too.
    calls.push_back(call);
    for (const memberS& m : members)
      if (m.id == id) {
        const HRESULT hr = m.body(call, result);
        if (hr == DISP_E_EXCEPTION && exception) {
          // Ownership of both strings passes to the caller, which has to free them.
          exception->bstrSource = SysAllocString(u"Host");
          exception->bstrDescription = SysAllocString(u"member failed");
          exception->scode = E_FAIL;
        }
        return hr;
      }
    return DISP_E_MEMBERNOTFOUND;
  }

  void add(const char16_t* name, DISPID id, std::function<HRESULT(const callS&, VARIANT*)> body) {
    members.push_back({name, id, std::move(body)});
  }

  ULONG refs = 1;
  int nameLookups = 0;
  LCID lookupLcid = 0;
  // Not owned: the GUID must stay alive while type information can be asked for.
  const GUID* typeGuid = nullptr;
  std::vector<memberS> members;
  std::vector<callS> calls;

 private:
  static bool equalNoCase(const std::u16string& a, const char16_t* b) {
    std::u16string other(b ? b : u"");
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      // Folds ASCII letters alone: u'A' (65) becomes 97, and other characters must match exactly.
      auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
      if (lower(a[i]) != lower(other[i])) return false;
    }
    return true;
  }
};

}  // namespace automation_fixture
