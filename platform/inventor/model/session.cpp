// Input settings, the user-interface manager's lock and environment, the sketch in edit.
#include "platform/inventor/model/session.h"

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/part.h"

extern const hostClassS kHostClass_InputSettings;
extern const hostClassS kHostClass_UserInterfaceManager;

bool hostEditSketch(hostApplicationC& app, hostDocumentC** doc, uint32_t* sketch) {
  hostSessionS& s = app.session();
  hostDocumentC* d = s.editDocument;
  if (d && !d->closed() && d->partState() && d->partState()->model.sketch(s.editSketch)) {
    if (doc) *doc = d;
    if (sketch) *sketch = s.editSketch;
    return true;
  }
  s.editDocument = nullptr;
  s.editSketch = 0;
  return false;
}

const char16_t* hostActiveEnvironment(hostApplicationC& app) {
  if (hostEditSketch(app, nullptr, nullptr)) return kHostSketchEnvironment;
  const hostDocumentC* d = app.activeDocument();
  if (!d) return kHostNoDocumentEnvironment;
  switch (d->type()) {
    case kDocumentTypeAssembly: return kHostAssemblyEnvironment;
    case kDocumentTypeDrawing: return kHostDrawingEnvironment;
    default: return kHostPartEnvironment;
  }
}

void hostApplicationC::getInputSettings(hostCallC& call) { call.setResultObject(new hostInputSettingsC(*this)); }
void hostApplicationC::getUserInterfaceManager(hostCallC& call) {
  call.setResultObject(new hostUserInterfaceManagerC(*this));
}

hostInputSettingsC::hostInputSettingsC(hostApplicationC& app) : hostObjectC(kHostClass_InputSettings, &app) {}
void hostInputSettingsC::getInteractionOff(hostCallC& call) { call.setResult(app().session().interactionOff); }
void hostInputSettingsC::putInteractionOff(hostCallC& call) { app().session().interactionOff = call.flag(0); }

hostUserInterfaceManagerC::hostUserInterfaceManagerC(hostApplicationC& app)
    : hostObjectC(kHostClass_UserInterfaceManager, &app) {}
void hostUserInterfaceManagerC::getActiveEnvironmentName(hostCallC& call) {
  call.setResult(std::u16string(hostActiveEnvironment(app())));
}
void hostUserInterfaceManagerC::getUserInteractionDisabled(hostCallC& call) {
  call.setResult(app().session().userInteractionDisabled);
}
void hostUserInterfaceManagerC::putUserInteractionDisabled(hostCallC& call) {
  app().session().userInteractionDisabled = call.flag(0);
}
