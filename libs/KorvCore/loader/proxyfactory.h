#pragma once
// The proxy factory: the process-wide registry of proxy classes.
//
// It knows every class-info record by class name and by creation name, and which classes derive
// from which. While the component server runs it is registered with the engine as a class factory,
// so that the engine can create proxies by their creation names. Every proxy class reaches it
// through one static proxyAutoRegisterT<T> object, which registers the class's record (and with it
// all its bases) when the server starts.
//
// Creation names are kept and looked up in the engine string service's normalised (lower-case)
// form; class names compare exactly.
#include <cstdint>
#include <map>
#include <set>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/proxyobj.h"

class proxyFactoryC;

// Receives the records of forEachClass, in class-name order.
class proxyClassVisitorC {
 public:
  virtual void visit(const proxyClassInfoS* record) = 0;

 protected:
  ~proxyClassVisitorC() = default;
};

// The private part: the class-factory interface handed to the engine and the server-state
// listener (priority 100) that registers it while the server runs.
class proxyFactoryCPrivate : public PPrivateData<proxyFactoryC>,
                             public defMZCOMWrapperNewT<mzIClassFactory, mzIClassFactory>,
                             public mzComServerStateEventC {
 public:
  static constexpr int32_t kListenerPriority = 100;

  explicit proxyFactoryCPrivate(proxyFactoryC* owner);
  ~proxyFactoryCPrivate() override;

  static void* operator new(std::size_t size) noexcept { return PMemManager::operator new(size); }
  static void operator delete(void* block) noexcept { PMemManager::operator delete(block); }

  // mzIClassFactory.
  int32_t createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) override;
  // Reports every class stored under a creation name to the callback. The form the engine's
  // interface offers passes no change counter.
  int32_t enumerateClasses(mzIClassEnumCallback* callback) override;
  int32_t enumerateClasses(mzIClassEnumCallback* callback, int32_t* changeCounter);

  // Listener.
  unsigned int serverInit() override;
  unsigned int serverDone() override;

  mzIClassFactory* factoryInterface() { return static_cast<mzIClassFactory*>(this); }

 private:
  friend class proxyFactoryC;

  void registerLocked(const proxyClassInfoS* record);
  const proxyClassInfoS* findClassLocked(const mzComStringC& name) const;
  const proxyClassInfoS* findByCreationNameLocked(const mzComStringC& normalised) const;

  mzRWSpinLockC m_lock;
  uint32_t m_cookie = 0;
  int32_t* m_changeCounter = nullptr;
  std::map<mzComStringC, const proxyClassInfoS*> m_byName;
  std::map<mzComStringC, const proxyClassInfoS*> m_byCreationName;
  std::map<mzComStringC, mzComPtrT<mzIDispatch>> m_sharedInstances;
  std::map<mzComStringC, std::set<mzComStringC>> m_ancestors;
};

class proxyFactoryC {
 public:
  static constexpr int32_t kExitPriority = -18000;

  // The singleton, created on first use.
  static proxyFactoryC& instance();

  proxyFactoryC();
  ~proxyFactoryC();
  proxyFactoryC(const proxyFactoryC&) = delete;
  proxyFactoryC& operator=(const proxyFactoryC&) = delete;

  // Registers the record and, recursively, its bases. A null record is ignored.
  void registerClass(const proxyClassInfoS* record);

  // The record whose creation name equals the name (normalised), else the one whose class name
  // equals it exactly, else null.
  const proxyClassInfoS* findClass(const mzComStringC& name);
  const proxyClassInfoS* findByCreationName(const mzComStringC& name);
  // The class name of the record stored under the creation name; false when there is none.
  bool classNameOf(const mzComStringC& creationName, mzComStringC& out);
  bool hasClass(const mzComStringC& name);
  bool canCreate(const mzComStringC& name);
  // A new object of the class (count 0), or null when there is no record or no create function.
  proxyObjectC* createByName(const mzComStringC& name);
  // Whether the class's direct or indirect bases include the base name (exact compare).
  bool isDerivedFrom(const mzComStringC& className, const mzComStringC& baseName);
  // The names of the class's direct and indirect bases (empty when the class is unknown).
  std::set<mzComStringC> ancestorsOf(const mzComStringC& className);
  // Calls the visitor with every registered record, in class-name order, without holding the lock.
  void forEachClass(proxyClassVisitorC& visitor);

  // The factory's class-factory interface, as the engine sees it.
  mzIClassFactory* classFactory();
  proxyFactoryCPrivate* privateData() const { return m_private; }

 private:
  proxyFactoryCPrivate* m_private;
};

// One static object per proxy class: registers T's record with the factory when the component
// server starts (at once when it already runs).
template <class T>
class proxyAutoRegisterT : public mzComServerStateEventC {
 public:
  static constexpr int32_t kPriority = 80;

  proxyAutoRegisterT() : mzComServerStateEventC(kPriority) { notifyIfRunning(); }
  ~proxyAutoRegisterT() override = default;

  unsigned int serverInit() override {
    proxyFactoryC::instance().registerClass(&T::classInfo());
    return 0;
  }
  unsigned int serverDone() override { return 0; }
};

// ---------------------------------------------------------------------------------------------
// Helpers for proxy classes whose members are not built yet.

// Stub of a member that is declared but not yet available: a call fails with an execution
// exception (code 1).
void proxyUnavailableMemberStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                                proxySignatureT* signatureSlot, bool lenient);

// A member table of N declared but unavailable members ("Reserved1" ... "ReservedN", method calls
// taking any number of arguments), terminated by a null entry.
template <int N>
const proxyMethodS* proxyReservedMembers() {
  static_assert(N >= 0 && N <= 64, "reserved member tables hold at most 64 entries");
  static const auto table = [] {
    static char names[N + 1][16];
    struct TableS {
      proxyMethodS entries[N + 1];
    } t{};
    for (int i = 0; i < N; ++i) {
      char* p = names[i];
      const char prefix[] = "Reserved";
      int k = 0;
      for (; prefix[k]; ++k) p[k] = prefix[k];
      const int n = i + 1;
      if (n >= 10) p[k++] = static_cast<char>('0' + n / 10);
      p[k++] = static_cast<char>('0' + n % 10);
      p[k] = 0;
      t.entries[i] = proxyMethodS{p, proxyKindCall, -1, &proxyUnavailableMemberStub};
    }
    t.entries[N] = proxyMethodS{nullptr, 0, 0, nullptr};
    return t;
  }();
  return table.entries;
}

// Number of entries of a member table before its terminating entry.
int proxyMemberCount(const proxyMethodS* methods);

// queryInterface of a proxy class that answers its own class id (a name record of its class name)
// with itself and passes every other id to the queryInterface of its base.
#define PROXY_QUERY_OWN_ID(Base)                                          \
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {   \
    if (mzIIDSEqual(id, classId())) {                                     \
      mzComSlotAssign(out, static_cast<mzIDispatch*>(this));              \
      return 0;                                                           \
    }                                                                     \
    return Base::queryInterface(id, out);                                 \
  }
