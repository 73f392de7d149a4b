/*
 * Answers a proxy's extra interface queries with small objects made on demand.
 * mzProxyCreateTearOff matches the id and allocates the fitting tear-off, whose methods pass their
 * calls on to the owner. Weak references add state: getWeakReference makes an mzIWeakRefC and
 * keeps it in the tear-off, resolve turns its uncounted pointer into a counted one under a lock,
 * and release or the destructor clears that pointer.
 */
#include "KorvCore/loader/proxytearoff.h"

#include <new>

namespace {

// Its address is the module marker; hidden symbols keep it private to this library.
const char g_moduleMarker = 0;

template <class T>
int32_t handOut(proxyObjectC* owner, mzIUnknown*& out) {
  T* tearOff = new T(owner);
  if (!tearOff) return 1;
  mzComSlotAssign(out, static_cast<mzIUnknown*>(tearOff));
  return 0;
}

}  // namespace

const void* mzProxyModuleMarker() { return &g_moduleMarker; }

// A null owner or an id outside the five returns 1 and leaves out as it was.
int32_t mzProxyCreateTearOff(proxyObjectC* owner, const mzIIDS& id, mzIUnknown*& out) {
  if (!owner) return 1;
  if (mzIIDSEqual(id, IID_mzIComNativePointer())) return handOut<mzINativePointerImplC>(owner, out);
  if (mzIIDSEqual(id, IID_mzIThreadAffinity())) return handOut<mzIThreadAffinityImplC>(owner, out);
  if (mzIIDSEqual(id, IID_mzIThreadCreatorInfo())) return handOut<mzIThreadCreatorInfoImplC>(owner, out);
  if (mzIIDSEqual(id, IID_mzIComExternalConnection())) return handOut<mzIComExternalConnectionImplC>(owner, out);
  if (mzIIDSEqual(id, IID_mzIWeakReferable())) return handOut<mzIWeakReferableImplC>(owner, out);
  return 1;
}

// ---------------------------------------------------------------------------------------------

uint32_t mzIComExternalConnectionImplC::addRemoteConnection(const mzIIDS& channel) {
  return m_owner->addRemoteConnection(channel);
}

uint32_t mzIComExternalConnectionImplC::releaseRemoteConnection(const mzIIDS& channel,
                                                                mzIComExternalConnectionReleaseStateE state) {
  return m_owner->releaseRemoteConnection(channel, state);
}

int32_t mzINativePointerImplC::getClassName(mzComStringC& out) {
  out = m_owner->className();
  return 0;
}

// A foreign marker returns 1 with out untouched, while a class name the owner cannot be cast to
// returns 1 with out set to null. No reference is taken here for the raw pointer.
int32_t mzINativePointerImplC::getNativePointer(const mzComStringC& className, const void* moduleMarker, void*& out) {
  if (moduleMarker != mzProxyModuleMarker()) return 1;
  out = m_owner->castByClassName(className);
  return out ? 0 : 1;
}

int32_t mzIThreadAffinityImplC::getAffinityThread(uint64_t& out) {
  out = m_owner->getAffinityThread();
  return 0;
}

int32_t mzIThreadCreatorInfoImplC::getCreatorThread(uint64_t& out) {
  out = m_owner->getCreatorThread();
  return 0;
}

// ---------------------------------------------------------------------------------------------

int32_t mzIWeakRefC::resolve(mzComPtrT<mzIUnknown>& out) {
  mzComPtrT<mzIUnknown> found;
  bool present = false;
  {
    mzRWSpinReadGuardC guard(m_lock);
    if (m_target) {
      present = true;
      // Queried under the read lock, so clearTarget waits until found holds its own reference;
      // other resolves may run at the same time.
      if (m_target->queryInterface(IID_mzIUnknown(), found.slot()) != 0) found.release();
    }
  }
  out = std::move(found);  // whatever out held is released outside the lock
  return present && out ? 0 : 1;
}

void mzIWeakRefC::clearTarget() {
  mzRWSpinWriteGuardC guard(m_lock);
  m_target = nullptr;
}

bool mzIWeakRefC::hasTarget() {
  mzRWSpinReadGuardC guard(m_lock);
  return m_target != nullptr;
}

mzIWeakReferableImplC::~mzIWeakReferableImplC() { detachWeakReference(); }

void mzIWeakReferableImplC::detachWeakReference() {
  // Only the target is cleared: clients may still hold the weak reference, whose resolve then
  // returns 1. Clearing twice is harmless, so both release and the destructor may come here.
  if (mzIWeakRef* weak = m_weakRef.get()) static_cast<mzIWeakRefC*>(weak)->clearTarget();
}

int32_t mzIWeakReferableImplC::release() {
  m_lock.lockWrite();
  const bool last = m_refCount.fetch_sub(1) == 1;
  // While this tear-off still holds its reference on the owner, no resolve can find a dying object.
  if (last) detachWeakReference();
  const int32_t result = m_owner->release();
  m_lock.unlockWrite();
  // The lock is a member, so it has to be unlocked before the object goes; last is a local for the
  // same reason.
  if (last) delete this;
  return result;
}

// Takes no lock itself, because queryInterface already read-locks m_lock. The local base keeps the
// target referenced until this returns.
int32_t mzIWeakReferableImplC::getWeakReference(mzComPtrT<mzIWeakRef>& out) {
  mzComPtrT<mzIUnknown> base;
  if (queryInterface(IID_mzIUnknown(), base.slot()) != 0 || !base) {
    out.release();
    return 1;
  }
  if (!m_weakRef) {
    mzIWeakRefObjectC* made = mzIWeakRefObjectC::create(base.get());
    if (made) {
      mzIUnknown* mine = nullptr;
      if (made->queryInterface(IID_mzIWeakRef(), mine) == 0 && mine) {
        // Only the first weak reference is kept: one that lost the race is never handed out.
        mzIUnknown* expected = nullptr;
        // The swap moves mine's reference into m_weakRef without another addRef. If two threads
        // both saw it empty, the second finds a non-null value, releases its own and goes on with
        // the first's.
        if (!std::atomic_ref<mzIUnknown*>(m_weakRef.slot()).compare_exchange_strong(expected, mine)) mine->release();
      } else {
        delete made;
      }
    }
  }
  mzIWeakRef* weak = m_weakRef.get();
  if (!weak) {
    out.release();
    return 1;
  }
  return weak->queryInterface(IID_mzIWeakRef(), out.slot());
}
