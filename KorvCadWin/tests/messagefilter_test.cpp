/*
 * Checks a COM message filter's answers and retry limit, then how filters stack up when
 * registered. The filters sit in an inner scope because registration follows their lifetime and
 * has to be undone before CoUninitialize.
 */
#include <gtest/gtest.h>

#include "KorvCadWin/messagefilter.h"
#include "com/com.h"
#include "com/dispatch.h"

using namespace KorvCadWin;

namespace {

TEST(MessageFilter, AnswersAndBoundedRetries) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    IMessageFilterImpl filter;
    ASSERT_TRUE(filter.registered());
    EXPECT_EQ(filter.HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr), SERVERCALL_ISHANDLED);
    // COM reads -1 as cancelling the call, and a value of 100 or more as the milliseconds to wait
    // before trying again.
    EXPECT_EQ(filter.RetryRejectedCall(nullptr, 0, SERVERCALL_REJECTED), static_cast<DWORD>(-1));
    EXPECT_EQ(filter.RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 5000u);
    // The second argument is the time already spent: at 55000 ms another wait is granted, at 60000
    // ms no more.
    EXPECT_EQ(filter.RetryRejectedCall(nullptr, 55000, SERVERCALL_RETRYLATER), 5000u);
    EXPECT_EQ(filter.RetryRejectedCall(nullptr, 60000, SERVERCALL_RETRYLATER), static_cast<DWORD>(-1))
        << "a callee that keeps asking to retry later is given up on";
    EXPECT_EQ(filter.MessagePending(nullptr, 0, PENDINGTYPE_TOPLEVEL), PENDINGMSG_WAITNOPROCESS);

    void* answer = nullptr;
    EXPECT_EQ(filter.QueryInterface(IID_IMessageFilter, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IMessageFilter*>(&filter));
    EXPECT_EQ(filter.QueryInterface(IID_IDispatch, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    filter.Release();

    IMessageFilter* current = korvCurrentMessageFilter();
    EXPECT_EQ(current, static_cast<IMessageFilter*>(&filter));
    current->Release();

    // Destroyed before the outer filter, as the later local, so the registrations unwind in
    // reverse order.
    IMessageFilterImpl inner;  // registered over the first one
    current = korvCurrentMessageFilter();
    EXPECT_EQ(current, static_cast<IMessageFilter*>(&inner));
    current->Release();
  }
  EXPECT_EQ(korvCurrentMessageFilter(), nullptr) << "each filter put back the one before it";
  CoUninitialize();

  IMessageFilterImpl uninitialised;  // the thread has no COM: nothing is registered
  EXPECT_FALSE(uninitialised.registered());
}

}  // namespace
