// Invoke's rules (argument order, optional and missing arguments, coercion and the argument error
// index, by-reference outs, arrays, named put, aliases, errors, names, threads) on a small class
// with its own member table, expanded as the product's tables are.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "inventor/invoke.h"
#include "platform/inventor/model/application.h"

// Drives a small COM object through IDispatch and checks the values, error codes and strings that
// come back. The handlers on the probe hold almost no logic: they read converted arguments from a
// hostCallC and answer through it, so a wrong result points at Invoke and not at them. The fixture
// starts COM, creates an application and a probe that belongs to it, and takes them down in the
// opposite order. Tests either use the fixture's call helper, which lays out the DISPPARAMS, or go
// to the probe directly when they need parameters the helper does not build.
class hostInvokeProbeChildC;
extern const hostClassS kHostClass_InvokeProbe;
extern const hostClassS kHostClass_InvokeProbeChild;
extern const hostClassS kHostClass_Object;

class hostInvokeProbeChildC final : public hostObjectC {
 public:
  hostInvokeProbeChildC(hostApplicationC& app, int32_t value) : hostObjectC(kHostClass_InvokeProbeChild, &app), m_value(value) {}
  void getValue(hostCallC& call) { call.setResult(m_value); }

 private:
  int32_t m_value;
};

// Owns one child with the value 42, created with the probe and kept for its whole life. Handlers
// that hand the child out add a reference first, because m_child keeps its own.
class hostInvokeProbeC final : public hostObjectC {
 public:
  explicit hostInvokeProbeC(hostApplicationC& app)
      : hostObjectC(kHostClass_InvokeProbe, &app), m_child(hostRefT<hostInvokeProbeChildC>::adopt(new hostInvokeProbeChildC(app, 42))) {}

  // Reads all three numbers without asking whether they were passed, so the defaults must be
  // filled in before it runs. They are 10 and 2: one argument of 1.0 gives 1 + 10 + 2 = 13, and
  // 1.0, missing, 5 gives 16.
  void Sum(hostCallC& call) { call.setResult(call.r8(0) + call.r8(1) + call.r8(2)); }
  void Echo(hostCallC& call) { call.setResult(_variant_t(call.arg(0))); }
  // Reads iVal and lVal straight from the variants, which is right only if Invoke has already
  // converted them to I2 and I4. From 12, 1, 3.0 and "4" it builds "12|true|3|4".
  void Describe(hostCallC& call) {
    call.setResult(call.text(0) + (call.flag(1) ? u"|true|" : u"|false|") + hostUtf16(std::to_string(call.arg(2).iVal)) +
                   u"|" + hostUtf16(std::to_string(call.arg(3).lVal)));
  }
  void IsMissing(hostCallC& call) { call.setResult(call.isMissing(0)); }
  // Reads the value by a nested Invoke on the object passed in, so the answer shows which object
  // arrived. The nested get takes no arguments, hence the null DISPPARAMS.
  void TakeChild(hostCallC& call) {
    _variant_t v;
    call.object<hostObjectC>(0)->Invoke(hostid_ChildValue, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr);
    call.setResult(_variant_t(v));
  }
  void Split(hostCallC& call) {
    const double x = call.r8(0);
    // Parameter positions count from 0 in declared order here, not in rgvarg order: 1 is the whole
    // part and 2 is the child.
    call.setOut(1, _variant_t(std::floor(x)));
    // The receiver of the out gets a reference of its own to release; without this AddRef its
    // Release would use up the one m_child holds.
    m_child->AddRef();
    call.setOutObject(2, m_child.get());
  }
  void Scale(hostCallC& call) {
    // The doubling works on a local vector, and the result goes to the second parameter, so the
    // input array is not the place to look for it.
    std::vector<double> v = call.doubles(0);
    for (double& d : v) d *= 2;
    call.setOutDoubles(1, v);
  }
  void Total(hostCallC& call) {
    double sum = 0;
    for (double d : call.doubles(0)) sum += d;
    call.setResult(sum);
  }
  void getLabel(hostCallC& call) { call.setResult(m_label); }
  void putLabel(hostCallC& call) { m_label = call.text(0); }
  void getChild(hostCallC& call) {
    m_child->AddRef();
    call.setResultObject(m_child.get());
  }
  // The text comes back to the client as the error description, and E_INVALIDARG as its scode,
  // while Invoke itself returns DISP_E_EXCEPTION.
  void Fail(hostCallC& call) { throw hostErrorC(E_INVALIDARG, hostUtf8(call.text(0))); }

