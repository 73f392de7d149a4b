#pragma once
// The user-interface tree as the host program and tests print it: command bars with their
// controls, ribbons with tabs, panels and command controls, each item with its client id.
#include <iosfwd>

class hostApplicationC;

// Writes the tree as indented text lines, or (json) as one JSON value.
void hostWriteUiTree(hostApplicationC& app, std::ostream& out, bool json);
