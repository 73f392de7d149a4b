#pragma once
// The command manager. Its control definitions, host commands and private events are in
// model/commands.cpp; the selection and user-input event sources it hands out are in
// model/selection.cpp.
#include "platform/inventor/core/hostobject.h"

class hostCommandManagerC final : public hostObjectC {
 public:
  explicit hostCommandManagerC(hostApplicationC& app);

  // ---- handlers: control definitions, host commands, private events (model/commands.cpp) ----
  void PostPrivateEvent(hostCallC& call);
  void getControlDefinitions(hostCallC& call);
  void ClearPrivateEvents(hostCallC& call);

  // ---- handlers: selection and user input (model/selection.cpp) ----
  void getUserInputEvents(hostCallC& call);
  void CreateInteractionEvents(hostCallC& call);
};
