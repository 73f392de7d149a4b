#pragma once
// Call-trace writers and small bodies that the whole library shares.
#include <cstdint>
#include <typeinfo>

#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzvariant.h"

namespace KorvCadWin {

// When the module's log level admits `level`: writes "Leave Call " + callText + " -> " + the result
// as an unsigned decimal number. Returns the result, so a traced call can end with
//   return traceLeaveCallLong(hr, __FILE__, __PRETTY_FUNCTION__, __LINE__, callText, mzLOG_TRACE);
int32_t traceLeaveCallLong(int32_t result, const char* sourceFile, const char* signature, int32_t line,
                           const mzComStringC& callText, int32_t level);
// The same line with "unknown" in place of the result, for results that have no text.
void traceLeaveCallUnknown(const char* sourceFile, const char* signature, int32_t line, const mzComStringC& callText,
                           int32_t level);

// Appends a string variant made from the (UTF-8) text; returns the array.
mzComVariantArrayC& appendText(mzComVariantArrayC& array, const char* text);

}  // namespace KorvCadWin

// One element of a proxy method stub's signature array: the run-time type record of one type
// (result first, then the arguments in order).
class proxySignatureEntryC {
 public:
  proxySignatureEntryC(const std::type_info& type) noexcept : m_type(&type) {}
  const std::type_info* type() const noexcept { return m_type; }

 private:
  const std::type_info* m_type;
};
