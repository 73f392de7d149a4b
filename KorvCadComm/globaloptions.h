#pragma once
// Global options, the local context of calls into the engine's scripting side, and the conversion
// of a text between character sets through the engine.
//
// A local context is a new context of the engine's context service carrying the registered
// application object as the variable "UserApp". An API context entry (apiContextEntryC) activates
// a fresh local context for the scope of one operation and deactivates it on every way out,
// exceptions included. Nothing here throws; engine failures along the way are shown to the user
// through the engine (displayLastInvokeException) and the readers fall back to their defaults.
#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/mzcomapiptr.h"

// The engine's character-set conversion (same operations and order as the engine declares them).
inline const mzIIDS& IID_mzICharsetConverter() {
  static constexpr mzIIDS id = mzIIDSConst("mzICharsetConverter");
  return id;
}
class mzICharsetFactory : public mzIUnknown {
 public:
  virtual int32_t getConverter(const char* from, const char* to, mzIUnknown*& out) = 0;  // 3

 protected:
  ~mzICharsetFactory() = default;
};
MZ_INTERFACE_ID(mzICharsetFactory, IID_mzICharsetFactory)
class mzICharsetConverter : public mzIUnknown {
 public:
  virtual int32_t convert(const mzComStringC& input, mzComStringC& output) = 0;  // 3

 protected:
  ~mzICharsetConverter() = default;
};
MZ_INTERFACE_ID(mzICharsetConverter, IID_mzICharsetConverter)

namespace KorvCadComm {

// One context object of the engine's context service.
using contextC = mzComApiPtrT<mzIDispatchC>;

// A new context holding "UserApp"; empty when the context service or the context cannot be made.
contextC getLocalContext();

// Activates a fresh local context for its scope ("activate" on entry, "Deactivate" on leaving).
class apiContextEntryC {
 public:
  apiContextEntryC();
  ~apiContextEntryC();
  apiContextEntryC(const apiContextEntryC&) = delete;
  apiContextEntryC& operator=(const apiContextEntryC&) = delete;

  // The context in force (empty when none could be made).
  const mzIDispatchC& context() const { return m_context.get(); }

 private:
  contextC m_context;
};

// The configuration object of one application name; empty when the configuration service is
// missing or "GetConfig" failed, and every read then falls back to its default.
class globalOptionsC : public mzComApiPtrT<mzIDispatchC> {
 public:
  globalOptionsC() = default;
  explicit globalOptionsC(const mzIDispatchC& configuration) : mzComApiPtrT<mzIDispatchC>(configuration) {}

  // The option's value; a copy of defaultValue when the call fails or the option is missing.
  mzComVariantC getOption(const mzComStringC& section, const mzComStringC& key,
                          const mzComVariantC& defaultValue) const;
  // The option's array (an object holding one is read through its default value); an empty array
  // in every other case.
  mzComVariantArrayC getOptionArray(const mzComStringC& section, const mzComStringC& key) const;
  // The keys the configuration lists for the two texts ("GetGlobalOptionKeys"); empty on failure.
  mzComVariantArrayC getOptionKeys(const mzComStringC& first, const mzComStringC& second) const;

 private:
  mzComVariantArrayC readArray(const char* trace, const char* method, const mzComStringC& first,
                               const mzComStringC& second) const;
};

// Opens the configuration of `applicationName` ("OpenWithConfigName"), or the default one ("Open")
// for an empty name. Callers pass the module's context name.
globalOptionsC getGlobalOptions(const mzComStringC& applicationName);

// Converts `input` from one character set to another into `output`: 1 when converted, 0 otherwise
// (`output` then holds a copy of `input`).
int convertString(const char* fromCharset, const mzComStringC& input, const char* toCharset, mzComStringC& output);

}  // namespace KorvCadComm
