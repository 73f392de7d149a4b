#pragma once
// Reference counting of the runtime's own COM objects: a thread-safe count starting at 1 (the
// creator's reference); the last Release deletes the object.
#include <atomic>

#include "com/unknwn.h"

namespace korvole {

template <class Derived>
class refCountedT {
 public:
  ULONG addRefImpl() noexcept { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG releaseImpl() noexcept {
    const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<ULONG> m_count{1};
};

}  // namespace korvole

#define KORVOLE_REFCOUNT                                                    \
  ULONG STDMETHODCALLTYPE AddRef() override { return addRefImpl(); }      \
  ULONG STDMETHODCALLTYPE Release() override { return releaseImpl(); }
