// Placing a file interactively through the host's own place commands (see invtools.h).
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;

namespace {

// The command manager's private event that hands a file to the next place command.
constexpr int32_t kPlaceFileEvent = 6657;

}  // namespace

mzComStringC placeComponentCommand(const mzComStringC& fileName) {
  const mzComStringC extension = mzComPathC(fileName).extension();
  return extension == mzComStringC("ide") ? mzComStringC("PartiFeatureInsertCmd")
                                          : mzComStringC("AssemblyPlaceComponentCmd");
}

void placeComponent(const ApplicationPtr& app, const mzComStringC& fileName) {
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Enter PlaceComponent");
  try {
    DocumentPtr doc = app.ActiveDocument();
    if (!doc) return;
    CommandManagerPtr commands = app.CommandManager();
    if (!commands) return;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Add to clipboard");
    commands.PostPrivateEvent(kPlaceFileEvent, _variant_t(fileName.toBstr()));
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Process message queue");
    ControlDefinitionsPtr definitions = commands.ControlDefinitions();
    if (!definitions) return;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Get command");
    ControlDefinitionPtr definition(definitions.Item(_variant_t(placeComponentCommand(fileName).toBstr())));
    if (!definition) return;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Execute");
    definition.Execute(true);
  } catch (...) {
    // What was handed to the command manager stays there; the user simply sees no command start.
    KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnMinor, mzComStringC("Exception"),
                                         mzComStringC("PlaceComponent failed"), KorvCadComm::getContextName(),
                                         __FILE__, __PRETTY_FUNCTION__, __LINE__);
  }
}
