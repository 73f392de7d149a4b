#pragma once
// Reference-counting holders.
//
// mzComPtrT<I> holds one interface pointer, null or counted. Its slot is changed only by
// compare-exchange, so one holder may be assigned and released from several threads without a lock:
// a lost assignment race leaves the winner's value in place and gives back the loser's reference.
//
// mzComObjPtrT<C> is the same holder over a framework object of a known class C, counted through
// the object's own addRef and release.
#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "KorvCore/loader/mzunknown.h"

template <class C>
class mzComObjPtrT;

template <class I>
class mzComPtrT {
  static_assert(std::is_base_of_v<mzIUnknown, I>, "mzComPtrT holds interfaces derived from mzIUnknown");

 public:
  using InterfaceType = I;

  mzComPtrT() noexcept = default;
  mzComPtrT(std::nullptr_t) noexcept {}

  // Stores the pointer and adds a reference. The mzIUnknown holder instead asks the object for
  // "mzIUnknown", so it always holds the object's controlling identity.
  mzComPtrT(I* p) {
    if constexpr (std::is_same_v<I, mzIUnknown>) {
      queryFrom(p);
    } else if (p) {
      p->addRef();
      m_slot = toSlot(p);
    }
  }

  mzComPtrT(const mzComPtrT& other) {
    I* p = other.get();
    if (p) {
      p->addRef();
      m_slot = toSlot(p);
    }
  }

  mzComPtrT(mzComPtrT&& other) noexcept : m_slot(std::atomic_ref<mzIUnknown*>(other.m_slot).exchange(nullptr)) {}

  // Query construction from another interface type: empty when the source is empty (no call made)
  // or does not answer the id of I.
  template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
  mzComPtrT(J* source) {
    queryFrom(source);
  }
  template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
  mzComPtrT(const mzComPtrT<J>& source) {
    queryFrom(source.get());
  }
  template <class C>
  mzComPtrT(const mzComObjPtrT<C>& source) {
    queryFrom(source.get());
  }

  ~mzComPtrT() { release(); }

  mzComPtrT& operator=(const mzComPtrT& other) {
    assign(other.get());
    return *this;
  }
  mzComPtrT& operator=(mzComPtrT&& other) noexcept {
    if (this != &other) {
      mzIUnknown* taken = std::atomic_ref<mzIUnknown*>(other.m_slot).exchange(nullptr);
      mzIUnknown* old = std::atomic_ref<mzIUnknown*>(m_slot).exchange(taken);
      if (old) old->release();
    }
    return *this;
  }
  mzComPtrT& operator=(I* p) {
    assign(p);
    return *this;
  }
  mzComPtrT& operator=(std::nullptr_t) {
    release();
    return *this;
  }

  // Race-safe assignment (see mzComSlotAssign).
  void assign(I* p) { mzComSlotAssign(m_slot, toSlot(p)); }

  // Race-safe release; returns the count that the released object's release returned, 0 when
  // nothing was released.
  int32_t release() { return mzComSlotRelease(m_slot); }

  // Takes over a reference without adding one / hands the reference to the caller.
  void attach(I* p) {
    mzIUnknown* old = std::atomic_ref<mzIUnknown*>(m_slot).exchange(toSlot(p));
    if (old) old->release();
  }
  I* detach() { return fromSlot(std::atomic_ref<mzIUnknown*>(m_slot).exchange(nullptr)); }

  I* get() const { return fromSlot(std::atomic_ref<mzIUnknown*>(const_cast<mzIUnknown*&>(m_slot)).load()); }
  I* operator->() const { return get(); }
  I& operator*() const { return *get(); }
  bool isNull() const { return get() == nullptr; }
  explicit operator bool() const { return get() != nullptr; }

  // The pointer slot that queryInterface and creation functions fill.
  mzIUnknown*& slot() { return m_slot; }

  friend bool operator==(const mzComPtrT& a, const mzComPtrT& b) { return a.get() == b.get(); }
  friend bool operator==(const mzComPtrT& a, const I* b) { return a.get() == b; }
  friend bool operator==(const mzComPtrT& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  static mzIUnknown* toSlot(I* p) { return static_cast<mzIUnknown*>(p); }
  static I* fromSlot(mzIUnknown* p) { return static_cast<I*>(p); }

  template <class J>
  void queryFrom(J* source) {
    if (!source) return;
    if (source->queryInterface(mzInterfaceIdOf<I>(), m_slot) != 0) release();
  }

  mzIUnknown* m_slot = nullptr;
};

template <class C>
class mzComObjPtrT {
 public:
  mzComObjPtrT() noexcept = default;
  mzComObjPtrT(std::nullptr_t) noexcept {}
  mzComObjPtrT(C* p) : m_ptr(p) {
    if (p) p->addRef();
  }
  mzComObjPtrT(const mzComObjPtrT& other) {
    C* p = other.get();
    if (p) {
      p->addRef();
      m_ptr = p;
    }
  }
  mzComObjPtrT(mzComObjPtrT&& other) noexcept : m_ptr(std::atomic_ref<C*>(other.m_ptr).exchange(nullptr)) {}
  ~mzComObjPtrT() { release(); }

  mzComObjPtrT& operator=(const mzComObjPtrT& other) {
    assign(other.get());
    return *this;
  }
  mzComObjPtrT& operator=(mzComObjPtrT&& other) noexcept {
    if (this != &other) {
      C* taken = std::atomic_ref<C*>(other.m_ptr).exchange(nullptr);
      C* old = std::atomic_ref<C*>(m_ptr).exchange(taken);
      if (old) old->release();
    }
    return *this;
  }
  mzComObjPtrT& operator=(C* p) {
    assign(p);
    return *this;
  }
  mzComObjPtrT& operator=(std::nullptr_t) {
    release();
    return *this;
  }

  void assign(C* n) {
    std::atomic_ref<C*> ref(m_ptr);
    C* o = ref.load();
    if (o == n) return;
    if (n) n->addRef();
    if (ref.compare_exchange_strong(o, n)) {
      if (o) o->release();
    } else if (n) {
      n->release();
    }
  }

  int32_t release() {
    std::atomic_ref<C*> ref(m_ptr);
    C* o = ref.load();
    if (!o) return 0;
    if (!ref.compare_exchange_strong(o, nullptr)) return 0;
    return o->release();
  }

  void attach(C* p) {
    C* old = std::atomic_ref<C*>(m_ptr).exchange(p);
    if (old) old->release();
  }
  C* detach() { return std::atomic_ref<C*>(m_ptr).exchange(nullptr); }

  C* get() const { return std::atomic_ref<C*>(const_cast<C*&>(m_ptr)).load(); }
  C* operator->() const { return get(); }
  C& operator*() const { return *get(); }
  bool isNull() const { return get() == nullptr; }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const mzComObjPtrT& a, const mzComObjPtrT& b) { return a.get() == b.get(); }
  friend bool operator==(const mzComObjPtrT& a, const C* b) { return a.get() == b; }
  friend bool operator==(const mzComObjPtrT& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  C* m_ptr = nullptr;
};
