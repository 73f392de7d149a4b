// Scriptable objects: classes of objects answering calls by name that tests describe, creation of
// them by class name, the record of every call, and the engine's exception objects.
#include "engine_scriptable.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine_core.h"
#include "service_support.h"

namespace korv::script {
namespace {

using values::ArrayValue;
using values::ObjectRef;
using values::Value;

constexpr mzEngineIIDS kUnknown = engine::nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = engine::nameId("mzIDispatch");
constexpr mzEngineIIDS kException = engine::nameId("mzIException");

std::u16string fromUtf8(const char* text) { return text ? services::fromUtf8(text) : std::u16string(); }

// ---- exceptions ------------------------------------------------------------------------------

class ExceptionC final : public mzEngineExceptionI {
 public:
  ExceptionC(std::u16string source, std::u16string description, int32_t code)
      : m_source(std::move(source)), m_description(std::move(description)), m_code(code) {}

  // Returns 0 for the two ids it answers and 1 for others, in which case out is not touched.
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!engine::idEqual(id, kUnknown) && !engine::idEqual(id, kException)) return 1;
    engine::assignOut(out, this);
    return 0;
  }
  int32_t addRef() override { return ++m_count; }
  int32_t release() override {
    const int32_t count = --m_count;
    if (count == 0) delete this;
    return count;
  }

  // The text getters give 0 when the text was written and 1 when writing it failed.
  int32_t getSource(mzComStringC& out) override { return write(out, m_source); }
  int32_t getDescription(mzComStringC& out) override { return write(out, m_description); }
  int32_t getInner(mzEngineUnknownI*& out) override {
    mzEngineUnknownI* inner = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      inner = m_inner.get();
      // The reference is taken while the lock is held; out is filled only after the lock is
      // dropped. At the end of the chain out gets null.
      if (inner) inner->addRef();
    }
    engine::transferOut(out, inner);
    return 0;
  }
  // Appends at the end of the chain; an object that is no exception leaves the chain as it is.
  int32_t appendInner(mzEngineUnknownI* inner) override {
    // Each link makes this test against itself, so appending an exception that already hangs
    // further down the chain stops at that link and changes nothing.
    if (!inner || inner == static_cast<mzEngineUnknownI*>(this)) return 0;
    mzEngineUnknownI* asException = nullptr;
    if (inner->queryInterface(kException, asException) != 0 || !asException) return 0;
    // ObjectRef takes its own reference, so the one that came from queryInterface is given back on
    // the next line.
    ObjectRef appended(asException);
    asException->release();
    std::unique_lock<std::mutex> guard(m_lock);
    // Walks one link at a time. The copy in next keeps the following exception alive, and this
    // link's lock is released before the call, so no two links are locked at once. The cast holds
    // because m_inner is only ever filled with a pointer obtained for kException.
    if (ObjectRef next = m_inner; next.get()) {
      guard.unlock();
      return static_cast<mzEngineExceptionI*>(next.get())->appendInner(inner);
    }
    m_inner = std::move(appended);
    return 0;
  }
  int32_t getCode(int32_t& out) override {
    out = m_code;
    return 0;
  }

 private:
  // Private, so outside code cannot delete the object directly; it goes away through release.
  ~ExceptionC() = default;
  // Treats the string object's storage as a bare mzStringHandle, which works only while the two
  // have the same layout.
  static int32_t write(mzComStringC& out, const std::u16string& text) {
    return values::writeText(reinterpret_cast<mzStringHandle*>(&out), text) ? 0 : 1;
  }

  std::atomic<int32_t> m_count{1};
  std::u16string m_source;
  std::u16string m_description;
  int32_t m_code;
  std::mutex m_lock;
  ObjectRef m_inner;
};

// ---- classes and objects ---------------------------------------------------------------------

enum class Kind { Value, Property, Handler, Failure };

// One described answer. The kind decides which of the later fields count: value for Value and
// Property, handler and context for Handler, and status, source, description and code for Failure.
// An argumentCount of -1 accepts calls with whatever number of arguments.
struct MemberS {
  std::u16string name;
  Kind kind;
  uint32_t kinds;
  int32_t argumentCount;
  Value value;  // fixed result, or the initial value of a property
  korvScriptHandlerF handler = nullptr;
  void* context = nullptr;
  uint32_t status = 1;
  std::u16string source, description;
  int32_t code = 1;
};

