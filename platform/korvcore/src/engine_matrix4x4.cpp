// The helper component "brxtools.matrix4x4": a column-major 4x4 matrix of doubles answering calls
// by name (korvcore/components.h).
#include <array>
#include <optional>

#include "engine_calls.h"
#include "engine_core.h"
#include "engine_registry.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;

// Keeps sixteen doubles and changes or reads them through calls by name. A new object starts as
// the identity; SetIdentity, SetValue and Translate then change the stored matrix, while GetValue
// and TransformPoint only read it. Translate builds on whatever is stored, so the order of calls
// matters.
constexpr const char* kClassName = "brxtools.matrix4x4";

class Matrix4x4C final : public DispatchObjectC {
 public:
  Matrix4x4C() : m_life(kClassName) { setIdentity(); }


  const char16_t* className() const override { return u"brxtools.matrix4x4"; }

  uint32_t call(CallS& c) override {
    const std::u16string& name = c.name;
    const uint32_t flags = c.flags;
    const values::ArrayValue* args = c.arguments;
    const size_t count = c.count();
    mzComVariantC& result = c.result;
    auto number = [&](size_t i) { return values::toDouble(args->items[i]); };
    auto fail = [&](const char16_t* description) {
      return c.fail(u"'" + name + u"' on object 'brxtools.matrix4x4'", description);
    };
    // Bit 0 of the flags must be set, otherwise even a known name is answered as not a member.
    if ((flags & 1u) == 0) return notMember(c);
    if (script::sameName(name, u"SetIdentity") && count == 0) {
      setIdentity();
      script::clearResult(result);
      return 0;
    }
    if (script::sameName(name, u"GetValue") && count == 1) {
      const std::optional<int32_t> i = values::toInt(args->items[0]);
      // An index that does not convert to an integer fails with the same range message.
      if (!i || *i < 0 || *i > 15) return fail(u"index out of range (0 to 15)");
      script::putResult(result, Value{m_m[size_t(*i)]});
      return 0;
    }
    if (script::sameName(name, u"SetValue") && count == 2) {
      const std::optional<int32_t> i = values::toInt(args->items[0]);
      const std::optional<double> v = number(1);
      if (!i || *i < 0 || *i > 15) return fail(u"index out of range (0 to 15)");
      if (!v) return fail(u"type mismatch on parameter 2");
      m_m[size_t(*i)] = *v;
      script::clearResult(result);
      return 0;
    }
    if ((script::sameName(name, u"Translate") || script::sameName(name, u"TransformPoint")) && count == 3) {
      const std::optional<double> x = number(0), y = number(1), z = number(2);
      if (!x || !y || !z) return fail(u"type mismatch: coordinates are numbers");
      // The sum is added to column 3 and reads only columns 0 to 2, so repeated calls accumulate.
      // From the identity, Translate(1, 2, 3) puts 1, 2, 3 at indices 12 to 14 and leaves index 15
      // at 1.
      if (script::sameName(name, u"Translate")) {
        // M * T: the translation column becomes M applied to (x, y, z, 1).
        for (int r = 0; r < 4; ++r) m_m[size_t(12 + r)] += m_m[size_t(r)] * *x + m_m[size_t(4 + r)] * *y + m_m[size_t(8 + r)] * *z;
        script::clearResult(result);
        return 0;
      }
      // The matrix stays unchanged, and only rows 0 to 2 are computed, with no division by a
      // fourth coordinate. After that translation the point (1, 1, 1) gives (2, 3, 4).
      values::ArrayValue point;
      for (int r = 0; r < 3; ++r)
        point.items.push_back(Value{m_m[size_t(r)] * *x + m_m[size_t(4 + r)] * *y + m_m[size_t(8 + r)] * *z + m_m[size_t(12 + r)]});
      script::putResult(result, Value{std::move(point)});
      return 0;
    }
    return notMember(c);
  }

 private:
  ~Matrix4x4C() override = default;

  void setIdentity() {
    m_m.fill(0.0);
    // The diagonal lies five apart: indices 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) m_m[size_t(i * 5)] = 1.0;
  }

  // Row r of column c is at c * 4 + r, so index 13 is row 1 of column 3.
  std::array<double, 16> m_m{};
  ComponentLifeC m_life;
};

const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* { return new Matrix4x4C(); });

}  // namespace
}  // namespace korv::engine
