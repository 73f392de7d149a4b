// The component "iface.cadconstantfactory": the integer constants of the CAD proxy model by kind.
// Names compare without regard to case; constants start at 1, and a name the kind does not know
// answers 0. Members (korvcore/components.h): "GetAttributeClasses"(), "GetAttributeTypes"(),
// "GetFeatureStates"(), "GetModelTypes"(), "GetRepresentationTypes"() give the names of a kind in
// the order of their constants; "GetAttributeClassConstant"(name), "GetAttributeTypeConstant"(name),
// "GetFeatureStatusConstant"(name), "GetModelTypeConstant"(name), "GetRepresentationTypeConstant"(name)
// give the constant of a name (a name that is no text fails: "type mismatch").
#include <initializer_list>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"

namespace korv::engine {
namespace {

using values::ArrayValue;
using values::Value;

constexpr const char* kClassName = "iface.cadconstantfactory";

struct KindS {
  const char16_t* listMember;
  const char16_t* constantMember;
  std::initializer_list<const char16_t*> names;  // constant = position + 1
};

const KindS kKinds[] = {
    {u"GetAttributeClasses", u"GetAttributeClassConstant", {u"User", u"System", u"Catalogue"}},
    {u"GetAttributeTypes", u"GetAttributeTypeConstant", {u"Integer", u"Double", u"String", u"Boolean"}},
    {u"GetFeatureStates", u"GetFeatureStatusConstant", {u"Active", u"Suppressed", u"Failed"}},
    {u"GetModelTypes", u"GetModelTypeConstant", {u"Part", u"Assembly", u"Drawing"}},
    {u"GetRepresentationTypes", u"GetRepresentationTypeConstant", {u"Default", u"Simplified", u"Custom"}},
};

class ConstantFactoryC final : public DispatchObjectC {
 public:
  ConstantFactoryC() : m_life(kClassName) {}

 protected:
  const char16_t* className() const override { return u"iface.cadconstantfactory"; }

  uint32_t call(CallS& c) override {
    for (const KindS& kind : kKinds) {
      if (c.is(kind.listMember, 1, 0)) {
        ArrayValue names;
        for (const char16_t* n : kind.names) names.items.push_back(Value{std::u16string(n)});
        return c.answer(Value{std::move(names)});
      }
      if (c.is(kind.constantMember, 1, 1)) {
        const std::optional<std::u16string> name = stringArgument(c.arguments, 0);
        if (!name) return c.fail(kind.constantMember, u"type mismatch");
        int32_t constant = 0, position = 0;
        for (const char16_t* n : kind.names) {
          ++position;
          if (script::sameName(*name, n)) constant = position;
        }
        return c.answer(Value{constant});
      }
    }
    return notMember(c);
  }

 private:
  ComponentLifeC m_life;
};

// A creatable scriptable class of the same name answers in place of the engine's own.
const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  if (mzEngineUnknownI* scripted = createScriptable(nameId(kClassName))) return scripted;
  return new ConstantFactoryC();
});

}  // namespace
}  // namespace korv::engine
