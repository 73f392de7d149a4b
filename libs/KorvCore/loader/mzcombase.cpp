/*
 * Counts references and answers interface queries for the base objects; once an outer object is
 * set, both are handed to it.
 */
#include "KorvCore/loader/mzcombase.h"

mzComBaseC::~mzComBaseC() = default;

void mzComBaseC::finalRelease() {}

mzIUnknown* mzComBaseC::controllingUnknown() { return m_outer ? m_outer : static_cast<mzIUnknown*>(this); }

int32_t mzComBaseC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  if (mzIIDSEqual(id, IID_mzIUnknown())) {
    mzComSlotAssign(out, controllingUnknown());
    return 0;
  }
  if (m_outer) return m_outer->queryInterface(id, out);
  return 1;
}

int32_t mzComBaseC::addRef() {
  if (m_outer) return m_outer->addRef();
  return m_refCount.fetch_add(1) + 1;
}

int32_t mzComBaseC::release() { return releaseRef(false); }

int32_t mzComBaseC::releaseRef(bool keepAlive) {
  // An aggregated object passes the release on, so neither keepAlive nor its own count has an
  // effect here.
  if (m_outer) return m_outer->release();
  const int32_t count = m_refCount.fetch_sub(1) - 1;
  if (count != 0 || keepAlive) return count;
  // Calls made during tear-down see a count of 1 and cannot destroy the object a second time.
  m_refCount.store(1);
  finalRelease();
  delete this;
  return 0;
}

int32_t mzComDispatchBaseC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  mzComSlotRelease(out);
  if (mzIIDSEqual(id, IID_mzIDispatch())) {
    // The cast goes through mzIDispatch because mzComBaseC brings in a second mzIUnknown base,
    // which makes a direct cast ambiguous.
    mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<mzIDispatch*>(this)));
    return 0;
  }
  return mzComBaseC::queryInterface(id, out) == 0 ? 0 : 1;
}
