// Connection points of an event source: the container, one point per outgoing interface, and the
// enumerators of points and connections.
#include <new>
#include <utility>
#include <vector>

#include "com/connpoint.h"
#include "refcounted.h"

namespace {

// Cookies count from 1 and skip the value that callers keep as "not connected".
constexpr DWORD kNotConnected = 0xFEFEFEFEu;

// An enumerator over a snapshot of AddRef'd items; Clone shares nothing.
template <class Interface, class Item, const IID& kIid>
class snapshotEnumT final : public Interface, public korvole::refCountedT<snapshotEnumT<Interface, Item, kIid>> {
 public:
  using releaseF = void (*)(Item&);
  using copyF = Item (*)(const Item&);
  // Takes over the references held by the items, so the caller must have made each with the copy
  // function.
  snapshotEnumT(std::vector<Item> items, copyF copy, releaseF release)
      : m_items(std::move(items)), m_copy(copy), m_release(release) {}
  ~snapshotEnumT() {
    for (Item& item : m_items) m_release(item);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIid)) {
      this->addRefImpl();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->addRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->releaseImpl(); }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override {
    // Without fetched the caller could not tell how many items a partial result holds, so null is
    // accepted only for a count of at most 1.
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    // Each item handed out carries its own reference, which the caller releases. With 3 items and
    // position 2, Next(2) gives one item, sets fetched to 1 and returns S_FALSE.
    for (; n < count && m_position < m_items.size(); ++n) items[n] = m_copy(m_items[m_position++]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The step is cut to what is left, so the position never passes the end: with 3 items at
    // position 1, Skip(5) moves to 3 and returns S_FALSE.
    const size_t left = m_items.size() - m_position;
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_position = 0;
    return S_OK;
  }
  // The clone takes its own reference to each item and continues from the current position, not
  // from the start.
  HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    std::vector<Item> items;
    items.reserve(m_items.size());
    for (const Item& item : m_items) items.push_back(m_copy(item));
    auto* clone = new (std::nothrow) snapshotEnumT(std::move(items), m_copy, m_release);
    if (!clone) return E_OUTOFMEMORY;
    clone->m_position = m_position;
    *copy = clone;
    return S_OK;
  }

 private:
  std::vector<Item> m_items;
  copyF m_copy;
  releaseF m_release;
  size_t m_position = 0;
};

CONNECTDATA copyConnection(const CONNECTDATA& c) {
  if (c.pUnk) c.pUnk->AddRef();
  return c;
}
void releaseConnection(CONNECTDATA& c) {
  if (c.pUnk) c.pUnk->Release();
}
IConnectionPoint* copyPoint(IConnectionPoint* const& p) {
  p->AddRef();
  return p;
}
void releasePoint(IConnectionPoint*& p) { p->Release(); }

using connectionEnumC = snapshotEnumT<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using pointEnumC = snapshotEnumT<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

}  // namespace

