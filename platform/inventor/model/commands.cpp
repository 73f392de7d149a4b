// The command manager: control definitions, host commands and private events.
#include "platform/inventor/model/commands.h"

#include "platform/inventor/model/application.h"

extern const hostClassS kHostClass_CommandManager;

hostCommandManagerC::hostCommandManagerC(hostApplicationC& app) : hostObjectC(kHostClass_CommandManager, &app) {}
