// The object form of a native value: what a variant holding a native value gives when it is read as
// an object (variant service, "to object"). The object answers "mzIDispatch"; its default member
// (the empty name) answers a copy of the native value, so a script that hands the object back
// hands the value back. Other members are not members.
#include "engine_calls.h"
#include "engine_core.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;


class NativeValueObjectC final : public DispatchObjectC {
 public:
  explicit NativeValueObjectC(const values::NativeValue& value) : m_value(value) {}

  const char16_t* className() const override { return u"native value"; }

  uint32_t call(CallS& c) override {
    if (c.name.empty() && c.count() == 0 && (c.flags & 3u) != 0) return c.answer(Value{m_value});
    return notMember(c);
  }

 private:
  ~NativeValueObjectC() override = default;

  const values::NativeValue m_value;
};

}  // namespace
}  // namespace korv::engine

namespace korv::values {

mzEngineUnknownI* newNativeValueObject(const NativeValue& value) {
  return new korv::engine::NativeValueObjectC(value);
}

}  // namespace korv::values
