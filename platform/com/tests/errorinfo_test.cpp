/*
 * Checks the per-thread error slot and the exception class that wraps an error object. Errors are
 * built through the creation interface, stored with SetErrorInfo and moved out again by
 * GetErrorInfo, which empties the slot. The tests follow the references closely, because storing
 * adds one while reading hands the slot's own to the caller.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/ole.h"

namespace {

// Returns a reference the caller must release. The creation interface can be let go first, since
// info holds its own reference. The casts are there because the setters take non-const strings.
IErrorInfo* makeError(const char16_t* source, const char16_t* description) {
  ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  IErrorInfo* info = nullptr;
  EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();
  return info;
}

TEST(ErrorInfo, OneSlotPerThreadTakenOnceRead) {
  IErrorInfo* info = makeError(u"Inventor", u"no template");
  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  info->Release();  // the slot keeps its own reference

  std::thread([] {
    IErrorInfo* other = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &other), S_FALSE) << "another thread has its own, empty slot";
    EXPECT_EQ(other, nullptr);
    IErrorInfo* mine = makeError(u"thread", u"left behind");
    SetErrorInfo(0, mine);
    mine->Release();  // released when the thread ends
  }).join();

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  BSTR description = nullptr;
  taken->GetDescription(&description);
  EXPECT_EQ(std::u16string(description), u"no template");
  SysFreeString(description);
  // Reading passed the slot's reference on, so the test releases it.
  taken->Release();
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE) << "taken once read";
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);

  IErrorInfo* last = makeError(u"x", u"y");
  SetErrorInfo(0, last);  // the slot takes its own reference...
  last->Release();
  SetErrorInfo(0, nullptr);  // ...and clearing lets it go
}

TEST(ErrorInfo, ComErrorCarriesTheErrorObject) {
  IErrorInfo* info = makeError(u"Inventor", u"The object has been deleted");
  const _com_error error(E_FAIL, info);  // takes the reference over
  EXPECT_EQ(error.Error(), E_FAIL);
  EXPECT_EQ(error.Description().view(), u"The object has been deleted");
  EXPECT_EQ(error.Source().view(), u"Inventor");
  EXPECT_EQ(std::u16string(error.ErrorMessage()), u"Unspecified error");
  const _com_error copy = error;
  // The copy shares the same error object, and the getter adds a reference that must be released.
  IErrorInfo* again = copy.ErrorInfo();
  EXPECT_EQ(again, info);
  again->Release();

  const _com_error bare(korvHResult(0x80041234u));
  // Without an error object the description is empty, and an unknown code gets a message with its
  // hexadecimal value.
  EXPECT_TRUE(!bare.Description());
  EXPECT_EQ(std::u16string(bare.ErrorMessage()), u"Unknown error 0x80041234");
}

}  // namespace
