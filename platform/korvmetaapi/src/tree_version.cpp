#include "korvmetaapi/exports.h"

// Version of the tree library stand-in, for diagnostics.
KORV_TREE_EXPORT const char* korvMetaApiVersion() { return "KorvMetaApi stand-in 1"; }
