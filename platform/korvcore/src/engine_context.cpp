// The context service "iface.contextservice": contexts holding named variables, activated and
// deactivated as a stack whose top is the active context of the engine's script calls.
//
// The service is one process-wide object; every creation by name gives it. Its members:
//   - "CreateContext"(): a new, inactive context;
//   - "ActiveContext"(): the active context (the last activated one still active), or an empty
//     object;
//   - property "ActiveCount": the number of activations in force.
// A context's members:
//   - "AddVariable"(name, value): adds the variable or replaces its value; names compare without
//     regard to case; an empty name fails;
//   - "GetVariable"(name): its value; a name that is not there fails ("Unknown variable");
//   - "HasVariable"(name): true or false; property "VariableCount";
//   - "activate"(): pushes the context onto the stack (a context may be active more than once);
//   - "Deactivate"(): removes its latest activation; fails ("Context not active") when it has none.
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

class ContextC;

struct StackS {
  std::mutex lock;
  std::vector<ContextC*> active;  // activation order; each entry holds a reference
};

StackS& stack() {
  static StackS* const instance = new StackS();
  return *instance;
}

class ContextC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"context"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"AddVariable", 1, 2)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name || name->empty()) return c.fail(u"AddVariable", u"Invalid variable name");
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto& entry : m_variables)
        if (script::sameName(entry.first, *name)) {
          entry.second = c.arguments->items[1];
          return c.answer(Value{});
        }
      m_variables.emplace_back(*name, c.arguments->items[1]);
      return c.answer(Value{});
    }
    if (c.is(u"GetVariable", 1, 1) || c.is(u"HasVariable", 1, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      const bool has = script::sameName(c.name, u"HasVariable");
      Value found;
      bool present = false;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& entry : m_variables)
          if (name && script::sameName(entry.first, *name)) {
            found = entry.second;
            present = true;
          }
      }
      if (has) return c.answer(Value{present});
      if (!present) return c.fail(u"GetVariable", u"Unknown variable");
      return c.answer(found);
    }
    if (c.is(u"VariableCount", 3, 0)) {
      std::lock_guard<std::mutex> guard(m_lock);
      return c.answer(Value{int32_t(m_variables.size())});
    }
    if (c.is(u"activate", 1, 0)) {
      addRef();
      std::lock_guard<std::mutex> guard(stack().lock);
      stack().active.push_back(this);
      return c.answer(Value{});
    }
    if (c.is(u"Deactivate", 1, 0)) {
      bool found = false;
      {
        std::lock_guard<std::mutex> guard(stack().lock);
        auto& active = stack().active;
        for (auto it = active.rbegin(); it != active.rend(); ++it)
          if (*it == this) {
            active.erase(std::next(it).base());
            found = true;
            break;
          }
      }
      if (!found) return c.fail(u"Deactivate", u"Context not active");
      release();  // the stack's reference; the caller still holds its own
      return c.answer(Value{});
    }
    return notMember(c);
  }

 private:
  std::mutex m_lock;
  std::vector<std::pair<std::u16string, Value>> m_variables;
};

class ContextServiceC final : public DispatchObjectC {
 public:
  // Process-wide: never destroyed.
  int32_t release() override { return 1; }

 protected:
  const char16_t* className() const override { return u"iface.contextservice"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"CreateContext", 1, 0)) {
      ObjectRef made(new ContextC());
      made.get()->release();  // the holder keeps the only reference
      return c.answer(Value{made});
    }
    if (c.is(u"ActiveContext", 3, 0)) return c.answer(Value{activeContext()});
    if (c.is(u"ActiveCount", 3, 0)) {
      std::lock_guard<std::mutex> guard(stack().lock);
      return c.answer(Value{int32_t(stack().active.size())});
    }
    return notMember(c);
  }
};

}  // namespace

values::ObjectRef activeContext() {
  std::lock_guard<std::mutex> guard(stack().lock);
  return stack().active.empty() ? ObjectRef() : ObjectRef(stack().active.back());
}

mzEngineUnknownI* createContextService(const mzEngineIIDS& classId) {
  if (!idEqual(classId, nameId("iface.contextservice")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  static ContextServiceC* const instance = new ContextServiceC();
  instance->addRef();
  return instance;
}

}  // namespace korv::engine
