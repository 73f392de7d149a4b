#pragma once
// Requests the CAD side passes to the engine's exchange service ("iface.xchgservice") unchanged:
// the seamless dialog, a geometric search on a file and the native check-in of a document.
//
// Every failure is false. A failed call is shown through the catalogue connection; so is an answer
// of the seamless-dialog requests that is no integer. The search and check-in requests run inside
// an API context entry.
#include "KorvCadComm/invokehelpers.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace KorvCadXchg {

// "StartSeamlessDialog"() / "CloseSeamlessDialog"(): true only for the integer answer 1.
bool startSeamlessDialog();
bool closeSeamlessDialog();
// "startGeoSearch"(fileName, startupFolder): the answer as a boolean.
bool startGeoSearch(const mzComStringC& fileName, const mzComStringC& startupFolder);
// "NativeCheckin"(text): the answer as a boolean.
bool nativeCheckin(const mzComStringC& text);
// "postProcessNativeCheckin"(the node's script object, text); false without asking when the
// node has no script object.
bool postProcessNativeCheckin(metaTreePtrT& node, const mzComStringC& text);

}  // namespace KorvCadXchg
