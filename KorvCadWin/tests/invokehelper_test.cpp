/*
 * Drives invokeHelperC against an in-process automation object and compares what arrives at the
 * object with what the caller gets back. documentObject builds a new host for a test, with
 * handlers that return a value, return a failing code or throw. The host keeps its calls and its
 * reference count, so both ends can be checked. One helper serves several calls within a test, so
 * arguments and result carry over from one invoke to the next.
 */
#include <gtest/gtest.h>

#include "KorvCadWin/invokehelper.h"
#include "atl/atlexcept.h"
#include "automation_fixture.h"

using namespace KorvCadWin;
using automation_fixture::hostObjectC;

namespace {

// No handler captures the host, so it can be returned by value without leaving a reference to the
// local object behind.
hostObjectC documentObject() {
  hostObjectC host;
  host.add(u"DisplayName", 0x03000101, [](const automation_fixture::callS& c, VARIANT* result) {
    // A put runs through this handler too and gets S_OK, but nothing is stored, so a later get
    // would still give Part1.
    if (c.flags & DISPATCH_PROPERTYGET) {
      VariantClear(result);
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"Part1");
    }
    return S_OK;
  });
  host.add(u"Move", 0x03000102, [](const automation_fixture::callS&, VARIANT* result) {
    VariantClear(result);
    result->vt = VT_I4;
    result->lVal = 7;
    return S_OK;
  });
  host.add(u"Broken", 0x03000103, [](const automation_fixture::callS&, VARIANT*) { return DISP_E_EXCEPTION; });
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  host.add(u"Throws", 0x03000104, [](const automation_fixture::callS&, VARIANT*) -> HRESULT {
    throw _com_error(E_ACCESSDENIED);
  });
  host.add(u"ThrowsAtl", 0x03000105, [](const automation_fixture::callS&, VARIANT*) -> HRESULT {
    AtlThrow(E_INVALIDARG);
  });
  return host;
}

TEST(InvokeHelper, PropertyGetAndMethodWithArgumentsInInvokeOrder) {
  hostObjectC host = documentObject();
  invokeHelperC helper;
  _bstr_t name(u"displayname");
  ASSERT_EQ(helper.invoke(&host, name, DISPATCH_PROPERTYGET), S_OK) << "names ignore case";
  // Two locales are in play: the name lookup uses the user default, the call itself the system
  // default.
  EXPECT_EQ(host.lookupLcid, LOCALE_USER_DEFAULT);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].lcid, LOCALE_SYSTEM_DEFAULT);
  EXPECT_TRUE(host.calls[0].named.empty());
  EXPECT_EQ(_bstr_t(helper.result().bstrVal, true).view(), u"Part1");

  // Move(x, y): the caller stores y first.
  helper.appendArgument(_variant_t(2.0));
  helper.appendArgument(_variant_t(int32_t{1}));
  // Drops the string left by the property get; the two stored arguments must survive this.
  helper.clearResult();
  ASSERT_EQ(helper.invoke(&host, _bstr_t(u"Move"), DISPATCH_METHOD), S_OK);
  const auto& call = host.calls.back();
  ASSERT_EQ(call.arguments.size(), 2u);
  // Arguments travel last parameter first, so y = 2.0 sits at index 0 and x = 1 at index 1.
  EXPECT_EQ(call.arguments[0].vt, VT_R8) << "passed in stored order";
  EXPECT_EQ(call.arguments[1].vt, VT_I4);
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_EQ(helper.result().lVal, 7);
  EXPECT_EQ(helper.arguments().size(), 2u) << "the caller's arguments stay for it to clear";
}

TEST(InvokeHelper, PropertyPutCarriesExactlyOneNamedArgument) {
  hostObjectC host = documentObject();
  invokeHelperC helper;
  helper.appendArgument(_variant_t(u"Part2"));
  ASSERT_EQ(helper.invoke(&host, _bstr_t(u"DisplayName"), DISPATCH_PROPERTYPUT), S_OK);
  const auto& call = host.calls.back();
  EXPECT_EQ(call.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(call.named.size(), 1u);
  EXPECT_EQ(call.named[0], DISPID_PROPERTYPUT);
  ASSERT_EQ(call.arguments.size(), 1u);
}

TEST(InvokeHelper, FailuresAreReportedAsFailures) {
  hostObjectC host = documentObject();
  invokeHelperC helper;
  EXPECT_EQ(helper.invoke(&host, _bstr_t(u"NoSuchMember"), DISPATCH_METHOD), DISP_E_UNKNOWNNAME);
  EXPECT_TRUE(host.calls.empty()) << "no call without a dispatch id";
  EXPECT_EQ(helper.invoke(nullptr, _bstr_t(u"Move"), DISPATCH_METHOD), E_POINTER);

  // A failed call is never S_OK, and the result keeps what it held.
  helper.result().vt = VT_I4;
  // No handler produces 41, so finding it after the three failing calls shows that none of them
  // touched the result.
  helper.result().lVal = 41;
  EXPECT_EQ(helper.invoke(&host, _bstr_t(u"Broken"), DISPATCH_METHOD), DISP_E_EXCEPTION);
  // The code carried by the exception has to come back as the return value, for _com_error and
  // CAtlException alike.
  EXPECT_EQ(helper.invoke(&host, _bstr_t(u"Throws"), DISPATCH_METHOD), E_ACCESSDENIED);
  EXPECT_EQ(helper.invoke(&host, _bstr_t(u"ThrowsAtl"), DISPATCH_METHOD), E_INVALIDARG);
  EXPECT_EQ(helper.result().vt, VT_I4);
  EXPECT_EQ(helper.result().lVal, 41);
  EXPECT_EQ(host.refs, 1u);
}

}  // namespace
