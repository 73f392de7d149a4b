#pragma once
// Script modules of the catalogue's engine: evaluating an expression through the comm service and
// finding or loading a script module through the script manager ("brxtools.scriptmanager").
//
// Nothing throws. A missing comm service or script manager gives 0 or an empty handle silently;
// only a failed evaluation is shown to the user.
#include "KorvCadComm/invokehelpers.h"

namespace KorvCadComm {

// 1 with `result` set to the expression's value; 0 otherwise (`result` left alone).
int evalVBSExpression(const mzComStringC& expression, mzComVariantC& result);
// The loaded module of that name, or an empty handle.
mzIDispatchC getVBSModule(const mzComStringC& moduleName);
// Loads a module (the script manager decides whether `source` is a file or script text) and
// returns it; an empty handle when the load answers 0.
mzIDispatchC loadVBSModule(const mzComStringC& source, const mzComStringC& moduleName);

}  // namespace KorvCadComm
