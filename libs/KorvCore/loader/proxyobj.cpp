// Proxy objects: counting, interface queries, thread affinity, the per-object lock, parameter lists,
// the member-map cache and the parameter converters. Invocation by name is in proxyinvoke.cpp.
#include "KorvCore/loader/proxyobj.h"

#include <atomic>
#include <new>

#include "KorvCore/loader/mzlog.h"

// ---------------------------------------------------------------------------------------------
// Exceptions

void throwProxyTypeCastException() { throw proxyAutoTypeCastExceptionC{}; }

void throwProxyExecuteException(const mzComStringC& description, const mzComStringC& source, int32_t code) {
  // The parameters come as description, source, while the struct's fields are declared as code,
  // source, description. Both texts have the same type, so a swap here would still compile.
  throw proxyExecuteExceptionC{code, source, description};
}

void throwProxyExecuteComException(const mzComPtrT<mzIException>& exception, int32_t code) {
  throw proxyExecuteComExceptionC{code, exception};
}

// ---------------------------------------------------------------------------------------------
// Argument entries and parameter lists

bool proxyAutoTypeCastC::writeBack() {
  if (!m_writeBack) return true;
  // The pointer is taken out of the entry before the object runs, so a write-back runs at most
  // once: a second call finds none and returns true, and the entry's destructor has nothing left
  // to delete.
  proxyWriteBackC* doomed = m_writeBack;
  m_writeBack = nullptr;
  bool ok = false;
  try {
    // An exception from the write-back becomes a plain failure. The list's destructor relies on
    // this, since it may run write-backs while another exception is unwinding the stack.
    ok = doomed->writeBack();
  } catch (...) {
    ok = false;
  }
  delete doomed;
  return ok;
}

// Up to kInline entries are built in place in m_inline, longer lists in m_more: 4 arguments stay
// inline, 5 go to the vector. m_count is set only once every entry exists, because entry() chooses
// the storage by it.
proxyAutoParaListC::proxyAutoParaListC(const mzComVariantArrayC& arguments) {
  const int32_t size = static_cast<int32_t>(arguments.size());
  // The element's own copy becomes the entry's value.
  if (size > kInline) {
    m_more.reserve(static_cast<std::size_t>(size));
    for (int32_t i = 0; i < size; ++i) {
      mzComVariantArrayElementC element = arguments[static_cast<uint32_t>(i)];
      m_more.emplace_back(std::move(static_cast<mzComVariantC&>(element)));
    }
    m_count = size;
    return;
  }
  // Counts the entries already constructed. When a constructor throws, the list's own destructor
  // does not run, so the finished entries must be destroyed by hand: a throw at the third element
  // leaves made at 2, and entries 0 and 1 are destroyed.
  int32_t made = 0;
  try {
    for (; made < size; ++made) {
      mzComVariantArrayElementC element = arguments[static_cast<uint32_t>(made)];
      ::new (static_cast<void*>(m_inline + made * sizeof(proxyAutoTypeCastC)))
          proxyAutoTypeCastC(std::move(static_cast<mzComVariantC&>(element)));
    }
  } catch (...) {
    destroyInline(made);
    throw;
  }
  m_count = size;
}

// Takes the count as an argument because m_count is still 0 when the constructor cleans up after a
// failure.
void proxyAutoParaListC::destroyInline(int32_t count) {
  for (int32_t i = 0; i < count; ++i) std::launder(reinterpret_cast<proxyAutoTypeCastC*>(m_inline))[i].~proxyAutoTypeCastC();
}

bool proxyAutoParaListC::hasWriteBack() const {
  for (int32_t i = 0; i < m_count; ++i)
    if (entry(i).hasWriteBack()) return true;
  return false;
}

proxyAutoParaListC::~proxyAutoParaListC() {
  if (!m_writtenBack) writeBack();
  // Only inline entries need explicit destruction; a longer list's entries are destroyed by the
  // vector.
  if (m_count <= kInline) destroyInline(m_count);
}

proxyAutoTypeCastC& proxyAutoParaListC::at(int32_t index) {
  // Recorded before the range check, so lastIndex() also names an index that was refused. With 2
  // entries, at(2) leaves 2 there and throws. As stubs read arguments in order through at(), it
  // also tells which argument failed to convert.
  m_lastIndex = index;
  if (index < 0 || index >= count()) throwProxyTypeCastException();
  return entry(index);
}

