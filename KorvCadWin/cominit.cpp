/*
 * Makes COM guards that outlive a scope: one on the heap, and one cell per thread, created on
 * first use, whose slot names releaseThreadComState as its clean-up and is freed with the guard
 * object.
 */
#include "KorvCadWin/cominit.h"

#include <new>

#include "KorvCore/loader/mztls.h"
#include "win/sync.h"

namespace KorvCadWin {

comInitObjectC* newComInitObject() { return new (std::nothrow) comInitObjectC(); }

comThreadInitC::comThreadInitC() : m_slot(mzTlsAllocSlot(&releaseThreadComState)) {}

comThreadInitC::~comThreadInitC() { mzTlsFreeSlot(m_slot); }

HRESULT* comThreadInitC::ensure() {
  void*& cell = mzTlsGetValueRef(m_slot);
  if (!cell) cell = new threadComStateS{CoInitialize(nullptr), GetCurrentThreadId()};
  return &static_cast<threadComStateS*>(cell)->result;
}

bool ensureComInitialized() {
  ensureThreadComInitialized();
  return true;
}

}  // namespace KorvCadWin
