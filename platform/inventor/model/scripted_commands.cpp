// The scripted user's button presses and placements.
#include "platform/inventor/model/scripteduser.h"

#include <cstdlib>

#include "inventor/wrappers.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/commands.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/uistate.h"

namespace {

// Carries out two actions of a scripted user: pressing a button found by its internal name, and
// placing what the running command holds at a point. Both set the message and an HRESULT on each
// return. Placement needs ui.running to be set beforehand and clears it only on success, so a
// failed attempt can be repeated. A coordinate must be a number to its last character: "1.5"
// passes, "1.5cm" and empty text do not.
bool number(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

// Falls back to the name of the HRESULT when the error has no description.
std::string comMessage(const _com_error& e) {
  const _bstr_t d = e.Description();
  return d.length() ? hostUtf8(std::u16string(static_cast<const char16_t*>(d))) : hostHResultName(e.Error());
}

}  // namespace

HRESULT hostUserPress(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  if (args.size() != 1) {
    message = "press takes the internal name of one button";
    return E_INVALIDARG;
  }
  hostControlDefinitionC* d = app.ui().definitionByName(hostUtf16(args[0]));
  if (!d) {
    message = "no button named \"" + args[0] + "\"";
    return E_INVALIDARG;
  }
  // Holds the definition while its handlers run, since it is read again afterwards for the
  // message.
  hostRefT<hostControlDefinitionC> keep(d);
  try {
    const int took = d->run();
    message = d->info().hostCommand ? "ran " + args[0] : "pressed " + args[0] + " (" + std::to_string(took) + " handlers)";
    return S_OK;
  } catch (const hostErrorC& e) {
    message = e.what();
    return e.hr();
  }
}

// Without arguments the point is the origin.
HRESULT hostUserPlace(hostApplicationC& app, const hostUserArgsT& args, std::string& message) {
  double p[3] = {0, 0, 0};
  if (!args.empty()) {
    if (args.size() != 3 || !number(args[0], &p[0]) || !number(args[1], &p[1]) || !number(args[2], &p[2])) {
      message = "place takes no point or the three coordinates x y z";
      return E_INVALIDARG;
    }
  }
  hostUiStateC& ui = app.ui();
  // A copy, because ui.running is reset before the file name goes into the message.
  const hostRunningCommandS running = ui.running;
  if (running.kind == hostRunningCommandS::kindE::none) {
    message = "no place command is running";
    return E_FAIL;
  }
  hostDocumentC* doc = app.activeDocument();
  if (running.kind == hostRunningCommandS::kindE::insertIFeature) {
    if (!doc || doc->type() != kDocumentTypePart) {
      message = "the iFeature is inserted into a part, and no part is active";
      return E_FAIL;
    }
    // The insertion is only recorded here; the part itself is not changed.
    ui.iFeatureInserts.push_back({doc->displayName(), running.file, p[0], p[1], p[2]});
    ui.running = {};
    message = "inserted " + hostUtf8(running.file);
    return S_OK;
  }
  if (!doc || doc->type() != kDocumentTypeAssembly) {
    message = "the component is placed in an assembly, and no assembly is active";
    return E_FAIL;
  }
  try {
    inventor::ApplicationPtr a(app.dispatchObject(), false);
    inventor::MatrixPtr m = a.TransientGeometry().CreateMatrix();
    // Cells count from 1 and column 4 holds the translation: point 1 2 3 fills (1,4), (2,4) and
    // (3,4), and the component stays unrotated.
    for (int row = 0; row < 3; ++row) m.SetCell(row + 1, 4, p[row]);
    inventor::AssemblyDocumentPtr asmDoc(a.ActiveDocument());
    inventor::ComponentOccurrencePtr occ = asmDoc.ComponentDefinition().Occurrences().Add(running.file, m);
    ui.running = {};
    message = "placed " + hostUtf8(std::u16string(static_cast<const char16_t*>(occ.Name())));
    return S_OK;
  } catch (const _com_error& e) {
    message = comMessage(e);
    return e.Error();
  }
}
