// The component "iface.cadattributeutils": collects the attributes of model objects by asking them
// by name. An object's attributes are its answer to "GetAttributes"(); attributes are model objects
// too, so the recursive forms add, after each attribute, that attribute's own attributes (depth
// first; an object met again on the path is not entered twice, and the descent stops at 64
// levels). Members (korvcore/components.h), the object first in each:
//   - "GetAttributes"(object), "GetAttributesRecursive"(object);
//   - "GetAttributesFiltered"(object, class, type[, readOnly]) and "...Recursive": an attribute
//     passes when its "GetAttributeClass"() equals class and its "GetAttributeType"() equals type,
//     a filter value of 0 passing every attribute; readOnly 0 passes every attribute, 1 only those
//     whose "IsReadOnly"() is true, 2 only the others;
//   - "GetAttributesByName"(object, name) and "...Recursive", "GetAttributesByNameFiltered"(object,
//     name, class, type[, readOnly]) and "...Recursive": also "GetName"() equal to name without
//     regard to case;
//   - "GetModelRepresentationAttributesCombined"(representation, class, type): the recursive
//     filtered attributes with one attribute per name, the first met.
// Attributes come back as the objects the model answered. A call on a model object that fails
// fails the member with the model's own exception; an answer of the wrong kind fails it with
// "type mismatch".
#include <algorithm>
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

constexpr const char* kClassName = "iface.cadattributeutils";
constexpr int kMaxDepth = 64;

// The failure of one model call: the model's exception, or a description of our own.
struct FailureS {
  ObjectRef exception;
  std::u16string description;
};

struct FilterS {
  std::optional<std::u16string> name;
  int32_t attributeClass = 0;
  int32_t attributeType = 0;
  int32_t readOnly = 0;
  bool recursive = false;
  bool onePerName = false;
};

class Collector {
 public:
  explicit Collector(const FilterS& filter) : m_filter(filter) {}

  bool collect(mzEngineUnknownI* object, int depth = 0) {
    if (!object || depth > kMaxDepth) return true;
    if (std::find(m_path.begin(), m_path.end(), object) != m_path.end()) return true;
    Value answer;
    if (!ask(object, u"GetAttributes", answer)) return false;
    const ArrayValue* list = std::get_if<ArrayValue>(&answer.data);
    if (!list) return mismatch(u"GetAttributes");
    m_path.push_back(object);
    for (const Value& item : list->items) {
      const ObjectRef* attribute = std::get_if<ObjectRef>(&item.data);
      if (!attribute || !attribute->get()) continue;  // not an attribute object
      bool passes = false;
      if (!test(attribute->get(), passes)) return false;
      if (passes) m_found.push_back(item);
      if (m_filter.recursive && !collect(attribute->get(), depth + 1)) return false;
    }
    m_path.pop_back();
    return true;
  }

  const std::vector<Value>& found() const { return m_found; }
  const FailureS& failure() const { return m_failure; }

 private:
  bool ask(mzEngineUnknownI* object, const char16_t* member, Value& answer) {
    ObjectRef raised;
    if (callByName(object, member, 1, {}, &answer, &raised) == 0) return true;
    m_failure.exception = raised;
    m_failure.description = std::u16string(member) + u" failed";
    return false;
  }
  bool mismatch(const char16_t* member) {
    m_failure.description = std::u16string(u"type mismatch in the answer to ") + member;
    return false;
  }
  bool askInt(mzEngineUnknownI* object, const char16_t* member, int32_t& out) {
    Value answer;
    if (!ask(object, member, answer)) return false;
    const std::optional<int32_t> value = values::toInt(answer);
    if (!value) return mismatch(member);
    out = *value;
    return true;
  }

