// The ATL subset with a small object of its own: a dual interface answered by dispatch id from its
// description, two event sinks routed by a sink map, and the module's class factory and locks.
#include <gtest/gtest.h>

#include "atl/atlcom.h"
#include "com/comdef.h"
#include "testobject.h"

namespace {

constexpr CLSID kCalcClass = korvGuid("{3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A11}");
// Both class ids map to CTestCalc below; only kCalcClass gets a class factory, so kHiddenClass can
// show a refused request.
constexpr CLSID kHiddenClass = korvGuid("{3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A12}");
constexpr IID kPingEvents = korvGuid("{3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A13}");
constexpr IID kOtherEvents = korvGuid("{3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A14}");
constexpr GUID kEventLibrary = korvGuid("{3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A15}");

}  // namespace

// A dual interface as a type library would declare it.
class ITestCalc : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE Refuse() = 0;
  virtual HRESULT STDMETHODCALLTYPE Keep(IDispatch* other, VARIANT_BOOL flag) = 0;

 protected:
  ~ITestCalc() = default;
};
KORV_DEFINE_IID(ITestCalc, "3C1F7A20-5B8E-4D6A-9F21-7E0B6C4D3A10");

// The dispatch ids the tests call by number. Name's get and put share 0x03001202, so the flags
// passed to Invoke decide which accessor runs. Add's last parameter is its return value, so a
// caller passes two arguments, not three.
KORV_BEGIN_DISPATCH_TYPE(ITestCalc)
KORV_DISPATCH_METHOD_RETVAL(Add, 0x03001201)
KORV_DISPATCH_PROPGET(Name, 0x03001202)
KORV_DISPATCH_PROPPUT(Name, 0x03001202)
KORV_DISPATCH_METHOD(Refuse, 0x03001203)
KORV_DISPATCH_METHOD(Keep, 0x03001204)
KORV_END_DISPATCH_TYPE()

