#pragma once
// mzComApiPtrT: an engine handle that lets go of its object when the engine's component server
// stops, so that later calls through it fail as calls on an empty object instead of reaching an
// engine that is gone. The catalogue connection's wrappers (local context, global options, menus,
// the working dialog) are built on it.
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzserverstate.h"

namespace KorvCadComm {

bool displayLastInvokeException();

// Used with mzIDispatchC. A server-state listener of priority 0; every constructor asks for an
// immediate serverInit when the server already runs (which does nothing).
template <class T>
class mzComApiPtrT : public mzComServerStateEventC {
 public:
  mzComApiPtrT() : mzComServerStateEventC(0) { notifyIfRunning(); }
  explicit mzComApiPtrT(const T& handle) : mzComServerStateEventC(0), m_handle(handle) { notifyIfRunning(); }
  mzComApiPtrT(const mzComApiPtrT& other) : mzComServerStateEventC(0), m_handle(other.m_handle) {
    notifyIfRunning();
  }
  // A copy on which "activate" is called.
  mzComApiPtrT(const mzComApiPtrT& other, bool activateCopy) : mzComApiPtrT(other) {
    if (activateCopy) activate();
  }
  mzComApiPtrT& operator=(const mzComApiPtrT& other) {
    m_handle = other.m_handle;
    return *this;
  }
  ~mzComApiPtrT() override = default;

  unsigned int serverInit() override { return 0; }
  unsigned int serverDone() override {
    m_handle.release();
    return 0;
  }

  const T& get() const { return m_handle; }
  void set(const T& handle) { m_handle = handle; }
  void reset() { m_handle.release(); }
  explicit operator bool() const { return static_cast<bool>(m_handle); }

  // The methods "activate" and "Deactivate" without arguments; a failure is shown to the user.
  void activate() const { call("activate"); }
  void deactivate() const { call("Deactivate"); }

 private:
  void call(const char* method) const {
    mzComVariantC result;
    if (mzComInvokeByName(m_handle, mzComStringC(method), 1, mzComVariantArrayC(), result) != 0)
      displayLastInvokeException();
  }

  T m_handle;
};

}  // namespace KorvCadComm
