/*
 * Checks class registration, program id lookup and class id text conversion through the runtime's
 * global functions. A factory on the test's stack is registered under kClass, requests then reach
 * it by class id and context, and its public count shows which references the registry still
 * holds. Registrations and names outlive a single call, so the tests that add them take them out
 * again before they end; otherwise they would leak into later tests using the same class id.
 */
#include <gtest/gtest.h>

#include "testobject.h"

namespace {

constexpr CLSID kClass = korvGuid("{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}");

// Release only counts and does not delete, so the factory can live on the stack and refs can still
// be read after the last release. It starts at 1 for the test itself, so 2 means one reference
// held elsewhere.
class factoryC final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      AddRef();
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Hands out the embedded product instead of a new object, which lets a test compare the returned
  // pointer with &factory.product. Aggregation is refused before created is raised; a failed
  // interface query still counts.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    ++created;
    return product.QueryInterface(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  ULONG refs = 1;
  int created = 0;
  testObjectC product;
};

TEST(ClassRegistry, CreatesThroughTheRegisteredFactoryInItsContext) {
  factoryC factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(factory.refs, 2u);
  DWORD second = 0;
  EXPECT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &second), CO_E_OBJISREG);

  IDispatch* object = nullptr;
  // The factory stands for the local server context alone, so an in-process request must miss it
  // and leave a null pointer.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG)
      << "registered for another context";
  EXPECT_EQ(object, nullptr);
  // CLSCTX_ALL contains the local server bit, so the same registration now matches.
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(object, &factory.product);
  object->Release();
  testObjectC outer;
  EXPECT_EQ(CoCreateInstance(kClass, &outer, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  // The class is found here; the failure is the product's own answer to the interface query,
  // passed back through CreateInstance.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_ITestExtra, reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  IClassFactory* classObject = nullptr;
  ASSERT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&classObject)),
            S_OK);
  // This reference must go back before the count is checked below, or refs would end at 2.
  classObject->Release();

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

TEST(ClassRegistry, SingleUseServesOneRequest) {
  factoryC factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
  IDispatchPtr first;
  EXPECT_EQ(first.CreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
  IDispatchPtr second;
  // The first request used up the registration, although its cookie has not been revoked yet.
  EXPECT_EQ(second.CreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
  first = nullptr;
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);
}

TEST(ProgIds, MapNamesToClassesBothWays) {
  ASSERT_EQ(korvRegisterProgID(u"Test.Application", kClass), S_OK);
  ASSERT_EQ(korvRegisterProgID(u"Test.Application.25", kClass), S_OK);
  CLSID found = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"test.APPLICATION", &found), S_OK) << "names ignore case";
  EXPECT_TRUE(IsEqualCLSID(found, kClass));
  EXPECT_EQ(CLSIDFromProgID(u"{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}", &found), S_OK) << "a class id text is accepted";
  EXPECT_TRUE(IsEqualCLSID(found, kClass));
  // found still holds kClass from the lookup before, so the null id checked next shows that a
  // failed lookup overwrites it.
  EXPECT_EQ(CLSIDFromProgID(u"Nobody.Home", &found), CO_E_CLASSSTRING);
  EXPECT_TRUE(IsEqualCLSID(found, CLSID_NULL));

  LPOLESTR name = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kClass, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Test.Application") << "the first name registered";
  // The returned name belongs to the caller and is freed with the task allocator.
  CoTaskMemFree(name);
  EXPECT_EQ(korvUnregisterProgID(u"Test.Application"), S_OK);
  EXPECT_EQ(korvUnregisterProgID(u"Test.Application"), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(ProgIDFromCLSID(kClass, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Test.Application.25");
  CoTaskMemFree(name);
  EXPECT_EQ(korvUnregisterProgID(u"Test.Application.25"), S_OK);
  EXPECT_EQ(ProgIDFromCLSID(kClass, &name), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(korvRegisterProgID(u"", kClass), E_INVALIDARG);
}

TEST(Guids, TextFormsRoundTripAndRejectMalformedText) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kClass, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}");
  CLSID back;
  ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, kClass));
  CoTaskMemFree(text);
  ASSERT_EQ(IIDFromString(u"{3b1a2c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d}", &back), S_OK) << "either case";
  EXPECT_TRUE(IsEqualGUID(back, kClass));
  // Broken forms include missing braces, a last group one digit short, a trailing character, a
  // plus in place of a hyphen and a digit that is not hexadecimal.
  for (const char16_t* bad : {u"3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D", u"{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5}",
                              u"{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}x", u"{3B1A2C4D+5E6F-4A7B-8C9D-0E1F2A3B4C5D}",
                              u"{3B1A2C4D-5E6F-4A7B-8C9D-0E1F2A3B4CXD}", u""}) {
    EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) ;
    EXPECT_TRUE(IsEqualGUID(back, GUID_NULL));
  }
  // The text takes 32 digits, 4 hyphens and 2 braces, 38 characters, so with its NUL it needs 39.
  OLECHAR small[38];
  EXPECT_EQ(StringFromGUID2(kClass, small, 38), 0) << "no room for the NUL";
}

}  // namespace
