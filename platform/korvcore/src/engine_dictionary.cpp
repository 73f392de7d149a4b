// The component "scripting.dictionary": keys and values in the order they were added. Keys compare
// by kind and value (strings with letter case). Members (names without regard to case):
//   - "Add"(key, value): adds the pair; an existing key fails ("Key already exists");
//   - "Item"(key): the value, an empty value for a missing key; as property set (key, value) it
//     replaces the value or adds the pair;
//   - "Exists"(key), "Remove"(key) (fails for a missing key: "Key not found"), "RemoveAll"();
//   - "Keys"(), "Items"(): arrays in order; property "Count".
#include <mutex>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::Value;

class DictionaryC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"scripting.dictionary"; }

  uint32_t call(CallS& c) override {
    std::unique_lock<std::mutex> guard(m_lock);
    const Value* key = c.count() > 0 ? &c.arguments->items[0] : nullptr;
    auto found = m_pairs.end();
    if (key)
      for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
        if (values::equal(it->first, *key, 2)) found = it;
    if (c.is(u"Add", 1, 2)) {
      if (found != m_pairs.end()) return c.fail(u"Add", u"Key already exists");
      m_pairs.emplace_back(*key, c.arguments->items[1]);
      return c.answer(Value{});
    }
    if (c.is(u"Item", 4, 2)) {
      if (found != m_pairs.end())
        found->second = c.arguments->items[1];
      else
        m_pairs.emplace_back(*key, c.arguments->items[1]);
      return c.answer(Value{});
    }
    if (c.is(u"Item", 3, 1)) return c.answer(found != m_pairs.end() ? found->second : Value{});
    if (c.is(u"Exists", 1, 1)) return c.answer(Value{found != m_pairs.end()});
    if (c.is(u"Remove", 1, 1)) {
      if (found == m_pairs.end()) return c.fail(u"Remove", u"Key not found");
      m_pairs.erase(found);
      return c.answer(Value{});
    }
    if (c.is(u"RemoveAll", 1, 0)) {
      std::vector<std::pair<Value, Value>> dropped;  // objects are released after the lock
      std::swap(dropped, m_pairs);
      guard.unlock();
      return c.answer(Value{});
    }
    if (c.is(u"Count", 3, 0)) return c.answer(Value{int32_t(m_pairs.size())});
    if (c.is(u"Keys", 1, 0) || c.is(u"Items", 1, 0)) {
      const bool keys = script::sameName(c.name, u"Keys");
      ArrayValue out;
      for (const auto& p : m_pairs) out.items.push_back(keys ? p.first : p.second);
      return c.answer(Value{std::move(out)});
    }
    return notMember(c);
  }

 private:
  std::mutex m_lock;
  std::vector<std::pair<Value, Value>> m_pairs;
};

}  // namespace

mzEngineUnknownI* createDictionary(const mzEngineIIDS& classId) {
  if (!idEqual(classId, nameId("scripting.dictionary")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  return new DictionaryC();
}

}  // namespace korv::engine
