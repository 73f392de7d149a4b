// Calls by name made by the engine, and argument reads of the engine's dispatch objects.
#include "engine_calls.h"

#include "engine_core.h"
#include "service_support.h"

namespace korv::engine {

// Carries calls by name in both directions. Outgoing, callByName turns plain values into the
// handles invokeByName expects, then copies out what the callee left and frees the handles.
// Incoming, DispatchObjectC::invokeByName does the reverse and passes a CallS to the derived
// class's call, which reads arguments with the helpers here and ends in an answer, failCall or
// notMember. Status 0 is success.
uint32_t callByName(mzEngineUnknownI* object, const std::u16string& member, uint32_t flags,
                    const std::vector<values::Value>& arguments, values::Value* result,
                    values::ObjectRef* exception) {
  if (!object) return 1;
  mzEngineUnknownI* dispatch = nullptr;
  if (object->queryInterface(nameId("mzIDispatch"), dispatch) != 0 || !dispatch) return 1;
  // held keeps the object alive through the call, so the reference from queryInterface can be
  // given back at once.
  const values::ObjectRef held(dispatch);
  dispatch->release();

  mzStringHandle name = nullptr;
  if (!values::writeText(&name, member)) return 1;
  mzVariantArrayH array = new mzVariantArrayObjS{values::ArrayValue{arguments, 0}};
  mzVariantH value = nullptr;
  mzEngineUnknownI* raised = nullptr;
  const uint32_t status = static_cast<mzEngineDispatchI*>(held.get())
                              ->invokeByName(*reinterpret_cast<mzComStringC*>(&name), flags,
                                             *reinterpret_cast<mzComVariantArrayC*>(&array),
                                             *reinterpret_cast<mzComVariantC*>(&value),
                                             *reinterpret_cast<mzComPtrT<mzIException>*>(&raised));
  // Copied out before value is deleted below. The returns above this point leave result and
  // exception as the caller had them.
  if (result) *result = value ? value->value : values::Value{};
  if (exception) *exception = values::ObjectRef(raised);
  if (raised) raised->release();
  delete value;
  delete array;
  services::strings()->release(&name);
  return status;
}

size_t argumentCount(const values::ArrayValue* arguments) { return arguments ? arguments->items.size() : 0; }

std::optional<std::u16string> stringArgument(const values::ArrayValue* arguments, size_t index) {
  // A null array counts as zero arguments, so this one test covers both a missing array and an
  // index past its end.
  if (index >= argumentCount(arguments)) return std::nullopt;
  if (const auto* s = std::get_if<std::u16string>(&arguments->items[index].data)) return *s;
  return std::nullopt;
}

std::optional<values::ObjectRef> objectArgument(const values::ArrayValue* arguments, size_t index) {
  if (index >= argumentCount(arguments)) return std::nullopt;
  if (const auto* o = std::get_if<values::ObjectRef>(&arguments->items[index].data)) return *o;
  return std::nullopt;
}

uint32_t failCall(const std::u16string& source, const std::u16string& description, mzComVariantC& result,
                  mzEngineUnknownI*& exception, uint32_t status) {
  script::clearResult(result);
  script::storeException(exception, script::newException(source, description, 1));
  return status;
}

int32_t DispatchObjectC::queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) {
  if (!idEqual(id, nameId("mzIUnknown")) && !idEqual(id, nameId("mzIDispatch"))) return 1;
  assignOut(out, this);
  return 0;
}

int32_t DispatchObjectC::release() {
  // The count is kept in a local because m_count no longer exists once the object has deleted
  // itself.
  const int32_t count = --m_count;
  if (count == 0) delete this;
  return count;
}

uint32_t DispatchObjectC::invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                                       mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) {
  noteCallByName();
  mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
  // No C++ exception may cross the interface. The caller then sees status 1 without an exception
  // object from here, a case callers of callByName have to expect.
  try {
    CallS c{script::textOf(name), flags, script::argumentsOf(arguments), result, exception};
    return call(c);
  } catch (...) {
    return 1;
  }
}

uint32_t DispatchObjectC::notMember(CallS& call) const {
  return script::notMember(call.name, className(), call.flags, call.result, call.exception);
}

}  // namespace korv::engine
