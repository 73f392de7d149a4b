// The helper component "korv.placemanagerdialog": the catalogue's place-manager dialog as the
// add-in's placement code reaches it, through named commands of a command manager. The object is
// that command manager: "GetCommand"(root, name) hands out a new command of the dialog, which takes
// named parameters ("SetParameter"), runs ("ClearResults", "Execute", "ClearParameters") and
// answers named results ("GetResult").
//
// The dialog keeps what a running dialog would: the registered strategies ("RegisterPlacementStrategy",
// "UnregisterPlacementStrategy", "GetCountPlacementStrategies" -> Count, "GetPlacementStrategyByIndex"
// with Index -> Strategy), the configured "Callback", the lock ("LockPlaceManagerDialog",
// "UnlockPlaceManagerDialog") and the open flag ("GetPlaceManagerState" -> IsOpen, IsLocked);
// "ClosePlaceManagerDialog" closes it and calls "OnDialogClosed" on the callback. Any other command
// only records.
//
// Members for scripts and tests on the dialog object:
//   - "SetAnswer"(command, result, value): the result a command answers, before the dialog's own;
//     an empty command name answers for every command;
//   - "SetExecuteAnswer"(command, value): what "Execute" of that command returns (default 1);
//   - "GetSteps"(): the record, one text per step: "Cmd:<name>", "Set:<name>=<value as text>",
//     "Execute", "Get:<name>"; "ClearSteps"();
//   - "GetParameter"(command, name): the value last set on a command of that name (empty if none).
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::ObjectRef;
using values::Value;

constexpr const char* kClassName = "korv.placemanagerdialog";

struct DialogStateS {
  std::mutex lock;
  std::vector<std::u16string> steps;
  std::map<std::pair<std::u16string, std::u16string>, Value> answers;
  std::map<std::u16string, int32_t> executeAnswers;
  std::map<std::pair<std::u16string, std::u16string>, Value> parameters;
  std::vector<ObjectRef> strategies;
  ObjectRef callback;
  bool open = true;
  bool locked = false;
};

std::u16string textOf(const Value& v) {
  if (std::holds_alternative<std::monostate>(v.data) || std::holds_alternative<values::NullValue>(v.data))
    return u"empty";
  if (const ObjectRef* o = std::get_if<ObjectRef>(&v.data)) return o->get() ? u"object" : u"null";
  return values::plainText(v);
}

bool sameObject(const ObjectRef& a, const Value& b) {
  const ObjectRef* o = std::get_if<ObjectRef>(&b.data);
  return o && a.get() == o->get();
}

class DialogCommandC final : public DispatchObjectC {
 public:
  DialogCommandC(std::shared_ptr<DialogStateS> state, std::u16string name)
      : m_state(std::move(state)), m_name(std::move(name)) {}

 protected:
  const char16_t* className() const override { return u"korv.placemanagerdialog.command"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"SetParameter", 1, 2)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name) return c.fail(u"SetParameter", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_state->lock);
      m_state->steps.push_back(u"Set:" + *name + u"=" + textOf(c.arguments->items[1]));
      m_state->parameters[{m_name, *name}] = c.arguments->items[1];
      m_parameters[*name] = c.arguments->items[1];
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"ClearParameters", 1, 0)) {
      m_parameters.clear();
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"ClearResults", 1, 0)) {
      m_results.clear();
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"Execute", 1, 0)) return c.answer(Value{execute()});
    if (c.is(u"GetResult", 1, 1)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
      if (!name) return c.fail(u"GetResult", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_state->lock);
      m_state->steps.push_back(u"Get:" + *name);
      for (const std::u16string& command : {m_name, std::u16string()}) {
        const auto answer = m_state->answers.find({command, *name});
        if (answer != m_state->answers.end()) return c.answer(answer->second);
      }
      const auto found = m_results.find(*name);
      return c.answer(found != m_results.end() ? found->second : Value{});
    }
    return notMember(c);
  }

 private:
  Value parameter(const char16_t* name) const {
    const auto found = m_parameters.find(name);
    return found != m_parameters.end() ? found->second : Value{};
  }

  int32_t execute() {
    ObjectRef closedCallback;
    int32_t answer = 1;
    {
      std::lock_guard<std::mutex> guard(m_state->lock);
      DialogStateS& s = *m_state;
      s.steps.push_back(u"Execute");
      if (m_name == u"ConfigurePlaceManagerDialog") {
        const Value callback = parameter(u"Callback");
        const ObjectRef* o = std::get_if<ObjectRef>(&callback.data);
        s.callback = o ? *o : ObjectRef();
      } else if (m_name == u"RegisterPlacementStrategy") {
        if (const ObjectRef* o = std::get_if<ObjectRef>(&m_parameters[u"Strategy"].data); o && o->get())
          s.strategies.push_back(*o);
      } else if (m_name == u"UnregisterPlacementStrategy") {
        const Value strategy = parameter(u"Strategy");
        for (auto it = s.strategies.begin(); it != s.strategies.end(); ++it)
          if (sameObject(*it, strategy)) {
            s.strategies.erase(it);
            break;
          }
      } else if (m_name == u"GetCountPlacementStrategies") {
        m_results[u"Count"] = Value{int32_t(s.strategies.size())};
      } else if (m_name == u"GetPlacementStrategyByIndex") {
        const std::optional<int32_t> index = values::toInt(parameter(u"Index"));
        if (index && *index >= 0 && size_t(*index) < s.strategies.size())
          m_results[u"Strategy"] = Value{s.strategies[size_t(*index)]};
      } else if (m_name == u"LockPlaceManagerDialog" || m_name == u"UnlockPlaceManagerDialog") {
        s.locked = m_name == u"LockPlaceManagerDialog";
      } else if (m_name == u"GetPlaceManagerState") {
        m_results[u"IsOpen"] = Value{int32_t(s.open ? 1 : 0)};
        m_results[u"IsLocked"] = Value{int32_t(s.locked ? 1 : 0)};
      } else if (m_name == u"ClosePlaceManagerDialog") {
        if (s.open) closedCallback = s.callback;
        s.open = false;
      }
      const auto configured = s.executeAnswers.find(m_name);
      if (configured != s.executeAnswers.end()) answer = configured->second;
    }
    // The callback runs outside the lock: it may call the dialog again.
    if (closedCallback.get()) callByName(closedCallback.get(), u"OnDialogClosed", 1, {});
    return answer;
  }

  std::shared_ptr<DialogStateS> m_state;
  std::u16string m_name;
  std::map<std::u16string, Value> m_parameters;
  std::map<std::u16string, Value> m_results;
};

