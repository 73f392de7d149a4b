// Class-info records of the export manager and its history entries.
#include "ifaces/libs/KorvCadProxies/cadexportmanager.h"

namespace KorvCadProxies {

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexporthistoryentry.def"
CAD_DEFINE_INTERFACE(cadExportHistoryEntry, proxyObjectC)

#include "ifaces/libs/KorvCadProxies/expand/members.h"
#include "ifaces/libs/KorvCadProxies/tables/cadexportmanager.def"
CAD_DEFINE_INTERFACE(cadExportManager, proxyObjectC)

}  // namespace KorvCadProxies