  // TakeChild needs this id to reach getValue on the child, so it has to agree with the child's
  // row in the probe table.
  static constexpr DISPID hostid_ChildValue = 0x7EF10001;

 private:
  hostRefT<hostInvokeProbeChildC> m_child;
  std::u16string m_label;
};

// The macro must be set before the include, which expands the table it names into the class data
// declared extern above.
#define HOST_TABLE "platform/inventor/tests/invoke_probe.def"
#include "platform/inventor/core/expand.inc"

namespace {

// These repeat ids of the probe table as plain numbers and must be kept in step with it.
// kChildAlias is a second id for the same member as kChild. kLater has no handler on the probe;
// calling it yields E_NOTIMPL inside an exception.
constexpr DISPID kSum = 0x7EF00001, kEcho = 0x7EF00002, kDescribe = 0x7EF00003, kIsMissing = 0x7EF00004,
                 kTakeChild = 0x7EF00005, kSplit = 0x7EF00006, kScale = 0x7EF00007, kTotal = 0x7EF00008,
                 kLabel = 0x7EF00009, kChild = 0x7EF0000A, kChildAlias = 0x7EF000F0, kFail = 0x7EF0000B,
                 kLater = 0x7EF0000C;

// Holds a position open so that a later argument can still be given, as in 1.0, missing, 5.
_variant_t missing() { return korvMissingArgument(); }

class InvokeRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM has to be running on this thread before the application and the probe exist, and the
    // same thread must make the calls, since the probe refuses others.
    CoInitialize(nullptr);
    hostOptionsS o;
    o.registerRunning = false;
    app = hostApplicationC::create(o);
    probe = hostRefT<hostInvokeProbeC>::adopt(new hostInvokeProbeC(*app));
  }
  void TearDown() override {
    // The order matters: the probe refers to the application, so it is let go before shutdown, and
    // the last references are dropped before COM is closed.
    probe = {};
    app->shutdown();
    app = {};
    CoUninitialize();
  }

  // Invokes with arguments first parameter first; named put when `put`.
  HRESULT call(DISPID id, WORD kind, std::vector<_variant_t> args, _variant_t* result = nullptr, UINT* argError = nullptr,
               EXCEPINFO* info = nullptr) {
    // These are flat copies of the variants. The strings, arrays and objects still belong to args,
    // which outlives the call, so rg must not be cleared or they would be freed twice.
    std::vector<VARIANT> rg(args.size());
    // COM wants the last argument first. With three arguments, args[0] lands in rg[2] and args[2]
    // in rg[0]; reported error indexes follow this reversed order.
    for (size_t i = 0; i < args.size(); ++i) rg[args.size() - 1 - i] = args[i];
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{rg.data(), nullptr, static_cast<UINT>(rg.size()), 0};
    // A property put must name its new value DISPID_PROPERTYPUT. The value is at rg[0], where
    // named arguments come first.
    if (kind == DISPATCH_PROPERTYPUT) {
      p.rgdispidNamedArgs = &named;
      p.cNamedArgs = 1;
    }
    _variant_t local;
    // Starts at a value that is no real index here, so a call that leaves it alone can be told
    // from one that reports index 0.
    UINT err = 0xFFFF;
    EXCEPINFO ex{};
    const HRESULT hr = probe->Invoke(id, IID_NULL, 0, kind, &p, result ? result : &local, info ? info : &ex, &err);
    if (argError) *argError = err;
    // Invoke hands over the strings in EXCEPINFO. They are freed here when the caller did not ask
    // for them; a caller that passes info must free them itself.
    if (!info) {
      SysFreeString(ex.bstrSource);
      SysFreeString(ex.bstrDescription);
    }
    return hr;
  }

  hostRefT<hostApplicationC> app;
  hostRefT<hostInvokeProbeC> probe;
};

// One row of the table test: a call and its expected outcome. The check may be null, and it runs
// only for rows that expect S_OK.
struct caseS {
  const char* what;
  DISPID id;
  WORD kind;
  std::vector<_variant_t> args;
  HRESULT hr;
  UINT argError;  // 0xFFFF: not set
  std::function<void(const _variant_t&)> check;
};

