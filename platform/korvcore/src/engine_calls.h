#pragma once
// Calls by name that the engine makes itself (signal connections, the catalogue's services calling
// back into objects they were handed), and reading of the arguments of calls made on the engine's
// own dispatch objects.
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

}  // namespace korv::engine
