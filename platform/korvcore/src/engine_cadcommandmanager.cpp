// The component "iface.cadcommandmanager": the commands registered per CAD instance. Each
// instance keeps its own registrations, keyed by the scripting root (the object given first, by
// identity; an empty root is a key of its own) and the command's name, its answer to "GetName"()
// (compared without regard to case, listed as given). Members (korvcore/components.h):
//   - "RegisterCommand"(root, command): 1 when registered; 0 when that root has a command of the
//     name already (the first stays); fails for a command that is no object or has no name;
//   - "UnregisterCommand"(root, command): 1 when the command's name was registered, else 0;
//   - "HasCommand"(root, name) -> boolean; "GetCommand"(root, name) -> the command, an empty value
//     for none; "GetRegisteredCommandNames"(root) -> the names in the order of registration.
// Registrations hold their root and command until they are withdrawn or the instance goes.
#include <mutex>
#include <optional>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::ObjectRef;
using values::Value;

constexpr const char* kClassName = "iface.cadcommandmanager";

struct EntryS {
  ObjectRef root;  // as "mzIUnknown": the object's identity
  std::u16string name;
  ObjectRef command;
};

// The object's identity (its "mzIUnknown"), empty for none or for an empty value.
ObjectRef identityOf(const Value& value) {
  const ObjectRef* object = std::get_if<ObjectRef>(&value.data);
  if (!object || !object->get()) return {};
  mzEngineUnknownI* unknown = nullptr;
  if (object->get()->queryInterface(nameId("mzIUnknown"), unknown) != 0 || !unknown) return *object;
  ObjectRef held(unknown);
  unknown->release();
  return held;
}

class CommandManagerC final : public DispatchObjectC {
 public:
  CommandManagerC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"iface.cadcommandmanager"; }

  uint32_t call(CallS& c) override {
    const bool withCommand = c.is(u"RegisterCommand", 1, 2) || c.is(u"UnregisterCommand", 1, 2);
    const bool withName = c.is(u"HasCommand", 1, 2) || c.is(u"GetCommand", 1, 2);
    const bool namesOnly = c.is(u"GetRegisteredCommandNames", 1, 1);
    if (!withCommand && !withName && !namesOnly) return notMember(c);
    const ObjectRef root = identityOf(c.arguments->items[0]);

    std::u16string name;
    ObjectRef command;
    if (withCommand) {
      const std::optional<ObjectRef> given = objectArgument(c.arguments, 1);
      if (!given || !given->get()) return c.fail(c.name, u"type mismatch: the command is an object");
      command = *given;
      // Asked before the lock: the command may call back into this manager.
      Value answer;
      ObjectRef raised;
      if (callByName(command.get(), u"GetName", 1, {}, &answer, &raised) != 0) {
        if (!raised.get()) return c.fail(c.name, u"the command's GetName failed");
        script::clearResult(c.result);
        raised.get()->addRef();
        script::storeException(c.exception, raised.get());
        return 1;
      }
      const std::u16string* text = std::get_if<std::u16string>(&answer.data);
      if (!text || text->empty()) return c.fail(c.name, u"the command has no name");
      name = *text;
    } else if (withName) {
      const std::optional<std::u16string> given = stringArgument(c.arguments, 1);
      if (!given) return c.fail(c.name, u"type mismatch: the name is a text");
      name = *given;
    }

    std::vector<EntryS> dropped;  // released after the lock
    std::unique_lock<std::mutex> guard(m_lock);
    auto found = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->root.get() == root.get() && script::sameName(it->name, name)) found = it;
    if (namesOnly) {
      ArrayValue names;
      for (const EntryS& e : m_entries)
        if (e.root.get() == root.get()) names.items.push_back(Value{e.name});
      return c.answer(Value{std::move(names)});
    }
    if (script::sameName(c.name, u"RegisterCommand")) {
      if (found != m_entries.end()) return c.answer(Value{int32_t(0)});
      m_entries.push_back(EntryS{root, name, command});
      return c.answer(Value{int32_t(1)});
    }
    if (script::sameName(c.name, u"UnregisterCommand")) {
      if (found == m_entries.end()) return c.answer(Value{int32_t(0)});
      dropped.push_back(std::move(*found));
      m_entries.erase(found);
      guard.unlock();
      return c.answer(Value{int32_t(1)});
    }
    if (script::sameName(c.name, u"HasCommand")) return c.answer(Value{found != m_entries.end()});
    return c.answer(found != m_entries.end() ? Value{found->command} : Value{});
  }

 private:
  std::mutex m_lock;
  std::vector<EntryS> m_entries;
  ComponentLifeC m_life;
};

// A creatable scriptable class of the same name answers in place of the engine's own.
const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  return new CommandManagerC();
});

}  // namespace
}  // namespace korv::engine