class ScriptObjectC;

// Objects own their class through a shared_ptr, so a class lives on after the registry forgets it.
// While shared is set the class also owns an object, a ring that lasts until shared is emptied.
// The pointers in live own nothing; an object enters itself when built and leaves before it is
// deleted.
struct ClassS {
  std::u16string name;
  std::string utf8Name;
  std::vector<std::shared_ptr<const MemberS>> members;
  int32_t creatable = korvSCRIPT_NOT_CREATABLE;
  ObjectRef shared;
  std::vector<ScriptObjectC*> live;  // oldest first
};

// A recorded call owns its object and class, so a recorded object cannot be destroyed until the
// record is cleared.
struct CallS {
  uint64_t sequence;
  ObjectRef object;
  std::shared_ptr<ClassS> cls;
  std::string name;
  uint32_t flags;
  ArrayValue arguments;
  uint32_t threadId;
};

// One non-recursive lock guards the class list, the members, live lists and shared instances of
// classes, and the call record. ScriptObjectC takes it in its constructor and in its last release,
// so code holding it must neither make an object nor drop what may be a last reference.
struct RegistryS {
  std::mutex lock;
  std::vector<std::shared_ptr<ClassS>> classes;
  std::deque<CallS> calls;
  uint64_t nextSequence = 1;
};

RegistryS& registry() {
  static RegistryS* const instance = new RegistryS();  // outlives every object
  return *instance;
}

// The caller holds the registry lock, here and in the other functions with "Locked" in their name.
std::shared_ptr<ClassS> findClassLocked(const std::u16string& name) {
  for (const std::shared_ptr<ClassS>& c : registry().classes)
    if (sameName(c->name, name)) return c;
  return nullptr;
}