class PlaceManagerDialogC final : public DispatchObjectC {
 public:
  PlaceManagerDialogC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"korv.placemanagerdialog"; }

  uint32_t call(CallS& c) override {
    if (c.is(u"GetCommand", 1, 2)) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 1);
      if (!name) return c.fail(u"GetCommand", u"type mismatch");
      {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->steps.push_back(u"Cmd:" + *name);
      }
      ObjectRef made(static_cast<DispatchObjectC*>(new DialogCommandC(m_state, *name)));
      made.get()->release();
      return c.answer(Value{made});
    }
    if (c.is(u"SetAnswer", 1, 3)) {
      const std::optional<std::u16string> command = stringArgument(c.arguments, 0);
      const std::optional<std::u16string> name = stringArgument(c.arguments, 1);
      if (!command || !name) return c.fail(u"SetAnswer", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_state->lock);
      m_state->answers[{*command, *name}] = c.arguments->items[2];
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"SetExecuteAnswer", 1, 2)) {
      const std::optional<std::u16string> command = stringArgument(c.arguments, 0);
      const std::optional<int32_t> value = values::toInt(c.arguments->items[1]);
      if (!command || !value) return c.fail(u"SetExecuteAnswer", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_state->lock);
      m_state->executeAnswers[*command] = *value;
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"GetSteps", 1, 0)) {
      std::lock_guard<std::mutex> guard(m_state->lock);
      ArrayValue out;
      for (const std::u16string& step : m_state->steps) out.items.push_back(Value{step});
      return c.answer(Value{std::move(out)});
    }
    if (c.is(u"ClearSteps", 1, 0)) {
      std::lock_guard<std::mutex> guard(m_state->lock);
      m_state->steps.clear();
      return c.answer(Value{int32_t(1)});
    }
    if (c.is(u"GetParameter", 1, 2)) {
      const std::optional<std::u16string> command = stringArgument(c.arguments, 0);
      const std::optional<std::u16string> name = stringArgument(c.arguments, 1);
      if (!command || !name) return c.fail(u"GetParameter", u"type mismatch");
      std::lock_guard<std::mutex> guard(m_state->lock);
      const auto found = m_state->parameters.find({*command, *name});
      return c.answer(found != m_state->parameters.end() ? found->second : Value{});
    }
    return notMember(c);
  }

 private:
  ~PlaceManagerDialogC() override {
    // The strategies and the callback are released outside the lock: their release may call back.
    std::vector<ObjectRef> strategies;
    ObjectRef callback;
    {
      std::lock_guard<std::mutex> guard(m_state->lock);
      std::swap(strategies, m_state->strategies);
      std::swap(callback, m_state->callback);
    }
  }

  std::shared_ptr<DialogStateS> m_state = std::make_shared<DialogStateS>();
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* { return new PlaceManagerDialogC(); });

}  // namespace
}  // namespace korv::engine
