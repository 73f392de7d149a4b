// The builders' shared routines: part colour asset, translation, trace line, settings holder.
#include "ifaces/inventor/libs/geomcore/build3dmates_support.h"

#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

// Small helpers for the document builders, with no state shared between calls: one hands a colour
// to the asset lookup, one wraps translation, one writes a trace line and one pairs settings with
// the host application. The colour is passed on unscaled, so a caller holding components from 0 to
// 1 multiplies them by 255 first, as the part builder does.
AssetPtr getPartColorAsset(const vectorC3d<double>& colour, double transparency, const PartDocumentPtr& partDocument) {
  if (!partDocument) _com_issue_error(E_POINTER);
  return getOrCreateColorAsset(partDocument.Assets(), partDocument.ComponentDefinitions(), colour.x, colour.y, colour.z,
                               transparency);
}

mzComStringC translateForModule(const char* text) {
  // The context is the build's own name ("hostbridge2021_64"), under which its texts are kept.
  return invtoolsValues::translateModuleText(text ? text : "");
}

void traceLeaveCallNoText(const void* /*result*/, const char* file, const char* signature, int line,
                          const char* callText, int level) {
  // Leaving here first spares building the message strings when the level is not admitted.
  if (!mzComLogAdmits(&mzComLogLevel, level)) return;
  mzComLogWrite(&mzComLogLevel, level, file, signature, line,
                mzComStringC("Leave Call ") + mzComStringC(callText ? callText : "") + mzComStringC(" -> unknown"));
}

creationSettingsHolderS::creationSettingsHolderS(ApplicationPtr app,
                                                 const mDocumentCreationOptionSettingsC& creationSettings)
    : settings(), application(std::move(app)) {
  settings = creationSettings;
}
