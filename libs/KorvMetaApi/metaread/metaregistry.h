#pragma once
// Interface-helper registry: maps (interface class name, node key) to the implementation class
// registered for it and hands out that class's per-thread prototype.
//
// Several base classes of the model (the interface classes) have one implementation class per node
// key. Each implementation registers a helper factory under one or more interface names from a
// static initialiser. The first lookup resolves every factory into a helper and files the helpers
// by key; each helper keeps one prototype of its class per thread (a view object without a node).
// A typed cast finds the prototype for a node's key; a forwarded operation points the prototype at
// the node for one call (metaObjPrototypeBindingC) and calls the implementation's version.
//
// Interface names compare exactly (byte for byte), node keys case-sensitively. The registry is a
// process-wide singleton (exit priority -5000) and a server-state listener at -5000: the stop pass
// drops every helper (and with them every thread's prototypes); the next lookup rebuilds them.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mztls.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/metatree.h"

// ---- helpers -----------------------------------------------------------------------------------

// The abstract helper of one implementation class.
class metaObjectInterfaceHlpC {
 public:
  virtual ~metaObjectInterfaceHlpC() = default;
  // The calling thread's prototype, created on first use; null when it could not be made.
  virtual metaObjectC* prototype() = 0;
  // The implementation class's node key.
  virtual mzComStringC keyName() = 0;
};

using metaObjectInterfaceHlpFactoryF = metaObjectInterfaceHlpC* (*)();

// The per-thread prototypes of one implementation class, kept in one thread-local slot whose
// clean-up deletes a thread's prototype.
template <class Impl>
class metaObjPrototypeHolderC {
 public:
  metaObjPrototypeHolderC() : m_slot(mzTlsGlobal::instance().allocSlot(&releasePrototype)) {}
  ~metaObjPrototypeHolderC() {
    // Freeing the slot disposes of every thread's prototype. Once the manager is gone (it is
    // destroyed last), every value has been disposed of already.
    if (m_slot >= 0 && mzSingletonT<mzTlsGlobal, mzTlsGlobal::kExitPriority>::alive())
      mzTlsGlobal::instance().freeSlot(m_slot);
    m_slot = -1;  // 0 is a valid slot number
  }
  metaObjPrototypeHolderC(const metaObjPrototypeHolderC&) = delete;
  metaObjPrototypeHolderC& operator=(const metaObjPrototypeHolderC&) = delete;

  // A new prototype: the class's prototype form (no node), built as the most-derived object.
  static Impl* create() { return new Impl(); }
  static void releasePrototype(void* value) {
    if (value) delete static_cast<Impl*>(value);
  }

  // The calling thread's prototype, created on its first use.
  Impl* get() {
    void*& cell = mzTlsGlobal::instance().getValueRef(m_slot);
    if (!cell) cell = create();
    return static_cast<Impl*>(cell);
  }

  int32_t slot() const { return m_slot; }

 private:
  int32_t m_slot;
};

// ---- the registry ------------------------------------------------------------------------------

struct metaObjectInterfaceHlpGlbC : public mzComServerStateEventC {
  static constexpr int32_t kPriority = -5000;

  metaObjectInterfaceHlpGlbC();
  ~metaObjectInterfaceHlpGlbC() override;
  metaObjectInterfaceHlpGlbC(const metaObjectInterfaceHlpGlbC&) = delete;
  metaObjectInterfaceHlpGlbC& operator=(const metaObjectInterfaceHlpGlbC&) = delete;

  // The process-wide registry, created on first call (also after destroyInstance).
  static metaObjectInterfaceHlpGlbC& instance();
  static void destroyInstance();

  // Drops the helpers at server stop.
  unsigned int serverDone() override;

  // The index of an interface name; a new name is appended. Indices never change.
  int32_t registerInterface(const char* name);
  // Appends a factory to the interface at index; false (and nothing changes) for an index that no
  // name has.
  static bool addFactory(int32_t index, metaObjectInterfaceHlpFactoryF factory);
  // The calling thread's prototype of the helper serving the key under the interface; null when
  // none does. An index that this registry never handed out (a stale cached index after the
  // registry was destroyed and made anew) finds nothing.
  static metaObjectC* findHelper(int32_t index, const mzComStringC& key);

