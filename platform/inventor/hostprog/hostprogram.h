#pragma once
// The host program: `korvhost [options] [command]`.
//
// Options: --addin <file.addin>, --release <year> (major version = year - 1996), --ready-after <n>,
// --templates <dir>, --faults <rules> (also KORV_HOST_FAULTS), --no-step (saves keep no STEP file),
// --teamcenter (the Teamcenter integration add-in is listed), --script <file> (one action a line,
// model/scripteduser.h), --report <file.json>; the conversion request's --target <folder> (default
// the current one), --mode <mode> (default "offline"), --batched, --command <name> (default
// "META3DV2"), --no-watchdog.
// Commands: none (load, activate, ready, deactivate the add-in), `convert <meta file>` (through the
// add-in's object in the engine's object table, after ready), `inspect <saved document>`.
// Exit codes: 0 all well, 1 a conversion or a script action failed, 2 the add-in was not loaded or
// not activated, 3 usage (also a script line with an unknown action).
#include <iosfwd>

int runHostProgram(int argc, char** argv, std::ostream& out, std::ostream& err);
