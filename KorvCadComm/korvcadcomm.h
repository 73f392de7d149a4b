#pragma once
// Start and stop of the catalogue connection, and its process-wide state: the registered
// application object, the cached catalogue menu, the context name (the registered application's
// name, the translation context of the add-in's texts) and whether the application start completed.
//
// All of it is used on the host's user-interface thread; the engine's start count is guarded by the
// core runtime. No function here throws: every failure is a false result.
#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/mzcomapiptr.h"
#include "KorvCore/loader/mzcomdsp.h"

namespace KorvCadComm {

// Starts the engine for the add-in: true when this call started it. Every call counts as a start,
// also one that finds the engine already started (false then); only a start that reached the
// engine counts.
bool KorvCadCommInit(int startMode);
// Asks the engine's service framework to quit; true when the request was sent or there is no
// framework to send it to, false when the engine or its application manager cannot be reached.
bool KorvCadCommServiceQuit();
// Hands the application object over for termination (flags 128), clears the initialised flag and
// undoes one start: true when this call stopped the engine.
bool KorvCadCommTerm();
// True when the engine's context service and configuration service can both be created.
bool KorvCadEnvironmentCheck();

// ---- process-wide state --------------------------------------------------------------------------
// The registered application object's API pointer (empty until registered and after the engine
// stopped).
mzComApiPtrT<mzIDispatchC>& applicationObjectPointer();
mzIDispatchC applicationObject();
// The cached catalogue menu object.
mzComApiPtrT<mzIDispatchC>& menuCache();
// The context name; empty until an application was registered.
mzComStringC getContextName();
void setContextName(const mzComStringC& name);
bool applicationInitialised();
void setApplicationInitialised(bool value);

}  // namespace KorvCadComm
