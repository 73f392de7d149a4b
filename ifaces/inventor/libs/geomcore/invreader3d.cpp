#include "ifaces/inventor/libs/geomcore/invreader3d.h"

invReader3dC::invReader3dC() : metaReaderC(), m_lastPingStatus(0) {}

invReader3dC::~invReader3dC() = default;

void invReader3dC::exeNode(metaTreePtrT node, void* data, int forceClass) {
  if (const invReaderDataS* build = getBuildData(); build && build->watchdog) {
    mzComVariantC result;
    m_lastPingStatus = mzComCallByName(build->watchdog, mzComStringC("ping"), mzComVariantArrayC(), result);
  }
  metaReaderC::exeNode(node, data, forceClass);
}
