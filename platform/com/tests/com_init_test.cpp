#include <gtest/gtest.h>

#include <thread>

#include "com/com.h"

TEST(CoInitialize, CountsPerThreadAndRefusesAnotherMode) {
  ASSERT_EQ(korvComInitCount(), 0);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(korvComInitCount(), 2);  // the refused call took no count

  // Another thread has its own count and may choose its own mode.
  std::thread([] {
    EXPECT_EQ(korvComInitCount(), 0);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();

  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one more than taken: nothing happens
  EXPECT_EQ(korvComInitCount(), 0);
  // Fully uninitialised: a new mode is accepted.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST(OleInitialize, CountsAsApartmentInitialisation) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE) << "OLE needs the apartment mode";
  EXPECT_EQ(korvComInitCount(), 1);
  OleUninitialize();
  OleUninitialize();  // one more than taken: nothing happens
  EXPECT_EQ(korvComInitCount(), 0);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
  OleUninitialize();  // the refused call took no count
  EXPECT_EQ(korvComInitCount(), 1);
  CoUninitialize();
}
