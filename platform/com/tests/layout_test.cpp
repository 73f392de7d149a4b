// The binary layout of the records and interfaces: other modules (and the platform's own
// definitions) rely on these offsets and values.
#include <gtest/gtest.h>

#include <cstddef>

#include "com/ole.h"

namespace {

static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, lVal) == 8);
static_assert(offsetof(VARIANT, bstrVal) == 8);
static_assert(sizeof(DISPPARAMS) == 2 * sizeof(void*) + 8);
static_assert(offsetof(SAFEARRAY, rgsabound) == (sizeof(void*) == 8 ? 24 : 16));
static_assert(offsetof(TYPEATTR, guid) == 0);

// A class implementing one interface has exactly the interface's vtable pointer as its first word.
struct probeC final : IDispatch {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 2; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return 3; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return 4; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return 5; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return 6;
  }
};

TEST(ComLayout, InterfacesHaveTheComVtableOrder) {
  probeC probe;
  static_assert(sizeof(probeC) == sizeof(void*), "no destructor slot, no other data");
  // Slot n of the vtable is the n-th operation in declaration order.
  using slotF = HRESULT (*)(void*);
  void** vtable = *reinterpret_cast<void***>(&probe);
  EXPECT_EQ(reinterpret_cast<slotF>(vtable[1])(&probe), 1);
  EXPECT_EQ(reinterpret_cast<slotF>(vtable[2])(&probe), 2);
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(void*, UINT*)>(vtable[3])(&probe, nullptr), 3);
}

TEST(ComLayout, StandardIidsAndBindings) {
  const struct {
    const IID& iid;
    const char16_t* text;
  } cases[] = {
      {IID_IUnknown, u"{00000000-0000-0000-C000-000000000046}"},
      {IID_IDispatch, u"{00020400-0000-0000-C000-000000000046}"},
      {IID_IErrorInfo, u"{1CF2B120-547D-101B-8E65-08002B2BD119}"},
      {IID_IConnectionPointContainer, u"{B196B284-BAB4-101A-B69C-00AA00341D07}"},
      {IID_IMessageFilter, u"{00000016-0000-0000-C000-000000000046}"},
  };
  for (const auto& c : cases) {
    OLECHAR text[40];
    ASSERT_EQ(StringFromGUID2(c.iid, text, 40), 39);
    EXPECT_EQ(std::u16string(text), c.text);
  }
  EXPECT_TRUE(IsEqualGUID(__uuidof(IDispatch), IID_IDispatch));
  EXPECT_TRUE(IsEqualGUID(IDispatchPtr::GetIID(), IID_IDispatch));
}

}  // namespace