  bool test(mzEngineUnknownI* attribute, bool& passes) {
    passes = false;
    int32_t value = 0;
    if (m_filter.attributeClass != 0) {
      if (!askInt(attribute, u"GetAttributeClass", value)) return false;
      if (value != m_filter.attributeClass) return true;
    }
    if (m_filter.attributeType != 0) {
      if (!askInt(attribute, u"GetAttributeType", value)) return false;
      if (value != m_filter.attributeType) return true;
    }
    if (m_filter.readOnly == 1 || m_filter.readOnly == 2) {
      Value answer;
      if (!ask(attribute, u"IsReadOnly", answer)) return false;
      const std::optional<bool> readOnly = values::toBool(answer);
      if (!readOnly) return mismatch(u"IsReadOnly");
      if (*readOnly != (m_filter.readOnly == 1)) return true;
    }
    if (m_filter.name || m_filter.onePerName) {
      Value answer;
      if (!ask(attribute, u"GetName", answer)) return false;
      const std::optional<std::u16string> name = values::toText(answer);
      if (!name) return mismatch(u"GetName");
      if (m_filter.name && !script::sameName(*name, *m_filter.name)) return true;
      if (m_filter.onePerName) {
        for (const std::u16string& seen : m_names)
          if (script::sameName(seen, *name)) return true;
        m_names.push_back(*name);
      }
    }
    passes = true;
    return true;
  }

  FilterS m_filter;
  std::vector<mzEngineUnknownI*> m_path;
  std::vector<Value> m_found;
  std::vector<std::u16string> m_names;
  FailureS m_failure;
};

// The members: name, whether recursive, whether a name comes second, the number of integers.
struct MemberS {
  const char16_t* name;
  bool recursive;
  bool byName;
  size_t integers;
  bool onePerName = false;
};
const MemberS kMembers[] = {
    {u"GetAttributes", false, false, 0},
    {u"GetAttributesRecursive", true, false, 0},
    {u"GetAttributesFiltered", false, false, 2},
    {u"GetAttributesFiltered", false, false, 3},
    {u"GetAttributesFilteredRecursive", true, false, 2},
    {u"GetAttributesFilteredRecursive", true, false, 3},
    {u"GetAttributesByName", false, true, 0},
    {u"GetAttributesByNameRecursive", true, true, 0},
    {u"GetAttributesByNameFiltered", false, true, 2},
    {u"GetAttributesByNameFiltered", false, true, 3},
    {u"GetAttributesByNameFilteredRecursive", true, true, 2},
    {u"GetAttributesByNameFilteredRecursive", true, true, 3},
    {u"GetModelRepresentationAttributesCombined", true, false, 2, true},
};

class AttributeUtilsC final : public DispatchObjectC {
 public:
  AttributeUtilsC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"iface.cadattributeutils"; }

  uint32_t call(CallS& c) override {
    for (const MemberS& m : kMembers) {
      if (!c.is(m.name, 1, 1 + (m.byName ? 1 : 0) + m.integers)) continue;
      const std::optional<ObjectRef> object = objectArgument(c.arguments, 0);
      if (!object || !object->get()) return c.fail(m.name, u"type mismatch: the first argument is a model object");
      FilterS filter;
      filter.recursive = m.recursive;
      filter.onePerName = m.onePerName;
      size_t next = 1;
      if (m.byName) {
        filter.name = stringArgument(c.arguments, next++);
        if (!filter.name) return c.fail(m.name, u"type mismatch: the name is a text");
      }
      int32_t* integers[] = {&filter.attributeClass, &filter.attributeType, &filter.readOnly};
      for (size_t i = 0; i < m.integers; ++i) {
        const std::optional<int32_t> value = values::toInt(c.arguments->items[next++]);
        if (!value) return c.fail(m.name, u"type mismatch: the filter values are integers");
        *integers[i] = *value;
      }
      Collector collector(filter);
      if (!collector.collect(object->get())) {
        const FailureS& f = collector.failure();
        if (f.exception.get()) {
          script::clearResult(c.result);
          f.exception.get()->addRef();
          script::storeException(c.exception, f.exception.get());
          return 1;
        }
        return c.fail(m.name, f.description);
      }
      ArrayValue out;
      out.items = collector.found();
      return c.answer(Value{std::move(out)});
    }
    return notMember(c);
  }

 private:
  ComponentLifeC m_life;
};

// A creatable scriptable class of the same name answers in place of the engine's own.
const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  return new AttributeUtilsC();
});

}  // namespace
}  // namespace korv::engine
