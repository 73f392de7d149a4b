// The host document tools (see invtools.h).
#include "ifaces/inventor/libs/geomcore/invtools.h"

// ---- document properties, expressions, registries, negative members ----

// ---- geometry helpers, document utilities, error report messages, small tools ----
