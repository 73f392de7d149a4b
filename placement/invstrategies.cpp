// The strategy catalogue (names, descriptions, icons, Supports), the manual strategy and the touch
// strategy's hooks around its execution.
#include "placement/invstrategies.h"

#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzmodules.h"
#include "KorvCore/loader/mzpath.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"

using namespace inventor;
using KorvCadXchg::cadPlacementC;

namespace PlacementStrategies {

namespace {

// Answers the dialog's questions about the strategies and carries the steps they share. Supports
// narrows a request by its type, the negative flag and the active document; Execute then fetches
// its target through placementTarget, and tracedExecute turns an escaping exception into
// placementFailed. The manual strategy does without that wrapper: it posts the file to the host,
// starts the host's own command and rethrows host errors after unlocking the dialog. State lives
// in the placement manager singleton and in the host, so a strategy that changes the selection
// priority or posts an event undoes it in EndExecute.
constexpr int32_t kPlaceFileEvent = 6657;

// Worked out once, on the first call, and kept for the life of the module. A leading "lib" is cut
// off, so a base name of "libsample" gives the domain "sample", while "sample" stays as it is.
mzComStringC moduleDomain() {
  static const mzComStringC domain = [] {
    const mzComPathC path{mzComStringC(mzThisModulePath())};
    mzComStringC name = path.baseName();
    if (name.startsWith(mzComStringC("lib"))) name = name.mid(3);
    return name;
  }();
  return domain;
}

// Joins two translated messages with a line break, the first above the second.
mzComStringC description(const char* first, const char* second) {
  return placementText(first) + mzComStringC("\n") + placementText(second);
}

// Looks the key up in the "Placement" section of the "hostbridge" options on each call; the
// fallback is what the lookup is given for a key without a value.
mzComStringC hostbridgeOption(const char* key, const char* fallback) {
  const KorvCadComm::globalOptionsC options = KorvCadComm::getGlobalOptions(mzComStringC("hostbridge"));
  return options.getOption(mzComStringC("Placement"), mzComStringC(key), mzComVariantC(mzComStringC(fallback))).asString();
}

mzComStringC requestType(const cadPlacementC& placement) {
  mzComStringC type;
  placement.GetType(type);
  return type;
}

// Can be empty. The Supports helpers raise an error then, while the touch strategy's hooks just
// skip their document work.
DocumentPtr activeDocument() { return invPlacementManager::Instance()->hostApplication().ActiveDocument(); }

}  // namespace

mzComStringC translateModuleText(const char* text) { return mzComStringC::translate(mzComStringC(text), moduleDomain()); }

// The tests run from the request to the document, and their order matters: a request of another
// type or a negative one is refused before the document is touched, so it gets a plain false even
// with no document open. The type is compared exactly, so "manual" does not match "Manual".
bool supportsAssemblyPlacement(const cadPlacementC& placement, const char* type, bool needsOccurrences) {
  if (requestType(placement) != mzComStringC(type)) return false;
  if (invPlacementManager::Instance()->IsNegativeObjectPlacement()) return false;
  // From here on a missing document is an error and not a refusal; the exception reaches the
  // caller of Supports.
  DocumentPtr document = activeDocument();
  if (!document) _com_issue_error(E_POINTER);
  // Must come before the occurrence count, which treats the document as an assembly.
  if (document.DocumentType() != kAssemblyDocumentType) return false;
  if (needsOccurrences && AssemblyDocumentPtr(document).ComponentDefinition().Occurrences().Count() < 1) return false;
  return !hasIdentProperty(document);
}

// The counterpart for negative parts: the flag that rules a request out above is required here, so
// for one "BRX_CP_PLACE_PA" request either the assembly strategies or the negative ones can answer
// true, not both.
bool supportsNegativePlacement(const cadPlacementC& placement) {
  if (requestType(placement) != mzComStringC("BRX_CP_PLACE_PA")) return false;
  if (!invPlacementManager::Instance()->IsNegativeObjectPlacement()) return false;
  DocumentPtr document = activeDocument();
  if (!document) _com_issue_error(E_POINTER);
  if (document.DocumentType() != kPartDocumentType) return false;
  // Kept last because this check can show the user a message box when it refuses. Both negative
  // strategies call it, so a part without bodies brings up two boxes for one round of questions.
  return checkNegativeTargetDocument(0, document) == 1;
}

uint32_t placementFailed(mzComStringC& pOutPlaceErrors, const char* file, const char* function, int line) {
  mzComLogMessage(&mzComLogLevel, mzLOG_TRACE, file, function, line, "placeComponent Execption");
  // The text is set before the dialog is called, so it is already in place should one of the calls
  // below throw.
  pOutPlaceErrors = placementText("Msg_placement_016");
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  try {
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
  } catch (...) {
    // The dialog cannot be reached: the failure text still goes back with the result.
  }
  return 1;
}

// An empty return means the caller has to stop, and the strategies here return 1 for it. It is
// called before LockUI, so there is no lock to release on that path. The error text is filled only
// for a wrong document type; with no document at all it is left as the caller passed it.
DocumentPtr placementTarget(invPlacementManager& manager, int32_t documentType, const char* wrongType,
                            mzComStringC& pOutPlaceErrors) {
  DocumentPtr document = manager.hostApplication().ActiveDocument();
  if (!document) {
    manager.EndPlace();
    return DocumentPtr();
  }
  if (document.DocumentType() != documentType) {
    pOutPlaceErrors = placementText(wrongType);
    return DocumentPtr();
  }
  return document;
}

// The handler sits inside the traced call, so the trace frame sees an ordinary return value of 1
// after a failure. `steps` is called once and before this returns, which is why callers can
// capture their arguments by reference.
uint32_t tracedExecute(mzComStringC& pOutPlaceErrors, const char* file, const char* function, int line,
                       const std::function<uint32_t()>& steps) {
  return KorvCadXchg::cadTracedCall(file, function, line, "Execute(placement, pOutPlaceErrors)", [&]() -> uint32_t {
    try {
      return steps();
    } catch (...) {
      return placementFailed(pOutPlaceErrors, file, function, line);
    }
  });
}

// ---- manual ----------------------------------------------------------------------------------------

uint32_t ManualPlaceStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_001");
  return 0;
}
// Internal names also go through translation, so compare them with translated text and not with
// the bare literal.
uint32_t ManualPlaceStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("Manual");
  return 0;
}
uint32_t ManualPlaceStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = description("Msg_placement_052", "Msg_placement_049");
  return 0;
}
uint32_t ManualPlaceStrategy::GetIconName(mzComStringC& pOutResult) {
  pOutResult = hostbridgeOption("PL_StrategyCadIcon", KorvCadXchg::kDefaultPlacementIcon);
  return 0;
}
// 1 tells the dialog to execute without waiting for picks, as the host's place command asks the
// user for the position itself.
uint32_t ManualPlaceStrategy::GetDoExecuteImmediate(int& pOutResult) {
  pOutResult = 1;
  return 0;
}
// Needs no occurrence in the assembly, since nothing has to be picked: a first part can be placed
// this way into an empty assembly.
uint32_t ManualPlaceStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsAssemblyPlacement(placement, "Manual", false);
  return 0;
}

