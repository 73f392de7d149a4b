#pragma once
// The command manager. Its control definitions, host commands and private events are in
// model/commands.cpp; the selection and user-input event sources it hands out are in
// model/selection.cpp.
#include <string>

#include "platform/inventor/core/collection.h"
#include "platform/inventor/model/events.h"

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

// Item by position or by internal name; AddButtonDefinition.
class hostControlDefinitionsC final : public hostCollectionC {
 public:
  explicit hostControlDefinitionsC(hostApplicationC& app);
  void AddButtonDefinition(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
};

// A control definition: one of the host's own commands, or an add-in's button, whose Execute (and
// the user's press) fires OnExecute to the sinks of its button-definition events.
class hostControlDefinitionC final : public hostEventSourceC {
 public:
  struct infoS {
    std::u16string displayName, internalName, clientId, description, tooltip;
    int32_t buttonDisplay = 43011;
    bool standardIcon = false, largeIcon = false;
    bool hostCommand = false;  // the host's own: Execute runs it, Delete is refused
  };
  hostControlDefinitionC(hostApplicationC& app, infoS info);

  void Execute(hostCallC& call);
  void getInternalName(hostCallC& call);
  void getDisplayName(hostCallC& call);
  void putDisplayName(hostCallC& call);
  void getEnabled(hostCallC& call);
  void putEnabled(hostCallC& call);
  void getClientId(hostCallC& call);
  void getDescriptionText(hostCallC& call);
  void getTooltipText(hostCallC& call);
  void Delete(hostCallC& call);
  void getButtonDisplay(hostCallC& call);
  void getHasStandardIcon(hostCallC& call);
  void getHasLargeIcon(hostCallC& call);

  const infoS& info() const noexcept { return m_info; }
  bool enabled() const noexcept { return m_enabled; }
  // Runs the command: the host's own command, or OnExecute to the button's sinks (the number that
  // took it). Throws hostErrorC when disabled or when the host command cannot start.
  int run();
  void markDeleted() noexcept { m_deleted = true; }

 protected:
  void checkAlive() const override;

 private:
  void runHostCommand();
  infoS m_info;
  bool m_enabled = true;
  bool m_deleted = false;
};

using hostButtonDefinitionC = hostControlDefinitionC;

// The host's own control definitions, made with the application's user-interface state.
void hostAddHostCommands(hostApplicationC& app, std::vector<hostRefT<hostControlDefinitionC>>& definitions);
