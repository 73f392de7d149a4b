// The command manager: control definitions, host commands and private events.
#include "platform/inventor/model/commands.h"

#include "com/picture.h"
#include "inventor/dispids.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/transient.h"
#include "platform/inventor/model/uistate.h"

// Serves the automation calls that look up, add, run and delete command definitions, and queues
// the private events that feed the host's own commands. The lists live in the application's
// user-interface state; the manager and the collection made here add no data of their own, so two
// collections show the same definitions. Running an add-in's button fires OnExecute to its sinks,
// while a host command acts on the active document. A place or insert command needs its file event
// posted before it runs, and then leaves its kind and file in the running state.
extern const hostClassS kHostClass_CommandManager;
extern const hostClassS kHostClass_ControlDefinitions;
extern const hostClassS kHostClass_ButtonDefinition;

namespace {

// An icon argument: left out, empty or null is no icon; a picture (IPictureDisp) is kept as "has an
// icon" and not drawn; anything else is E_INVALIDARG.
bool iconArg(const hostCallC& call, size_t i, const char* which) {
  // The result is false for no icon and true for a picture; the caller stores just that flag, and
  // `which` serves the error text alone.
  if (call.isMissing(i)) return false;
  const VARIANT& v = call.arg(i);
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return false;
  IUnknown* object = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
  // An object variant that holds a null pointer counts as no icon. This test must come before the
  // next one, which would refuse the same null pointer as not being a picture.
  if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && !object) return false;
  void* picture = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IPictureDisp, &picture)) || !picture)
    throw hostErrorC(E_INVALIDARG, std::string("The ") + which + " icon must be a picture");
  // QueryInterface added a reference to the picture; it is given back at once because the picture
  // itself is not kept.
  static_cast<IUnknown*>(picture)->Release();
  return true;
}

}  // namespace

hostCommandManagerC::hostCommandManagerC(hostApplicationC& app) : hostObjectC(kHostClass_CommandManager, &app) {}

void hostApplicationC::getCommandManager(hostCallC& call) { call.setResultObject(new hostCommandManagerC(*this)); }

void hostCommandManagerC::PostPrivateEvent(hostCallC& call) {
  hostPrivateEventS e;
  e.type = call.i4(0);
  e.value = call.arg(1);
  // Checking the type on posting lets runHostCommand read `bstrVal` later without looking at the
  // variant's type again. Events of other types are queued with whatever value they carry.
  if (e.type == kHostPrivateEventFile && e.value.vt != VT_BSTR)
    throw hostErrorC(E_INVALIDARG, "The file of a place command must be given as text");
  app().ui().privateEvents.push_back(std::move(e));
}

// Clears the queue; a command already running keeps the file it took.
void hostCommandManagerC::ClearPrivateEvents(hostCallC&) { app().ui().privateEvents.clear(); }

void hostCommandManagerC::getControlDefinitions(hostCallC& call) {
  call.setResultObject(new hostControlDefinitionsC(app()));
}

// ---- control definitions ----

hostControlDefinitionsC::hostControlDefinitionsC(hostApplicationC& app)
    : hostCollectionC(kHostClass_ControlDefinitions, &app) {}
int32_t hostControlDefinitionsC::itemCount() const { return static_cast<int32_t>(app().ui().definitions.size()); }
// Positions count from 1, so index 1 reads element 0; the index must lie between 1 and
// itemCount(). The list keeps its own reference, hence the AddRef for the one handed to the
// caller.
hostObjectC* hostControlDefinitionsC::itemAt(int32_t index) {
  hostObjectC* d = app().ui().definitions[static_cast<size_t>(index - 1)].get();
  d->AddRef();
  return d;
}
// An unknown name gives null, not an error.
hostObjectC* hostControlDefinitionsC::itemByName(const std::u16string& name) {
  hostObjectC* d = app().ui().definitionByName(name);
  if (d) d->AddRef();
  return d;
}

// Reads the arguments first and checks them afterwards, so a refused call leaves the list of
// definitions unchanged. The command type is checked for being negative but is not stored.
void hostControlDefinitionsC::AddButtonDefinition(hostCallC& call) {
  hostControlDefinitionC::infoS info;
  info.displayName = call.text(0);
  info.internalName = call.text(1);
  const int32_t commandType = call.i4(2);
  info.clientId = call.text(3);
  info.description = call.text(4);
  info.tooltip = call.text(5);
  info.standardIcon = iconArg(call, 6, "standard");
  info.largeIcon = iconArg(call, 7, "large");
  info.buttonDisplay = call.i4(8);
  if (info.internalName.empty()) throw hostErrorC(E_INVALIDARG, "A button definition needs an internal name");
  if (info.clientId.empty()) throw hostErrorC(E_INVALIDARG, "A button definition needs the client id of its add-in");
  if (commandType < 0) throw hostErrorC(E_INVALIDARG, "Command type " + std::to_string(commandType) + " is not valid");
  auto& ui = app().ui();
  // The internal name is the key for itemByName and for the choice of host command, so a second
  // definition with the same name is refused.
  if (ui.definitionByName(info.internalName))
    throw hostErrorC(E_INVALIDARG, "A control definition named \"" + hostUtf8(info.internalName) + "\" already exists");
  auto* d = new hostControlDefinitionC(app(), std::move(info));
  // The list adopts the reference the new object was created with. The result needs one of its
  // own, which the AddRef below supplies.
  ui.definitions.push_back(hostRefT<hostControlDefinitionC>::adopt(d));
  d->AddRef();
  call.setResultObject(d);
}

