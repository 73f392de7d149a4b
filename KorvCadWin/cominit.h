#pragma once
// Guards of COM initialisation: for a scope, per thread on a slot of its own, and per thread on the
// library's process-wide slot.
#include <cstdint>

#include "KorvCadWin/comstate.h"

namespace KorvCadWin {

// CoInitialize for the life of the scope: the destructor calls CoUninitialize only when this
// object's call initialised the thread (S_OK).
class comInitScopeC {
 public:
  comInitScopeC() : m_result(CoInitialize(nullptr)) {}
  ~comInitScopeC() {
    if (m_result == S_OK) CoUninitialize();
  }
  comInitScopeC(const comInitScopeC&) = delete;
  comInitScopeC& operator=(const comInitScopeC&) = delete;
  HRESULT result() const { return m_result; }

 private:
  HRESULT m_result;
};

// The same pair as a heap object (deleted through its virtual destructor).
class comInitObjectC {
 public:
  comInitObjectC() = default;
  virtual ~comInitObjectC() = default;
  HRESULT result() const { return m_scope.result(); }

 private:
  comInitScopeC m_scope;
};
// A new heap guard; null when allocation fails.
comInitObjectC* newComInitObject();

// Per-thread initialisation on a thread-local slot of its own: each thread's first ensure()
// initialises COM there and keeps the result; the slot's clean-up, run when the runtime's
// thread-local table lets go of the thread's value, ends that thread's COM use when the kept
// result is S_OK and frees the cell.
class comThreadInitC {
 public:
  comThreadInitC();
  ~comThreadInitC();
  comThreadInitC(const comThreadInitC&) = delete;
  comThreadInitC& operator=(const comThreadInitC&) = delete;

  // The calling thread's cell (the result of its CoInitialize).
  HRESULT* ensure();
  int32_t slot() const { return m_slot; }

 private:
  int32_t m_slot;
};

// The same per-thread initialisation on the slot the library reserves when it is loaded. Always
// true.
bool ensureComInitialized();

}  // namespace KorvCadWin