class ScriptObjectC final : public mzEngineDispatchI {
 public:
  explicit ScriptObjectC(std::shared_ptr<ClassS> cls) : m_class(std::move(cls)) {
    std::lock_guard<std::mutex> guard(registry().lock);
    m_class->live.push_back(this);
  }

  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (!engine::idEqual(id, kUnknown) && !engine::idEqual(id, kDispatch)) return 1;
    engine::assignOut(out, this);
    return 0;
  }
  int32_t addRef() override { return ++m_count; }
  int32_t release() override {
    const int32_t count = --m_count;
    if (count == 0) {
      {
        // The object leaves the live list under the lock before it is deleted, so a lookup that
        // holds the lock never meets a freed pointer, at worst one whose count is 0.
        std::lock_guard<std::mutex> guard(registry().lock);
        auto& live = m_class->live;
        for (auto it = live.begin(); it != live.end(); ++it)
          if (*it == this) {
            live.erase(it);
            break;
          }
      }
      delete this;
    }
    return count;
  }
  // A reference for a lookup from the class's list: fails once the count has reached 0.
  bool alive() const { return m_count.load() > 0; }
  // Raises the count only from a value above 0. A failed exchange reloads count, so the loop ends
  // if another thread's release reaches 0 meanwhile; a plain addRef would revive an object already
  // on its way to deletion.
  bool tryAddRef() {
    int32_t count = m_count.load();
    while (count > 0)
      if (m_count.compare_exchange_weak(count, count + 1)) return true;
    return false;
  }

  // Records the call, picks a member under the registry lock, then answers with the lock released.
  // Members are looked up in the class on each call, so one added later also works on objects that
  // already exist.
  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    korv::engine::noteCallByName();
    // Views the smart pointer's storage as a raw pointer slot, so the helpers can replace the
    // exception and handle its reference themselves.
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    const std::u16string name = textOf(nameText);
    const ArrayValue* args = argumentsOf(arguments);
    const size_t count = args ? args->items.size() : 0;
    // Recorded before the lookup, so calls to unknown members appear in the record too.
    record(name, flags, args);

    std::shared_ptr<const MemberS> member;
    {
      std::lock_guard<std::mutex> guard(registry().lock);
      for (auto it = m_class->members.rbegin(); it != m_class->members.rend(); ++it) {  // newest first
        const std::shared_ptr<const MemberS>& m = *it;
        // Only the low four flag bits select a member, and one shared bit is enough: kinds 2
        // matches flags 3, while kinds 1 does not match flags 2.
        if (!sameName(m->name, name) || (m->kinds & flags & 0xfu) == 0) continue;
        // A member with the right name but another argument count is passed over, so one name can
        // have several members that differ by count.
        if (m->argumentCount != -1 && size_t(m->argumentCount) != count) continue;
        // The shared pointer keeps the member valid once the lock is released, even if the class
        // is dropped meanwhile.
        member = m;
        break;
      }
    }
    if (!member) return notMember(name, m_class->name, flags, result, exception);

    switch (member->kind) {
      case Kind::Value:
        putResult(result, member->value);
        return 0;
      case Kind::Property:
        return property(*member, flags, args, result);
      case Kind::Failure:
        clearResult(result);
        storeException(exception, newException(member->source, member->description, member->code));
        return member->status;
      // Runs without the registry lock, so a handler may use the api functions. The call structure
      // and its name text are locals, valid only until the handler returns; the handler's return
      // value becomes the status of the call.
      case Kind::Handler: {
        const std::string utf8 = services::toUtf8(name);
        korvScriptCallS call{this, m_class->utf8Name.c_str(), utf8.c_str(), flags, &arguments, &result, &exception};
        return member->handler(member->context, &call);
      }
    }
    return 1;
  }

 private:
  ~ScriptObjectC() = default;

  void record(const std::u16string& name, uint32_t flags, const ArrayValue* args) {
    // The copies of the name and arguments are made before locking to keep the locked part short.
    CallS call{0, ObjectRef(this), m_class, services::toUtf8(name), flags, args ? *args : ArrayValue{},
               engine::currentThreadId()};
    std::lock_guard<std::mutex> guard(registry().lock);
    // Number and append happen under one lock, so the record's order is the order of the sequence
    // numbers.
    call.sequence = registry().nextSequence++;
    registry().calls.push_back(std::move(call));
  }

  // Values belong to the object, not the class. The slot is made from the initial value at the
  // first access, and because it is found by name, adding the property again later does not change
  // a slot that already exists.
  uint32_t property(const MemberS& member, uint32_t flags, const ArrayValue* args, mzComVariantC& result) {
    std::unique_lock<std::mutex> guard(m_propertyLock);
    auto it = m_properties.begin();
    for (; it != m_properties.end(); ++it)
      if (sameName(it->first, member.name)) break;
    if (it == m_properties.end()) it = m_properties.insert(m_properties.end(), {member.name, member.value});
    // Only a set with exactly one argument stores; other calls that reach here, including a set
    // without arguments, read the current value.
    if ((flags & korvSCRIPT_SET) && args && args->items.size() == 1) {
      Value stored = args->items.front();
      std::swap(it->second, stored);
      guard.unlock();  // the old value (possibly an object) is dropped outside the lock
      clearResult(result);
      return 0;
    }
    // Copied under the lock, so the result is written without holding it.
    const Value current = it->second;
    guard.unlock();
    putResult(result, current);
    return 0;
  }

  std::atomic<int32_t> m_count{1};
  std::shared_ptr<ClassS> m_class;
  std::mutex m_propertyLock;
  std::vector<std::pair<std::u16string, Value>> m_properties;
};

// A class handle is simply the address of its ClassS.
ClassS* toClass(korvScriptClassH h) { return reinterpret_cast<ClassS*>(h); }
korvScriptClassH toHandle(ClassS* c) { return reinterpret_cast<korvScriptClassH>(c); }

// The shared owner of a handle the registry knows; null for an unknown or forgotten class.
std::shared_ptr<ClassS> lockedClass(korvScriptClassH h) {
  // Compares addresses without following the handle, so a handle of a class already destroyed is
  // not dereferenced here.
  for (const std::shared_ptr<ClassS>& c : registry().classes)
    if (c.get() == toClass(h)) return c;
  return nullptr;
}

// Fills in the name that the apiAdd functions leave empty and appends the member. Earlier members
// of the same name remain, but the newest-first search finds the new one before them. Gives 1 for
// a null name or an unknown class.
int32_t addMember(korvScriptClassH h, const char* name, MemberS member) {
  if (!name) return 1;
  member.name = fromUtf8(name);
  auto shared = std::make_shared<const MemberS>(std::move(member));
  std::lock_guard<std::mutex> guard(registry().lock);
  std::shared_ptr<ClassS> cls = lockedClass(h);
  if (!cls) return 1;
  cls->members.push_back(std::move(shared));
  return 0;
}

Value valueOf(mzVariantH h) { return h ? h->value : Value{}; }

