// The helper component "brxtools.exception": an exception object whose number, source and
// description scripts set and read by name (korvcore/components.h).
#include <mutex>
#include <optional>

#include "engine_core.h"
#include "engine_registry.h"
#include "engine_scriptable.h"
#include "korvcore/scriptable.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");
constexpr mzEngineIIDS kException = nameId("mzIException");
constexpr const char* kClassName = "brxtools.exception";

// One record with two faces: scripts write and read number, source and description through
// invokeByName, and engine code reads the same fields through the exception interface. Each access
// to the fields takes m_lock.
class ExceptionObjectC final : public mzEngineDispatchI, public mzEngineExceptionI, public CountedT<ExceptionObjectC> {
 public:
  ExceptionObjectC() : m_life(kClassName) {}

  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    // Both ids yield the same pointer, so the object keeps one identity although it has two
    // mzEngineUnknownI bases.
    if (idEqual(id, kUnknown) || idEqual(id, kDispatch)) {
      assignOut(out, static_cast<mzEngineDispatchI*>(this));
      return 0;
    }
    if (idEqual(id, kException)) {
      assignOut(out, static_cast<mzEngineExceptionI*>(this));
      return 0;
    }
    return 1;
  }
  int32_t addRef() override { return add(); }
  int32_t release() override { return drop(); }

  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    noteCallByName();
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      const values::ArrayValue* args = script::argumentsOf(arguments);
      const size_t count = args ? args->items.size() : 0;
      const bool isNumber = script::sameName(name, u"Number");
      const bool isSource = script::sameName(name, u"Source");
      const bool isDescription = script::sameName(name, u"Description");
      if (!isNumber && !isSource && !isDescription)
        return script::notMember(name, u"brxtools.exception", flags, result, exception);
      // Taken after the name is known to be valid and held to the end, so a value is stored or
      // read as a whole.
      std::lock_guard<std::mutex> guard(m_lock);
      // The argument count separates writing from reading when a caller sets several flags: with
      // flags 7, one argument stores and none reads.
      if ((flags & 4u) && count == 1) {
        const Value& v = args->items[0];
        if (isNumber) {
          const std::optional<int32_t> n = values::toInt(v);
          // A value with no integer form raises an exception and leaves the earlier number in
          // place.
          if (!n) {
            script::clearResult(result);
            script::storeException(exception, script::newException(u"'Number' on object 'brxtools.exception'",
                                                                    u"type mismatch on parameter 1", 1));
            return 1;
          }
          m_number = *n;
        } else {
          (isSource ? m_source : m_description) = values::plainText(v);
        }
        script::clearResult(result);
        return 0;
      }
      // Method and property-get calls both read, so a script may write the member with or without
      // parentheses.
      if ((flags & 3u) && count == 0) {
        if (isNumber)
          script::putResult(result, Value{m_number});
        else
          script::putResult(result, Value{isSource ? m_source : m_description});
        return 0;
      }
      // A known name with an unfitting count or kind, such as a put without a value, is answered
      // like an unknown member.
      return script::notMember(name, u"brxtools.exception", flags, result, exception);
    } catch (...) {
      return 1;
    }
  }

  int32_t getSource(mzComStringC& out) override { return writeText(out, m_source); }
  int32_t getDescription(mzComStringC& out) override { return writeText(out, m_description); }
  int32_t getInner(mzEngineUnknownI*& out) override {
    // There is no inner exception: the caller gets null with success, and appendInner refuses to
    // add one.
    transferOut(out, nullptr);
    return 0;
  }
  int32_t appendInner(mzEngineUnknownI*) override { return 1; }
  int32_t getCode(int32_t& out) override {
    std::lock_guard<std::mutex> guard(m_lock);
    out = m_number;
    return 0;
  }

 private:
  friend class CountedT<ExceptionObjectC>;  // the last release deletes
  ~ExceptionObjectC() = default;

  // Locks m_lock itself, so it must not be called with the lock held. The text comes in by
  // reference and is read only under the lock.
  int32_t writeText(mzComStringC& out, const std::u16string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    return values::writeText(reinterpret_cast<mzStringHandle*>(&out), text) ? 0 : 1;
  }

  std::mutex m_lock;
  int32_t m_number = 0;
  std::u16string m_source, m_description;
  ComponentLifeC m_life;
};

// Constructed during static initialisation, which registers the class name with a function that
// makes a fresh object on each call. The cast picks one of the two mzEngineUnknownI bases.
const ComponentRegistrationC kRegistration(kClassName, []() -> mzEngineUnknownI* {
  return static_cast<mzEngineDispatchI*>(new ExceptionObjectC());
});

}  // namespace
}  // namespace korv::engine
