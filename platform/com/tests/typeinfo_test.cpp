/*
 * Checks three small runtime services: a type description made from a guid and a name, an
 * enumerator over variants, and the message filter of a thread. The first two are created from
 * values given by the test and then read back through their interfaces. The filter test follows
 * one reference as it moves from registration to replacement and to the end of COM on the thread.
 */
#include <gtest/gtest.h>

#include "testobject.h"

namespace {

TEST(TypeInfo, MinimalTypeInfoGivesItsGuid) {
  const GUID guid = korvGuid("{E3571299-DB40-11D2-B783-0060B0F159EF}");
  ITypeInfoPtr info;
  ASSERT_EQ(korvCreateTypeInfo(guid, u"ApplicationAddInSite", &info), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, guid));
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  // The attributes are lent by the type info and go back to it, not to a general free function.
  info->ReleaseTypeAttr(attributes);
  _bstr_t name;
  // MEMBERID_NIL asks about the type itself and not one of its members. The outputs that are not
  // wanted may be null.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.GetAddress(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"ApplicationAddInSite");
  FUNCDESC* function = nullptr;
  // Index 0 would be the first function, so this failure shows that the description lists none.
  EXPECT_EQ(info->GetFuncDesc(0, &function), TYPE_E_ELEMENTNOTFOUND);
}

TEST(EnumVariant, GivesCopiesAndClonesKeepTheirPosition) {
  _variant_t items[3] = {_variant_t(int32_t{1}), _variant_t(u"two"), _variant_t(3.0)};
  IEnumVARIANTPtr e;
  ASSERT_EQ(korvCreateEnumVARIANT(items, 3, &e), S_OK);
  _variant_t got;
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(1, got.GetAddress(), &fetched), S_OK);
  EXPECT_EQ(static_cast<LONG>(got), 1);
  IEnumVARIANTPtr clone;
  // The clone starts at position 1, as e does. It reads "two" without moving e, which is why e
  // still has two items to give below.
  ASSERT_EQ(e->Clone(&clone), S_OK);
  ASSERT_EQ(clone->Next(1, got.GetAddress(), &fetched), S_OK);
  EXPECT_EQ(static_cast<_bstr_t>(got).view(), u"two");
  EXPECT_NE(got.bstrVal, items[1].bstrVal);
  // Left uninitialised, as Next fills them. Two are fetched, so only rest[0] and rest[1] may be
  // cleared.
  VARIANT rest[3];
  EXPECT_EQ(e->Next(3, rest, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  VariantClear(&rest[0]);
  VariantClear(&rest[1]);
  // The enumerator is at its end, so there is nothing to skip. After Reset all three items can be
  // skipped again.
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_OK);
}

// A filter that lives on the stack: Release deletes nothing, and the public count shows who holds
// it.
class filterC final : public IMessageFilter {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override { return 0; }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return 0; }
  ULONG refs = 1;
};

TEST(MessageFilter, OnePerThreadHandedBackOnReplacement) {
  filterC a, b;
  IMessageFilter* previous = nullptr;
  EXPECT_EQ(CoRegisterMessageFilter(&a, &previous), CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(CoRegisterMessageFilter(&a, &previous), S_OK);
  EXPECT_EQ(previous, nullptr);
  // The test's own reference plus the one taken by the registration.
  EXPECT_EQ(a.refs, 2u);
  ASSERT_EQ(CoRegisterMessageFilter(&b, &previous), S_OK);
  EXPECT_EQ(previous, &a) << "the caller now owns the previous filter's reference";
  previous->Release();
  // The current filter comes back with a reference added for the caller, which is released below.
  IMessageFilter* current = korvCurrentMessageFilter();
  EXPECT_EQ(current, &b);
  current->Release();
  CoUninitialize();
  EXPECT_EQ(b.refs, 1u) << "the last uninitialisation drops the thread's filter";
  EXPECT_EQ(korvCurrentMessageFilter(), nullptr);
}

}  // namespace
