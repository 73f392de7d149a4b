/*
 * Keeps a registry of proxy classes and serves it both to C++ callers, who look up and create by
 * name, and to the engine, as a class factory. Registration fills three maps under one read-write
 * lock: records by lower-case creation name, records by exact class name, and the ancestor names
 * of a class. Creation finds the record under the lock and runs its create function without it;
 * the engine's path caches one shared instance for records with flag bit 0. Server start registers
 * the factory with the engine, and server stop drops the shared instances before revoking it.
 */
#include "KorvCore/loader/proxyfactory.h"

#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzmodules.h"

namespace {

mzComStringC normalised(const mzComStringC& name) { return name.toLower(); }

// Holds a new proxy (count 0) for the time of a query, so that it is freed when nothing took it.
int32_t answerUnknown(proxyObjectC* made, mzIUnknown*& out) {
  mzComObjPtrT<proxyObjectC> hold(made);
  if (!made) return 1;
  // Success needs both a zero result and a non-null pointer.
  return made->queryInterface(IID_mzIUnknown(), out) == 0 && out ? 0 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Private part.

proxyFactoryCPrivate::proxyFactoryCPrivate(proxyFactoryC* owner)
    : PPrivateData<proxyFactoryC>(owner), mzComServerStateEventC(kListenerPriority) {
  // Our own reference: the engine's releases never destroy the factory.
  factoryInterface()->addRef();
}

proxyFactoryCPrivate::~proxyFactoryCPrivate() {
  mzRWSpinWriteGuardC guard(m_lock);
  m_changeCounter = nullptr;
  m_sharedInstances.clear();
  m_byCreationName.clear();
  m_byName.clear();
  m_ancestors.clear();
}

// The caller holds the write lock, because the recursion over the bases must not take it again. A
// record registered twice replaces its map entries, while its ancestor set only grows.
void proxyFactoryCPrivate::registerLocked(const proxyClassInfoS* record) {
  if (!record) return;
  // Counts once per record visited, so a class with one base that has none itself adds 2.
  if (m_changeCounter) mzAtomicAdd32(m_changeCounter, 1);
  const mzComStringC name(record->className);
  if (record->creationName) m_byCreationName[normalised(mzComStringC(record->creationName))] = record;
  m_byName[name] = record;
  if (!record->bases) return;
  for (const proxyClassInfoS* const* base = record->bases; *base; ++base) {
    const mzComStringC baseName((*base)->className);
    m_ancestors[name].insert(baseName);
    registerLocked(*base);
    // Read only after the base is registered, when its own set is complete. With C derived from B
    // and B from A, C first gets B, the recursion gives B its A, and this step then adds A to C.
    const std::set<mzComStringC>& inherited = m_ancestors[baseName];
    m_ancestors[name].insert(inherited.begin(), inherited.end());
  }
}

// The key must already be lower-case, as the map holds no other form.
const proxyClassInfoS* proxyFactoryCPrivate::findByCreationNameLocked(const mzComStringC& key) const {
  auto it = m_byCreationName.find(key);
  return it == m_byCreationName.end() ? nullptr : it->second;
}

// A creation name wins over a class name. The first match ignores case, the second is exact.
const proxyClassInfoS* proxyFactoryCPrivate::findClassLocked(const mzComStringC& name) const {
  if (const proxyClassInfoS* r = findByCreationNameLocked(normalised(name))) return r;
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

int32_t proxyFactoryCPrivate::createInstance(mzIUnknown* outer, const mzIIDS& classId, mzIUnknown*& out) {
  // Proxies cannot be aggregated by the engine, and only class names are accepted as ids.
  if (outer || classId.length != 0) return 1;
  // One byte longer than the id data and zero-filled, so the name stays terminated even when it
  // uses all the data.
  char name[sizeof(classId.data) + 1] = {};
  for (std::size_t i = 0; i < sizeof(classId.data) && classId.data[i]; ++i) name[i] = classId.data[i];
  const mzComStringC key = normalised(mzComStringC(name));

  const proxyClassInfoS* record = nullptr;
  {
    mzRWSpinReadGuardC guard(m_lock);
    record = findByCreationNameLocked(key);
  }
  if (!record || !record->create) return 1;

  // Without flag bit 0 each request gets its own new object.
  if (!(record->flags & 1)) return answerUnknown(record->create(), out);

  {
    mzRWSpinReadGuardC guard(m_lock);
    auto it = m_sharedInstances.find(key);
    // The query runs under the read lock, so serverDone cannot take the instance out of the map
    // meanwhile.
    if (it != m_sharedInstances.end() && it->second)
      return it->second->queryInterface(IID_mzIUnknown(), out) == 0 && out ? 0 : 1;
  }
  // Created without the lock; when another thread stored an instance meanwhile, that one wins.
  mzComPtrT<mzIUnknown> made;
  if (answerUnknown(record->create(), made.slot()) != 0) return 1;
  mzComPtrT<mzIDispatch> shared;
  {
    mzRWSpinWriteGuardC guard(m_lock);
    auto it = m_sharedInstances.find(key);
    if (it == m_sharedInstances.end() || !it->second) {
      mzComPtrT<mzIDispatch> asDispatch(made);
      if (asDispatch) m_sharedInstances[key] = asDispatch;
      shared = asDispatch;
    } else {
      shared = it->second;
    }
  }
  // Reached when the new object gave no dispatch pointer: nothing was cached, so it is handed out
  // unshared and the next request creates another.
  if (!shared) return made->queryInterface(IID_mzIUnknown(), out) == 0 && out ? 0 : 1;
  return shared->queryInterface(IID_mzIUnknown(), out) == 0 && out ? 0 : 1;
}

int32_t proxyFactoryCPrivate::enumerateClasses(mzIClassEnumCallback* callback) {
  return enumerateClasses(callback, nullptr);
}

int32_t proxyFactoryCPrivate::enumerateClasses(mzIClassEnumCallback* callback, int32_t* changeCounter) {
  std::map<mzComStringC, const proxyClassInfoS*> copy;
  {
    mzRWSpinWriteGuardC guard(m_lock);  // the counter pointer is written
    // Stored even when the callback is null and the call returns 1. The overload without a counter
    // passes null and so ends the counting.
    m_changeCounter = changeCounter;
    // The callback runs on a copy, without the lock, so it may call back into the factory.
    copy = m_byCreationName;
  }
  if (!callback) return 1;
  for (const auto& [key, record] : copy) {
    char16_t path[2048] = {};
    mzModulePathOf(reinterpret_cast<const void*>(record->create), path, 2048);
    mzIIDS id;
    const std::string text = key.toStdString();
    mzComNameRecord(id, text.c_str());
    callback->classFound(factoryInterface(), id, mzComStringC(path));
  }
  return 0;
}

unsigned int proxyFactoryCPrivate::serverInit() {
  uint32_t cookie = 0;
  mzComPtrT<mzIUnknown> self(static_cast<mzIUnknown*>(factoryInterface()));
  // Cookie 0 stands for "not registered"; a failed registration still returns 0 here, and
  // serverDone then skips the revoke.
  if (mzComRegisterClassObject(IID_mzIClassFactory(), self.get(), 0, cookie) != 0) cookie = 0;
  mzRWSpinWriteGuardC guard(m_lock);
  m_cookie = cookie;
  return 0;
}

unsigned int proxyFactoryCPrivate::serverDone() {
  std::map<mzComStringC, mzComPtrT<mzIDispatch>> dropped;
  uint32_t cookie = 0;
  {
    mzRWSpinWriteGuardC guard(m_lock);
    dropped.swap(m_sharedInstances);
    cookie = m_cookie;
    m_cookie = 0;
  }
  dropped.clear();  // the instances are released without the lock held
  if (cookie) mzComRevokeClassObject(cookie);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Public face.

proxyFactoryC& proxyFactoryC::instance() { return mzSingletonT<proxyFactoryC, kExitPriority>::instance(); }

proxyFactoryC::proxyFactoryC() : m_private(new proxyFactoryCPrivate(this)) {
  if (!m_private) throw std::bad_alloc();
  // Created while the server runs (the first registration happens in its start pass): register
  // with the engine at once.
  m_private->notifyIfRunning();
}

proxyFactoryC::~proxyFactoryC() {
  // The factory's own reference is never given back: the object is deleted directly, so that a
  // reference the engine failed to return cannot outlive the maps.
  delete m_private;
}

void proxyFactoryC::registerClass(const proxyClassInfoS* record) {
  // One write lock spans the record and all its bases, so readers never see a half-registered
  // class.
  mzRWSpinWriteGuardC guard(m_private->m_lock);
  m_private->registerLocked(record);
}

const proxyClassInfoS* proxyFactoryC::findClass(const mzComStringC& name) {
  mzRWSpinReadGuardC guard(m_private->m_lock);
  return m_private->findClassLocked(name);
}

const proxyClassInfoS* proxyFactoryC::findByCreationName(const mzComStringC& name) {
  const mzComStringC key = normalised(name);
  mzRWSpinReadGuardC guard(m_private->m_lock);
  return m_private->findByCreationNameLocked(key);
}

// Accepts creation names only, in any case; `out` stays untouched when the name is unknown.
bool proxyFactoryC::classNameOf(const mzComStringC& creationName, mzComStringC& out) {
  const proxyClassInfoS* record = findByCreationName(creationName);
  if (!record) return false;
  out = mzComStringC(record->className);
  return true;
}

bool proxyFactoryC::hasClass(const mzComStringC& name) { return findClass(name) != nullptr; }

// A class can be known without being creatable, namely when its record has no create function.
bool proxyFactoryC::canCreate(const mzComStringC& name) {
  const proxyClassInfoS* record = findClass(name);
  return record && record->create;
}

// Makes a new object on each call, also for records whose flag bit 0 makes createInstance share
// one.
proxyObjectC* proxyFactoryC::createByName(const mzComStringC& name) {
  const proxyClassInfoS* record = findClass(name);
  return record && record->create ? record->create() : nullptr;
}

// Both names are class names in exact case. A class is not its own ancestor, and an unregistered
// one gives false.
bool proxyFactoryC::isDerivedFrom(const mzComStringC& className, const mzComStringC& baseName) {
  mzRWSpinReadGuardC guard(m_private->m_lock);
  auto it = m_private->m_ancestors.find(className);
  return it != m_private->m_ancestors.end() && it->second.count(baseName) != 0;
}

std::set<mzComStringC> proxyFactoryC::ancestorsOf(const mzComStringC& className) {
  mzRWSpinReadGuardC guard(m_private->m_lock);
  auto it = m_private->m_ancestors.find(className);
  return it == m_private->m_ancestors.end() ? std::set<mzComStringC>{} : it->second;
}

void proxyFactoryC::forEachClass(proxyClassVisitorC& visitor) {
  std::map<mzComStringC, const proxyClassInfoS*> copy;
  {
    mzRWSpinReadGuardC guard(m_private->m_lock);
    // Copied by class name, so classes without a creation name are visited too; those registered
    // during the walk are not.
    copy = m_private->m_byName;
  }
  for (const auto& entry : copy) visitor.visit(entry.second);
}

mzIClassFactory* proxyFactoryC::classFactory() { return m_private->factoryInterface(); }

// ---------------------------------------------------------------------------------------------

void proxyUnavailableMemberStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC&, proxySignatureT* signatureSlot,
                                bool) {
  // Static because the caller keeps a pointer to the list after the return; the null entry ends
  // it.
  static const std::type_info* const signature[] = {&typeid(void*), nullptr};
  if (signatureSlot) *signatureSlot = signature;
  // A null object means that only the signature was asked for, so nothing is thrown.
  if (!object) return;
  throwProxyExecuteException(mzComStringC("member not available"), mzComStringC("proxy"), 1);
}

// Counting stops at the first entry lacking a name or a stub, so the table must end with one: two
// full entries and an empty one give 2.
int proxyMemberCount(const proxyMethodS* methods) {
  int n = 0;
  if (!methods) return 0;
  while (methods[n].name && methods[n].stub) ++n;
  return n;
}