TEST_F(InvokeRules, TableOfCases) {
  constexpr WORD M = DISPATCH_METHOD, G = DISPATCH_PROPERTYGET;
  // Holds 7 where the probe's own child holds 42, so a result of 7 proves that the passed object
  // was the one read.
  hostRefT<hostInvokeProbeChildC> child = hostRefT<hostInvokeProbeChildC>::adopt(new hostInvokeProbeChildC(*app, 7));
  // The variant below only points at this variable, so it must live until the cases have run.
  LONG byRefValue = 7;
  _variant_t byRef;
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &byRefValue;
  // Compares the type as well as the number: a sum that came back as an integer would fail even
  // with the right value.
  auto isR8 = [](double v) { return [v](const _variant_t& r) { EXPECT_EQ(r.vt, VT_R8); EXPECT_DOUBLE_EQ(r.dblVal, v); }; };
  auto isBool = [](bool v) {
    return [v](const _variant_t& r) { ASSERT_EQ(r.vt, VT_BOOL); EXPECT_EQ(r.boolVal != 0, v); };
  };

  // An expected argError is an rgvarg index, counted from the last argument. In the mismatch row
  // "x" is the third of four, so its index is 4 - 1 - 2 = 1. An argument left out has no such
  // index, while one passed as missing does, which is why those two rows differ.
  const caseS cases[] = {
      {"optional parameters take their defaults", kSum, M, {1.0}, S_OK, 0xFFFF, isR8(13)},
      {"a missing argument takes its default", kSum, M, {1.0, missing(), 5}, S_OK, 0xFFFF, isR8(16)},
      {"arguments are coerced to the row's types", kSum, M, {"1.5", static_cast<SHORT>(2), "3"}, S_OK, 0xFFFF, isR8(6.5)},
      {"get with METHOD|PROPERTYGET on a method is a call", kSum, M | G, {1.0}, S_OK, 0xFFFF, isR8(13)},
      {"too many arguments", kSum, M, {1.0, 2.0, 3, 4}, DISP_E_BADPARAMCOUNT, 0xFFFF, nullptr},
      {"a required argument left out", kSum, M, {}, DISP_E_PARAMNOTFOUND, 0xFFFF, nullptr},
      {"a required argument passed as missing", kSum, M, {missing()}, DISP_E_PARAMNOTFOUND, 0, nullptr},
      {"text, Boolean, I2, I4 coercions", kDescribe, M, {12, 1, 3.0, "4"}, S_OK, 0xFFFF,
       [](const _variant_t& r) { EXPECT_EQ(std::u16string(r.bstrVal), u"12|true|3|4"); }},
      {"a type mismatch names the rgvarg index", kDescribe, M, {"a", true, "x", 4}, DISP_E_TYPEMISMATCH, 1, nullptr},
      {"an optional VARIANT left out is missing", kIsMissing, M, {}, S_OK, 0xFFFF, isBool(true)},
      {"an optional VARIANT passed is not missing", kIsMissing, M, {5}, S_OK, 0xFFFF, isBool(false)},
      {"a by-reference input is read through", kEcho, M, {byRef}, S_OK, 0xFFFF,
       [](const _variant_t& r) { EXPECT_EQ(r.vt, VT_I4); EXPECT_EQ(r.lVal, 7); }},
      {"an object of the parameter's class", kTakeChild, M, {_variant_t(static_cast<IDispatch*>(child.get()))}, S_OK, 0xFFFF,
       [](const _variant_t& r) { EXPECT_EQ(r.lVal, 7); }},
      {"an object of another class", kTakeChild, M, {_variant_t(static_cast<IDispatch*>(probe.get()))}, E_INVALIDARG, 0, nullptr},
      {"a number where an object is needed", kTakeChild, M, {3}, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"an unknown id", 0x7EF0FFFF, M, {}, DISP_E_MEMBERNOTFOUND, 0xFFFF, nullptr},
      {"a method called as a property get", kFail, G, {"x"}, DISP_E_MEMBERNOTFOUND, 0xFFFF, nullptr},
      {"a property read as a method", kLabel, M, {}, DISP_E_MEMBERNOTFOUND, 0xFFFF, nullptr},
      {"a put of a read-only property", kChild, DISPATCH_PROPERTYPUT, {1}, DISP_E_MEMBERNOTFOUND, 0xFFFF, nullptr},
      {"a member not built yet", kLater, M, {}, DISP_E_EXCEPTION, 0xFFFF, nullptr},
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(c.what);
    _variant_t result;
    UINT argError = 0;
    EXPECT_EQ(call(c.id, c.kind, c.args, &result, &argError), c.hr);
    // A row with 0xFFFF skips this comparison; the HRESULT alone decides it.
    if (c.argError != 0xFFFF) {
      EXPECT_EQ(argError, c.argError);
    }
    if (c.check && c.hr == S_OK) c.check(result);
  }
}