mzComVariantArrayC proxyAutoParaListC::toVariantArray() const {
  mzComVariantArrayC out;
  for (int32_t i = 0; i < m_count; ++i) out.append(entry(i).value);
  return out;
}

int32_t proxyAutoParaListC::writeBack() {
  // Set before anything runs, so that the destructor does not start a second round.
  m_writtenBack = true;
  int32_t failed = -1;
  // With three entries of which entry 1 fails, entry 0 stays written, entry 2 loses its write-back
  // unrun, and 1 is returned. Nothing already written is undone.
  for (int32_t i = 0; i < m_count; ++i) {
    if (failed >= 0) {
      entry(i).setWriteBack(nullptr);  // dropped unrun
    } else if (!entry(i).writeBack()) {
      failed = i;
    }
  }
  return failed;
}

// ---------------------------------------------------------------------------------------------
// Member-map cache

namespace {

// Appends the record's own members before descending into its bases, so the candidates under one
// name run from the most derived class to the base. The map stores pointers to records and table
// entries, which must therefore outlive it. A base reached by two paths contributes its entries
// twice.
void fillMemberMap(proxyMemberMapT& map, const proxyClassInfoS* record) {
  if (!record) return;
  if (record->methods) {
    for (const proxyMethodS* m = record->methods; m->name && m->stub; ++m) map[mzComStringC(m->name)].emplace_back(record, m);
  }
  if (record->bases) {
    for (const proxyClassInfoS* const* base = record->bases; *base; ++base) fillMemberMap(map, *base);
  }
}

// Searches the record and its bases, so one marked member anywhere in the tree is enough to make
// the whole class count as free-threaded.
bool hasFreeThreadedMember(const proxyClassInfoS* record) {
  if (!record) return false;
  if (record->methods) {
    for (const proxyMethodS* m = record->methods; m->name && m->stub; ++m)
      if (m->kind & proxyKindFreeThreaded) return true;
  }
  if (record->bases) {
    for (const proxyClassInfoS* const* base = record->bases; *base; ++base)
      if (hasFreeThreadedMember(*base)) return true;
  }
  return false;
}

std::atomic<proxyTearOffFactoryF> g_tearOffFactory{nullptr};

}  // namespace

proxyObjectCPrivateCache& proxyObjectCPrivateCache::instance() {
  return mzSingletonT<proxyObjectCPrivateCache, kExitPriority>::instance();
}

proxyObjectCPrivateCache::~proxyObjectCPrivateCache() {
  // The cache owns the maps, while proxies keep bare pointers to them. No proxy may look up a
  // member once the cache is gone.
  for (auto& entry : m_maps) delete entry.second;
}

// Maps are keyed by the record's address. The returned reference outlives the lock because each
// map is a separate heap object that is neither replaced nor removed before the cache is
// destroyed.
const proxyMemberMapT& proxyObjectCPrivateCache::memberMapOf(const proxyClassInfoS* record) {
  {
    mzRWSpinReadGuardC read(m_lock);
    auto found = m_maps.find(record);
    if (found != m_maps.end()) return *found->second;
  }
  mzRWSpinWriteGuardC write(m_lock);
  // Looks again under the write lock: another thread may have added the map after the read lock
  // was dropped, and a map already handed out must stay the only one for its record.
  auto found = m_maps.find(record);
  if (found != m_maps.end()) return *found->second;
  auto* map = new proxyMemberMapT();
  fillMemberMap(*map, record);
  m_maps.emplace(record, map);
  return *map;
}

proxyTearOffFactoryF proxySetTearOffFactory(proxyTearOffFactoryF factory) { return g_tearOffFactory.exchange(factory); }

// ---------------------------------------------------------------------------------------------
// proxyObjectC

proxyObjectCPrivate::proxyObjectCPrivate(proxyObjectC* owner)
    : PPrivateData<proxyObjectC>(owner), m_creatorThread(mzCurrentThreadId()) {}

proxyObjectCPrivate::~proxyObjectCPrivate() = default;

proxyObjectC::proxyObjectC() : m_private(new proxyObjectCPrivate(this)) {
  if (!m_private) throw std::bad_alloc();
}

// Delegates first, so the object counts as constructed when setOuter runs; should that throw, the
// destructor still frees the private data.
proxyObjectC::proxyObjectC(mzIUnknown* outer) : proxyObjectC() { setOuter(outer); }

proxyObjectC::~proxyObjectC() { delete m_private; }

