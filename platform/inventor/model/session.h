#pragma once
// The session state of the application that builds switch and switch back: the input settings'
// interaction switch, the user-interface manager's lock and the sketch being edited; and the
// objects that answer for them.
#include <cstdint>

#include "platform/inventor/core/hostobject.h"

class hostDocumentC;

struct hostSessionS {
  bool interactionOff = false;           // InputSettings.InteractionOff
  bool userInteractionDisabled = false;  // UserInterfaceManager.UserInteractionDisabled
  // The sketch in edit and its document (weak: cleared when the document closes), or none.
  hostDocumentC* editDocument = nullptr;
  uint32_t editSketch = 0;
};

// The environment names the user-interface manager answers.
inline constexpr const char16_t* kHostSketchEnvironment = u"PMxPartSketchEnvironment";
inline constexpr const char16_t* kHostPartEnvironment = u"PMxPartEnvironment";
inline constexpr const char16_t* kHostAssemblyEnvironment = u"PMxAssemblyEnvironment";
inline constexpr const char16_t* kHostDrawingEnvironment = u"PMxDrawingEnvironment";
inline constexpr const char16_t* kHostNoDocumentEnvironment = u"PMxNoDocumentEnvironment";

// The sketch in edit, when its document is still open and the sketch still there; else none
// (and the session forgets it).
bool hostEditSketch(hostApplicationC& app, hostDocumentC** doc, uint32_t* sketch);
// The name of the active environment: the sketch environment while a sketch is in edit, else
// that of the active document's type.
const char16_t* hostActiveEnvironment(hostApplicationC& app);

class hostInputSettingsC final : public hostObjectC {
 public:
  explicit hostInputSettingsC(hostApplicationC& app);
  void getInteractionOff(hostCallC& call);
  void putInteractionOff(hostCallC& call);
};

class hostUserInterfaceManagerC final : public hostObjectC {
 public:
  explicit hostUserInterfaceManagerC(hostApplicationC& app);
  void getActiveEnvironmentName(hostCallC& call);
  void getUserInteractionDisabled(hostCallC& call);
  void putUserInteractionDisabled(hostCallC& call);
  // Its events source (model/docevents.cpp).
  void getUserInterfaceEvents(hostCallC& call);
};
