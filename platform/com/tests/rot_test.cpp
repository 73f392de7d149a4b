/*
 * Checks how running objects are published and found: by class id, through an item moniker, from a
 * second loaded module and from several threads. Each test registers a testObjectC that lives on
 * the stack, looks it up, releases what it found and revokes the cookie before the object goes out
 * of scope. The object's reference count shows whether the table gave back what it took.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>
#include <vector>

#include "testobject.h"

namespace {

constexpr CLSID kApp = korvGuid("{5D2A7C10-3E4F-4B61-9A82-7C3D1E0F2B44}");

TEST(RunningObjectTable, ActiveObjectsByClass) {
  testObjectC app;
  IUnknown* found = nullptr;
  EXPECT_EQ(GetActiveObject(kApp, nullptr, &found), MK_E_UNAVAILABLE);
  EXPECT_EQ(found, nullptr);
  DWORD cookie = 0;
  // A strong registration holds a reference to app, a local object, so it must be revoked before
  // the test ends.
  ASSERT_EQ(RegisterActiveObject(&app, kApp, ACTIVEOBJECT_STRONG, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  ASSERT_EQ(GetActiveObject(kApp, nullptr, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(&app));
  found->Release();

  // The same registration is visible through an item moniker "!{CLSID}", as RegisterWithROT builds it.
  IRunningObjectTable* rot = nullptr;
  // The table interface needs CoInitialize on this thread first, although the registration by
  // class above worked without it.
  EXPECT_EQ(GetRunningObjectTable(0, &rot), CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
  IMoniker* moniker = nullptr;
  // The digits are in lower case while kApp is written in upper case, so finding the object
  // depends on a comparison that ignores case.
  ASSERT_EQ(CreateItemMoniker(u"!", u"{5d2a7c10-3e4f-4b61-9a82-7c3d1e0f2b44}", &moniker), S_OK);
  EXPECT_EQ(rot->IsRunning(moniker), S_OK) << "names compare ignoring case";
  IDispatch* bound = nullptr;
  ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IDispatch, reinterpret_cast<void**>(&bound)), S_OK);
  bound->Release();
  DWORD again = 0;
  // A second registration under an equal moniker is still made. The code is a success code and the
  // new cookie needs its own Revoke.
  EXPECT_EQ(rot->Register(0, &app, moniker, &again), MK_S_MONIKERALREADYREGISTERED);
  EXPECT_EQ(rot->Revoke(again), S_OK);
  moniker->Release();
  rot->Release();
  CoUninitialize();

  EXPECT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
  // A cookie is good for one revocation, and the second use is reported as a bad argument.
  EXPECT_EQ(RevokeActiveObject(cookie, nullptr), E_INVALIDARG);
  EXPECT_EQ(app.refs, 1u);
  EXPECT_EQ(GetActiveObject(kApp, nullptr, &found), MK_E_UNAVAILABLE);
}

// Another module of the process sees what this one registered: the runtime is one shared library.
TEST(RunningObjectTable, OneTableAcrossModules) {
  // RTLD_LOCAL keeps the module's symbols out of the global scope, so its function is fetched with
  // dlsym.
  void* module = dlopen(KORV_TEST_ROT_FIXTURE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using activeF = HRESULT (*)(LPCOLESTR, IUnknown**);
  auto active = reinterpret_cast<activeF>(dlsym(module, "korvFixtureActiveObject"));
  ASSERT_NE(active, nullptr);

  testObjectC app;
  DWORD cookie = 0;
  // The module looks the object up by name, so the name must lead to kApp before the first call.
  ASSERT_EQ(korvRegisterProgID(u"Fixture.Application", kApp), S_OK);
  ASSERT_EQ(RegisterActiveObject(&app, kApp, ACTIVEOBJECT_STRONG, &cookie), S_OK);
  IUnknown* found = nullptr;
  ASSERT_EQ(active(u"Fixture.Application", &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(&app)) << "the same object, not a copy";
  found->Release();
  RevokeActiveObject(cookie, nullptr);
  // After the revocation the name still leads to a class, but nothing is running. Once the name is
  // unregistered too, the lookup fails earlier, with CO_E_CLASSSTRING.
  EXPECT_EQ(active(u"Fixture.Application", &found), MK_E_UNAVAILABLE);
  korvUnregisterProgID(u"Fixture.Application");
  EXPECT_EQ(active(u"Fixture.Application", &found), CO_E_CLASSSTRING);
  dlclose(module);
}

// Registrations from several threads at once (run under ThreadSanitizer too).
TEST(RunningObjectTable, ThreadsRegisterAndRevokeConcurrently) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      CLSID clsid = kApp;
      // Gives each thread a class of its own, from Data1 + 1 to Data1 + 4, so that a lookup must
      // find that thread's object and not another's.
      clsid.Data1 += static_cast<uint32_t>(t + 1);
      testObjectC object;
      for (int i = 0; i < 200; ++i) {
        DWORD cookie = 0;
        ASSERT_EQ(RegisterActiveObject(&object, clsid, 0, &cookie), S_OK);
        IUnknown* found = nullptr;
        ASSERT_EQ(GetActiveObject(clsid, nullptr, &found), S_OK);
        ASSERT_EQ(found, static_cast<IUnknown*>(&object));
        found->Release();
        // A failed ASSERT leaves this lambda, not the test function, so the threads are still
        // joined below.
        ASSERT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
      }
      // Each round takes one reference for the table and one for the lookup and returns both, so
      // after 200 rounds the first one remains.
      EXPECT_EQ(object.refs, 1u);
    });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace
