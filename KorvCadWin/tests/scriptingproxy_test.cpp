/*
 * Wraps an automation object in an engine proxy and uses it as a script would: property get and
 * put, method calls, object results and failures. Calls go from the engine's variants through the
 * proxy to the host's handlers, and results come back the same way. resolveScriptingProxy goes the
 * other way, from a proxy to the object behind it. Host reference counts and call counts show what
 * the proxy holds and whether a call was made.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/mzlasterror.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/tests/fresh_process.h"
#include "automation_fixture.h"

using namespace KorvCadWin;
using automation_fixture::hostObjectC;

namespace {

class ScriptingProxy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }

  // A document-like object: Name (get, put) and Add(a, b).
  static void addMembers(hostObjectC& host) {
    // The handler captures the host by reference, so the host must stay in place while it is used;
    // this is why the caller's object is filled in rather than a new one returned.
    host.add(u"Name", 0x7E000001, [&host](const automation_fixture::callS& c, VARIANT* result) -> HRESULT {
      if (c.flags & DISPATCH_PROPERTYPUT) {
        // The put is accepted only if its single named argument is the put id. The new value is
        // not stored.
        if (c.named.size() != 1 || c.named[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
        return S_OK;
      }
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"Part1.ipt");
      return S_OK;
    });
    host.add(u"Add", 0x7E000002, [](const automation_fixture::callS& c, VARIANT* result) -> HRESULT {
      if (c.arguments.size() != 2) return DISP_E_BADPARAMCOUNT;
      // c.arguments[1] is the first parameter.
      result->vt = VT_R8;
      // For Add(4, 2.5) this gives 4 * 10 + 2.5 = 42.5; with the arguments swapped it would be 29.
      result->dblVal = static_cast<double>(c.arguments[1]) * 10 + static_cast<double>(c.arguments[0]);
      return S_OK;
    });
    host.add(u"Self", 0x7E000003, [&host](const automation_fixture::callS&, VARIANT* result) -> HRESULT {
      result->vt = VT_DISPATCH;
      result->pdispVal = &host;
      // The result variant owns a reference to its object, so one is added before it is handed
      // out.
      host.AddRef();
      return S_OK;
    });
    host.add(u"Fails", 0x7E000004, [](const automation_fixture::callS&, VARIANT*) { return DISP_E_EXCEPTION; });
  }
};

TEST_F(ScriptingProxy, ScriptsCallTheAutomationObjectByName) {
  hostObjectC host;
  addMembers(host);
  {
    const mzIDispatchC proxy = createScriptingProxy(&host);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(host.refs, 2u) << "the wrapper keeps the object";

    mzComStringC name;
    ASSERT_EQ(proxy.getProperty(mzComStringC("Name")).getString(name), 0);
    EXPECT_EQ(name.toStdString(), "Part1.ipt");
    EXPECT_EQ(proxy.setProperty(mzComStringC("Name"), mzComVariantC("Part2.ipt")), 0u)
        << "a put carries DISPID_PROPERTYPUT";

    mzComVariantArrayC args;
    // Appended in script order, first parameter first; the proxy has to turn them round for the
    // COM call.
    args.append(mzComVariantC(4)).append(mzComVariantC(2.5));
    double sum = 0;
    ASSERT_EQ(proxy.invoke(mzComStringC("Add"), args).getDouble(sum), 0);
    EXPECT_EQ(sum, 42.5) << "arguments arrive in their order";

    // An object result comes back as another proxy of the same object.
    IDispatch* back = nullptr;
    const mzIDispatchC self = mzComVariantGetDispatch(proxy.invoke(mzComStringC("Self"), mzComVariantArrayC()));
    ASSERT_TRUE(resolveScriptingProxy(self, back));
    EXPECT_EQ(back, static_cast<IDispatch*>(&host));
    // A successful resolve returns a counted pointer, which the caller releases. Left out, the
    // final count of 1 would not be reached.
    back->Release();

    proxy.invoke(mzComStringC("Fails"), mzComVariantArrayC());
    // The return value of the failing call is ignored; the error is fetched separately as the last
    // error.
    const mzComPtrT<mzIException> failure = mzComGetLastError();
    ASSERT_TRUE(failure) << "a failing member leaves the script an exception";

    // An engine object that is no proxy has no COM form: the call is not made.
    const size_t callsBefore = host.calls.size();
    mzComVariantArrayC foreign;
    foreign.append(mzComVariantC(mzComPtrT<mzIUnknown>(mzIDispatchC::createObject("brxtools.helpfu").get())));
    foreign.append(mzComVariantC(1));
    proxy.invoke(mzComStringC("Add"), foreign);
    EXPECT_TRUE(mzComGetLastError());
    EXPECT_EQ(host.calls.size(), callsBefore);

    IDispatch* resolved = nullptr;
    ASSERT_TRUE(resolveScriptingProxy(proxy, resolved));
    EXPECT_EQ(resolved, static_cast<IDispatch*>(&host));
    resolved->Release();
  }
  EXPECT_EQ(host.refs, 1u) << "the proxy lets the object go";
}

TEST_F(ScriptingProxy, OrdinaryEngineObjectsAreNoProxies) {
  const mzIDispatchC helper = mzIDispatchC::createObject("brxtools.helpfu");
  ASSERT_TRUE(helper);
  // Starts as a non-null dummy that is not dereferenced, so the null below proves that a failed
  // resolve resets the output.
  IDispatch* out = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_FALSE(resolveScriptingProxy(helper, out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(resolveScriptingProxy(mzIDispatchC(), out));
}

TEST(ScriptingProxyWithoutEngine, GivesAnEmptyHandle) {
  runInFreshProcess([] {
    // Overwrites an inherited value, unlike the fixture's setenv, which keeps one. The change
    // stays in the child process.
    setenv("BRELLIX", "/nonexistent/brellix", 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    hostObjectC host;
    CHILD_CHECK(!createScriptingProxy(&host));
    // A failed creation must not keep a reference to the object.
    CHILD_CHECK(host.refs == 1);
  });
}

}  // namespace