namespace {

// Stored as int32_t so that the source can pass the address of a LONG as VT_BYREF | VT_I4 and
// OnPing can write it as a handlingE.
enum handlingE : int32_t { kNotHandled = 0, kHandled = 1 };

// The object under test: a dual interface plus three event sinks numbered 1 to 3. Sinks 2 and 3
// listen to the same event interface but have their own numbers and handlers. Members record what
// arrives for the tests to compare, and the aliases let a test name the sink base it means.
class CTestCalc : public CComObjectRootEx<CComSingleThreadModel>,
                  public CComCoClass<CTestCalc, &kCalcClass>,
                  public IDispatchImpl<ITestCalc>,
                  public IDispEventSimpleImpl<1, CTestCalc, &kPingEvents>,
                  public IDispEventSimpleImpl<2, CTestCalc, &kOtherEvents>,
                  public IDispEventImpl<3, CTestCalc, &kOtherEvents, &kEventLibrary, 1, 0> {
 public:
  using librarySink = IDispEventImpl<3, CTestCalc, &kOtherEvents, &kEventLibrary, 1, 0>;
  using pingSink = IDispEventSimpleImpl<1, CTestCalc, &kPingEvents>;
  using otherSink = IDispEventSimpleImpl<2, CTestCalc, &kOtherEvents>;

  BEGIN_COM_MAP(CTestCalc)
  COM_INTERFACE_ENTRY(ITestCalc)
  COM_INTERFACE_ENTRY(IDispatch)
  END_COM_MAP()

  static inline _ATL_FUNC_INFO pingInfo = {0, VT_HRESULT, 3, {VT_DISPATCH, VT_I4, VT_BYREF | VT_I4}};
  // All three entries carry dispatch id 0x7E000010, and the leading sink number decides which
  // handler runs. OnPing's entry names pingInfo, which spells out its three parameters: an object,
  // a LONG and a LONG by reference. A change to OnPing's parameters needs the same change in
  // pingInfo.
  BEGIN_SINK_MAP(CTestCalc)
  SINK_ENTRY_INFO(1, kPingEvents, 0x7E000010, &CTestCalc::OnPing, &pingInfo)
  SINK_ENTRY_EX(2, kOtherEvents, 0x7E000010, &CTestCalc::OnOther)
  SINK_ENTRY(3, 0x7E000010, &CTestCalc::OnThird)
  END_SINK_MAP()

  HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
    *sum = a - b;  // order shows the argument order: first minus second
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
    *name = SysAllocString(m_name.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    m_name = name ? name : u"";
    return S_OK;
  }
  // Leaves a description and a source as the thread's error information before failing, for Invoke
  // to collect into EXCEPINFO.
  HRESULT STDMETHODCALLTYPE Refuse() override {
    ICreateErrorInfoPtr create;
    CreateErrorInfo(&create);
    create->SetDescription(const_cast<LPOLESTR>(u"No such thing"));
    create->SetSource(const_cast<LPOLESTR>(u"Calc"));
    IErrorInfoPtr info(create);
    SetErrorInfo(0, info);
    return E_INVALIDARG;
  }
  // Takes no reference: kept is there to be compared with the caller's pointer and is valid only
  // as long as the caller's object. The flag is kept raw so that a test can tell VARIANT_TRUE,
  // which is -1, from plain 1.
  HRESULT STDMETHODCALLTYPE Keep(IDispatch* other, VARIANT_BOOL flag) override {
    kept = other;
    keptFlag = flag;
    return S_OK;
  }

  // Records the event and answers through the reference, so the source can see its own variable
  // change. The context pointer is stored without a reference, for comparison only.
  HRESULT STDMETHODCALLTYPE OnPing(IDispatch* context, LONG code, handlingE* handling) {
    pings.push_back(code);
    pingContext = context;
    *handling = kHandled;
    return S_OK;
  }
  void OnOther(BSTR text) { others.push_back(text ? text : u""); }
  HRESULT STDMETHODCALLTYPE OnThird(BSTR text) {
    thirds.push_back(text ? text : u"");
    return E_FAIL;  // what the source gets back
  }

  std::u16string m_name = u"calc";
  IDispatch* kept = nullptr;
  VARIANT_BOOL keptFlag = 0;
  std::vector<LONG> pings;
  IDispatch* pingContext = nullptr;
  std::vector<std::u16string> others;
  std::vector<std::u16string> thirds;
};

class CTestModule : public CAtlDllModuleT<CTestModule> {};
// One module serves all the tests here, and each live object or server lock raises its count. A
// test that left an object behind would make later DllCanUnloadNow checks fail.
CTestModule _AtlModule;

OBJECT_ENTRY_AUTO(kCalcClass, CTestCalc)
OBJECT_ENTRY_NON_CREATEABLE_EX_AUTO(kHiddenClass, CTestCalc)

// A made object with one reference, released at the end of the test.
struct calcFixture : ::testing::Test {
  void SetUp() override {
    // CreateInstance hands back an object with a count of zero, so AddRef takes the one reference
    // that TearDown gives back.
    ASSERT_EQ(CComObject<CTestCalc>::CreateInstance(&calc), S_OK);
    calc->AddRef();
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when calc may still be null.
    if (calc) calc->Release();
  }
  // Invoke with arguments given first-to-last (reversed into rgvarg as callers do).
  HRESULT call(DISPID id, WORD flags, std::vector<_variant_t> args, VARIANT* result, EXCEPINFO* exception = nullptr,
               UINT* argError = nullptr, bool put = false) {
    // These are plain VARIANT copies that own nothing; args keeps the strings and objects alive
    // until Invoke returns. Arguments 1, 2 become rgvarg {2, 1}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    // A property put passes its value as a named argument with the id DISPID_PROPERTYPUT. Named
    // arguments come first in rgvarg, so the single id applies to rgvarg[0], the last argument
    // given.
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    IDispatch* dispatch = static_cast<ITestCalc*>(calc);
    return dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, result, exception, argError);
  }
  CComObject<CTestCalc>* calc = nullptr;
};

using AtlDual = calcFixture;

TEST_F(AtlDual, NamesAreFoundWithoutRegardToCase) {
  IDispatch* dispatch = static_cast<ITestCalc*>(calc);
  // "Adder" begins with a valid name, so a match by prefix would show up. Its id must be
  // overwritten with DISPID_UNKNOWN, while id starts at 0.
  const struct { const char16_t* name; DISPID id; HRESULT hr; } cases[] = {
      {u"Add", 0x03001201, S_OK}, {u"name", 0x03001202, S_OK}, {u"KEEP", 0x03001204, S_OK},
      {u"Adder", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME}};
  for (const auto& c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr);
    EXPECT_EQ(id, c.id);
  }
  ITypeInfoPtr info;
  ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualIID(attr->guid, IID_ITestCalc));
  info->ReleaseTypeAttr(attr);
}