  // Builds the key maps from the factories (once until the next release).
  void resolveHelpers();
  // Deletes every helper and empties the maps; the factories stay.
  void releaseHelpers();

  // Diagnostics: number of interface names, whether the maps are built, the factories of one
  // interface (-1 for an unknown index) and the keys served under it (after resolving).
  int32_t interfaceCount();
  bool isResolved();
  int32_t factoryCount(int32_t index);
  std::vector<mzComStringC> keysOf(int32_t index);

 private:
  struct RecordS {
    std::vector<metaObjectInterfaceHlpFactoryF> factories;
    std::map<mzComStringC, metaObjectInterfaceHlpC*> helpers;  // owns its helpers
  };

  // The prototype for the key in the record at index; the caller holds the lock shared.
  metaObjectC* lookupLocked(int32_t index, const mzComStringC& key);

  mzRWSpinLockC m_lock;
  std::vector<std::string> m_names;
  bool m_resolved = false;
  std::vector<RecordS> m_records;
};

// ---- helper of an implementation class ---------------------------------------------------------

// Helper of Impl whose prototype reaches metaObjectC through Iface (which matters when Impl has
// more than one metaObjectC part).
template <class Impl, class Iface>
class metaObjectInterfaceHelperC : public metaObjectInterfaceHlpC {
  static_assert(std::is_base_of_v<Iface, Impl>, "the prototype converts through one of its bases");

 public:
  metaObjectC* prototype() override {
    Impl* impl = m_holder.get();
    return impl ? static_cast<metaObjectC*>(static_cast<Iface*>(impl)) : nullptr;
  }
  mzComStringC keyName() override { return Impl::keyName(); }

  // The helper factory.
  static metaObjectInterfaceHlpC* create() { return new metaObjectInterfaceHelperC(); }

  // Adds this helper's factory to the interface of that name; true when it was added. One factory
  // added under several names yields one helper (one prototype a thread) found under all of them.
  static bool registerHelper(const char* interfaceName) {
    metaObjectInterfaceHlpGlbC& registry = metaObjectInterfaceHlpGlbC::instance();
    return metaObjectInterfaceHlpGlbC::addFactory(registry.registerInterface(interfaceName), &create);
  }

 private:
  metaObjPrototypeHolderC<Impl> m_holder;
};

// ---- typed casts and binding -------------------------------------------------------------------

// Points a prototype at a node for the guard's lifetime; the prototype's previous node comes back
// when the guard ends, normally or by exception. The node is never owned by the prototype.
class metaObjPrototypeBindingC {
 public:
  metaObjPrototypeBindingC() noexcept = default;
  metaObjPrototypeBindingC(metaObjectVirtualDataBaseC* prototype, metaTreePtrT node) : m_prototype(prototype) {
    if (m_prototype) {
      m_previous = m_prototype->getNode();
      m_prototype->setNode(node, 0);
      m_active = true;
    }
  }
  ~metaObjPrototypeBindingC() { end(); }
  metaObjPrototypeBindingC(metaObjPrototypeBindingC&& other) noexcept
      : m_prototype(other.m_prototype), m_previous(other.m_previous), m_active(other.m_active) {
    other.m_active = false;
  }
  metaObjPrototypeBindingC(const metaObjPrototypeBindingC&) = delete;
  metaObjPrototypeBindingC& operator=(const metaObjPrototypeBindingC&) = delete;
  metaObjPrototypeBindingC& operator=(metaObjPrototypeBindingC&&) = delete;

  // Points the prototype back at its previous node (once).
  void end() noexcept {
    if (m_active && m_prototype) m_prototype->setNode(m_previous, 0);
    m_active = false;
  }
  bool isActive() const noexcept { return m_active; }

 private:
  metaObjectVirtualDataBaseC* m_prototype = nullptr;
  metaTreePtrT m_previous = nullptr;
  bool m_active = false;
};

