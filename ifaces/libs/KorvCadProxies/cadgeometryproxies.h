#pragma once
// The CAD proxy interfaces: the model object base (cadobject.h), the geometry items and
// containers (cadgeometryitem.h, cadvertex.h, cadedge.h, cadface.h, cadgeometry.h), model
// definitions, feature definitions, model representations and selections, the selection workflow
// (cadselectionmanager.h and the headers it includes) and the windows (cadwindow.h).
#include "ifaces/libs/KorvCadProxies/cadobject.h"
#include "ifaces/libs/KorvCadProxies/cadgeometry.h"
#include "ifaces/libs/KorvCadProxies/cadmodeldefinition.h"
#include "ifaces/libs/KorvCadProxies/cadfeaturedefinition.h"
#include "ifaces/libs/KorvCadProxies/cadmodelrepresentation.h"
#include "ifaces/libs/KorvCadProxies/cadselection.h"
#include "ifaces/libs/KorvCadProxies/cadselectionmanager.h"
#include "ifaces/libs/KorvCadProxies/cadwindow.h"