TEST_F(InvokeRules, NamedArgumentsOnlyForPut) {
  // Detach leaves a plain VARIANT that nobody clears. A double owns no memory, so nothing leaks.
  VARIANT arg = _variant_t(1.0).Detach();
  // An ordinary parameter id as a name, on a method call, must be turned down even though the
  // argument itself would be valid for Sum.
  DISPID named = 5;
  DISPPARAMS p{&arg, &named, 1, 1};
  EXPECT_EQ(probe->Invoke(kSum, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
  // A put without the named DISPID_PROPERTYPUT argument.
  DISPPARAMS unnamed{&arg, nullptr, 1, 0};
  EXPECT_EQ(probe->Invoke(kLabel, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr), DISP_E_PARAMNOTFOUND);
}

TEST_F(InvokeRules, NamedPutThenGet) {
  ASSERT_EQ(call(kLabel, DISPATCH_PROPERTYPUT, {u"bracket"}), S_OK);
  _variant_t v;
  ASSERT_EQ(call(kLabel, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  EXPECT_EQ(std::u16string(v.bstrVal), u"bracket");
}

TEST_F(InvokeRules, ByReferenceOuts) {
  _variant_t whole, child;
  EXPECT_EQ(call(kSplit, DISPATCH_METHOD, {2.75, inventor::hostByRef(&whole), inventor::hostByRef(&child)}), S_OK);
  EXPECT_EQ(whole.vt, VT_R8);
  EXPECT_EQ(whole.dblVal, 2.0);
  ASSERT_EQ(child.vt, VT_DISPATCH);
  // Goes from the interface pointer back to the host object, to show that the out is the probe's
  // child and not just some object.
  EXPECT_EQ(hostObjectC::fromUnknown(child.pdispVal)->hostClass().name, std::string("InvokeProbeChild"));

  // A typed by-reference out (VT_BYREF|VT_R8) is written as its type.
  double typed = 0;
  // A raw pointer, unlike the variants above, releases nothing by itself; the reference received
  // through it is given back explicitly below.
  IDispatch* typedChild = nullptr;
  _variant_t t1, t2;
  t1.vt = VT_BYREF | VT_R8;
  t1.pdblVal = &typed;
  t2.vt = VT_BYREF | VT_DISPATCH;
  t2.ppdispVal = &typedChild;
  EXPECT_EQ(call(kSplit, DISPATCH_METHOD, {-0.5, t1, t2}), S_OK);
  // The floor of -0.5 is -1, whereas cutting off the fraction would give 0.
  EXPECT_EQ(typed, -1.0);
  ASSERT_NE(typedChild, nullptr);
  typedChild->Release();

  // An out parameter passed by value.
  UINT argError = 0;
  EXPECT_EQ(call(kSplit, DISPATCH_METHOD, {1.0, 0.0, inventor::hostByRef(&child)}, nullptr, &argError), DISP_E_TYPEMISMATCH);
  // The plain 0.0 is the second of three arguments, so its rgvarg index is 3 - 1 - 1 = 1.
  EXPECT_EQ(argError, 1u);
}

// Builds a one-dimensional array that the caller owns; the test stores it in a variant, which
// destroys it. SafeArrayPutElement takes real indexes, so counting starts at the lower bound and
// not at 0.
SAFEARRAY* doubles(LONG lower, std::initializer_list<double> values) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, lower, static_cast<ULONG>(values.size()));
  LONG i = lower;
  for (double d : values) {
    SafeArrayPutElement(sa, &i, &d);
    ++i;
  }
  return sa;
}

TEST_F(InvokeRules, ArraysInAndOut) {
  _variant_t in;
  in.vt = VT_ARRAY | VT_R8;
  in.parray = doubles(1, {1.0, 2.5});  // any lower bound comes in
  _variant_t out;  // null: the host creates it, lower bound 0
  ASSERT_EQ(call(kScale, DISPATCH_METHOD, {in, inventor::hostByRef(&out)}), S_OK);
  ASSERT_EQ(out.vt, VT_ARRAY | VT_R8);
  LONG lo = -1, hi = -1;
  SafeArrayGetLBound(out.parray, 1, &lo);
  SafeArrayGetUBound(out.parray, 1, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  // Index 1 is the second element, as the result starts at 0: 2.5 doubled is 5.0. In the input,
  // which starts at 1, the same index would mean 1.0.
  LONG k = 1;
  double d = 0;
  SafeArrayGetElement(out.parray, &k, &d);
  EXPECT_EQ(d, 5.0);

  // An array of variants holding numbers converts.
  _variant_t mixed;
  mixed.vt = VT_ARRAY | VT_VARIANT;
  mixed.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  // A double and a long side by side, so each element needs its own conversion: 1.5 + 2 = 3.5.
  // Putting them in the array copies them, and a and b keep their own values.
  _variant_t a(1.5), b(static_cast<LONG>(2));
  LONG i0 = 0, i1 = 1;
  SafeArrayPutElement(mixed.parray, &i0, static_cast<VARIANT*>(&a));
  SafeArrayPutElement(mixed.parray, &i1, static_cast<VARIANT*>(&b));
  _variant_t total;
  ASSERT_EQ(call(kTotal, DISPATCH_METHOD, {mixed}, &total), S_OK);
  EXPECT_EQ(total.dblVal, 3.5);

  UINT argError = 0;
  EXPECT_EQ(call(kTotal, DISPATCH_METHOD, {1.0}, nullptr, &argError), DISP_E_TYPEMISMATCH);
}

TEST_F(InvokeRules, AliasAndCanonicalIdGiveTheSameObject) {
  _variant_t a, b;
  ASSERT_EQ(call(kChild, DISPATCH_PROPERTYGET, {}, &a), S_OK);
  ASSERT_EQ(call(kChildAlias, DISPATCH_PROPERTYGET, {}, &b), S_OK);
  // Equal pointers mean one object behind both ids; equal contents would not be enough. Each
  // variant still holds its own reference.
  EXPECT_EQ(a.pdispVal, b.pdispVal);
}

TEST_F(InvokeRules, HandlerErrorsComeAsExceptionAndErrorInfo) {
  EXCEPINFO info{};
  ASSERT_EQ(call(kFail, DISPATCH_METHOD, {u"the bracket is missing"}, nullptr, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_INVALIDARG);
  EXPECT_EQ(std::u16string(info.bstrSource), u"Inventor");
  EXPECT_EQ(std::u16string(info.bstrDescription), u"the bracket is missing");
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  IErrorInfo* error = nullptr;
  // GetErrorInfo takes the error object off the thread, so it can be fetched once, and the
  // reference must be released.
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  BSTR text = nullptr;
  error->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"the bracket is missing");
  SysFreeString(text);
  error->Release();

  // The throwing client form raises _com_error with the same.
  try {
    // The exception carries the handler's own code, E_INVALIDARG, and not the DISP_E_EXCEPTION
    // that Invoke returns.
    inventor::hostCall(probe.get(), kFail, DISPATCH_METHOD, {_variant_t(u"no template")});
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
    EXPECT_EQ(e.Description().view(), u"no template");
    EXPECT_EQ(e.Source().view(), u"Inventor");
  }

  EXCEPINFO later{};
  ASSERT_EQ(call(kLater, DISPATCH_METHOD, {}, nullptr, nullptr, &later), DISP_E_EXCEPTION);
  EXPECT_EQ(later.scode, E_NOTIMPL);
  // With no handler to supply a message, the text is made of the class and member names.
  EXPECT_EQ(std::u16string(later.bstrDescription), u"InvokeProbe.Later is not implemented");
  SysFreeString(later.bstrSource);
  SysFreeString(later.bstrDescription);
}

TEST_F(InvokeRules, NamesIgnoreCase) {
  const struct {
    const char16_t* name;
    DISPID id;
  } cases[] = {{u"Sum", kSum}, {u"sum", kSum}, {u"LABEL", kLabel}, {u"type", 0x7E000001}, {u"Type", 0x7E000001}};
  for (const auto& c : cases) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
  DISPID id = 0;
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Nothing")};
  EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, unknown, 1, 0x800, &id), DISP_E_UNKNOWNNAME);
  // The id started at 0, which is a valid dispatch id, so the failed lookup must have overwritten
  // it.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The inherited Type answers the class's type code.
  _variant_t type;
  ASSERT_EQ(call(0x7E000001, DISPATCH_PROPERTYGET, {}, &type), S_OK);
  EXPECT_EQ(type.lVal, 0x7EF00000);
}

TEST_F(InvokeRules, TypeInfoAndInterfaces) {
  UINT count = 0;
  EXPECT_EQ(probe->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(probe->GetTypeInfo(0, 0, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == kHostClass_InvokeProbe.iid);
  // The attributes must go back to the type info that gave them, before that object is released.
  info->ReleaseTypeAttr(attr);
  info->Release();
  // One type info was counted, so 0 is the only valid index.
  EXPECT_EQ(probe->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);

  void* p = nullptr;
  EXPECT_EQ(probe->QueryInterface(kHostClass_InvokeProbe.iid, &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(probe->QueryInterface(kHostClass_Object.iid, &p), S_OK);  // a base's IID
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(probe->QueryInterface(kHostClass_InvokeProbeChild.iid, &p), E_NOINTERFACE);
  // The pointer still held the earlier interface; a refused query has to set it to null.
  EXPECT_EQ(p, nullptr);
}

TEST_F(InvokeRules, AnotherThreadIsRefused) {
  HRESULT fromThread = S_OK;
  std::thread([&] {
    _variant_t r;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    fromThread = probe->Invoke(kLabel, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
  }).join();
  EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
}

TEST_F(InvokeRules, FaultActions) {
  // Each rule names a member and which call it hits: #2 is the second call alone, #* every call.
  // Sum therefore works, fails with E_FAIL, and works again. The QI rule acts on a query for an
  // interface instead of a member.
  ASSERT_TRUE(app->faults().add("InvokeProbe.Sum#2=E_FAIL \"second sum\"; InvokeProbe.Child#1=null; "
                                "InvokeProbe.Label#*=empty; QI:InvokeProbe:*#1=noint"));
  _variant_t r;
  EXPECT_EQ(call(kSum, DISPATCH_METHOD, {1.0}, &r), S_OK);
  EXCEPINFO info{};
  EXPECT_EQ(call(kSum, DISPATCH_METHOD, {1.0}, nullptr, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_FAIL);
  EXPECT_EQ(std::u16string(info.bstrDescription), u"second sum");
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  EXPECT_EQ(call(kSum, DISPATCH_METHOD, {1.0}, &r), S_OK);

  _variant_t child;
  // The null action is still a success: S_OK with a VT_DISPATCH variant whose pointer is null,
  // which a client must test for.
  EXPECT_EQ(call(kChild, DISPATCH_PROPERTYGET, {}, &child), S_OK);
  EXPECT_EQ(child.vt, VT_DISPATCH);
  EXPECT_EQ(child.pdispVal, nullptr);
  // Starts with a number so that VT_EMPTY afterwards shows the result was really written.
  _variant_t label(1.0);
  EXPECT_EQ(call(kLabel, DISPATCH_PROPERTYGET, {}, &label), S_OK);
  EXPECT_EQ(label.vt, VT_EMPTY);
  void* p = nullptr;
  EXPECT_EQ(probe->QueryInterface(kHostClass_InvokeProbe.iid, &p), E_NOINTERFACE);

  // Every call is in the log, the failed one with its HRESULT.
  int failed = 0;
  for (const hostCallEntryS& e : app->callLog().entries())
    if (e.member == "Sum" && e.hr == E_FAIL) ++failed;
  // The log keeps E_FAIL, though the caller saw DISP_E_EXCEPTION. Three Sum calls were made and
  // only the second counts.
  EXPECT_EQ(failed, 1);
}

// A failure the host reports is kept in its error report, in markup, until a caller clears it; the
// report keeps its first entries only.
TEST_F(InvokeRules, AnInjectedFailureIsKeptInTheErrorReport) {
  ASSERT_TRUE(app->faults().add("InvokeProbe.Sum#*=E_FAIL \"a<b & c>d\""));
  EXPECT_EQ(call(kSum, DISPATCH_METHOD, {1.0}, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(app->errorReport(), u"<Errors><Error Message=\"a&lt;b &amp; c&gt;d\"/></Errors>");
  // Drops the entry made above, so the count below starts from an empty report.
  app->errorReport().clear();
  // Five failures more than the report can hold, so the limit is really reached.
  for (int i = 0; i < hostApplicationC::kErrorReportEntries + 5; ++i) call(kSum, DISPATCH_METHOD, {1.0}, nullptr);
  size_t entries = 0;
  // The space after the tag name keeps the enclosing Errors element from being counted, and at + 1
  // moves the search past the entry just found.
  for (size_t at = app->errorReport().find(u"<Error "); at != std::u16string::npos;
       at = app->errorReport().find(u"<Error ", at + 1))
    ++entries;
  EXPECT_EQ(entries, static_cast<size_t>(hostApplicationC::kErrorReportEntries));
}

}  // namespace
