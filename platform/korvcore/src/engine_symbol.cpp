// The component "MZSCR.Symbol": a script symbol reference, a value passed by reference. It answers
// "mzScriptSymbolRefI" (value and flags) and "mzIDispatch" (the default member or "Value" gets and
// sets the value, "Flags" the flags).
#include <atomic>
#include <mutex>

#include "engine_core.h"
#include "engine_scriptable.h"

namespace korv::engine {
namespace {

using values::Value;

constexpr mzEngineIIDS kUnknown = nameId("mzIUnknown");
constexpr mzEngineIIDS kDispatch = nameId("mzIDispatch");
constexpr mzEngineIIDS kSymbolRef = nameId("mzScriptSymbolRefI");
constexpr mzEngineIIDS kSymbolClass = nameId("MZSCR.Symbol");

class SymbolC final : public mzEngineSymbolRefI, public mzEngineDispatchI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    mzEngineUnknownI* answer = nullptr;
    if (idEqual(id, kUnknown) || idEqual(id, kSymbolRef))
      answer = static_cast<mzEngineSymbolRefI*>(this);
    else if (idEqual(id, kDispatch))
      answer = static_cast<mzEngineDispatchI*>(this);
    if (!answer) return 1;
    assignOut(out, answer);
    return 0;
  }
  int32_t addRef() override { return ++m_count; }
  int32_t release() override {
    const int32_t count = --m_count;
    if (count == 0) delete this;
    return count;
  }

  int32_t reserved() override { return 1; }

  int32_t value(mzComVariantC& out) override {
    return values::guarded([&] {
      script::putResult(out, current());
      return 0;
    });
  }

  int32_t flags(uint32_t& out) override {
    out = m_flags.load();
    return 0;
  }

  uint32_t invokeByName(const mzComStringC& nameText, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exceptionHolder) override {
    noteCallByName();
    mzEngineUnknownI*& exception = *reinterpret_cast<mzEngineUnknownI**>(&exceptionHolder);
    try {
      const std::u16string name = script::textOf(nameText);
      const values::ArrayValue* args = script::argumentsOf(arguments);
      const size_t count = args ? args->items.size() : 0;
      const bool isValue = name.empty() || script::sameName(name, u"Value");
      const bool isFlags = script::sameName(name, u"Flags");
      if (isValue || isFlags) {
        if ((flags & 4u) && count == 1) {
          const Value& given = args->items.front();
          if (isValue) {
            Value old = given;
            {
              std::lock_guard<std::mutex> guard(m_lock);
              std::swap(m_value, old);
            }  // the old value (possibly an object) is dropped outside the lock
          } else {
            const std::optional<int32_t> bits = values::toInt(given);
            if (!bits) return fail(u"Flags", u"type mismatch on parameter 1", result, exception);
            m_flags = uint32_t(*bits);
          }
          script::clearResult(result);
          return 0;
        }
        if ((flags & 3u) && count == 0) {
          if (isValue)
            script::putResult(result, current());
          else
            script::putResult(result, Value{int32_t(m_flags.load())});
          return 0;
        }
      }
      return script::notMember(name, u"MZSCR.Symbol", flags, result, exception);
    } catch (...) {
      return 1;  // allocation failure
    }
  }

 private:
  ~SymbolC() = default;

  Value current() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_value;
  }

  static uint32_t fail(const std::u16string& member, const std::u16string& description, mzComVariantC& result,
                       mzEngineUnknownI*& exception) {
    script::clearResult(result);
    script::storeException(exception, script::newException(u"'" + member + u"' on object 'MZSCR.Symbol'", description, 1));
    return 1;
  }

  std::atomic<int32_t> m_count{1};
  std::atomic<uint32_t> m_flags{0};
  std::mutex m_lock;
  Value m_value;
};

}  // namespace

mzEngineUnknownI* createSymbol(const mzEngineIIDS& classId) {
  if (!idEqual(classId, kSymbolClass)) return nullptr;
  try {
    return static_cast<mzEngineSymbolRefI*>(new SymbolC());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korv::engine