TEST_F(AtlDual, InvokeReachesTheMemberByIdWithArgumentsInOrder) {
  _variant_t result;
  // Arguments are converted: "7" as text, 2.0 as a double.
  ASSERT_EQ(call(0x03001201, DISPATCH_METHOD, {_variant_t(u"7"), _variant_t(2.0)}, &result), S_OK);
  // The text 7 and the double 2.0 both become LONG, and Add gives 7 - 2 = 5. Swapped arguments
  // would give -5. The result is VT_I4 because sum points to a LONG.
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);

  ASSERT_EQ(call(0x03001202, DISPATCH_PROPERTYPUT, {_variant_t(u"renamed")}, nullptr, nullptr, nullptr, true), S_OK);
  _variant_t name;
  ASSERT_EQ(call(0x03001202, DISPATCH_PROPERTYGET, {}, &name), S_OK);
  ASSERT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(name.bstrVal), u"renamed");

  testObjectC other;
  ASSERT_EQ(call(0x03001204, DISPATCH_METHOD, {_variant_t(static_cast<IDispatch*>(&other)), _variant_t(true)}, nullptr),
            S_OK);
  EXPECT_EQ(calc->kept, static_cast<IDispatch*>(&other));
  EXPECT_EQ(calc->keptFlag, VARIANT_TRUE);
}

TEST_F(AtlDual, InvokeRefusesWhatTheDescriptionDoesNotFit) {
  // argError matters in the type mismatch rows alone; the 0 in the others is a filler. It is an
  // index into the reversed rgvarg, so with two arguments a bad first one is reported as 1 and a
  // bad second one as 0.
  const struct {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<_variant_t> args;
    HRESULT hr;
    UINT argError;
  } cases[] = {
      {"unknown id", 0x7E000999, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"method called as a put", 0x03001201, DISPATCH_PROPERTYPUT, {_variant_t(LONG{1}), _variant_t(LONG{2})},
       DISP_E_MEMBERNOTFOUND, 0},
      {"too few", 0x03001201, DISPATCH_METHOD, {_variant_t(LONG{1})}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", 0x03001201, DISPATCH_METHOD, {_variant_t(LONG{1}), _variant_t(LONG{2}), _variant_t(LONG{3})},
       DISP_E_BADPARAMCOUNT, 0},
      // The second parameter is rgvarg[0].
      {"second not a number", 0x03001201, DISPATCH_METHOD, {_variant_t(LONG{1}), _variant_t(u"x")}, DISP_E_TYPEMISMATCH,
       0},
      {"first not a number", 0x03001201, DISPATCH_METHOD, {_variant_t(u"x"), _variant_t(LONG{1})}, DISP_E_TYPEMISMATCH, 1},
  };
  for (const auto& c : cases) {
    _variant_t result;
    // 99 is no index used here, so a mismatch that left argError unwritten would fail the check.
    UINT argError = 99;
    EXPECT_EQ(call(c.id, c.flags, c.args, &result, nullptr, &argError), c.hr) << c.what;
    if (c.hr == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argError, c.argError) << c.what;
    }
  }
  // A put without its named argument, and named arguments on a method.
  _variant_t result;
  EXPECT_EQ(call(0x03001202, DISPATCH_PROPERTYPUT, {_variant_t(u"x")}, &result), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(call(0x03001201, DISPATCH_METHOD, {_variant_t(LONG{1}), _variant_t(LONG{2})}, &result, nullptr, nullptr, true),
            DISP_E_NONAMEDARGS);
  EXPECT_EQ(calc->m_name, u"calc") << "nothing changed";
}

