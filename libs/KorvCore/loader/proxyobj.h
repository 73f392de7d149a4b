#pragma once
// Proxy objects: the library's own script-callable objects.
//
// Every proxy class derives from proxyObjectC and describes itself through one static class-info
// record (proxyClassInfoS): its name, its direct bases and its member table (proxyMethodS). Each
// member entry carries a method stub that converts the arguments of a call by name, calls the native
// member function and stores the result. proxyObjectC::invokeByName (proxyinvoke.cpp) picks the
// member by name from the class's member map, which is built once per class and shared by all its
// objects (proxyObjectCPrivateCache).
//
// A class is usually declared with PROXY_DECLARE_CLASS in its body and defined with
// PROXY_DEFINE_CLASS next to its member table; stubs for plain member functions come from
// proxyStubT<&Class::Member>::stub (argument and result conversions below).
#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "KorvCore/loader/mzcombase.h"
#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzprocess.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/mzvariant.h"

class proxyObjectC;
class proxyObjectCPrivate;
class proxyAutoParaListC;
class proxyAutoTypeCastC;

// ---------------------------------------------------------------------------------------------
// Member kinds (bits of proxyMethodS::kind) and call flags of invokeByName, combined in one argument:
// plain numbers, not enumerations, so that kinds and flags mix without conversions.
inline constexpr uint32_t proxyKindCall = 0x1;            // method call
inline constexpr uint32_t proxyKindGet = 0x2;             // property get
inline constexpr uint32_t proxyKindSet = 0x4;             // property set
inline constexpr uint32_t proxyKindAsync = 0x4000;        // a call carried over to the creator thread is flagged 0x200
inline constexpr uint32_t proxyKindFreeThreaded = 0x8000; // runs on any thread, without carrying over and without the lock
inline constexpr uint32_t proxyCallKindMask = 0xf;        // the call kinds asked for
inline constexpr uint32_t proxyCallQuietMissing = 0x100;  // a missing member gives code 4 without an exception object
inline constexpr uint32_t proxyCallAsync = 0x200;         // added to calls carried over for members marked proxyKindAsync
// Result codes of invokeByName.
enum : uint32_t {
  proxyResultOk = 0,
  proxyResultFailed = 1,
  proxyResultNoMember = 4,
};

// ---------------------------------------------------------------------------------------------
// Exceptions thrown by stubs, converters and forwarders and caught by invokeByName.

// An argument that cannot be converted, an index out of range, a failed write-back. Code always 1.
struct proxyAutoTypeCastExceptionC {
  int32_t code = 1;
};

// A member that failed without an exception object of its own.
struct proxyExecuteExceptionC {
  int32_t code;
  mzComStringC source;
  mzComStringC description;
};

// A member that failed with an exception object.
struct proxyExecuteComExceptionC {
  int32_t code;
  mzComPtrT<mzIException> exception;
};

[[noreturn]] void throwProxyTypeCastException();
[[noreturn]] void throwProxyExecuteException(const mzComStringC& description, const mzComStringC& source,
                                             int32_t code = 1);
[[noreturn]] void throwProxyExecuteComException(const mzComPtrT<mzIException>& exception, int32_t code = 1);

// ---------------------------------------------------------------------------------------------
// Argument entries and parameter lists.

// Installed by a parameter converter for an argument the member function writes to; writes the
// member's value back to where the argument came from. True on success.
class proxyWriteBackC : public PMemManager {
 public:
  virtual bool writeBack() = 0;
  virtual ~proxyWriteBackC() = default;
};

// One argument of a call, or the result holder of a stub: a value and an optional write-back.
class proxyAutoTypeCastC : public PMemManager {
 public:
  proxyAutoTypeCastC() = default;
  explicit proxyAutoTypeCastC(const mzComVariantC& v) : value(v) {}
  explicit proxyAutoTypeCastC(mzComVariantC&& v) noexcept : value(std::move(v)) {}
  proxyAutoTypeCastC(proxyAutoTypeCastC&& other) noexcept
      : value(std::move(other.value)), m_writeBack(std::exchange(other.m_writeBack, nullptr)) {}
  proxyAutoTypeCastC(const proxyAutoTypeCastC&) = delete;
  proxyAutoTypeCastC& operator=(const proxyAutoTypeCastC&) = delete;
  virtual ~proxyAutoTypeCastC() { delete m_writeBack; }

