/*
 * Checks the runtime's connection points as an event source embeds them. The source forwards
 * container queries to its points member, sinks are attached through Advise and found again by
 * cookie, and firing walks the list that sinks() returns. Source and sink are stack objects with
 * plain counters, so the tests read from refs who still holds what. Interfaces obtained from the
 * source have to be released before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "testobject.h"

namespace {

constexpr IID kEvents = korvGuid("{CD4C47ED-C403-4F42-B3BF-0A90F3E89D81}");
constexpr IID kSecondEvents = korvGuid("{851B66FA-B31A-453D-8628-2DE2A5768C59}");

// An event source that embeds the runtime's connection points.
class eventSourceC final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // The container interface is answered by the embedded member, which gets the source as its
    // owner below; the other interfaces are the source's own.
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) return points.QueryInterface(riid, object);
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  ULONG refs = 1;
  // The order of the ids is the order of enumeration: index 0 is kEvents and index 1 is
  // kSecondEvents.
  korvConnectionPointsC points{this, {kEvents, kSecondEvents}};
};

// A sink answering the event interface.
class sinkC final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Answering kEvents is what makes Advise accept this sink; an object that does not offer it is
    // turned away with CONNECT_E_CANNOTCONNECT.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, kEvents)) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    last = id;
    ++calls;
    return S_OK;
  }

  ULONG refs = 1;
  DISPID last = 0;
  int calls = 0;
};

TEST(ConnectionPoints, AdviseCountsCookiesFromOneAndAcceptsASinkTwice) {
  eventSourceC source;
  sinkC sink;
  IConnectionPointContainerPtr container(static_cast<IUnknown*>(&source));
  ASSERT_TRUE(container);
  IConnectionPointPtr point;
  ASSERT_EQ(container->FindConnectionPoint(kEvents, &point), S_OK);
  IConnectionPoint* none = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);

  DWORD first = 0, second = 0;
  ASSERT_EQ(point->Advise(&sink, &first), S_OK);
  ASSERT_EQ(point->Advise(&sink, &second), S_OK) << "the same sink twice";
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  // One reference for the test and one for each of the two connections.
  EXPECT_EQ(sink.refs, 3u);
  EXPECT_EQ(source.points.connectionCount(kEvents), 2u);

  testObjectC stranger;  // does not offer the event interface
  // Starts away from zero so that the check below proves the refused call cleared it.
  DWORD cookie = 99;
  EXPECT_EQ(point->Advise(&stranger, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Unadvise(0xFEFEFEFEu), CONNECT_E_NOCONNECTION);

  // Firing: each sink in advise order; a sink may unadvise while it is called.
  for (IUnknown* s : source.points.sinks(kEvents)) {
    static_cast<IDispatch*>(s)->Invoke(0x7E000001, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr);
    // The first pass removes cookie 1 while the loop is running, and the second pass finds it
    // gone. Both sinks are still called, so calls reaches 2: the list being walked does not change
    // with the connections.
    point->Unadvise(first);
    // The list hands over a reference with each sink, which keeps it alive even if it unadvises
    // during the call; the caller gives it back here.
    s->Release();
  }
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(sink.last, 0x7E000001);
  EXPECT_EQ(point->Unadvise(first), CONNECT_E_NOCONNECTION);

  IEnumConnectionsPtr connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[2];
  ULONG fetched = 0;
  // Two are asked for and one connection is left, so the answer is S_FALSE with fetched at 1.
  EXPECT_EQ(connections->Next(2, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].dwCookie, second);
  // The fetched sink pointer carries a reference that the caller must release.
  data[0].pUnk->Release();
  connections = nullptr;

  EXPECT_EQ(point->Unadvise(second), S_OK);
  EXPECT_EQ(sink.refs, 1u);
  // Both smart pointers are emptied first because their references are counted on the source.
  point = nullptr;
  container = nullptr;
  EXPECT_EQ(source.refs, 1u) << "points and container live on the source's count";
}

TEST(ConnectionPoints, EnumeratesPointsAndLetsSinksGoWithTheSource) {
  sinkC sink;
  {
    eventSourceC source;
    IEnumConnectionPointsPtr all;
    ASSERT_EQ(source.points.EnumConnectionPoints(&all), S_OK);
    IConnectionPoint* points[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(all->Next(3, points, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    IID iid;
    points[1]->GetConnectionInterface(&iid);
    EXPECT_TRUE(IsEqualIID(iid, kSecondEvents));
    DWORD cookie = 0;
    points[0]->Advise(&sink, &cookie);
    // The points are part of the source, so they are released inside its scope. The connection is
    // left in place on purpose: the source's destruction has to drop it.
    points[0]->Release();
    points[1]->Release();
    EXPECT_EQ(sink.refs, 2u);
  }
  EXPECT_EQ(sink.refs, 1u) << "a source that goes away releases its sinks";
}

}  // namespace