TEST_F(AtlDual, AFailingMemberComesBackAsAnExceptionWithItsErrorInformation) {
  EXCEPINFO exception{};
  _variant_t result;
  ASSERT_EQ(call(0x03001203, DISPATCH_METHOD, {}, &result, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
  ASSERT_NE(exception.bstrDescription, nullptr);
  EXPECT_EQ(std::u16string(exception.bstrDescription), u"No such thing");
  EXPECT_EQ(std::u16string(exception.bstrSource), u"Calc");
  // The caller of Invoke owns the strings in EXCEPINFO and frees them.
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
}

// ---- event sinks ----

// An event source that embeds the runtime's connection points and fires by Invoke.
class sourceC final : public IUnknown {
 public:
  // Container requests go to the embedded points member; the source itself answers for IUnknown
  // and refuses the rest with a null pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) return points.QueryInterface(riid, object);
    if (IsEqualIID(riid, IID_IUnknown)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the source lives on a test's stack and Release never deletes it.
  // This is why QueryInterface can hand out the object without counting.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Fires an event to every sink of `iid` with the arguments first-to-last; the results in order.
  std::vector<HRESULT> fire(REFIID iid, DISPID id, std::vector<VARIANT> args) {
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    std::vector<HRESULT> results;
    // The pointers from sinks carry a reference, so each is released after its call. The dispatch
    // pointer holds a reference of its own until the end of the pass, and one sink's failure
    // result does not stop the others.
    for (IUnknown* sink : points.sinks(iid)) {
      IDispatchPtr dispatch;
      sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
      results.push_back(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
      sink->Release();
    }
    return results;
  }

  korvConnectionPointsC points{this, {kPingEvents, kOtherEvents}};
};

using AtlSinks = calcFixture;

TEST_F(AtlSinks, TheSinkMapRoutesEachSinksEventsToItsHandler) {
  sourceC source;
  CTestCalc::pingSink& ping = *calc;
  CTestCalc::otherSink& other = *calc;
  EXPECT_EQ(ping.m_dwEventCookie, 0xFEFEFEFEu) << "not connected at start";
  ASSERT_EQ(ping.DispEventAdvise(&source), S_OK);
  ASSERT_EQ(other.DispEventAdvise(&source), S_OK);
  EXPECT_EQ(ping.m_dwEventCookie, 1u);
  EXPECT_EQ(ping.DispEventAdvise(&source), E_FAIL) << "a connected sink cannot connect again";
  EXPECT_EQ(source.points.connectionCount(kPingEvents), 1u);

  // The same dispatch id on two interfaces reaches two handlers: the map tells them by sink.
  testObjectC context;
  // handling is a LONG on the test's stack and byRef only borrows its address, so it has to
  // outlive the call to fire. It starts as kNotHandled so that the handler's write shows.
  LONG handling = kNotHandled;
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &handling;
  EXPECT_EQ(source.fire(kPingEvents, 0x7E000010, {_variant_t(static_cast<IDispatch*>(&context)), _variant_t(LONG{42}), byRef}),
            std::vector<HRESULT>{S_OK});
  EXPECT_EQ(calc->pings, std::vector<LONG>{42});
  EXPECT_EQ(calc->pingContext, static_cast<IDispatch*>(&context));
  EXPECT_EQ(handling, kHandled) << "written through the reference";
  EXPECT_TRUE(calc->others.empty());

  EXPECT_EQ(source.fire(kOtherEvents, 0x7E000010, {_variant_t(u"hello")}), std::vector<HRESULT>{S_OK});
  EXPECT_EQ(calc->others, std::vector<std::u16string>{u"hello"});
  // An event the map does not route, and arguments that do not fit the handler.
  EXPECT_EQ(source.fire(kOtherEvents, 0x7E000011, {}), std::vector<HRESULT>{S_OK});
  EXPECT_EQ(source.fire(kPingEvents, 0x7E000010, {_variant_t(LONG{42})}), std::vector<HRESULT>{DISP_E_BADPARAMCOUNT});
  // Still one: the mismatched call, with one argument where OnPing takes three, was refused before
  // the handler ran.
  EXPECT_EQ(calc->pings.size(), 1u);

  ASSERT_EQ(ping.DispEventUnadvise(&source), S_OK);
  EXPECT_EQ(ping.m_dwEventCookie, 0xFEFEFEFEu);
  EXPECT_EQ(ping.DispEventUnadvise(&source), CONNECT_E_NOCONNECTION);
  // No sink is left on this interface, so fire has nobody to call and gives no results.
  EXPECT_TRUE(source.fire(kPingEvents, 0x7E000010, {}).empty());
  ASSERT_EQ(other.DispEventUnadvise(&source), S_OK);
}

TEST_F(AtlSinks, ASinkDoesNotTakeOverItsObjectsIdentity) {
  // The sink's QueryInterface answers its event interface; the object's does not, and the sink
  // keeps the object's reference count as it is.
  sourceC source;
  CTestCalc::pingSink& ping = *calc;
  ASSERT_EQ(ping.DispEventAdvise(&source), S_OK);
  EXPECT_EQ(calc->m_dwRef, 1);
  void* answer = nullptr;
  EXPECT_EQ(calc->QueryInterface(kPingEvents, &answer), E_NOINTERFACE);
  IDispatch* sink = ping.GetSinkDispatch();
  // The sink answers with its own address, which must differ from the object's dual interface, or
  // events and ordinary calls would meet in one Invoke.
  EXPECT_EQ(sink->QueryInterface(kPingEvents, &answer), S_OK);
  EXPECT_EQ(answer, static_cast<void*>(sink));
  EXPECT_NE(answer, static_cast<void*>(static_cast<IDispatch*>(static_cast<ITestCalc*>(calc))));
  EXPECT_EQ(ping.DispEventAdvise(nullptr), E_FAIL);
  ping.DispEventUnadvise(&source);
  // An object that is no event source refuses, and the sink stays unconnected.
  CTestCalc::otherSink& other = *calc;
  testObjectC noContainer;
  EXPECT_EQ(other.DispEventAdvise(&noContainer), E_NOINTERFACE);
  EXPECT_EQ(other.m_dwEventCookie, 0xFEFEFEFEu);
}

TEST_F(AtlSinks, ASinkOfATypeLibrarysInterfaceTakesTheEntriesOfItsControlId) {
  sourceC source;
  CTestCalc::otherSink& other = *calc;
  CTestCalc::librarySink& library = *calc;
  EXPECT_TRUE(IsEqualGUID(library.m_libid, kEventLibrary));
  // The order of connecting sets the order of the results below: otherSink gives S_OK from a void
  // handler, then librarySink passes on the E_FAIL of OnThird.
  ASSERT_EQ(other.DispEventAdvise(&source), S_OK);
  ASSERT_EQ(library.DispEventAdvise(&source), S_OK);
  // One event, two sinks of the same interface: each runs its own control id's entry.
  EXPECT_EQ(source.fire(kOtherEvents, 0x7E000010, {_variant_t(u"both")}), (std::vector<HRESULT>{S_OK, E_FAIL}));
  EXPECT_EQ(calc->others, std::vector<std::u16string>{u"both"});
  EXPECT_EQ(calc->thirds, std::vector<std::u16string>{u"both"});
  library.DispEventUnadvise(&source);
  other.DispEventUnadvise(&source);
}

// ---- module, class factory, locks ----

TEST(AtlModule, ClassFactoryMakesTheMappedClassAndObjectsLockTheModule) {
  ASSERT_EQ(_AtlModule.DllCanUnloadNow(), S_OK);
  IClassFactoryPtr factory;
  ASSERT_EQ(_AtlModule.DllGetClassObject(kCalcClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK) << "a class factory does not lock the module";

  ITestCalc* made = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestCalc, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(_AtlModule.GetLockCount(), 1);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_FALSE);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(made)) << "IDispatch is the dual interface";
  // made, unknown and dispatch share one count of 3, so the releases return 2, 1 and 0. The object
  // is destroyed at 0 and the module unlocks with it.
  EXPECT_EQ(dispatch->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(made->Release(), 0u);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK) << "the last release unlocks";

  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_FALSE);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK);

  testObjectC outer;  // aggregation is refused before anything is made
  void* none = &outer;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ITestCalc, &none), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(none, nullptr);
  // IID_IClassFactory is not in CTestCalc's interface map, so the query fails. An object made for
  // it must be destroyed again, or the module would stay locked.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK) << "a failed query leaves no object";
}