// The result of a typed cast: the calling thread's prototype of the implementation registered for
// the node's key under interface X (or null), and the node.
template <class X>
struct metaObjPrototypeRefC {
  X* prototype = nullptr;
  metaTreePtrT node = nullptr;

  explicit operator bool() const noexcept { return prototype != nullptr; }
  X* operator->() const noexcept { return prototype; }
  // Points the prototype at the node until the returned guard ends.
  [[nodiscard]] metaObjPrototypeBindingC bind() const {
    return metaObjPrototypeBindingC(prototype ? static_cast<metaObjectVirtualDataBaseC*>(prototype) : nullptr, node);
  }
};

// The interface index of a name, cached in `cache` (-1 until looked up). Racing first calls store
// the same value.
inline int32_t metaInterfaceIndexOf(std::atomic<int32_t>& cache, const char* name) {
  int32_t index = cache.load(std::memory_order_relaxed);
  if (index < 0) {
    index = metaObjectInterfaceHlpGlbC::instance().registerInterface(name);
    cache.store(index, std::memory_order_relaxed);
  }
  return index;
}

// Typed cast of a node for the interface class X (which has interfaceIndex()).
template <class X>
metaObjPrototypeRefC<X> metaCastFromNode(metaTreePtrT node) {
  metaObjPrototypeRefC<X> ref;
  ref.node = node;
  if (!node || !metaTreeHasName(node)) return ref;
  const mzComStringC key = metaTreeReadName(node);
  metaObjectC* found = metaObjectInterfaceHlpGlbC::findHelper(X::interfaceIndex(), key);
  // The prototype reaches metaObjectC through its helper's conversion class, which need not lie on
  // X's path; the dynamic cast finds the X part of the complete prototype from any of its parts.
  if (found) ref.prototype = dynamic_cast<X*>(found);
  return ref;
}

// Inside an interface class X: its interface index and typed cast. NAME is the interface name.
#define META_INTERFACE_CLASS(X, NAME)                                                              \
 public:                                                                                           \
  static constexpr const char* kInterfaceName = NAME;                                              \
  static int32_t interfaceIndex() {                                                                \
    static std::atomic<int32_t> s_index{-1};                                                       \
    return metaInterfaceIndexOf(s_index, NAME);                                                    \
  }                                                                                                \
  static metaObjPrototypeRefC<X> castFromNode(metaTreePtrT node) { return metaCastFromNode<X>(node); }

// ---- forwarding --------------------------------------------------------------------------------

// Forwards the operation `op` of interface class X, called on `self`, to the implementation
// registered for self's node. Gives R{} without doing anything when no implementation serves the
// node, or when the prototype is `self` (the implementation does not override the operation, so
// the base version ran on the prototype). The binding saves and restores the prototype's node, so
// an implementation may forward again, also for nodes of its own key.
//
//   int32_t m3dGeomOpBaseC::scale(double f) { return metaForward(this, &m3dGeomOpBaseC::scale, f); }
template <class X, class R, class... P, class... A>
R metaForward(X* self, R (X::*op)(P...), A&&... args) {
  const metaTreePtrT node = static_cast<const metaObjectVirtualDataBaseC*>(self)->getNode();
  const metaObjPrototypeRefC<X> ref = X::castFromNode(node);
  if (!ref.prototype || ref.prototype == self) {
    if constexpr (std::is_void_v<R>) return;
    else return R{};
  }
  metaObjPrototypeBindingC binding = ref.bind();
  return (ref.prototype->*op)(std::forward<A>(args)...);
}
template <class X, class R, class... P, class... A>
R metaForward(const X* self, R (X::*op)(P...) const, A&&... args) {
  const metaTreePtrT node = static_cast<const metaObjectVirtualDataBaseC*>(self)->getNode();
  const metaObjPrototypeRefC<X> ref = X::castFromNode(node);
  if (!ref.prototype || ref.prototype == self) {
    if constexpr (std::is_void_v<R>) return;
    else return R{};
  }
  metaObjPrototypeBindingC binding = ref.bind();
  return (ref.prototype->*op)(std::forward<A>(args)...);
}