// One outgoing interface with its sinks. The point has no reference count of its own: AddRef and
// Release go to the container and from there to the outer object, so holding a point keeps the
// whole source alive.
class korvConnectionPointsC::pointC final : public IConnectionPoint {
 public:
  pointC(korvConnectionPointsC& container, const IID& iid) : m_container(container), m_iid(iid) {}
  ~pointC() { disconnectAll(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
      AddRef();
      *object = static_cast<IConnectionPoint*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return m_container.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return m_container.Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = m_iid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
    if (!container) return E_POINTER;
    m_container.AddRef();
    *container = &m_container;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    IUnknown* typed = nullptr;
    // The reference that QueryInterface returns is the one the connection keeps. The stored
    // pointer is therefore the sink's m_iid interface, although its static type is IUnknown.
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&typed))) || !typed) return CONNECT_E_CANNOTCONNECT;
    // After 0xFEFEFEFD the next cookie is 0xFEFEFEFF; when the counter wraps to 0 it becomes 1, as
    // 0 is what a failed Advise reports.
    if (++m_lastCookie == kNotConnected) ++m_lastCookie;
    if (m_lastCookie == 0) m_lastCookie = 1;
    m_sinks.push_back({typed, m_lastCookie});
    *cookie = m_lastCookie;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
      if (it->dwCookie == cookie) {
        IUnknown* sink = it->pUnk;
        // The entry goes before the Release, because the sink's last Release may call back into
        // this point and must find a consistent list.
        m_sinks.erase(it);
        sink->Release();
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** enumerator) override {
    if (!enumerator) return E_POINTER;
    std::vector<CONNECTDATA> items;
    // The enumerator gets its own references, so later Advise and Unadvise calls do not change
    // what it lists.
    for (const CONNECTDATA& c : m_sinks) items.push_back(copyConnection(c));
    *enumerator = new (std::nothrow) connectionEnumC(std::move(items), &copyConnection, &releaseConnection);
    return *enumerator ? S_OK : E_OUTOFMEMORY;
  }

  const IID& iid() const { return m_iid; }
  const std::vector<CONNECTDATA>& connections() const { return m_sinks; }
  void disconnectAll() {
    std::vector<CONNECTDATA> sinks;
    // The list is emptied first, so a sink that calls Unadvise from its Release finds no entry and
    // is not released twice.
    sinks.swap(m_sinks);
    for (CONNECTDATA& c : sinks) c.pUnk->Release();
  }

 private:
  korvConnectionPointsC& m_container;
  // A copy, because the elements of the constructor's initializer list do not outlive that call.
  const IID m_iid;
  std::vector<CONNECTDATA> m_sinks;
  DWORD m_lastCookie = 0;
};

// The outer object must outlive this one, since reference counting and unknown interfaces are
// forwarded to it.
korvConnectionPointsC::korvConnectionPointsC(IUnknown* outer, std::initializer_list<IID> interfaces) : m_outer(outer) {
  for (const IID& iid : interfaces) m_points.push_back(std::make_unique<pointC>(*this, iid));
}

// Defined here, where pointC is a complete type, because destroying the owned points requires it.
korvConnectionPointsC::~korvConnectionPointsC() = default;

HRESULT korvConnectionPointsC::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
    AddRef();
    *object = static_cast<IConnectionPointContainer*>(this);
    return S_OK;
  }
  // IUnknown is also answered by the outer object, which keeps a single COM identity for the
  // source.
  return m_outer->QueryInterface(riid, object);
}

ULONG korvConnectionPointsC::AddRef() { return m_outer->AddRef(); }

ULONG korvConnectionPointsC::Release() { return m_outer->Release(); }

HRESULT korvConnectionPointsC::EnumConnectionPoints(IEnumConnectionPoints** enumerator) {
  if (!enumerator) return E_POINTER;
  std::vector<IConnectionPoint*> points;
  // Each copied point adds a reference to the outer object, so a live enumerator keeps the source
  // alive.
  for (const auto& p : m_points) points.push_back(copyPoint(p.get()));
  *enumerator = new (std::nothrow) pointEnumC(std::move(points), &copyPoint, &releasePoint);
  return *enumerator ? S_OK : E_OUTOFMEMORY;
}

HRESULT korvConnectionPointsC::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  for (const auto& p : m_points) {
    if (IsEqualIID(p->iid(), riid)) {
      p->AddRef();
      *point = p.get();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

// Returns a snapshot with one reference per sink, which the caller must release. A sink may
// disconnect itself while the caller walks the result.
std::vector<IUnknown*> korvConnectionPointsC::sinks(REFIID riid) const {
  std::vector<IUnknown*> result;
  for (const auto& p : m_points) {
    if (!IsEqualIID(p->iid(), riid)) continue;
    for (const CONNECTDATA& c : p->connections()) {
      c.pUnk->AddRef();
      result.push_back(c.pUnk);
    }
  }
  return result;
}

size_t korvConnectionPointsC::connectionCount(REFIID riid) const {
  for (const auto& p : m_points)
    if (IsEqualIID(p->iid(), riid)) return p->connections().size();
  return 0;
}

// The points themselves stay usable and their cookie counters go on, so a new connection does not
// soon reuse an old cookie.
void korvConnectionPointsC::disconnectAll() {
  for (const auto& p : m_points) p->disconnectAll();
}