  // Takes ownership; a write-back installed earlier is dropped without being run.
  void setWriteBack(proxyWriteBackC* writeBack) {
    delete m_writeBack;
    m_writeBack = writeBack;
  }
  bool hasWriteBack() const { return m_writeBack != nullptr; }

  // Runs and deletes the write-back object; true when there is none.
  bool writeBack();

  mzComVariantC value;

 private:
  proxyWriteBackC* m_writeBack = nullptr;
};

class proxyAutoParaListC {
 public:
  proxyAutoParaListC() = default;
  // One entry per element, each holding a copy of the element.
  explicit proxyAutoParaListC(const mzComVariantArrayC& arguments);
  proxyAutoParaListC(const proxyAutoParaListC&) = delete;
  proxyAutoParaListC& operator=(const proxyAutoParaListC&) = delete;
  // Runs the write-backs that writeBack() has not run yet; a failure there is not reported (call
  // writeBack() where the outcome matters). Never throws.
  ~proxyAutoParaListC();

  int32_t count() const { return m_count; }
  // Records the index as the last index; throws proxyAutoTypeCastExceptionC outside 0..count-1.
  proxyAutoTypeCastC& at(int32_t index);
  // True when an entry has a write-back to run.
  bool hasWriteBack() const;
  // The index of the latest at(), -1 when there was none.
  int32_t lastIndex() const { return m_lastIndex; }
  // Copies of the entries' values, in order.
  mzComVariantArrayC toVariantArray() const;

  // Runs the entries' write-backs in order, stopping at the first that fails. Returns -1 when all
  // succeeded, else the index of the failed entry. Later entries' write-backs are dropped unrun.
  int32_t writeBack();

 private:
  // Up to kInline entries live in the list itself (no allocation for the common calls); longer
  // lists in m_more.
  static constexpr int32_t kInline = 4;
  proxyAutoTypeCastC& entry(int32_t index) {
    return m_count <= kInline ? std::launder(reinterpret_cast<proxyAutoTypeCastC*>(m_inline))[index]
                              : m_more[static_cast<std::size_t>(index)];
  }
  const proxyAutoTypeCastC& entry(int32_t index) const { return const_cast<proxyAutoParaListC*>(this)->entry(index); }
  void destroyInline(int32_t count);

  alignas(proxyAutoTypeCastC) unsigned char m_inline[kInline * sizeof(proxyAutoTypeCastC)];
  std::vector<proxyAutoTypeCastC> m_more;
  int32_t m_count = 0;
  int32_t m_lastIndex = -1;
  bool m_writtenBack = false;
};

// ---------------------------------------------------------------------------------------------
// Class-info records and member tables.

// A stub's signature: null-terminated run-time type descriptors of pointer types, the result type
// first, then one per argument.
using proxySignatureT = const std::type_info* const*;

// Method stub. With a null object it only stores its signature into the slot (a signature query);
// otherwise it also converts the arguments (lenient selects the converting reads), calls the member
// and stores the result into result.value. Conversion failures throw proxyAutoTypeCastExceptionC.
using proxyMethodStubF = void (*)(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                                  proxySignatureT* signatureSlot, bool lenient);

struct proxyMethodS {
  const char* name;  // the name scripts call; matched without regard to case
  uint32_t kind;     // proxyKind* bits
  int32_t argumentCount;  // -1: any number
  proxyMethodStubF stub;
};

struct proxyClassInfoS {
  const char* className;
  void* (*cast)(proxyObjectC* object);   // the object as a pointer to this class
  const proxyClassInfoS* const* bases;   // null-terminated, first base first; null for proxyObjectC
  const proxyMethodS* methods;           // ends with an entry whose name or stub is null
  const char* creationName;              // name the proxy factory creates instances under, or null
  uint32_t flags;                        // bit 0: the factory keeps one shared instance
  proxyObjectC* (*create)();             // new instance for the factory, or null
};

