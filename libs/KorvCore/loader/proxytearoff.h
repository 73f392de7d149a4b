#pragma once
// Tear-off interfaces of proxy objects.
//
// Besides mzIDispatch a proxy answers five framework interfaces through small separate objects
// made per query (proxyObjectC::queryInterface): remote connections per channel, the native object
// behind the interface, the thread the object must be called on, the thread that created it, and
// weak references. A tear-off forwards to the proxy that made it (its owner); every reference to a
// tear-off is also a reference to the owner, so a tear-off keeps its owner alive and lives exactly
// as long as its own references.
#include <atomic>
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/proxyobj.h"

// ---------------------------------------------------------------------------------------------
// The interfaces (operation order shared with the engine library).

class mzIComExternalConnection : public mzIUnknown {
 public:
  virtual uint32_t addRemoteConnection(const mzIIDS& channel) = 0;
  virtual uint32_t releaseRemoteConnection(const mzIIDS& channel, mzIComExternalConnectionReleaseStateE state) = 0;

 protected:
  ~mzIComExternalConnection() = default;
};
MZ_INTERFACE_ID(mzIComExternalConnection, IID_mzIComExternalConnection)

class mzIComNativePointer : public mzIUnknown {
 public:
  virtual int32_t getClassName(mzComStringC& out) = 0;
  // The object as the named class; only callers passing this library's module marker get it.
  virtual int32_t getNativePointer(const mzComStringC& className, const void* moduleMarker, void*& out) = 0;

 protected:
  ~mzIComNativePointer() = default;
};
MZ_INTERFACE_ID(mzIComNativePointer, IID_mzIComNativePointer)

class mzIThreadAffinity : public mzIUnknown {
 public:
  virtual int32_t getAffinityThread(uint64_t& out) = 0;

 protected:
  ~mzIThreadAffinity() = default;
};
MZ_INTERFACE_ID(mzIThreadAffinity, IID_mzIThreadAffinity)

class mzIThreadCreatorInfo : public mzIUnknown {
 public:
  virtual int32_t reserved3() = 0;  // not provided by this library: 1
  virtual int32_t getCreatorThread(uint64_t& out) = 0;

 protected:
  ~mzIThreadCreatorInfo() = default;
};
MZ_INTERFACE_ID(mzIThreadCreatorInfo, IID_mzIThreadCreatorInfo)

class mzIWeakRef : public mzIUnknown {
 public:
  // The referenced object's "mzIUnknown" (0), or an empty out and 1 when it is gone.
  virtual int32_t resolve(mzComPtrT<mzIUnknown>& out) = 0;

 protected:
  ~mzIWeakRef() = default;
};
MZ_INTERFACE_ID(mzIWeakRef, IID_mzIWeakRef)

class mzIWeakReferable : public mzIUnknown {
 public:
  virtual int32_t getWeakReference(mzComPtrT<mzIWeakRef>& out) = 0;

 protected:
  ~mzIWeakReferable() = default;
};
MZ_INTERFACE_ID(mzIWeakReferable, IID_mzIWeakReferable)

// ---------------------------------------------------------------------------------------------
// Tear-off on an owner object. Queries go to the owner's controlling object (a tear-off answers no
// interface by itself); addRef and release count on the owner and on the tear-off.
template <class I, class Owner>
class mzComTearOffIfaceT : public I, public mzComRefObjectC {
 public:
  explicit mzComTearOffIfaceT(Owner* owner) : m_owner(owner) {}
  mzComTearOffIfaceT(const mzComTearOffIfaceT&) = delete;
  mzComTearOffIfaceT& operator=(const mzComTearOffIfaceT&) = delete;

  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    mzRWSpinReadGuardC guard(m_lock);
    return m_owner->getControllingObject()->queryInterface(id, out);
  }
  int32_t addRef() override {
    mzRWSpinWriteGuardC guard(m_lock);
    const int32_t result = m_owner->addRef();
    m_refCount.fetch_add(1);
    return result;
  }
  int32_t release() override {
    m_lock.lockWrite();
    const int32_t result = m_owner->release();
    if (m_refCount.fetch_sub(1) == 1) {
      m_lock.unlockWrite();
      delete this;
    } else {
      m_lock.unlockWrite();
    }
    return result;
  }
  virtual ~mzComTearOffIfaceT() = default;

  Owner* owner() const { return m_owner; }
  int32_t tearOffRefCount() const { return m_refCount.load(); }

 protected:
  mzRWSpinLockC m_lock;
  Owner* m_owner;  // counted through the tear-off's own references
};

