#pragma once
// Direct access to the catalogue application's object "Korvadesk.application": getting it (and
// raising its main window), lowering its main window behind the CAD window, opening a catalogue
// project by its part identifier, and the operations of an API pointer holding the application.
//
// An application that is not running gives an empty handle or false; nothing is shown, except by
// the API pointer operations, which show engine failures through the catalogue connection.
#include "KorvCadComm/invokehelpers.h"
#include "KorvCadComm/mzcomapiptr.h"

namespace KorvCadXchg {

// The application object, or an empty handle. raiseWindow not 0: its main window is raised.
mzIDispatchC getKorvaDesk(int raiseWindow);
// Lowers the main window ("MainWindow", its "Widget", "lower"); true when the application was reached.
bool lowerKorvaDesk();
// Raises the main window ("MainWindow", "RaiseWindow"); true when the application was reached.
bool raiseKorvaDesk();
// "OpenProjectFileByMident"; true for any non-zero integer answer.
bool openKorvaDeskProjectByMIdent(const mzComStringC& mident, int raiseWindow);

// An engine API pointer whose handle is the application object.
class korvaDeskApiPtrC : public KorvCadComm::mzComApiPtrT<mzIDispatchC> {
 public:
  korvaDeskApiPtrC() = default;
  explicit korvaDeskApiPtrC(const mzIDispatchC& application) : mzComApiPtrT<mzIDispatchC>(application) {}

  // Each true only for the integer answer 1; a failed call or an answer that is no integer is
  // shown and gives false.
  bool activateApplication() const;
  bool exportFile(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third) const;
  // activate not 0: activateApplication first (its result is ignored).
  bool openProjectFileByMident(const mzComStringC& mident, int activate) const;
};

}  // namespace KorvCadXchg
