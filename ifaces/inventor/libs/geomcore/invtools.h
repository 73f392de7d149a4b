#pragma once
// The host document tools the builders call: document and ident properties, expressions and the
// creation-option attribute map, builder registries, negative members (first block); geometry
// helpers, document utilities, error report messages, small document tools and placement by
// command (second block).
#include "inventor/wrappers.h"

// ---- document properties, expressions, registries, negative members ----

// ---- geometry helpers, document utilities, error report messages, small tools ----
