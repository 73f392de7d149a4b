#pragma once
// The atom table's inner access for window properties.
#include <string>

#include "win/types.h"

// The key under which a window property of this name (a string or MAKEINTATOM) is kept: the atom's
// name as first added. Empty for a null name or an unknown atom; `add` adds a string name's atom.
std::u16string korvPropertyKey(LPCWSTR name, bool add);
