#pragma once
// Calls by name that the engine makes itself (signal connections, the catalogue's services calling
// back into objects they were handed), and reading of the arguments of calls made on the engine's
// own dispatch objects.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_scriptable.h"
#include "value_model.h"

namespace korv::engine {

// Calls `member` by name on the object's "mzIDispatch" with copies of `arguments`. Returns the
// callee's status, 1 when the object is null or answers no "mzIDispatch". `result` (optional)
// receives the value the callee left; `exception` (optional) the callee's exception.
uint32_t callByName(mzEngineUnknownI* object, const std::u16string& member, uint32_t flags,
                    const std::vector<values::Value>& arguments, values::Value* result = nullptr,
                    values::ObjectRef* exception = nullptr);

// Reads of one argument: a string value; an object value (null for an empty object); nullopt when
// the argument is missing or of another kind.
std::optional<std::u16string> stringArgument(const values::ArrayValue* arguments, size_t index);
std::optional<values::ObjectRef> objectArgument(const values::ArrayValue* arguments, size_t index);
size_t argumentCount(const values::ArrayValue* arguments);

// Fails a call on one of the engine's dispatch objects: clears the result, stores a new exception
// (source, description, code 1) in the caller's slot and returns `status`.
uint32_t failCall(const std::u16string& source, const std::u16string& description, mzComVariantC& result,
                  mzEngineUnknownI*& exception, uint32_t status = 1);

// Base of the engine's own objects answering calls by name: reference counting, the queries for
// "mzIUnknown" and "mzIDispatch", and invokeByName reading the member name and arguments before it
// hands the call to `call`. An exception escaping `call` (allocation failure) becomes status 1.
class DispatchObjectC : public mzEngineDispatchI {
 public:
  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override;
  int32_t addRef() override { return ++m_count; }
  int32_t release() override;
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exception) override;

 protected:
  struct CallS {
    std::u16string name;
    uint32_t flags;
    const values::ArrayValue* arguments;  // null for none
    mzComVariantC& result;
    mzEngineUnknownI*& exception;
    size_t count() const { return argumentCount(arguments); }
    bool is(const char16_t* member, uint32_t kinds, size_t argumentCount) const {
      return script::sameName(name, member) && (flags & kinds) != 0 && count() == argumentCount;
    }
    uint32_t answer(const values::Value& value) const {
      script::putResult(result, value);
      return 0;
    }
    uint32_t fail(const std::u16string& source, const std::u16string& description) const {
      return failCall(source, description, result, exception);
    }
  };
  virtual ~DispatchObjectC() = default;
  // The class name in "is not member" failures.
  virtual const char16_t* className() const = 0;
  virtual uint32_t call(CallS& call) = 0;
  uint32_t notMember(CallS& call) const;

 private:
  std::atomic<int32_t> m_count{1};
};

}  // namespace korv::engine