// ---------------------------------------------------------------------------------------------
// The five tear-offs of proxyObjectC.

class mzIComExternalConnectionImplC : public mzComTearOffIfaceT<mzIComExternalConnection, proxyObjectC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;
  uint32_t addRemoteConnection(const mzIIDS& channel) override;
  uint32_t releaseRemoteConnection(const mzIIDS& channel, mzIComExternalConnectionReleaseStateE state) override;
};

class mzINativePointerImplC : public mzComTearOffIfaceT<mzIComNativePointer, proxyObjectC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;
  int32_t getClassName(mzComStringC& out) override;
  int32_t getNativePointer(const mzComStringC& className, const void* moduleMarker, void*& out) override;
};

class mzIThreadAffinityImplC : public mzComTearOffIfaceT<mzIThreadAffinity, proxyObjectC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;
  int32_t getAffinityThread(uint64_t& out) override;
};

class mzIThreadCreatorInfoImplC : public mzComTearOffIfaceT<mzIThreadCreatorInfo, proxyObjectC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;
  int32_t reserved3() override { return 1; }
  int32_t getCreatorThread(uint64_t& out) override;
};

// The weak reference: a plain pointer to the referenced object's "mzIUnknown", cleared by the
// weak-referable tear-off that made it before that tear-off gives back its last reference on the
// object. Reading the pointer and taking a reference through it happen under the reference's lock,
// and clearing takes the same lock, so resolve never reaches an object that is being destroyed.
class mzIWeakRefC : public mzIWeakRef {
 public:
  explicit mzIWeakRefC(mzIUnknown* target) : m_target(target) {}
  mzIWeakRefC(const mzIWeakRefC&) = delete;
  mzIWeakRefC& operator=(const mzIWeakRefC&) = delete;

  int32_t resolve(mzComPtrT<mzIUnknown>& out) override;
  // Called by the weak-referable tear-off while it still holds a reference on the target.
  void clearTarget();
  bool hasTarget();

 protected:
  virtual ~mzIWeakRefC() = default;

 private:
  mzRWSpinLockC m_lock;
  mzIUnknown* m_target;  // not counted
};
using mzIWeakRefObjectC = defMZCOMWrapperNewT<mzIWeakRefC, mzIWeakRef>;

class mzIWeakReferableImplC : public mzComTearOffIfaceT<mzIWeakReferable, proxyObjectC> {
 public:
  using mzComTearOffIfaceT::mzComTearOffIfaceT;
  ~mzIWeakReferableImplC() override;

  // As the tear-off's release, except that the weak reference is cut off before the tear-off's
  // last reference on its owner is given back.
  int32_t release() override;
  int32_t getWeakReference(mzComPtrT<mzIWeakRef>& out) override;

 private:
  void detachWeakReference();

  mzComPtrT<mzIWeakRef> m_weakRef;
};

// The address of a variable private to this library: the marker that getNativePointer demands.
const void* mzProxyModuleMarker();

// Makes the tear-off of `id` on the owner into out (add-ref'd, 0), or returns 1 for any other id.
// Installed as proxyObjectC's tear-off creator when the module is loaded (proxytearoffinit.cpp,
// which modules link whole).
int32_t mzProxyCreateTearOff(proxyObjectC* owner, const mzIIDS& id, mzIUnknown*& out);