// Member map of one class: member name (without regard to case) -> (declaring class, entry), the
// class's own members first, then its bases' depth first.
struct proxyMemberNameLessF {
  bool operator()(const mzComStringC& a, const mzComStringC& b) const { return a.compare(b, false) < 0; }
};
using proxyMemberListT = std::vector<std::pair<const proxyClassInfoS*, const proxyMethodS*>>;
using proxyMemberMapT = std::map<mzComStringC, proxyMemberListT, proxyMemberNameLessF>;

// The process-wide cache of member maps (one per class record, built on first request).
class proxyObjectCPrivateCache {
 public:
  static constexpr int32_t kExitPriority = -50000;
  static proxyObjectCPrivateCache& instance();

  proxyObjectCPrivateCache() = default;
  ~proxyObjectCPrivateCache();
  proxyObjectCPrivateCache(const proxyObjectCPrivateCache&) = delete;
  proxyObjectCPrivateCache& operator=(const proxyObjectCPrivateCache&) = delete;

  const proxyMemberMapT& memberMapOf(const proxyClassInfoS* record);

 private:
  mzRWSpinLockC m_lock;
  std::map<const proxyClassInfoS*, proxyMemberMapT*> m_maps;
};

// Selector of the remote-connection release notification; its values are the engine's.
enum mzIComExternalConnectionReleaseStateE : int32_t {};

// The creator of the tear-off interfaces of a proxy ("mzIComNativePointer", "mzIThreadAffinity",
// "mzIThreadCreatorInfo", "mzIComExternalConnection", "mzIWeakReferable"): stores a new add-ref'd
// tear-off into out and returns 0, or returns 1 for any other id. Installed by the tear-off code;
// without one those ids are not answered. Returns the creator installed before.
using proxyTearOffFactoryF = int32_t (*)(proxyObjectC* owner, const mzIIDS& id, mzIUnknown*& out);
proxyTearOffFactoryF proxySetTearOffFactory(proxyTearOffFactoryF factory);

// ---------------------------------------------------------------------------------------------
// The reference count of a framework object.
class mzComRefObjectC : public PMemManager {
 protected:
  std::atomic<int32_t> m_refCount{0};
};

class proxyObjectC : public mzIDispatch, public mzComRefObjectC {
 public:
  proxyObjectC();
  // With a non-null outer object, the proxy is aggregated into it (its "mzIUnknown" is kept).
  explicit proxyObjectC(mzIUnknown* outer);
  proxyObjectC(const proxyObjectC&) = delete;
  proxyObjectC& operator=(const proxyObjectC&) = delete;

  // Virtual operations in table order.
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override;
  int32_t release() override;
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exception) override;
  // The thread a caller must call on, or 0 (affinity off, or a class with free-threaded members).
  virtual uint64_t getAffinityThread();
  // The object as a pointer to the named class (exact name), or null.
  virtual void* castByClassName(const mzComStringC& name);
  virtual const proxyClassInfoS* getClassInfo();
  virtual ~proxyObjectC();
  // Remote-connection notifications: traced only; 0.
  virtual uint32_t addRemoteConnection(const mzIIDS& channel);
  virtual uint32_t releaseRemoteConnection(const mzIIDS& channel, mzIComExternalConnectionReleaseStateE state);

  // The constant record of this base class.
  static const proxyClassInfoS& classInfo();

  // The outer object when one is set, else this object (not add-ref'd).
  mzIUnknown* getControllingObject();
  // The class name of the object's record.
  mzComStringC className();

  void clearThreadAffinity();  // affinity off, locking on
  void setFreeThreaded();      // affinity off, locking off
  uint64_t getCreatorThread() const;
  void setCreatorThread(uint64_t threadId);
  bool isLockingDisabled() const;
  bool hasThreadAffinity() const;
  // Replaces the outer object by the object's "mzIUnknown"; null empties it.
  void setOuter(mzIUnknown* outer);
  // The outer object, or null (not add-ref'd).
  mzIUnknown* outer() const;
  int32_t refCount() const { return m_refCount.load(); }

  // Re-entrant per-object lock; waiters sleep 1 ms between attempts.
  void lockObject();
  void unlockObject();

  proxyObjectCPrivate* privateData() const { return m_private; }

 private:
  friend class proxyObjectCPrivate;
  proxyObjectCPrivate* m_private;
};

