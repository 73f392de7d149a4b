#pragma once
// Shared steps of the part document builder's two files.
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzstring.h"
#include "inventor/wrappers.h"

class invLocalData3dC;

namespace partdocSteps {

// A creation warning; its text is also added as a line to the build's message, so that the
// caller can tell the user what the build left out.
void warn(invLocalData3dC* localData, KorvCadXchg::warnLevel level, const mzComStringC& source,
          const mzComStringC& message, const char* file, int line);
// A line of the build's message.
void note(invLocalData3dC* localData, const mzComStringC& text);
// Closes the document without saving, after a failure; the global transaction in it is ended
// first. Errors of the host here are not raised: the failure that led here is the caller's.
void closeUnsaved(const inventor::DocumentPtr& doc, invLocalData3dC* localData);

}  // namespace partdocSteps
