// The host's per-class dispatch tables, expanded from the member tables (tables/all.def), and the
// list of all classes.
#include "platform/inventor/core/handlers.h"

#define HOST_TABLE "platform/inventor/tables/all.def"
#include "platform/inventor/core/expand.inc"

const hostClassS* const kHostClasses[] = {
#define HOST_CLASS(C, Base, Type, Iid) &kHostClass_##C,
#include "platform/inventor/tables/all.def"
    nullptr};