// The index-th call of the record (of one object, or of all).
const CallS* callAtLocked(mzEngineUnknownI* object, uint32_t index) {
  for (const CallS& c : registry().calls) {
    if (object && c.object.get() != object) continue;
    // The index counts only matching calls: with calls on A, B, A and index 1 for A, the first A
    // lowers it to 0, B is skipped and the second A is returned.
    if (index-- == 0) return &c;
  }
  return nullptr;
}

korvScriptClassH apiDefineClass(const char* className) {
  if (!className) return nullptr;
  return services::guarded<korvScriptClassH>(
      [&] {
        const std::u16string name = fromUtf8(className);
        std::lock_guard<std::mutex> guard(registry().lock);
        // Defining a known name again, in whatever letter case, gives the existing class with its
        // members and its first spelling.
        if (std::shared_ptr<ClassS> c = findClassLocked(name)) return toHandle(c.get());
        auto c = std::make_shared<ClassS>();
        c->name = name;
        c->utf8Name = className;
        registry().classes.push_back(c);
        return toHandle(c.get());
      },
      nullptr);
}

int32_t apiAddValue(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                    mzVariantH value) {
  return services::guarded([&] {
    MemberS m{{}, Kind::Value, kinds, argumentCount, valueOf(value), nullptr, nullptr, 1, {}, {}, 1};
    return addMember(cls, member, std::move(m));
  });
}

int32_t apiAddProperty(korvScriptClassH cls, const char* member, mzVariantH initial) {
  return services::guarded([&] {
    // The count of -1 lets reads without arguments and writes with one argument reach the same
    // member.
    MemberS m{{}, Kind::Property, korvSCRIPT_GET | korvSCRIPT_SET, -1, valueOf(initial), nullptr, nullptr, 1, {}, {}, 1};
    return addMember(cls, member, std::move(m));
  });
}

// The function and context pointers are stored as given and never freed here; they must stay valid
// for as long as objects of the class can be called.
int32_t apiAddHandler(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                      korvScriptHandlerF handler, void* context) {
  if (!handler) return 1;
  return services::guarded([&] {
    MemberS m{{}, Kind::Handler, kinds, argumentCount, Value{}, handler, context, 1, {}, {}, 1};
    return addMember(cls, member, std::move(m));
  });
}

int32_t apiAddFailure(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                      uint32_t status, const char* source, const char* description, int32_t code) {
  return services::guarded([&] {
    MemberS m{{}, Kind::Failure, kinds, argumentCount, Value{}, nullptr, nullptr, 1, {}, {}, 1};
    m.status = status;
    // A null source or description becomes an empty text.
    m.source = fromUtf8(source);
    m.description = fromUtf8(description);
    m.code = code;
    return addMember(cls, member, std::move(m));
  });
}

int32_t apiSetCreatable(korvScriptClassH h, int32_t mode) {
  if (mode < korvSCRIPT_NOT_CREATABLE || mode > korvSCRIPT_SHARED_INSTANCE) return 1;
  // Declared before the guard, so it is destroyed after the unlock; dropping the shared instance
  // may be its last release, which takes the registry lock.
  ObjectRef dropped;
  std::lock_guard<std::mutex> guard(registry().lock);
  std::shared_ptr<ClassS> cls = lockedClass(h);
  if (!cls) return 1;
  cls->creatable = mode;
  if (mode != korvSCRIPT_SHARED_INSTANCE) std::swap(dropped, cls->shared);
  return 0;
}

// Works whatever the creatable mode, which matters only for creation by name. The caller receives
// the object's first reference.
mzEngineUnknownI* apiNewObject(korvScriptClassH h) {
  return services::guarded<mzEngineUnknownI*>(
      [&]() -> mzEngineUnknownI* {
        std::shared_ptr<ClassS> cls;
        {
          // This scope ends before the object is built, because its constructor takes the same
          // lock.
          std::lock_guard<std::mutex> guard(registry().lock);
          cls = lockedClass(h);
        }
        return cls ? new ScriptObjectC(std::move(cls)) : nullptr;
      },
      nullptr);
}

uint32_t apiObjectCount(korvScriptClassH h) {
  std::lock_guard<std::mutex> guard(registry().lock);
  std::shared_ptr<ClassS> cls = lockedClass(h);
  return cls ? uint32_t(cls->live.size()) : 0;
}

