#pragma once
// The CAD proxy interfaces of the services: the scripting root, the object factory and builder,
// attributes, commands, constants, dialogs, documents, events, distance analysis, options, the
// native check-in, the export manager, the CAD instance manager with its start and proxy
// information, with the interfaces of cadgeometryproxies.h.
#include "ifaces/libs/KorvCadProxies/caddistanceanalysis.h"
#include "ifaces/libs/KorvCadProxies/cadexportmanager.h"
#include "ifaces/libs/KorvCadProxies/cadgeometryproxies.h"
#include "ifaces/libs/KorvCadProxies/cadmanager.h"
#include "ifaces/libs/KorvCadProxies/cadnativecheckin.h"
#include "ifaces/libs/KorvCadProxies/cadobjectfactory.h"
#include "ifaces/libs/KorvCadProxies/cadoption.h"
#include "ifaces/libs/KorvCadProxies/cadproxyinfo.h"
#include "ifaces/libs/KorvCadProxies/cadscriptingroot.h"
#include "ifaces/libs/KorvCadProxies/cadstartinfo.h"
