#pragma once
// Reusable implementations of the base interfaces.
//
// mzComBaseC      counted object answering "mzIUnknown", optionally aggregated into an outer object.
// mzComDispatchBaseC  the same with mzIDispatch as a second interface base.
// defMZCOMWrapperNewT<C, I>  turns a class C implementing I into a free-standing counted object.
// PPrivateData<C> base of the private parts of framework classes.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzunknown.h"

class mzComBaseC : public mzIUnknown, public PMemManager {
 public:
  mzComBaseC() noexcept = default;
  mzComBaseC(const mzComBaseC&) = delete;
  mzComBaseC& operator=(const mzComBaseC&) = delete;

  // "mzIUnknown" gives the controlling object (add-ref'd, result 0); any other id goes to the outer
  // object when one is set, else the result is 1 and `out` is left as it was.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override;
  int32_t release() override;
  virtual ~mzComBaseC();
  // Called once, with the count reading 1, before the last release destroys the object.
  virtual void finalRelease();

  // As release; with keepAlive an object whose count reaches 0 is neither finalised nor destroyed.
  int32_t releaseRef(bool keepAlive);

  // The outer object when one is set, else this object.
  mzIUnknown* controllingUnknown();

  // Aggregates this object into `outer` (not counted: the outer object owns this one). Set it
  // before the object is shared.
  void setOuter(mzIUnknown* outer) { m_outer = outer; }
  mzIUnknown* outer() const { return m_outer; }

  int32_t refCount() const { return m_refCount.load(); }

 private:
  std::atomic<int32_t> m_refCount{0};
  mzIUnknown* m_outer = nullptr;
};

class mzComDispatchBaseC : public mzComBaseC, public mzIDispatch {
 public:
  // Releases what `out` holds, answers "mzIDispatch" with this object's mzIDispatch base, and
  // passes every other id to mzComBaseC (result reduced to 0 or 1).
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override { return mzComBaseC::addRef(); }
  int32_t release() override { return mzComBaseC::release(); }

  mzIDispatch* dispatchInterface() { return static_cast<mzIDispatch*>(this); }
};

// Reference count shared by every interface base of a wrapped object (a virtual base).
class mzComRefCountBaseC {
 public:
  std::atomic<int32_t> m_refCount{0};
};

template <class C, class I>
class defMZCOMWrapperNewT : public C, public virtual mzComRefCountBaseC {
 public:
  template <class... Args>
  explicit defMZCOMWrapperNewT(Args&&... args) : C(std::forward<Args>(args)...) {}

  // Releases what `out` holds; answers "mzIUnknown" and the id of I with the object itself.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    mzComSlotRelease(out);
    if (mzIIDSEqual(id, IID_mzIUnknown()) || mzIIDSEqual(id, mzInterfaceIdOf<I>())) {
      mzComSlotAssign(out, static_cast<mzIUnknown*>(static_cast<I*>(this)));
      return 0;
    }
    return 1;
  }
  int32_t addRef() override { return ++this->mzComRefCountBaseC::m_refCount; }
  int32_t release() override {
    const int32_t count = --this->mzComRefCountBaseC::m_refCount;
    if (count == 0) delete this;
    return count;
  }
  virtual ~defMZCOMWrapperNewT() = default;

  // Allocation on the C run-time heap; a failed allocation yields null.
  static void* operator new(std::size_t size) noexcept { return std::malloc(size); }
  static void operator delete(void* block) noexcept { std::free(block); }

  // New object with count 0, or null when the allocation failed.
  template <class... Args>
  static defMZCOMWrapperNewT* create(Args&&... args) {
    return new defMZCOMWrapperNewT(std::forward<Args>(args)...);
  }
};

// Private part of a framework object of class C: a back pointer to its owner. The owner creates
// it in its constructor and deletes it in its destructor.
template <class C>
class PPrivateData : public PMemManager {
 public:
  explicit PPrivateData(C* owner) noexcept : m_owner(owner) {}
  PPrivateData(const PPrivateData&) = delete;
  PPrivateData& operator=(const PPrivateData&) = delete;
  virtual ~PPrivateData() = default;

  C* owner() const { return m_owner; }

 protected:
  C* m_owner;
};