// The order decides who answers. Tear-off ids and mzIDispatch belong to the proxy even when it is
// aggregated; any other id, mzIUnknown included, goes to the outer object if there is one. Returns
// 0 when answered by the proxy and 1 when not.
int32_t proxyObjectC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  static const mzIIDS* const tearOffIds[] = {&IID_mzIComNativePointer(), &IID_mzIThreadAffinity(),
                                             &IID_mzIThreadCreatorInfo(), &IID_mzIComExternalConnection(),
                                             &IID_mzIWeakReferable()};
  for (const mzIIDS* tearOff : tearOffIds) {
    if (!mzIIDSEqual(id, *tearOff)) continue;
    if (proxyTearOffFactoryF factory = g_tearOffFactory.load()) {
      mzComPtrT<mzIUnknown> made;
      if (factory(this, id, made.slot()) == 0 && made) {
        mzComSlotAssign(out, made.get());
        return 0;
      }
    }
    // A tear-off id ends here even if no factory is installed or the factory declines; it is not
    // passed to the outer object.
    return 1;
  }
  if (mzIIDSEqual(id, IID_mzIDispatch())) {
    mzComSlotAssign(out, static_cast<mzIDispatch*>(this));
    return 0;
  }
  if (mzIUnknown* outerObject = m_private->m_outer.get()) return outerObject->queryInterface(id, out);
  if (mzIIDSEqual(id, IID_mzIUnknown())) {
    // The same cast as for mzIDispatch and in getControllingObject(), so all three give the same
    // pointer and identity comparisons hold.
    mzComSlotAssign(out, static_cast<mzIDispatch*>(this));
    return 0;
  }
  return 1;
}

// The count starts at 0, so the first addRef() returns 1. Each reference is mirrored on the outer
// object, so an outer object should be set before references are handed out; otherwise release()
// would give back more there than was taken.
int32_t proxyObjectC::addRef() {
  if (mzIUnknown* outerObject = m_private->m_outer.get()) outerObject->addRef();
  return ++m_refCount;
}

int32_t proxyObjectC::release() {
  // Must come before the count drops: at zero the proxy is deleted together with m_private, which
  // holds the outer pointer.
  if (mzIUnknown* outerObject = m_private->m_outer.get()) outerObject->release();
  // The decremented value is kept in a local so that exactly one thread sees 0 and the member is
  // not read again after another thread may have deleted the object.
  const int32_t count = --m_refCount;
  if (count == 0) {
    delete this;
    return 0;
  }
  return count;
}

uint64_t proxyObjectC::getAffinityThread() {
  // Checked first, so an object without affinity does not build its member map just to answer
  // this.
  if (!m_private->m_threadAffinity) return 0;
  const proxyClassInfoS* record = getClassInfo();
  if (m_private->isFreeThreadedClass(record)) return 0;
  return m_private->m_creatorThread;
}

namespace {
void* castInTree(const proxyClassInfoS* record, proxyObjectC* object, const mzComStringC& name) {
  if (!record) return nullptr;
  // The result is an untyped pointer adjusted to the named class and may only be cast back to that
  // class. A record without a cast function yields the proxyObjectC pointer itself.
  if (name == mzComStringC(record->className)) return record->cast ? record->cast(object) : object;
  if (record->bases) {
    for (const proxyClassInfoS* const* base = record->bases; *base; ++base)
      if (void* found = castInTree(*base, object, name)) return found;
  }
  return nullptr;
}
}  // namespace

void* proxyObjectC::castByClassName(const mzComStringC& name) { return castInTree(getClassInfo(), this, name); }

const proxyClassInfoS& proxyObjectC::classInfo() {
  // The table holds only its terminator and the bases pointer is null, so the recursive walks over
  // the class records end at this record.
  static const proxyMethodS noMembers[] = {{nullptr, 0, 0, nullptr}};
  static const proxyClassInfoS info{"proxyObjectC", &proxyCastTo<proxyObjectC>, nullptr, noMembers, nullptr, 2,
                                    nullptr};
  return info;
}

const proxyClassInfoS* proxyObjectC::getClassInfo() { return &classInfo(); }

namespace {
void traceRemoteConnection(proxyObjectC* object, const mzIIDS& channel, const char* signature, int32_t line) {
  // Tested before the text is built, so a disabled trace costs no string work. Signature and line
  // come from the caller, so the entry points to the notification and not to this helper.
  if (!mzComLogAdmits(&mzComLogLevelProxy, 10000)) return;
  const mzComStringC text = mzComStringC("called on %1 for channel %2")
                                .arg(object->className())
                                .arg(mzComStringC(mzIIDSToText(channel).c_str()));
  mzComLogWrite(&mzComLogLevelProxy, 10000, "libs/KorvCore/loader/proxyobj", signature, line, text);
}
}  // namespace

