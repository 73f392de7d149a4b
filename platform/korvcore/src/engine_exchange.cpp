// The exchange service "iface.xchgservice" as the engine offers it when no test or catalogue script
// stands for it. Tests that decide what the catalogue answers make a scriptable class of that name
// creatable, which answers in its place.
//   - "ExecuteCallback"(code, arguments): runs no script and answers true, so that a build with
//     configured callbacks goes on;
//   - "StartSeamlessDialog"(), "CloseSeamlessDialog"(): a status message "Seamless dialog started" /
//     "... closed"; 1;
//   - "startGeoSearch"(file, folder), "NativeCheckin"(text), "postProcessNativeCheckin"(object,
//     text): a status message naming the request and its text; true;
//   - "GetServerApplicationWrapper"(object): the object itself;
//   - "ExportFileFromKorvaDesk"(four texts): false, there is no catalogue application here.
#include "engine_calls.h"
#include "engine_core.h"
#include "korvcore/application.h"

namespace korv::engine {
namespace {

class ExchangeServiceC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.xchgservice"; }
  uint32_t call(CallS& c) override {
    using values::Value;
    if (c.is(u"ExecuteCallback", 1, 2)) {
      if (!stringArgument(c.arguments, 0)) return c.fail(u"ExecuteCallback", u"type mismatch");
      return c.answer(Value{true});
    }
    if (c.is(u"StartSeamlessDialog", 1, 0) || c.is(u"CloseSeamlessDialog", 1, 0)) {
      showMessage(korvAPP_STATUS, script::sameName(c.name, u"StartSeamlessDialog") ? u"Seamless dialog started"
                                                                                  : u"Seamless dialog closed");
      return c.answer(Value{int32_t(1)});
    }
    const bool search = c.is(u"startGeoSearch", 1, 2), checkin = c.is(u"NativeCheckin", 1, 1);
    const bool post = c.is(u"postProcessNativeCheckin", 1, 2);
    if (search || checkin || post) {
      const std::optional<std::u16string> text = stringArgument(c.arguments, post ? 1 : 0);
      if (!text || (search && !stringArgument(c.arguments, 1))) return c.fail(c.name, u"type mismatch");
      showMessage(korvAPP_STATUS, c.name + u": " + *text);
      return c.answer(Value{true});
    }
    if (c.is(u"GetServerApplicationWrapper", 1, 1)) {
      const std::optional<values::ObjectRef> object = objectArgument(c.arguments, 0);
      if (!object || !object->get()) return c.fail(c.name, u"type mismatch");
      return c.answer(Value{*object});
    }
    if (c.is(u"ExportFileFromKorvaDesk", 1, 4)) return c.answer(Value{false});
    return notMember(c);
  }
};

}  // namespace

mzEngineUnknownI* createExchangeService(const mzEngineIIDS& classId) {
  if (!idEqual(classId, nameId("iface.xchgservice")) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  return new ExchangeServiceC();
}

}  // namespace korv::engine
