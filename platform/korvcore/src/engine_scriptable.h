#pragma once
// Shared inside of the engine's objects that answer calls by name (the scriptable objects and the
// script symbol reference): exception objects, and reading and writing the callers' one-handle
// names, argument arrays and result variants.
#include <cstdint>
#include <string>

#include "korvcore/scriptable.h"
#include "value_model.h"

namespace korv::script {

// A new exception object (count 1) answering "mzIUnknown" and "mzIException".
mzEngineUnknownI* newException(const std::u16string& source, const std::u16string& description, int32_t code);

// Stores `exception` (whose reference the slot takes over) into a caller's exception slot and
// releases what the slot held.
void storeException(mzEngineUnknownI*& slot, mzEngineUnknownI* exception);

// The text of a caller's mzComStringC.
std::u16string textOf(const mzComStringC& text);

// The values of a caller's mzComVariantArrayC (null for a null handle).
const values::ArrayValue* argumentsOf(const mzComVariantArrayC& arguments);

// Writes a copy of `value` into a caller's mzComVariantC (creating its value object when it has
// none) / empties it.
void putResult(mzComVariantC& result, const values::Value& value);
void clearResult(mzComVariantC& result);

// Member and class names: equal ignoring the case of ASCII letters.
bool sameName(const std::u16string& a, const std::u16string& b);

// The "is not member" failure of a call that no member accepted: clears the result and, unless
// the flags hold 0x100, stores the exception; returns 4.
uint32_t notMember(const std::u16string& name, const std::u16string& className, uint32_t flags, mzComVariantC& result,
                   mzEngineUnknownI*& exception);

}  // namespace korv::script