uint32_t ManualPlaceStrategy::Execute(cadPlacementC placement, mzComStringC& pOutPlaceErrors) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  DocumentPtr document = placementTarget(*manager, kAssemblyDocumentType, "Msg_placement_004", pOutPlaceErrors);
  if (!document) return 1;
  // Fetched before the lock, so an exception here leaves the dialog as it was.
  const _bstr_t file = getInsertFileName(placement);
  manager->LockUI();
  try {
    Place(file);
  } catch (...) {
    // The host's error goes on to the dialog; the dialog does not stay locked behind it.
    manager->UnlockUI();
    manager->NotifyPlacementFinished(0);
    throw;
  }
  manager->UnlockUI();
  manager->NotifyPlacementFinished(1);
  return 0;
}

// Works in two steps that must keep their order: the file is posted as a private event, then the
// host's place command is started and takes the posted file instead of asking for one. The posted
// event stays until EndExecute clears it.
uint32_t ManualPlaceStrategy::Place(const _bstr_t& documentPath) {
  mzComObjPtrT<invPlacementManager> manager = invPlacementManager::Instance();
  CommandManagerPtr commands = manager->hostApplication().CommandManager();
  if (!commands) return 0;
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Add to clipboard");
  commands.PostPrivateEvent(kPlaceFileEvent, _variant_t(documentPath));
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Process message queue");
  ControlDefinitionsPtr definitions = commands.ControlDefinitions();
  if (!definitions) return 0;
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Get command");
  // The command depends on the placed document's file name held by the manager, not on the
  // argument: an iFeature file (.ide) leads to the insert command, a part to the place command.
  const mzComStringC command = placeComponentCommand(manager->GetCadPlacedDocumentFileName());
  ControlDefinitionPtr definition(definitions.Item(command.toBstr()));
  if (!definition) return 0;
  MZ_LOG(mzComLogLevel, mzLOG_TRACE, "Execute");
  definition.Execute(true);
  return 0;
}

uint32_t ManualPlaceStrategy::EndExecute() {
  CommandManagerPtr commands = invPlacementManager::Instance()->hostApplication().CommandManager();
  if (!commands) _com_issue_error(E_POINTER);
  // Drops the file posted by Place, so a later place command does not pick it up. A command that
  // is already running keeps its file.
  commands.ClearPrivateEvents();
  MakeOccsAdjustable();
  return 0;
}

// ---- constrain by cylinder ---------------------------------------------------------------------------

