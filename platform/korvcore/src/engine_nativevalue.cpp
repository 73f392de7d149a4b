// The object form of a native value: what a variant holding a native value gives when it is read as
// an object (variant service, "to object"). The object answers "mzIDispatch"; its default member
// (the empty name) answers a copy of the native value, so a script that hands the object back
// hands the value back. Other members are not members.
#include "engine_core.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;


class NativeValueObjectC final : public CountedDispatchT<NativeValueObjectC> {
 public:
  explicit NativeValueObjectC(const values::NativeValue& value) : m_value(value) {}


  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      const values::ArrayValue* args = script::argumentsOf(arguments);
      const size_t count = args ? args->items.size() : 0;
      if (name.empty() && count == 0 && (flags & 3u) != 0) {
        script::putResult(result, Value{m_value});
        return 0;
      }
      return script::notMember(name, u"native value", flags, result, exception);
    } catch (...) {
      return 1;
    }
  }

 private:
  friend class CountedT<NativeValueObjectC>;  // the last release deletes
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