uint32_t proxyObjectC::addRemoteConnection(const mzIIDS& channel) {
  traceRemoteConnection(this, channel, __PRETTY_FUNCTION__, __LINE__);
  return 0;
}

uint32_t proxyObjectC::releaseRemoteConnection(const mzIIDS& channel, mzIComExternalConnectionReleaseStateE) {
  traceRemoteConnection(this, channel, __PRETTY_FUNCTION__, __LINE__);
  return 0;
}

mzIUnknown* proxyObjectC::getControllingObject() {
  if (mzIUnknown* outerObject = m_private->m_outer.get()) return outerObject;
  return static_cast<mzIDispatch*>(this);
}

mzComStringC proxyObjectC::className() {
  const proxyClassInfoS* record = getClassInfo();
  return mzComStringC(record ? record->className : "");
}

void proxyObjectC::clearThreadAffinity() {
  m_private->m_threadAffinity = false;
  m_private->m_lockingDisabled = false;
}

// Call this while no thread holds the object's lock: once locking is off, unlockObject() returns
// early and would leave the holder's id in m_lockOwner.
void proxyObjectC::setFreeThreaded() {
  m_private->m_threadAffinity = false;
  m_private->m_lockingDisabled = true;
}

uint64_t proxyObjectC::getCreatorThread() const { return m_private->m_creatorThread; }
void proxyObjectC::setCreatorThread(uint64_t threadId) { m_private->m_creatorThread = threadId; }
bool proxyObjectC::isLockingDisabled() const { return m_private->m_lockingDisabled; }
bool proxyObjectC::hasThreadAffinity() const { return m_private->m_threadAffinity; }

void proxyObjectC::setOuter(mzIUnknown* outerObject) {
  if (!outerObject) {
    m_private->m_outer.release();
    return;
  }
  mzComPtrT<mzIUnknown> identity;
  // The outer object's mzIUnknown is kept, not the pointer passed in. If the query fails, the
  // pointer is emptied and the proxy ends up without an outer object; the caller is not told.
  if (outerObject->queryInterface(IID_mzIUnknown(), identity.slot()) != 0) identity.release();
  m_private->m_outer = std::move(identity);
}

mzIUnknown* proxyObjectC::outer() const { return m_private->m_outer.get(); }

void proxyObjectC::lockObject() {
  proxyObjectCPrivate& p = *m_private;
  if (p.m_lockingDisabled) return;
  const uint32_t self = mzCurrentThreadId();
  // Only the current thread ever stores its own id, so a match means it already holds the lock and
  // may change the plain counter. Nested locking counts 1, 2 and back 1, 0; the owner is cleared
  // only at 0.
  if (p.m_lockOwner.load() == self) {
    ++p.m_lockCount;
    return;
  }
  for (;;) {
    // Reset on each round, because a failed exchange overwrites it with the current owner's id;
    // reusing that value could take the lock away from its holder.
    uint32_t expected = 0;
    if (p.m_lockOwner.compare_exchange_strong(expected, self)) break;
    mzSleep(1);
  }
  ++p.m_lockCount;
}

