#pragma once
// Connection points: how an event source offers outgoing interfaces and how sinks subscribe; and
// the runtime's reusable implementation of a source's container and points.
#include <initializer_list>
#include <memory>
#include <vector>

#include "com/unknwn.h"

class IConnectionPoint;
class IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

class IEnumConnections : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** copy) = 0;

 protected:
  ~IEnumConnections() = default;
};

class IEnumConnectionPoints : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** copy) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** enumerator) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** enumerator) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

KORV_DEFINE_IID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");
KORV_DEFINE_IID(IEnumConnectionPoints, "B196B285-BAB4-101A-B69C-00AA00341D07");
KORV_DEFINE_IID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");
KORV_DEFINE_IID(IEnumConnections, "B196B287-BAB4-101A-B69C-00AA00341D07");

// An event source's connection-point container with one point per outgoing interface, for
// embedding in the source object. The container and its points have no identity of their own:
// QueryInterface (except for IConnectionPointContainer/IConnectionPoint on themselves), AddRef and
// Release go to `outer`, the object that embeds them, so they live exactly as long as it does.
//
// A point's Advise queries the sink for the point's interface (CONNECT_E_CANNOTCONNECT when it is
// missing, E_POINTER for null arguments), keeps that reference and gives cookies counting from 1
// (never 0 and never 0xFEFEFEFE); the same sink may be advised several times, each with its own
// cookie. Unadvise: S_OK; CONNECT_E_NOCONNECTION for an unknown cookie. EnumConnections and sinks()
// give the sinks in the order they were advised, as a snapshot, so a sink may unadvise while an
// event is being fired. FindConnectionPoint: S_OK; CONNECT_E_NOCONNECTION for another interface;
// E_POINTER. The source is single-threaded (its apartment's thread).
class KORVOLE_CLASS korvConnectionPointsC final : public IConnectionPointContainer {
 public:
  korvConnectionPointsC(IUnknown* outer, std::initializer_list<IID> interfaces);
  ~korvConnectionPointsC();
  korvConnectionPointsC(const korvConnectionPointsC&) = delete;
  korvConnectionPointsC& operator=(const korvConnectionPointsC&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** enumerator) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // The sinks of one interface (each AddRef'd; the caller releases them), for firing; empty for an
  // interface the container has no point for.
  std::vector<IUnknown*> sinks(REFIID riid) const;
  // Number of live connections of one interface.
  size_t connectionCount(REFIID riid) const;
  // Drops every connection (a source that goes away lets its sinks go).
  void disconnectAll();

  class pointC;

 private:
  IUnknown* m_outer;
  std::vector<std::unique_ptr<pointC>> m_points;
};
