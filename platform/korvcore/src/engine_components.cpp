// The engine's built-in components: the system marshaller with its value store and connection
// state, the mutex manager and the shared memory manager.
#include <atomic>
#include <cstring>

#include "engine_core.h"
#include "engine_registry.h"

namespace korv::engine {
namespace {

// Implements three components as thin fronts over the engine's shared state(). Their objects hold
// no data beyond a reference count, so what one marshaller or manager stores is seen by the others
// and outlives the object it was stored through. Access to that state happens under state().lock,
// with arguments checked beforehand, and status 0 means success, 1 refusal. createBuiltIn is the
// way in: it makes these components itself and otherwise asks the engine's other factories in
// turn.
constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kMarshaller = nameId("mzISystemMarshaller");
constexpr mzEngineIIDS kMarshallerV5 = nameId("mzISystemMarshallerV5");
constexpr mzEngineIIDS kConState = nameId("mzIExternalConState");
constexpr mzEngineIIDS kConStateV2 = nameId("mzIExternalConStateV2");
constexpr mzEngineIIDS kMutexMgr = nameId("mzIComMutexMgr");
constexpr mzEngineIIDS kSharedMemoryMgr = nameId("mzIComSharedMemoryMgr");


// One object with two interface faces, the marshaller and the connection state. Both share the
// single count of CountedT, so a reference taken through one face may be released through the
// other.
class MarshallerC final : public mzEngineMarshallerI, public mzEngineExternalConStateI, public CountedT<MarshallerC> {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (idEqual(id, kUnknown) || idEqual(id, kMarshaller) || idEqual(id, kMarshallerV5)) {
      // The cast chooses between two bases. "mzIUnknown" has to give this same pointer whichever
      // face is asked, since callers compare it as the object's identity.
      assignOut(out, static_cast<mzEngineMarshallerI*>(this));
      return 0;
    }
    if (idEqual(id, kConState) || idEqual(id, kConStateV2)) {
      assignOut(out, static_cast<mzEngineExternalConStateI*>(this));
      return 0;
    }
    return 1;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  int32_t registerPairFirst(const void* key, const void* value, void*) override {
    // Only references to the map and counter are formed here, before the lock; their contents are
    // touched inside storePair, under it.
    return storePair(key, value, state().firstPairs, state().stats.firstPairs);
  }
  int32_t registerPairSecond(const void* key, const void* value, void*) override {
    return storePair(key, value, state().secondPairs, state().stats.secondPairs);
  }
  // The reserved members do no work and answer 1, so a caller sees a refusal.
  int32_t reserved5() override { return 1; }
  int32_t reserved6() override { return 1; }
  int32_t reserved7() override { return 1; }
  int32_t reserved8() override { return 1; }
  int32_t reserved9() override { return 1; }
  int32_t reserved10() override { return 1; }
  int32_t reserved11() override { return 1; }
  int32_t reserved12() override { return 1; }
  int32_t reserved13() override { return 1; }
  int32_t reserved14() override { return 1; }
  int32_t reserved15() override { return 1; }
  int32_t reserved16() override { return 1; }
  int32_t reserved17() override { return 1; }
  int32_t reserved18() override { return 1; }
  int32_t reserved19() override { return 1; }
  int32_t reserved20() override { return 1; }
  int32_t reserved21() override { return 1; }
  int32_t reserved22() override { return 1; }
  int32_t reserved23() override { return 1; }
  int32_t reserved24() override { return 1; }
  int32_t setValue(int32_t value) override {
    std::lock_guard<std::mutex> guard(state().lock);
    state().stats.marshallerValue = value;
    return 0;
  }
  int32_t getValue(int32_t& value) override {
    std::lock_guard<std::mutex> guard(state().lock);
    value = state().stats.marshallerValue;
    return 0;
  }
  int32_t reserved27() override { return 1; }
  int32_t reserved28() override { return 1; }
  int32_t reserved29() override { return 1; }
  uint32_t invokeOnThread(uint64_t threadId, const mzComPtrT<mzIDispatch>& target, const mzComStringC& name,
                          uint32_t flags, const mzComVariantArrayC& arguments, mzComVariantC& result,
                          mzComPtrT<mzIException>& exception) override {
    // Forwarded without holding state().lock. That mutex is not recursive, so a target calling
    // back into getValue, for example, would block if it were held for the length of the call.
    return marshalInvoke(threadId, target, name, flags, arguments, result, exception);
  }