mzEngineUnknownI* apiObjectAt(korvScriptClassH h, uint32_t index) {
  std::lock_guard<std::mutex> guard(registry().lock);
  std::shared_ptr<ClassS> cls = lockedClass(h);
  if (!cls) return nullptr;
  // An object whose count reached 0 is being destroyed and leaves the list at once.
  uint32_t seen = 0;
  for (ScriptObjectC* object : cls->live) {
    // Dying objects do not use up an index: with X at count 0 followed by Y and Z, index 1 gives
    // Z.
    if (!object->alive()) continue;
    // The count may still fall to 0 after the test above, so the reference is taken with tryAddRef
    // and the answer is null if that fails. A returned object carries a reference for the caller.
    if (seen++ == index) return object->tryAddRef() ? object : nullptr;
  }
  return nullptr;
}

mzEngineUnknownI* apiNewException(const char* source, const char* description, int32_t code) {
  return services::guarded<mzEngineUnknownI*>([&] { return newException(fromUtf8(source), fromUtf8(description), code); },
                                              nullptr);
}

// Only fills the exception slot, replacing one already there; the handler still has to return the
// status it wants.
int32_t apiRaise(korvScriptCallS* call, const char* source, const char* description, int32_t code) {
  if (!call || !call->exception) return 1;
  mzEngineUnknownI* made = apiNewException(source, description, code);
  if (!made) return 1;
  storeException(*call->exception, made);
  return 0;
}

// A null object counts the calls of all objects.
uint32_t apiCallCount(mzEngineUnknownI* object) {
  std::lock_guard<std::mutex> guard(registry().lock);
  if (!object) return uint32_t(registry().calls.size());
  uint32_t n = 0;
  for (const CallS& c : registry().calls) n += c.object.get() == object ? 1 : 0;
  return n;
}

// The pointers in out are borrowed from the record and carry no reference. Further calls leave
// them valid, since appending to a deque does not move its elements; apiClearCalls and apiReset
// end them.
int32_t apiCallAt(mzEngineUnknownI* object, uint32_t index, korvScriptCallRecordS* out) {
  if (!out) return 1;
  std::lock_guard<std::mutex> guard(registry().lock);
  const CallS* c = callAtLocked(object, index);
  if (!c) return 1;
  *out = korvScriptCallRecordS{c->sequence,     c->object.get(), c->cls->utf8Name.c_str(), c->name.c_str(),
                               c->flags,        uint32_t(c->arguments.items.size()),       c->threadId};
  return 0;
}

mzVariantArrayH apiCallArguments(mzEngineUnknownI* object, uint32_t index) {
  return services::guarded<mzVariantArrayH>(
      [&]() -> mzVariantArrayH {
        std::lock_guard<std::mutex> guard(registry().lock);
        const CallS* c = callAtLocked(object, index);
        // Gives a new array copied from the record, so it stays usable after the record is
        // cleared.
        return c ? new mzVariantArrayObjS{c->arguments} : nullptr;
      },
      nullptr);
}

// Sequence numbers continue after this; only apiReset starts them at 1 again.
void apiClearCalls() {
  std::deque<CallS> dropped;  // released outside the lock: an object's last release takes it
  std::lock_guard<std::mutex> guard(registry().lock);
  std::swap(dropped, registry().calls);
}

// Empties the registry under the lock and lets the locals release everything after it, as last
// releases need that lock. The shared instances are moved out of their classes to break the ring
// between the two. Objects still held elsewhere keep their old class and go on answering.
void apiReset() {
  std::deque<CallS> calls;
  std::vector<std::shared_ptr<ClassS>> classes;
  std::vector<ObjectRef> shared;
  {
    std::lock_guard<std::mutex> guard(registry().lock);
    std::swap(calls, registry().calls);
    std::swap(classes, registry().classes);
    registry().nextSequence = 1;
    for (const auto& c : classes) shared.push_back(std::move(c->shared));
  }
}

// Filled by position, so the order must match the fields of korvScriptableApiS.
const korvScriptableApiS kApi = {
    apiDefineClass, apiAddValue,   apiAddProperty,  apiAddHandler,    apiAddFailure,
    apiSetCreatable, apiNewObject, apiObjectCount,  apiObjectAt,      apiNewException,
    apiRaise,       apiCallCount,  apiCallAt,       apiCallArguments, apiClearCalls,
    apiReset,
};

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------