// Holds a proxy's lock for a scope.
class proxyObjectLockC {
 public:
  explicit proxyObjectLockC(proxyObjectC* object) : m_object(object) {
    if (m_object) m_object->lockObject();
  }
  ~proxyObjectLockC() {
    if (m_object) m_object->unlockObject();
  }
  proxyObjectLockC(const proxyObjectLockC&) = delete;
  proxyObjectLockC& operator=(const proxyObjectLockC&) = delete;

 private:
  proxyObjectC* m_object;
};

class proxyObjectCPrivate : public PPrivateData<proxyObjectC> {
 public:
  explicit proxyObjectCPrivate(proxyObjectC* owner);
  ~proxyObjectCPrivate() override;

  // Fetches the class's member map (and the free-threaded-class flag) on first use.
  void ensureMemberMap(const proxyClassInfoS* record);
  // True when some member of that name has every bit of mask in its kind.
  bool memberHasMarks(const proxyClassInfoS* record, const mzComStringC& name, uint32_t mask);
  bool isMemberFreeThreaded(const proxyClassInfoS* record, const mzComStringC& name, uint32_t kinds) {
    return memberHasMarks(record, name, kinds | proxyKindFreeThreaded);
  }
  bool isMemberAsync(const proxyClassInfoS* record, const mzComStringC& name, uint32_t kinds) {
    return memberHasMarks(record, name, kinds | proxyKindAsync);
  }
  bool isFreeThreadedClass(const proxyClassInfoS* record);
  // The thread holding the per-object lock (0: free) and its recursion depth.
  uint32_t lockOwner() const { return m_lockOwner.load(); }
  int32_t lockCount() const { return m_lockCount; }

  // Member choice with the default-member and indexed-set fallbacks; true when a member ran.
  bool invokeMember(const mzComStringC& name, uint32_t kinds, proxyAutoParaListC& parameters,
                    mzComVariantC& result, proxySignatureT* signatureSlot);
  // Overload choice for one name: strict conversion for every candidate, then lenient.
  bool tryInvoke(const proxyClassInfoS* record, const mzComStringC& name, uint32_t kinds,
                 proxyAutoParaListC& parameters, mzComVariantC& result, proxySignatureT* signatureSlot);
  // Another object's invokeByName with copies of the arguments and a dropped exception slot.
  static uint32_t invokeOn(mzIDispatch* object, const mzComStringC& name, uint32_t kinds,
                           proxyAutoParaListC& parameters, mzComVariantC& result);

 private:
  friend class proxyObjectC;

  uint64_t m_creatorThread;
  bool m_threadAffinity = true;
  bool m_lockingDisabled = false;
  std::atomic<const proxyMemberMapT*> m_memberMap{nullptr};
  std::atomic<bool> m_freeThreadedClass{false};
  int32_t m_lockCount = 0;
  std::atomic<uint32_t> m_lockOwner{0};
  mzComPtrT<mzIUnknown> m_outer;
};

// ---------------------------------------------------------------------------------------------
// Typed pointer to a proxy of class T.
template <class T>
class ProxyPtrT {
 public:
  ProxyPtrT() noexcept = default;
  ProxyPtrT(std::nullptr_t) noexcept {}
  ProxyPtrT(T* object) : m_ptr(object) {}

  // A proxy obtained as a native proxyObjectC pointer: held only when it is a T.
  static ProxyPtrT fromNative(proxyObjectC* object) { return ProxyPtrT(dynamic_cast<T*>(object)); }

  void assign(T* object) { m_ptr.assign(object); }  // race-safe
  int32_t release() { return m_ptr.release(); }     // race-safe
  ProxyPtrT& operator=(T* object) {
    m_ptr.assign(object);
    return *this;
  }
  ProxyPtrT& operator=(std::nullptr_t) {
    m_ptr.release();
    return *this;
  }