void proxyObjectC::unlockObject() {
  proxyObjectCPrivate& p = *m_private;
  if (p.m_lockingDisabled) return;
  const uint32_t self = mzCurrentThreadId();
  // A call from a thread that does not hold the lock is ignored.
  if (p.m_lockOwner.load() != self) return;
  // The counter reaches 0 before the owner is cleared, so the next owner starts from 0.
  if (--p.m_lockCount == 0) {
    uint32_t expected = self;
    p.m_lockOwner.compare_exchange_strong(expected, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Private data: the member map

void proxyObjectCPrivate::ensureMemberMap(const proxyClassInfoS* record) {
  // The first record passed decides; later calls return here without looking at theirs. A first
  // call from a base-class constructor would fix the base's map, since the virtual getClassInfo()
  // does not yet reach the derived class there.
  if (m_memberMap.load(std::memory_order_acquire)) return;
  proxyObjectLockC lock(m_owner);
  // Repeated under the lock, as another thread may have finished meanwhile. With locking disabled
  // two threads can both get past this, but they store the same flag and the same cached map.
  if (m_memberMap.load(std::memory_order_acquire)) return;
  // The flag is set before the map is published, so whoever sees the map sees the flag.
  m_freeThreadedClass.store(hasFreeThreadedMember(record));
  m_memberMap.store(&proxyObjectCPrivateCache::instance().memberMapOf(record), std::memory_order_release);
}

bool proxyObjectCPrivate::memberHasMarks(const proxyClassInfoS* record, const mzComStringC& name, uint32_t mask) {
  ensureMemberMap(record);
  const proxyMemberMapT* map = m_memberMap.load(std::memory_order_acquire);
  auto found = map->find(name);
  if (found == map->end()) return false;
  // One candidate must carry all the bits. For mask 0x8001 a member of kind 0x8001 matches, while
  // two overloads of kinds 0x1 and 0x8002 do not add up to a match.
  for (const auto& candidate : found->second)
    if ((candidate.second->kind & mask) == mask) return true;
  return false;
}

bool proxyObjectCPrivate::isFreeThreadedClass(const proxyClassInfoS* record) {
  // Must come first: until the map is fetched, the flag still has its initial false.
  ensureMemberMap(record);
  return m_freeThreadedClass.load();
}

// ---------------------------------------------------------------------------------------------
// Class identifiers

mzIIDS proxyClassIdOf(const proxyClassInfoS& record) {
  mzIIDS id;
  mzComNameRecord(id, record.creationName ? record.creationName : record.className);
  return id;
}

// ---------------------------------------------------------------------------------------------
// Parameter converters

namespace {

// The entry's value, or for an object the value a symbol reference refers to (kept in `held`).
// A value without a handle is read as the copy it would give (an empty value).
const mzComVariantC& readable(const proxyAutoTypeCastC& entry, mzComVariantC& held) {
  // The result may refer to held, so the caller must keep held alive as long as it uses the
  // reference. The entry itself is left unchanged, so a later conversion pass starts from the same
  // value.
  if (entry.value.isObjectType())
    held = entry.value.derefSymbol();
  else if (entry.value.isNullHandle())
    held = mzComVariantC(entry.value);
  else
    return entry.value;
  return held;
}

}  // namespace

int32_t proxyParamToInt(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  int out = 0;
  // The read reports success as 0; any other code becomes the type-cast exception, so a failed
  // read cannot pass as the initial value of out. The double, bool, string and array converters
  // follow the same pattern.
  if ((lenient ? v.toInt(out) : v.getInt(out)) != 0) throwProxyTypeCastException();
  return out;
}

double proxyParamToDouble(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  double out = 0;
  if ((lenient ? v.toDouble(out) : v.getDouble(out)) != 0) throwProxyTypeCastException();
  return out;
}

bool proxyParamToBool(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  bool out = false;
  if ((lenient ? v.toBool(out) : v.getBool(out)) != 0) throwProxyTypeCastException();
  return out;
}

mzComStringC proxyParamToString(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  mzComStringC out;
  if ((lenient ? v.toString(out) : v.getString(out)) != 0) throwProxyTypeCastException();
  return out;
}

mzComPtrT<mzIUnknown> proxyParamToUnknown(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  mzComPtrT<mzIUnknown> out;
  // A successful read is returned as it is, even with a null pointer; proxyParamToDispatch treats
  // that case differently.
  if (v.getObject(out) == 0) return out;
  if (lenient && v.typeCode() <= mzVT_NULL) return {};
  throwProxyTypeCastException();
}

mzComPtrT<mzIDispatch> proxyParamToDispatch(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  mzComPtrT<mzIUnknown> object;
  // A null object does not count as success here, nor does an object that gives no mzIDispatch.
  // Both fall through to the lenient test, which turns only values with type codes up to mzVT_NULL
  // into a null pointer; otherwise the conversion throws.
  if (v.getObject(object) == 0 && object) {
    mzComPtrT<mzIDispatch> dispatch(object);
    if (dispatch) return dispatch;
  }
  if (lenient && v.typeCode() <= mzVT_NULL) return {};
  throwProxyTypeCastException();
}

mzComVariantArrayC proxyParamToArray(proxyAutoTypeCastC& entry, bool lenient) {
  mzComVariantC held = mzComVariantC::fromHandle(nullptr);
  const mzComVariantC& v = readable(entry, held);
  mzComVariantArrayC out;
  // Throwing keeps an argument that is not an array distinct from an array that is really empty.
  if ((lenient ? v.toArray(out) : v.getArray(out)) != 0) throwProxyTypeCastException();
  return out;
}
