/*
 * Formats leave-call lines for the general log unit and writes them if its level admits them. Both
 * trace functions end in writeLeave, which builds the text only after the level check.
 */
#include "KorvCadWin/tracewriters.h"

#include "KorvCore/loader/mzlog.h"

namespace KorvCadWin {
namespace {

void writeLeave(const char* sourceFile, const char* signature, int32_t line, const mzComStringC& callText,
                int32_t level, const char* result) {
  if (!mzComLogAdmits(&mzComLogLevel, level)) return;
  mzComLogWrite(&mzComLogLevel, level, sourceFile, signature, line, "Leave Call " + callText + " -> " + result);
}

}  // namespace

int32_t traceLeaveCallLong(int32_t result, const char* sourceFile, const char* signature, int32_t line,
                           const mzComStringC& callText, int32_t level) {
  // Checked here as well, so a suppressed trace skips the number conversion. A result of -1 is
  // written as 4294967295. The temporary string lives until writeLeave returns, which keeps its
  // c_str() valid.
  if (mzComLogAdmits(&mzComLogLevel, level))
    writeLeave(sourceFile, signature, line, callText, level,
               mzComStringC::number(static_cast<unsigned>(static_cast<uint32_t>(result))).toStdString().c_str());
  return result;
}

void traceLeaveCallUnknown(const char* sourceFile, const char* signature, int32_t line, const mzComStringC& callText,
                           int32_t level) {
  writeLeave(sourceFile, signature, line, callText, level, "unknown");
}

mzComVariantArrayC& appendText(mzComVariantArrayC& array, const char* text) {
  return array.append(mzComVariantC(mzComStringC(text)));
}

}  // namespace KorvCadWin
