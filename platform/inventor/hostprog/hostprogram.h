#pragma once
// The host program: `korvhost [options] [command]`.
//
// Options: --addin <file.addin>, --release <year> (major version = year - 1996), --ready-after <n>,
// --templates <dir>, --faults <rules> (also KORV_HOST_FAULTS), --no-step, --teamcenter (the Teamcenter
// integration add-in is listed), --report <file.json>.
// Commands: none (load, activate, ready, deactivate the add-in), `inspect <saved document>`.
// Exit codes: 0 all well, 1 a conversion failed, 2 the add-in was not loaded or not activated, 3 usage.
#include <iosfwd>

int runHostProgram(int argc, char** argv, std::ostream& out, std::ostream& err);