mzEngineUnknownI* newException(const std::u16string& source, const std::u16string& description, int32_t code) {
  // The new exception starts with count 1, and that reference belongs to the caller.
  return new ExceptionC(source, description, code);
}

// Takes over the caller's reference without adding one. The slot is updated before the old
// exception is released, so code run by that release already finds the new one there.
void storeException(mzEngineUnknownI*& slot, mzEngineUnknownI* exception) {
  mzEngineUnknownI* old = slot;
  slot = exception;
  if (old) old->release();
}

std::u16string textOf(const mzComStringC& text) {
  return values::readText(*reinterpret_cast<const mzStringHandle*>(&text));
}

// Points into the caller's array without copying, so it is valid only as long as that array; null
// when there is no array.
const ArrayValue* argumentsOf(const mzComVariantArrayC& arguments) {
  const mzVariantArrayH h = *reinterpret_cast<const mzVariantArrayH*>(&arguments);
  return h ? &h->array : nullptr;
}

// Writes into the variant object the result already has, and makes one only when the handle is
// null.
void putResult(mzComVariantC& result, const Value& value) {
  mzVariantH& h = *reinterpret_cast<mzVariantH*>(&result);
  if (h)
    h->value = value;
  else
    h = new mzVariantObjS{value};
}

// Empties an existing variant object but does not create one for a null handle.
void clearResult(mzComVariantC& result) {
  mzVariantH h = *reinterpret_cast<mzVariantH*>(&result);
  if (h) h->value = Value{};
}

// Ignores case for A to Z only: "Path" equals "PATH", but accented letters must match exactly.
bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Returns status 4 in both cases; flag 0x100 only suppresses the exception. For member "Foo" of
// class "Bar" the exception's source is "'Foo' is not member of object 'Bar'" and its description
// "Object call error".
uint32_t notMember(const std::u16string& name, const std::u16string& className, uint32_t flags, mzComVariantC& result,
                   mzEngineUnknownI*& exception) {
  clearResult(result);
  if ((flags & 0x100u) == 0)
    storeException(exception, newException(u"'" + name + u"' is not member of object '" + className + u"'",
                                           u"Object call error", 1));
  return 4;
}

}  // namespace korv::script

namespace korv::engine {

// A new object of a class made creatable by name, or the class's shared instance; null otherwise.
mzEngineUnknownI* createScriptable(const mzEngineIIDS& classId) {
  using namespace korv::script;
  if (classId.length != 0) return nullptr;
  return services::guarded<mzEngineUnknownI*>(
      [&]() -> mzEngineUnknownI* {
        // The length is bounded by the array because a name that fills it has no terminator; the
        // temporary string supplies one.
        const std::u16string name = fromUtf8(std::string(classId.data, strnlen(classId.data, sizeof classId.data)).c_str());
        std::shared_ptr<ClassS> cls;
        {
          std::lock_guard<std::mutex> guard(registry().lock);
          cls = findClassLocked(name);
          if (!cls || cls->creatable == korvSCRIPT_NOT_CREATABLE) return nullptr;
          if (cls->creatable == korvSCRIPT_SHARED_INSTANCE && cls->shared.get()) {
            mzEngineUnknownI* object = cls->shared.get();
            // Referenced under the lock, so the class cannot give up the instance between finding
            // it and taking the reference.
            object->addRef();
            return object;
          }
        }
        // Built with the lock released, since the constructor takes it; the class therefore has to
        // be checked again below for a shared instance made in between.
        mzEngineUnknownI* made = new ScriptObjectC(cls);
        if (cls->creatable != korvSCRIPT_SHARED_INSTANCE) return made;
        mzEngineUnknownI* other = nullptr;
        {
          std::lock_guard<std::mutex> guard(registry().lock);
          other = cls->shared.get();
          if (other)
            other->addRef();  // another thread made it first
          else
            cls->shared = ObjectRef(made);
        }
        // When this thread's object became the shared one it has two references, one held by the
        // class and one for the caller.
        if (!other) return made;
        made->release();  // takes the registry lock itself
        return other;
      },
      nullptr);
}

}  // namespace korv::engine

// Hands out the address of a constant table, which the caller must not free; a null out is
// ignored.
KORV_ENGINE_EXPORT void korvScriptableApi(const korvScriptableApiS** out) {
  if (out) *out = &korv::script::kApi;
}