  T* get() const { return m_ptr.get(); }
  T* operator->() const { return m_ptr.get(); }
  T& operator*() const { return *m_ptr.get(); }
  bool isNull() const { return m_ptr.isNull(); }
  explicit operator bool() const { return !m_ptr.isNull(); }

 private:
  mzComObjPtrT<T> m_ptr;
};

// ---------------------------------------------------------------------------------------------
// Record completion for a class T with one direct base B.

template <class T>
void* proxyCastTo(proxyObjectC* object) {
  return object ? static_cast<void*>(static_cast<T*>(object)) : nullptr;
}

// Completed once per process (thread-safe); later calls ignore their arguments.
template <class T, class B>
const proxyClassInfoS& proxyCompleteClassInfo(const char* className, const proxyMethodS* methods,
                                              const char* creationName = nullptr, uint32_t flags = 0,
                                              proxyObjectC* (*create)() = nullptr) {
  static const proxyClassInfoS* const bases[2] = {&B::classInfo(), nullptr};
  static const proxyClassInfoS info{className, &proxyCastTo<T>, bases, methods, creationName, flags, create};
  return info;
}

// Identifier record of a class: from the creation name when there is one, else the class name.
mzIIDS proxyClassIdOf(const proxyClassInfoS& record);

// In the class body.
#define PROXY_DECLARE_CLASS(T)                                           \
 public:                                                                 \
  static const proxyClassInfoS& classInfo();                             \
  static mzComStringC className() { return mzComStringC(classInfo().className); } \
  static const mzIIDS& classId() { static const mzIIDS id = proxyClassIdOf(classInfo()); return id; } \
  const proxyClassInfoS* getClassInfo() override { return &classInfo(); }

// Next to the member table (an array of proxyMethodS ending with a null entry).
#define PROXY_DEFINE_CLASS(T, Base, name, methods) \
  const proxyClassInfoS& T::classInfo() { return proxyCompleteClassInfo<T, Base>(name, methods); }

// ---------------------------------------------------------------------------------------------
// Parameter converters: strict reads accept only a value of that kind; lenient ones convert.
// Values passed as script symbol references with automatic dereference are read through them.
// Each throws proxyAutoTypeCastExceptionC when it cannot convert.
int32_t proxyParamToInt(proxyAutoTypeCastC& entry, bool lenient);
double proxyParamToDouble(proxyAutoTypeCastC& entry, bool lenient);
bool proxyParamToBool(proxyAutoTypeCastC& entry, bool lenient);
mzComStringC proxyParamToString(proxyAutoTypeCastC& entry, bool lenient);
// An object answering "mzIDispatch"; lenient also takes an empty value as a null object.
mzComPtrT<mzIDispatch> proxyParamToDispatch(proxyAutoTypeCastC& entry, bool lenient);
mzComPtrT<mzIUnknown> proxyParamToUnknown(proxyAutoTypeCastC& entry, bool lenient);
mzComVariantArrayC proxyParamToArray(proxyAutoTypeCastC& entry, bool lenient);

// Argument and result types of generated stubs. Sig is the signature descriptor type.
template <class A>
struct proxyArgT;
template <>
struct proxyArgT<int32_t> {
  using Sig = int32_t*;
  static int32_t read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToInt(e, lenient); }
};
template <>
struct proxyArgT<double> {
  using Sig = double*;
  static double read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToDouble(e, lenient); }
};
template <>
struct proxyArgT<bool> {
  using Sig = bool*;
  static bool read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToBool(e, lenient); }
};
template <>
struct proxyArgT<mzComStringC> {
  using Sig = mzComStringC*;
  static mzComStringC read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToString(e, lenient); }
};
template <>
struct proxyArgT<mzComPtrT<mzIDispatch>> {
  using Sig = mzComPtrT<mzIDispatch>*;
  static mzComPtrT<mzIDispatch> read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToDispatch(e, lenient); }
};
template <>
struct proxyArgT<mzComPtrT<mzIUnknown>> {
  using Sig = mzComPtrT<mzIUnknown>*;
  static mzComPtrT<mzIUnknown> read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToUnknown(e, lenient); }
};
template <>
struct proxyArgT<mzComVariantArrayC> {
  using Sig = mzComVariantArrayC*;
  static mzComVariantArrayC read(proxyAutoTypeCastC& e, bool lenient) { return proxyParamToArray(e, lenient); }
};
// Any value: passed as it came.
template <>
struct proxyArgT<mzComVariantC> {
  using Sig = proxyAutoTypeCastC**;
  static mzComVariantC read(proxyAutoTypeCastC& e, bool) { return e.value; }
};