uint32_t ConstrainByCylinderStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_006");
  return 0;
}
// The same internal name as NegOnEdgeStrategy, so the name alone does not identify a strategy. The
// two are kept apart by Supports, which looks at the negative flag.
uint32_t ConstrainByCylinderStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("OnEdge");
  return 0;
}
uint32_t ConstrainByCylinderStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_007");
  return 0;
}
uint32_t ConstrainByCylinderStrategy::GetIconName(mzComStringC& pOutResult) {
  pOutResult = hostbridgeOption("PL_StrategyHoleIcon", KorvCadXchg::kDefaultPlacementIcon);
  return 0;
}
// At least one occurrence must exist, because the user has to pick an edge on a part that is
// already there.
uint32_t ConstrainByCylinderStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsAssemblyPlacement(placement, "BRX_CP_PLACE_PA", true);
  return 0;
}

// ---- point on surface --------------------------------------------------------------------------------

uint32_t PointOnSurfaceStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_013");
  return 0;
}
uint32_t PointOnSurfaceStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("OnPoint");
  return 0;
}
uint32_t PointOnSurfaceStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = description("Msg_placement_002", "Msg_placement_003");
  return 0;
}
uint32_t PointOnSurfaceStrategy::GetIconName(mzComStringC& pOutResult) {
  pOutResult = hostbridgeOption("PL_StrategySurfacePointIcon", KorvCadXchg::kDefaultPlacementIcon);
  return 0;
}
uint32_t PointOnSurfaceStrategy::GetIconPreviewName(mzComStringC& pOutResult) {
  pOutResult = hostbridgeOption("PL_StrategySurfacePointPreview", "");
  return 0;
}
// Accepts exactly the same requests as ConstrainByCylinderStrategy, so the dialog is offered both
// for one part.
uint32_t PointOnSurfaceStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsAssemblyPlacement(placement, "BRX_CP_PLACE_PA", true);
  return 0;
}

// ---- touch surface ------------------------------------------------------------------------------------

TouchSurfaceStrategy::TouchSurfaceStrategy() {
  SetIconNameKey(mzComStringC("PL_StrategyTouchIcon"));
  SetIconPreviewNameKey(mzComStringC("PL_StrategyTouchPreview"));
}
uint32_t TouchSurfaceStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_030");
  return 0;
}
uint32_t TouchSurfaceStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("OnTouchSurface");
  return 0;
}
uint32_t TouchSurfaceStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = description("Msg_placement_031", "Msg_placement_032");
  return 0;
}
uint32_t TouchSurfaceStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsAssemblyPlacement(placement, "BRX_CP_PLACE_TS", true);
  return 0;
}
// The host's selection priority is changed before the base class prepares the execution. It is a
// setting of the document that outlasts this call, so EndExecute has to put it back.
uint32_t TouchSurfaceStrategy::PrepareExecute(bool& pOutResult) {
  DocumentPtr document = activeDocument();
  if (document && document.DocumentType() == kAssemblyDocumentType) document.putSelectionPriority(kTouchSelectionPriority);
  return InventorPlacementStrategyBaseC::PrepareExecute(pOutResult);
}
// Undoes PrepareExecute on the document active now: the picks are cleared and the normal priority
// returns. MakeOccsAdjustable runs even when no assembly is active.
uint32_t TouchSurfaceStrategy::EndExecute() {
  DocumentPtr document = activeDocument();
  if (document && document.DocumentType() == kAssemblyDocumentType) {
    document.SelectSet().Clear();
    document.putSelectionPriority(kNormalSelectionPriority);
  }
  MakeOccsAdjustable();
  return 0;
}

// ---- negative parts ------------------------------------------------------------------------------------

NegOnSurfaceStrategy::NegOnSurfaceStrategy() {
  SetIconNameKey(mzComStringC("PL_StrategySurfacePointIcon"));
  SetIconPreviewNameKey(mzComStringC("PL_StrategySurfacePointPreview"));
}
uint32_t NegOnSurfaceStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_041");
  return 0;
}
uint32_t NegOnSurfaceStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("OnSurface");
  return 0;
}
uint32_t NegOnSurfaceStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = description("Msg_placement_042", "Msg_placement_043");
  return 0;
}
// Identical to the test of NegOnEdgeStrategy, so a fitting request is offered to both.
uint32_t NegOnSurfaceStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsNegativePlacement(placement);
  return 0;
}

NegOnEdgeStrategy::NegOnEdgeStrategy() {
  SetIconNameKey(mzComStringC("PL_StrategyHoleIcon"));
  SetIconPreviewNameKey(mzComStringC("PL_StrategyHolePreview"));
}
uint32_t NegOnEdgeStrategy::GetName(mzComStringC& pOutResult) {
  pOutResult = placementText("Msg_placement_006");
  return 0;
}
uint32_t NegOnEdgeStrategy::GetInternalName(mzComStringC& pOutResult) {
  pOutResult = translateModuleText("OnEdge");
  return 0;
}
uint32_t NegOnEdgeStrategy::GetDescription(mzComStringC& pOutResult) {
  pOutResult = description("Msg_placement_007", "Msg_placement_009");
  return 0;
}
uint32_t NegOnEdgeStrategy::Supports(cadPlacementC placement, bool& pOutResult) {
  pOutResult = supportsNegativePlacement(placement);
  return 0;
}

}  // namespace PlacementStrategies
