#pragma once
// The base interfaces of the component framework. The order of the operations is shared with the
// engine library and must not change.
//
// queryInterface fills a pointer slot: the one pointer that an mzComPtrT holds (mzComPtrT::slot()).
// Every interface derives singly from mzIUnknown, so the slot holds the interface's mzIUnknown base
// and the holder of the interface casts it back. Implementations store into the slot with
// mzComSlotAssign, which releases whatever the slot held before.
#include <atomic>
#include <cstdint>

#include "KorvCore/loader/mziids.h"

class mzComStringC;
class mzComVariantC;
class mzComVariantArrayC;
class mzIException;
template <class I>
class mzComPtrT;

// The identifier record of an interface type; specialised next to each interface
// (MZ_INTERFACE_ID below).
template <class I>
const mzIIDS& mzInterfaceIdOf();

#define MZ_INTERFACE_ID(Interface, accessor) \
  template <>                                \
  inline const mzIIDS& mzInterfaceIdOf<Interface>() { return accessor(); }

class mzIUnknown {
 public:
  // 0 when the interface was found and stored into `out`, nonzero otherwise.
  virtual int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) = 0;
  virtual int32_t addRef() = 0;   // the new count
  virtual int32_t release() = 0;  // the new count

 protected:
  ~mzIUnknown() = default;
};
MZ_INTERFACE_ID(mzIUnknown, IID_mzIUnknown)

// Race-safe store into a pointer slot: add-refs `value`, installs it only if the slot still holds
// what it held when read, and releases the replaced pointer; when another thread changed the slot
// meanwhile, its value stays and `value`'s extra reference is given back.
inline void mzComSlotAssign(mzIUnknown*& slot, mzIUnknown* value) {
  std::atomic_ref<mzIUnknown*> ref(slot);
  mzIUnknown* old = ref.load();
  if (old == value) return;
  if (value) value->addRef();
  if (ref.compare_exchange_strong(old, value)) {
    if (old) old->release();
  } else if (value) {
    value->release();
  }
}

// Race-safe release of a pointer slot: clears it only if it still holds what was read, and then
// releases that pointer. Returns the count its release returned, 0 when nothing was released.
inline int32_t mzComSlotRelease(mzIUnknown*& slot) {
  std::atomic_ref<mzIUnknown*> ref(slot);
  mzIUnknown* old = ref.load();
  if (!old) return 0;
  if (!ref.compare_exchange_strong(old, nullptr)) return 0;
  return old->release();
}

// Object that answers calls by name.
class mzIDispatch : public mzIUnknown {
 public:
  // Calls member `name` with call kinds `flags` (1 method, 2 property get, 4 property set);
  // 0 on success with `result` filled, else a failure code with the exception (if any) in
  // `exception`.
  virtual uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                                mzComVariantC& result, mzComPtrT<mzIException>& exception) = 0;

 protected:
  ~mzIDispatch() = default;
};
MZ_INTERFACE_ID(mzIDispatch, IID_mzIDispatch)

class mzIClassFactory;

// Receiver of enumerateClasses: called once per class a factory can create.
class mzIClassEnumCallback : public mzIUnknown {
 public:
  virtual int32_t classFound(mzIClassFactory* factory, const mzIIDS& classId, const mzComStringC& modulePath) = 0;

 protected:
  ~mzIClassEnumCallback() = default;
};

class mzIClassFactory : public mzIUnknown {
 public:
  // Creates (or hands out) an instance of `classId` into `out`; 0 on success.
  virtual int32_t createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) = 0;
  virtual int32_t enumerateClasses(mzIClassEnumCallback* callback) = 0;

 protected:
  ~mzIClassFactory() = default;
};
MZ_INTERFACE_ID(mzIClassFactory, IID_mzIClassFactory)

// The framework's exception: a source, a description, a code and an optional inner exception.
class mzIException : public mzIUnknown {
 public:
  virtual int32_t getSource(mzComStringC& out) = 0;
  virtual int32_t getDescription(mzComStringC& out) = 0;
  virtual int32_t getInner(mzComPtrT<mzIException>& out) = 0;
  virtual int32_t appendInner(mzIUnknown* inner) = 0;
  virtual int32_t getCode(int32_t& out) = 0;

 protected:
  ~mzIException() = default;
};
MZ_INTERFACE_ID(mzIException, IID_mzIException)