// The whole parameter list ("list of any"); the member reads it itself.
template <>
struct proxyArgT<proxyAutoParaListC> {
  using Sig = proxyAutoParaListC**;
};

template <class R>
struct proxyResultT {
  using Sig = R*;
  static void store(mzComVariantC& out, const R& value) { out = value; }
};
template <>
struct proxyResultT<void> {
  using Sig = void*;
};
template <>
struct proxyResultT<mzComVariantC> {
  using Sig = proxyAutoTypeCastC**;
  static void store(mzComVariantC& out, const mzComVariantC& value) { out = value; }
};
template <>
struct proxyResultT<mzComPtrT<mzIDispatch>> {
  using Sig = mzComPtrT<mzIDispatch>*;
  static void store(mzComVariantC& out, const mzComPtrT<mzIDispatch>& value) { out = value.get(); }
};
template <>
struct proxyResultT<mzComPtrT<mzIUnknown>> {
  using Sig = mzComPtrT<mzIUnknown>*;
  static void store(mzComVariantC& out, const mzComPtrT<mzIUnknown>& value) { out = value; }
};

template <class R, class... Sigs>
proxySignatureT proxySignatureOf() {
  static const std::type_info* const signature[] = {&typeid(R), &typeid(Sigs)..., nullptr};
  return signature;
}

// The stub of a member function R (T::*)(Args...) (const or not): arguments by value or const
// reference of the types above; a member taking proxyAutoParaListC& gets the whole list ("list of
// any"). Arguments are converted in order, each with the pass's lenient flag, before the call.
template <auto Member, class T, class R, class... Args>
struct proxyStubBaseT {
  static void stub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                   proxySignatureT* signatureSlot, bool lenient) {
    static const proxySignatureT signature =
        proxySignatureOf<typename proxyResultT<Plain<R>>::Sig, typename proxyArgT<Plain<Args>>::Sig...>();
    if (signatureSlot) *signatureSlot = signature;
    if (!object) return;
    call(static_cast<T*>(object), parameters, result, lenient, std::index_sequence_for<Args...>{});
  }

 private:
  template <class A>
  using Plain = std::remove_cv_t<std::remove_reference_t<A>>;

  template <class A>
  static decltype(auto) argument(proxyAutoParaListC& parameters, int32_t index, bool lenient) {
    if constexpr (std::is_same_v<Plain<A>, proxyAutoParaListC>)
      return (parameters);
    else
      return proxyArgT<Plain<A>>::read(parameters.at(index), lenient);
  }
  template <std::size_t... I>
  static void call(T* self, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, bool lenient,
                   std::index_sequence<I...>) {
    // Braced initialisation converts the arguments in order.
    std::tuple<decltype(argument<Args>(parameters, 0, lenient))...> converted{
        argument<Args>(parameters, static_cast<int32_t>(I), lenient)...};
    if constexpr (std::is_void_v<R>) {
      (self->*Member)(std::get<I>(converted)...);
    } else {
      proxyResultT<Plain<R>>::store(result.value, (self->*Member)(std::get<I>(converted)...));
    }
  }
};

template <auto Member>
struct proxyStubT;
template <class T, class R, class... Args, R (T::*Member)(Args...)>
struct proxyStubT<Member> : proxyStubBaseT<Member, T, R, Args...> {};
template <class T, class R, class... Args, R (T::*Member)(Args...) const>
struct proxyStubT<Member> : proxyStubBaseT<Member, T, R, Args...> {};