TEST(AtlModule, OnlyCreatableClassesHaveAFactory) {
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(_AtlModule.DllGetClassObject(kHiddenClass, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(_AtlModule.DllGetClassObject(kPingEvents, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(_AtlModule.DllGetClassObject(kCalcClass, IID_IClassFactory, nullptr), E_POINTER);
  // The same factory for every request.
  IClassFactoryPtr a, b;
  ASSERT_EQ(_AtlModule.DllGetClassObject(kCalcClass, IID_IClassFactory, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(_AtlModule.DllGetClassObject(kCalcClass, IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(a), static_cast<IUnknown*>(b));
  EXPECT_EQ(_AtlModule.DllMain(DLL_PROCESS_ATTACH, nullptr), TRUE);
  // The flag changes the answer to process attach, while thread attach still succeeds. The module
  // is shared, so the flag has to be reset before the test ends.
  _AtlModule.m_bInitFailed = true;
  EXPECT_EQ(_AtlModule.DllMain(DLL_PROCESS_ATTACH, nullptr), FALSE) << "a module whose initialisation failed";
  EXPECT_EQ(_AtlModule.DllMain(DLL_THREAD_ATTACH, nullptr), TRUE);
  _AtlModule.m_bInitFailed = false;
}

TEST(AtlPointers, CComPtrCountsAndCComQIPtrQueries) {
  testObjectC object;
  {
    // The object counts 1 by itself; a makes it 2 and b 3, and clearing b returns it to 2.
    CComPtr<IDispatch> a(&object);
    CComPtr<IDispatch> b = a;
    EXPECT_EQ(object.refs, 3u);
    b = nullptr;
    EXPECT_EQ(object.refs, 2u);
    // The successful query takes the count to 3. The failed one leaves none null and takes no
    // reference, so the count falls back to 1 when a and q go out of scope.
    CComQIPtr<IDispatch> q(static_cast<IUnknown*>(&object));
    EXPECT_EQ(q.p, static_cast<IDispatch*>(&object));
    CComQIPtr<IConnectionPointContainer> none(static_cast<IUnknown*>(&object));
    EXPECT_FALSE(none);
    EXPECT_EQ(object.refs, 3u);
  }
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
