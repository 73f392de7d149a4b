// The exchange service "iface.xchgservice" as the engine offers it when no test or catalogue script
// stands for it: "ExecuteCallback"(code, arguments) runs no script (there is no script engine here)
// and answers true, so that a build with configured callbacks goes on. Tests that decide what a
// callback make a scriptable class of that name creatable, which answers in its place.
#include "engine_calls.h"
#include "engine_core.h"

namespace korv::engine {
namespace {

class ExchangeServiceC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.xchgservice"; }
  uint32_t call(CallS& c) override {
    if (!c.is(u"ExecuteCallback", 1, 2)) return notMember(c);
    if (!stringArgument(c.arguments, 0)) return c.fail(u"ExecuteCallback", u"type mismatch");
    return c.answer(values::Value{true});
  }
};

}  // namespace

mzEngineUnknownI* createExchangeService(const mzEngineIIDS& classId) {
  if (!idEqual(classId, nameId("iface.xchgservice")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  return new ExchangeServiceC();
}

}  // namespace korv::engine