  int32_t getState(int32_t& value) override {
    std::lock_guard<std::mutex> guard(state().lock);
    // The state reported is the number of records, not a flag.
    value = static_cast<int32_t>(state().records.size());
    return 0;
  }
  int32_t getObject(void*& value) override {
    std::lock_guard<std::mutex> guard(state().lock);
    // The most recently appended record, handed out as stored with no reference added here. With
    // no records it is null and the status is still 0.
    value = state().records.empty() ? nullptr : state().records.back();
    return 0;
  }
  int32_t getStateV2(int32_t& value) override {
    std::lock_guard<std::mutex> guard(state().lock);
    value = state().stats.started;
    return 0;
  }

 private:
  static int32_t storePair(const void* key, const void* value, std::map<mzEngineIIDS, mzEngineIIDS, IdLessF>& map,
                           int32_t& count) {
    if (!key || !value) return 1;
    std::lock_guard<std::mutex> guard(state().lock);
    // A repeated key overwrites its value. The counter is taken from the map's size instead of
    // being incremented, so registering A, B, A leaves 2.
    map[*static_cast<const mzEngineIIDS*>(key)] = *static_cast<const mzEngineIIDS*>(value);
    count = static_cast<int32_t>(map.size());
    return 0;
  }
};

class MutexMgrC final : public mzEngineMutexMgrI, public CountedT<MutexMgrC> {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!idEqual(id, kUnknown) && !idEqual(id, kMutexMgr)) return 1;
    assignOut(out, this);
    return 0;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  // Gives out the address of an integer shared by name; it does not lock anything for the caller.
  // The first call for a name creates the integer with the value passed, and later calls get the
  // same address with their value ignored.
  int32_t call(const mzEngineIIDS& name, int32_t value, void* handle) override {
    if (!handle) return 1;
    std::lock_guard<std::mutex> guard(state().lock);
    // The map owns each integer through its own allocation, so addresses already given out stay
    // valid as further names are added.
    std::unique_ptr<int32_t>& entry = state().mutexes[name];
    if (!entry) entry = std::make_unique<int32_t>(value);
    *static_cast<void**>(handle) = entry.get();
    return 0;
  }
};

class SharedMemoryMgrC final : public mzEngineSharedMemoryMgrI, public CountedT<SharedMemoryMgrC> {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!idEqual(id, kUnknown) && !idEqual(id, kSharedMemoryMgr)) return 1;
    assignOut(out, this);
    return 0;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  int32_t call(void* name, int32_t size, int32_t, void* block) override {
    // A size of zero or less must stop here: cast to size_t below, a negative one would become
    // huge.
    if (!name || !block || size <= 0) return 1;
    std::lock_guard<std::mutex> guard(state().lock);
    std::unique_ptr<NamedBlockS>& entry = state().blocks[*static_cast<const mzEngineIIDS*>(name)];
    if (!entry) {
      entry = std::make_unique<NamedBlockS>();
      // The first request fixes the block's size and zeroes it.
      entry->bytes.assign(static_cast<std::size_t>(size), 0);
    } else if (entry->bytes.size() < static_cast<std::size_t>(size)) {
      // Growing the vector could move bytes whose address other callers already hold, so a larger
      // request is refused. After a first request for 64, asking for 32 returns the same block and
      // asking for 128 returns 1.
      return 1;
    }
    *static_cast<void**>(block) = entry->bytes.data();
    return 0;
  }
};

}  // namespace

// The first source that returns an object wins, so the order sets precedence. The three classes
// compared by id come first and leave no room for a scriptable class of the same name.
mzEngineUnknownI* createBuiltIn(const mzEngineIIDS& classId) {
  // The cast is needed because MarshallerC reaches mzEngineUnknownI through two bases.
  if (idEqual(classId, kMarshaller)) return static_cast<mzEngineMarshallerI*>(new MarshallerC());
  if (idEqual(classId, kMutexMgr)) return new MutexMgrC();
  if (idEqual(classId, kSharedMemoryMgr)) return new SharedMemoryMgrC();
  if (mzEngineUnknownI* symbol = createSymbol(classId)) return symbol;
  if (mzEngineUnknownI* helper = createHelpfu(classId)) return helper;
  if (mzEngineUnknownI* service = createContextService(classId)) return service;
  if (mzEngineUnknownI* service = createConfigService(classId)) return service;
  if (mzEngineUnknownI* factory = createCharsetFactory(classId)) return factory;
  if (mzEngineUnknownI* service = createDialogService(classId)) return service;
  if (mzEngineUnknownI* component = createMetaObjectComponent(classId)) return component;
  if (mzEngineUnknownI* dictionary = createDictionary(classId)) return dictionary;
  if (mzEngineUnknownI* service = createExchangeService(classId)) return service;
  if (mzEngineUnknownI* registered = createRegistered(classId)) return registered;
  // Last resort, for ids no source above answered. A factory may still let a scripted class go
  // first by asking createScriptable itself, as createCharsetFactory does.
  return createScriptable(classId);
}

}  // namespace korv::engine