hostControlDefinitionC::hostControlDefinitionC(hostApplicationC& app, infoS info)
    : hostEventSourceC(kHostClass_ButtonDefinition, app, {IID_hostButtonDefinitionEventsSink}), m_info(std::move(info)) {}

// A caller may still hold a definition after it was deleted; the flag set by markDeleted makes
// such calls fail with the deleted-object error.
void hostControlDefinitionC::checkAlive() const {
  if (m_deleted) throw hostErrorC(E_FAIL, kHostDeletedText);
}

void hostControlDefinitionC::Execute(hostCallC&) { run(); }
void hostControlDefinitionC::getInternalName(hostCallC& call) { call.setResult(m_info.internalName); }
void hostControlDefinitionC::getDisplayName(hostCallC& call) { call.setResult(m_info.displayName); }
void hostControlDefinitionC::putDisplayName(hostCallC& call) { m_info.displayName = call.text(0); }
void hostControlDefinitionC::getEnabled(hostCallC& call) { call.setResult(m_enabled); }
void hostControlDefinitionC::putEnabled(hostCallC& call) { m_enabled = call.flag(0); }
void hostControlDefinitionC::getClientId(hostCallC& call) { call.setResult(m_info.clientId); }
void hostControlDefinitionC::getDescriptionText(hostCallC& call) { call.setResult(m_info.description); }
void hostControlDefinitionC::getTooltipText(hostCallC& call) { call.setResult(m_info.tooltip); }
void hostControlDefinitionC::getButtonDisplay(hostCallC& call) { call.setResult(m_info.buttonDisplay); }
void hostControlDefinitionC::getHasStandardIcon(hostCallC& call) { call.setResult(m_info.standardIcon); }
void hostControlDefinitionC::getHasLargeIcon(hostCallC& call) { call.setResult(m_info.largeIcon); }

void hostControlDefinitionC::Delete(hostCallC&) {
  if (m_info.hostCommand) throw hostErrorC(E_FAIL, "The host's own command cannot be deleted");
  app().ui().removeDefinition(this);
}

// Returns the count from fire() for a button and 0 for a host command. It checks for deletion
// itself because it is public and can be called without going through a handler.
int hostControlDefinitionC::run() {
  checkAlive();
  if (!m_enabled) throw hostErrorC(E_FAIL, "The command \"" + hostUtf8(m_info.internalName) + "\" is disabled");
  if (m_info.hostCommand) {
    runHostCommand();
    return 0;
  }
  // A sink may delete this very definition while OnExecute runs, which takes it out of the list.
  // The extra reference keeps the object alive until fire() has returned.
  hostRefT<hostControlDefinitionC> keep(this);
  auto context = hostRefT<hostNameValueMapC>::adopt(new hostNameValueMapC(app()));
  std::vector<_variant_t> args;
  args.emplace_back(static_cast<IDispatch*>(context.get()));
  return fire(IID_hostButtonDefinitionEventsSink, "OnExecute", hostid::ButtonDefinitionSink_OnExecute,
              std::move(args), -1);
}

// The host's commands. A place or insert command takes the file of the last pending private event
// and runs until the user places it (`place`); a new one replaces it.
void hostControlDefinitionC::runHostCommand() {
  hostApplicationC& a = app();
  hostUiStateC& ui = a.ui();
  hostDocumentC* doc = a.activeDocument();
  const std::u16string& name = m_info.internalName;
  // Mass update takes a document of either type and needs no file, so it is dealt with before the
  // checks on type and file.
  if (name == kHostUpdateMassCmd) {
    if (!doc) throw hostErrorC(E_FAIL, "Update mass properties needs an open document");
    ui.massUpdates.push_back(doc->displayName());
    return;
  }
  // What is not Place Component from here on is treated as Insert iFeature. A new host command
  // therefore needs its own branch above this line.
  const bool place = name == kHostPlaceComponentCmd;
  const int32_t needed = place ? kDocumentTypeAssembly : kDocumentTypePart;
  if (!doc || doc->type() != needed)
    throw hostErrorC(E_FAIL, std::string(place ? "Place Component needs an active assembly"
                                               : "Insert iFeature needs an active part"));
  const hostPrivateEventS* e = ui.pendingEvent(kHostPrivateEventFile);
  // A null BSTR is a valid empty string in COM, so it is turned into empty text and refused below.
  // The text is copied, which lets the running command outlive the event.
  const std::u16string file = e && e->value.bstrVal ? std::u16string(e->value.bstrVal) : std::u16string();
  if (file.empty()) throw hostErrorC(E_FAIL, "No file was given to the command");
  // The running state is written after the last check, so a command that fails to start leaves the
  // previous one in place.
  ui.running.kind = place ? hostRunningCommandS::kindE::placeComponent : hostRunningCommandS::kindE::insertIFeature;
  ui.running.file = file;
}

// Fills the list it is given and does not go through app.ui(). The `hostCommand` flag set here is
// what sends run() to runHostCommand and makes Delete refuse.
void hostAddHostCommands(hostApplicationC& app, std::vector<hostRefT<hostControlDefinitionC>>& definitions) {
  const struct {
    const char16_t* internalName;
    const char16_t* displayName;
  } commands[] = {
      {kHostPlaceComponentCmd, u"Place Component"},
      {kHostInsertIFeatureCmd, u"Insert iFeature"},
      {kHostUpdateMassCmd, u"Update Mass Properties"},
  };
  for (const auto& c : commands) {
    hostControlDefinitionC::infoS info;
    info.internalName = c.internalName;
    info.displayName = c.displayName;
    info.clientId = kHostOwnClientId;
    info.hostCommand = true;
    definitions.push_back(hostRefT<hostControlDefinitionC>::adopt(new hostControlDefinitionC(app, std::move(info))));
  }
}
