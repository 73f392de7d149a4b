/*
 * Drives a placement dialog through named commands of the scripting root and reads back what is
 * being placed. An operation on the dialog builds a dialogCommandC, sets its parameters, executes
 * it and reads results by name. The shared state is m_scriptingRoot: a command without it throws,
 * so InternalInitialize has to run first and InternalDeinitialize last. The document getters run
 * their command anew at each call and convert one result. The negative-part functions start at the
 * placed document and recurse through assemblies; the parts they find feed the connection offset.
 * Failed commands arrive as exceptions, which the traced operations log and pass on.
 */
#include "KorvCadXchg/cadplacementmanager.h"

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzbinary.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/model3d/m3dasm.h"
#include "KorvMetaApi/model3d/m3dmember.h"

namespace KorvCadXchg {

using KorvCadProxies::cadDocumentC;
using KorvCadProxies::cadModelDefinitionC;
using KorvCadProxies::cadModelRepresentationC;
using KorvCadProxies::cadScriptingRootC;

// ---- member table ---------------------------------------------------------------------------------
namespace {

// Bridges a call by name to OnDialogClosed. The signature is handed out before the object is
// tested, so a caller can pass a null object to learn the signature without running anything.
void onDialogClosedStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot, bool) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<cadPlacementManager2C*>(object)->OnDialogClosed();
}

// Members that can be called on the manager by name. The row of nulls ends the table, so a new
// entry goes before it.
const proxyMethodS kManagerMembers[] = {
    {"OnDialogClosed", proxyKindCall, 0, &onDialogClosedStub},
    {nullptr, 0, 0, nullptr},
};

mzComVariantArrayC args() { return mzComVariantArrayC(); }
// Appends from left to right, because a fold over the comma operator is evaluated in that order;
// the position in the call is therefore the position in the script call. For example, args(name,
// value) gives name at 0 and value at 1. The overload without parameters covers the empty list, as
// this one needs a first argument.
template <class... V>
mzComVariantArrayC args(const mzComVariantC& first, const V&... rest) {
  mzComVariantArrayC out;
  out.append(first);
  (out.append(mzComVariantC(rest)), ...);
  return out;
}

// A call by name that must succeed; a failure throws the pending error (else "DSP Exception").
mzComVariantC callOrThrow(const mzComPtrT<mzIDispatch>& target, const char* method,
                          const mzComVariantArrayC& arguments) {
  mzComVariantC result;
  if (mzComInvokeByName(target, mzComStringC(method), 1, arguments, result) != 0)
    KorvCadProxies::cadThrowCallFailure();
  return result;
}

// A variant holding the object's dispatch interface (an empty object for none).
mzComVariantC dispatchVariant(mzIUnknown* object) {
  const mzComPtrT<mzIDispatch> dispatch = dispatchInterfaceOf(object);
  return mzComVariantC(dispatch.get());
}

// One command of the dialog: fetched by name from the root's command manager, given named
// parameters, executed, and read by result name. Releases the command and the manager when it
// ends, on every path.
class dialogCommandC {
 public:
  // Each step depends on the one before, and each missing piece throws its own text: no root, no
  // command manager, no command of that name. An object that was constructed therefore holds a
  // usable command, and the other methods need no null test.
  dialogCommandC(const ProxyPtrT<cadScriptingRootC>& root, const char* name) {
    if (!root) throw KorvCadProxies::cadExceptionC(mzComStringC("The placement manager is not initialised"));
    const ProxyPtrT<KorvCadProxies::cadCommandManagerC> manager = root->GetCommandManager();
    if (!manager) throw KorvCadProxies::cadExceptionC(mzComStringC("No command manager"));
    m_manager = manager->getDispatch();
    const mzComVariantC command =
        callOrThrow(m_manager, "GetCommand", args(KorvCadProxies::variantFromDispatch(root->getDispatch()), mzComStringC(name)));
    m_command = KorvCadProxies::dispatchFromVariant(command);
    if (!m_command) throw KorvCadProxies::cadExceptionC(mzComStringC("No command ") + name);
  }
  // A parameter the command refuses throws here, so the command is not executed with part of its
  // settings missing.
  void set(const char* name, const mzComVariantC& value) {
    callOrThrow(m_command, "SetParameter", args(mzComStringC(name), value));
  }
  // The command's run: results cleared, "Execute", parameters cleared; the answer of "Execute".
  int execute() {
    // Clearing first keeps answers of an earlier run from being read as new ones. It also fixes
    // the order of use: result() belongs after execute(), and a further execute() discards what
    // was not yet read.
    callOrThrow(m_command, "ClearResults", args());
    const mzComVariantC answer = callOrThrow(m_command, "Execute", args());
    // Only the parameters go; the results stay readable. To execute the same object twice, call
    // set() again for everything it needs. When "Execute" itself fails, the exception leaves
    // before this line.
    callOrThrow(m_command, "ClearParameters", args());
    int status = 0;
    if (answer.toInt(status) != 0) {
      mzComReportConversionError(m_command, mzComStringC("Execute"), 1, args(), nullptr);
      KorvCadProxies::cadThrowCallFailure();
    }
    return status;
  }
  mzComVariantC result(const char* name) { return callOrThrow(m_command, "GetResult", args(mzComStringC(name))); }

 private:
  // Declared before m_command and so destroyed after it: the command is released while its manager
  // is still held.
  mzIDispatchC m_manager;
  mzIDispatchC m_command;
};

// Takes the value only when getString accepts it; anything else becomes an empty text, which a
// caller cannot tell from a text that was really empty.
mzComStringC strictString(const mzComVariantC& value) {
  mzComStringC out;
  return value.getString(out) == 0 ? out : mzComStringC();
}
// Here a value that getInt refuses becomes 0, which the state queries below read as "no".
int strictInt(const mzComVariantC& value) {
  int out = 0;
  return value.getInt(out) == 0 ? out : 0;
}

// The model definition of an executed document command: "CadModelDefinition", else the root model
// definition of "CadDocument" (null when neither gives one).
ProxyPtrT<cadModelDefinitionC> placedModelDefinition(dialogCommandC& command) {
  if (ProxyPtrT<cadModelDefinitionC> definition =
          KorvCadProxies::variantToCad<cadModelDefinitionC>(command.result("CadModelDefinition")))
    return definition;
  const ProxyPtrT<cadDocumentC> document = KorvCadProxies::variantToCad<cadDocumentC>(command.result("CadDocument"));
  if (!document) return {};
  // Null is returned only for a missing document or an answer that holds no definition; a call
  // that fails throws.
  return KorvCadProxies::variantToCad<cadModelDefinitionC>(
      callOrThrow(document->getDispatch(), "GetRootModelDefinition", args()));
}

}  // namespace

PROXY_DEFINE_CLASS(cadPlacementManager2C, proxyObjectC, "cadPlacementManager2C", kManagerMembers)
static proxyAutoRegisterT<cadPlacementManager2C> s_register_cadPlacementManager2C;

// For results that are not a status. The lambda's return type is deduced, so all returns in a body
// must have exactly the same type and a bare "return {}" does not compile. As with
// KORV_TRACED_CALL, commas in a body must stand inside parentheses.
#define KORV_TRACED(text, shown, body) cadTracedValue(__FILE__, __PRETTY_FUNCTION__, __LINE__, (text), (shown), [&]() body)

// Sends no command. Unregistering strategies and clearing the dialog's callback is the work of
// InternalDeinitialize, which has to run while the root is still held.
cadPlacementManager2C::~cadPlacementManager2C() { m_scriptingRoot = nullptr; }

// Does nothing and reports success; a nonzero status from here would make OnDialogClosed throw.
uint32_t cadPlacementManager2C::InternalOnDialogClosed() { return 0; }

// Turns the status convention round for the script side: status 0 inside becomes the answer 1, and
// any other status becomes an exception instead of an answer.
int cadPlacementManager2C::OnDialogClosed() {
  if (InternalOnDialogClosed() != 0)
    throwProxyExecuteException(mzComStringC("Error in OnDialogClosed"), mzComStringC("OnDialogClosed"), 1);
  return 1;
}

// ---- dialog configuration and strategies ------------------------------------------------------------
uint32_t cadPlacementManager2C::InternalInitialize(ProxyPtrT<cadScriptingRootC> pScriptingRoot, int iAutoRepeatMode,
                                                   int iNegativePartsMode) {
  // Stores the root first, because the command below is built from the member. A null root skips
  // the option lookup and then fails in the constructor of dialogCommandC. "Callback" hands this
  // manager's controlling object to the dialog; InternalDeinitialize later replaces it with an
  // empty variant.
  return KORV_TRACED_CALL("InternalInitialize(pScriptingRoot, iAutoRepeatMode, iNegativePartsMode)", {
    m_scriptingRoot = pScriptingRoot.get();
    int preview = 0;
    if (m_scriptingRoot) {
      // Without an option manager the previews stay off. A failing "GetStringOption" throws
      // instead, before the dialog has been configured but after the root has been stored.
      const ProxyPtrT<KorvCadProxies::cadOptionManagerC> options = m_scriptingRoot->GetOptionManager();
      if (options) {
        const mzComVariantC value = callOrThrow(options->getDispatch(), "GetStringOption",
                                                args(mzComStringC("Placement"), mzComStringC("PL_DisplayPreviewImages")));
        // The option is compared as text: only "1" switches the previews on, so "true" or "2"
        // leaves preview at 0.
        mzComStringC text;
        if (value.toString(text) == 0 && text == mzComStringC("1")) preview = 1;
      }
    }
    dialogCommandC command(m_scriptingRoot, "ConfigurePlaceManagerDialog");
    command.set("AllowAutoRepeat", mzComVariantC(iAutoRepeatMode));
    command.set("NegativePartsHandlingMode", mzComVariantC(iNegativePartsMode));
    command.set("DisplayPreviewImages", mzComVariantC(preview));
    command.set("Callback", dispatchVariant(getControllingObject()));
    command.execute();
    return 0;
  });
}

uint32_t cadPlacementManager2C::InternalDeinitialize() {
  // Three stages in a fixed order: unregister the strategies, reset the dialog, drop the root. The
  // root goes last because each command needs it; when one throws, the root stays held. The loop
  // covers all strategies the dialog counts, not just those added through this manager. A count
  // that does not convert is taken as 0 and skips the loop.
  return KORV_TRACED_CALL("InternalDeinitialize()", {
    int count = 0;
    {
      dialogCommandC command(m_scriptingRoot, "GetCountPlacementStrategies");
      command.execute();
      if (command.result("Count").toInt(count) != 0) count = 0;
    }
    for (int index = count - 1; index >= 0; --index) {
      // Counting down keeps the remaining indices valid while entries disappear: with three
      // strategies the order is 2, 1, 0, and removing 2 does not move 0 or 1. The variable stands
      // outside the inner block so that the strategy outlives the lookup command, which is
      // released before the unregister command is created.
      mzIDispatchC strategy;
      {
        dialogCommandC command(m_scriptingRoot, "GetPlacementStrategyByIndex");
        command.set("Index", mzComVariantC(index));
        command.execute();
        strategy = KorvCadProxies::dispatchFromVariant(command.result("Strategy"));
      }
      dialogCommandC command(m_scriptingRoot, "UnregisterPlacementStrategy");
      command.set("Strategy", newVariantFromObject(strategy.get()));
      command.execute();
    }
    dialogCommandC command(m_scriptingRoot, "ConfigurePlaceManagerDialog");
    command.set("AllowAutoRepeat", mzComVariantC(0));
    command.set("NegativePartsHandlingMode", mzComVariantC(0));
    command.set("Callback", mzComVariantC());
    command.execute();
    m_scriptingRoot = nullptr;
    return 0;
  });
}

// Sends the strategy's controlling object, the same identity that UnregisterStrategy sends, so
// both commands speak of one object. A null strategy is not refused here but goes out as an empty
// object.
uint32_t cadPlacementManager2C::RegisterStrategy(mzComObjPtrT<cadPlacementStrategyC> strategy) {
  return KORV_TRACED_CALL("RegisterStrategy(strategy)", {
    dialogCommandC command(m_scriptingRoot, "RegisterPlacementStrategy");
    command.set("Strategy", dispatchVariant(strategy ? strategy->getControllingObject() : nullptr));
    command.execute();
    return 0;
  });
}

uint32_t cadPlacementManager2C::UnregisterStrategy(mzComObjPtrT<cadPlacementStrategyC> strategy) {
  return KORV_TRACED_CALL("UnregisterStrategy(strategy)", {
    dialogCommandC command(m_scriptingRoot, "UnregisterPlacementStrategy");
    command.set("Strategy", dispatchVariant(strategy ? strategy->getControllingObject() : nullptr));
    command.execute();
    return 0;
  });
}

// The command is a temporary, released at the end of the statement. Its integer answer is dropped:
// status 0 means that no call failed, not that the dialog confirmed the lock.
uint32_t cadPlacementManager2C::LockUI() {
  return KORV_TRACED_CALL("LockUI()", {
    dialogCommandC(m_scriptingRoot, "LockPlaceManagerDialog").execute();
    return 0;
  });
}

uint32_t cadPlacementManager2C::UnlockUI() {
  return KORV_TRACED_CALL("UnlockUI()", {
    dialogCommandC(m_scriptingRoot, "UnlockPlaceManagerDialog").execute();
    return 0;
  });
}

// Closes the dialog but keeps the root, the callback and the strategies, so further commands can
// follow; letting go of those is left to InternalDeinitialize.
uint32_t cadPlacementManager2C::EndPlace() {
  return KORV_TRACED_CALL("EndPlace()", {
    dialogCommandC(m_scriptingRoot, "ClosePlaceManagerDialog").execute();
    return 0;
  });
}

uint32_t cadPlacementManager2C::NotifyPlacementFinished(int succeeded) {
  return KORV_TRACED_CALL("NotifyPlacementFinished(succeeded)", {
    dialogCommandC command(m_scriptingRoot, "NotifyPlacementFinished");
    command.set("Success", mzComVariantC(succeeded));
    command.execute();
    return 0;
  });
}

// Writes no enter and leave lines of its own. A missing or non-integer "IsOpen" counts as closed,
// but an unset root or a failed command throws rather than answering false.
bool cadPlacementManager2C::IsPlaceManagerOpen() {
  dialogCommandC command(m_scriptingRoot, "GetPlaceManagerState");
  command.execute();
  return strictInt(command.result("IsOpen")) != 0;
}

// Runs the state command again instead of sharing the answer of IsPlaceManagerOpen, so the two
// results can belong to different moments.
bool cadPlacementManager2C::IsPlaceManagerLocked() {
  dialogCommandC command(m_scriptingRoot, "GetPlaceManagerState");
  command.execute();
  return strictInt(command.result("IsLocked")) != 0;
}

// ---- documents of the current placement -------------------------------------------------------------
namespace {
constexpr const char* kPlaced = "GetPlaceManagerPlacedDocument";
constexpr const char* kTarget = "GetPlaceManagerTargetAssembly";

// The result is converted while the command is still alive, and both are local to one call:
// nothing is cached, so two getters called in turn may see different documents if the user goes on
// in between.
template <class X>
ProxyPtrT<X> documentResult(const ProxyPtrT<cadScriptingRootC>& root, const char* commandName, const char* result) {
  dialogCommandC command(root, commandName);
  command.execute();
  return KorvCadProxies::variantToCad<X>(command.result(result));
}
mzComStringC documentName(const ProxyPtrT<cadScriptingRootC>& root, const char* commandName, const char* result) {
  dialogCommandC command(root, commandName);
  command.execute();
  return strictString(command.result(result));
}
}  // namespace

ProxyPtrT<cadDocumentC> cadPlacementManager2C::GetCadPlacedDocument() {
  return KORV_TRACED("GetCadPlacedDocument()", "unknown",
                     { return documentResult<cadDocumentC>(m_scriptingRoot, kPlaced, "CadDocument"); });
}

// Written out instead of using KORV_TRACED, whose leave line shows a text fixed before the work
// runs; here the leave line shows the name that was read.
mzComStringC cadPlacementManager2C::GetCadPlacedDocumentFileName() {
  traceLeaveCall(__FILE__, __PRETTY_FUNCTION__, __LINE__, false, mzComStringC("GetCadPlacedDocumentFileName()"), 5000);
  try {
    const mzComStringC name = documentName(m_scriptingRoot, kPlaced, "CadDocumentFileName");
    return traceLeaveCallResultString(name, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                                      mzComStringC("GetCadPlacedDocumentFileName()"), 5000);
  } catch (...) {
    mzComTraceException(&mzComLogLevel, __FILE__, __PRETTY_FUNCTION__, __LINE__, "GetCadPlacedDocumentFileName()");
    throw;
  }
}

ProxyPtrT<cadModelDefinitionC> cadPlacementManager2C::GetCadPlacedModelDefinition() {
  return KORV_TRACED("GetCadPlacedModelDefinition()", "unknown", {
    dialogCommandC command(m_scriptingRoot, kPlaced);
    command.execute();
    return placedModelDefinition(command);
  });
}

// Reads the name the command reports and does not go through the document. It can therefore be
// empty although GetCadPlacedModelDefinition finds a definition by way of "CadDocument".
mzComStringC cadPlacementManager2C::GetCadPlacedModelDefinitionName() {
  traceLeaveCall(__FILE__, __PRETTY_FUNCTION__, __LINE__, false, mzComStringC("GetCadPlacedModelDefinitionName()"), 5000);
  try {
    const mzComStringC name = documentName(m_scriptingRoot, kPlaced, "CadModelDefinitionName");
    return traceLeaveCallResultString(name, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                                      mzComStringC("GetCadPlacedModelDefinitionName()"), 5000);
  } catch (...) {
    mzComTraceException(&mzComLogLevel, __FILE__, __PRETTY_FUNCTION__, __LINE__, "GetCadPlacedModelDefinitionName()");
    throw;
  }
}

// Tries the command's own representation first, then the default one of the placed model
// definition. Both are read from the same executed command, so they belong to one state of the
// dialog. The empty return spells out its type because the lambda's return type is deduced.
ProxyPtrT<cadModelRepresentationC> cadPlacementManager2C::GetCadPlacedModelRepresentation() {
  return KORV_TRACED("GetCadPlacedModelRepresentation()", "unknown", {
    dialogCommandC command(m_scriptingRoot, kPlaced);
    command.execute();
    if (ProxyPtrT<cadModelRepresentationC> representation =
            KorvCadProxies::variantToCad<cadModelRepresentationC>(command.result("CadModelRepresentation")))
      return representation;
    const ProxyPtrT<cadModelDefinitionC> definition = placedModelDefinition(command);
    if (!definition) return ProxyPtrT<cadModelRepresentationC>();
    return KorvCadProxies::variantToCad<cadModelRepresentationC>(
        callOrThrow(definition->getDispatch(), "GetDefaultRepresentation", args()));
  });
}

// Has no fallback to the default representation, so an empty name does not mean that
// GetCadPlacedModelRepresentation returns null.
mzComStringC cadPlacementManager2C::GetCadPlacedModelRepresentationName() {
  traceLeaveCall(__FILE__, __PRETTY_FUNCTION__, __LINE__, false, mzComStringC("GetCadPlacedModelRepresentationName()"), 5000);
  try {
    const mzComStringC name = documentName(m_scriptingRoot, kPlaced, "CadModelRepresentationName");
    return traceLeaveCallResultString(name, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                                      mzComStringC("GetCadPlacedModelRepresentationName()"), 5000);
  } catch (...) {
    mzComTraceException(&mzComLogLevel, __FILE__, __PRETTY_FUNCTION__, __LINE__, "GetCadPlacedModelRepresentationName()");
    throw;
  }
}

ProxyPtrT<cadDocumentC> cadPlacementManager2C::GetCadTargetAssemblyDocument() {
  return KORV_TRACED("GetCadTargetAssemblyDocument()", "unknown",
                     { return documentResult<cadDocumentC>(m_scriptingRoot, kTarget, "CadDocument"); });
}

// For the target assembly only the named result counts; there is no detour through the document as
// there is for the placed model.
ProxyPtrT<cadModelDefinitionC> cadPlacementManager2C::GetCadTargetAssemblyModelDefinition() {
  return KORV_TRACED("GetCadTargetAssemblyModelDefinition()", "unknown",
                     { return documentResult<cadModelDefinitionC>(m_scriptingRoot, kTarget, "CadModelDefinition"); });
}

ProxyPtrT<cadModelRepresentationC> cadPlacementManager2C::GetCadTargetAssemblyModelRepresentation() {
  return KORV_TRACED("GetCadTargetAssemblyModelRepresentation()", "unknown", {
    return documentResult<cadModelRepresentationC>(m_scriptingRoot, kTarget, "CadModelRepresentation");
  });
}

// Goes from the "MetaDocument" result to the node behind it: the object is asked for the
// prxMetaBaseI interface, and boundNode fills in the node. The cast is valid because
// queryInterface has just answered for that very interface. A result that is no object, is null or
// lacks the interface gives null; the flag is required by the call and not used.
metaTreePtrT cadPlacementManager2C::placedMetaNode() {
  dialogCommandC command(m_scriptingRoot, kPlaced);
  command.execute();
  mzComPtrT<mzIUnknown> object;
  const mzComVariantC value = command.result("MetaDocument");
  if (!value.isObjectType() || value.toObject(object) != 0 || !object) return nullptr;
  mzComPtrT<mzIUnknown> binding;
  if (object->queryInterface(IID_prxMetaBaseI(), binding.slot()) != 0 || !binding) return nullptr;
  void* node = nullptr;
  int32_t flag = 0;
  static_cast<prxMetaBaseI*>(binding.get())->boundNode(node, flag);
  return static_cast<metaTreePtrT>(node);
}

// Without a placed node this is still a document object, only with a null node. Callers therefore
// test getNode() before they look inside, as isKey does.
m3dDocumentC cadPlacementManager2C::GetM3dDocument() {
  return KORV_TRACED("GetM3dDocument()", "unknown", { return m3dDocumentC(placedMetaNode(), 0); });
}

pShellDocBaseC cadPlacementManager2C::GetShellDocument() {
  return KORV_TRACED("GetShellDocument()", "unknown", { return pShellDocBaseC(placedMetaNode(), 0); });
}

// ---- negative parts and the connection offset ---------------------------------------------------------
namespace {
// Texts are made on use: no engine string exists before the engine is bound.
constexpr const char* kAssemblyKey = "ASSEMBLY";
constexpr const char* kPartKey = "PART";
// The node is tested first, so the key is never read from a null node; a document without one
// matches no key.
bool isKey(const m3dDocumentC& document, const char* key) {
  return document.getNode() && metaObjectC(document.getNode(), 0).getKeyName() == mzComStringC(key, -1);
}
}  // namespace

// Looks at the placed document itself only: an assembly answers false even when it contains
// negative parts. HasModelNegativeParts is the one that descends.
bool cadPlacementManager2C::IsNegativeObjectPlacement() {
  traceLeaveCall(__FILE__, __PRETTY_FUNCTION__, __LINE__, false, mzComStringC("IsNegativeObjectPlacement()"), 5000);
  try {
    m3dDocumentC document = GetM3dDocument();
    bool negative = false;
    if (isKey(document, kPartKey)) negative = m3dPartC(document.getNode(), 0).isNegative() != 0;
    traceLeaveCallResultString(mzComStringC(negative ? "1" : "0"), __FILE__, __PRETTY_FUNCTION__, __LINE__,
                               mzComStringC("IsNegativeObjectPlacement()"), 5000);
    return negative;
  } catch (...) {
    mzComTraceException(&mzComLogLevel, __FILE__, __PRETTY_FUNCTION__, __LINE__, "IsNegativeObjectPlacement()");
    throw;
  }
}

// The reset is needed because the recursive function writes nothing for an assembly without
// members; the caller's old value would otherwise come back as the result.
uint32_t cadPlacementManager2C::HasModelNegativeParts(bool& pResult) {
  return KORV_TRACED_CALL("HasModelNegativeParts(pResult)", {
    pResult = false;
    return InternalHasModelNegativeParts(GetM3dDocument(), pResult);
  });
}

// Walks the members depth first. An assembly passes the question on to its members' documents; any
// other document is asked directly as a part, and one without a node counts as not negative. Each
// level is a traced call of its own, so the log nests as deeply as the assembly.
uint32_t cadPlacementManager2C::InternalHasModelNegativeParts(m3dDocumentC document, bool& pResult) {
  return KORV_TRACED_CALL("InternalHasModelNegativeParts(document, pResult)", {
    if (isKey(document, kAssemblyKey)) {
      const m3dMembersC members = m3dAsmC(document.getNode(), 0).getMembers();
      for (int32_t i = 0; i < members.getCount(); ++i) {
        if (InternalHasModelNegativeParts(members.getMember(i).getDocument(), pResult) != 0) return 1;
        // The first hit ends the search on every level. With the members positive part,
        // subassembly holding a negative part, third part, the second member sets pResult and the
        // third is not visited.
        if (pResult) return 0;
      }
      return 0;
    }
    pResult = document.getNode() && m3dPartC(document.getNode(), 0).isNegative() != 0;
    return 0;
  });
}

// Adds to the list without clearing it, so pass an empty one to get just this model's parts.
uint32_t cadPlacementManager2C::GetModelNegativeParts(pageMemC<m3dPartC>& results) {
  return InternalGetModelNegativeParts(GetM3dDocument(), results);
}

// The same walk without the early end, since every negative part is wanted. They arrive in
// depth-first member order, and nothing filters duplicates. When a member fails, the status is 1
// and the parts found before it remain in the list.
uint32_t cadPlacementManager2C::InternalGetModelNegativeParts(m3dDocumentC document, pageMemC<m3dPartC>& pResults) {
  return KORV_TRACED_CALL("InternalGetModelNegativeParts(document, pResults)", {
    if (isKey(document, kAssemblyKey)) {
      const m3dMembersC members = m3dAsmC(document.getNode(), 0).getMembers();
      for (int32_t i = 0; i < members.getCount(); ++i)
        if (InternalGetModelNegativeParts(members.getMember(i).getDocument(), pResults) != 0) return 1;
      return 0;
    }
    if (document.getNode() && m3dPartC(document.getNode(), 0).isNegative() != 0)
      pResults.add(m3dPartC(document.getNode(), 0));
    return 0;
  });
}

namespace {

// The matrix holds its axes in elements 0-2, 4-6 and 8-10 and its translation in 12-14. With unit
// axes and p[12] = 10, the point (1, 2, 3) becomes (11, 2, 3).
vectorC3d<double> transformPoint(const matrixC4x4<double>& p, const vectorC3d<double>& c) {
  return {p[0] * c.x + p[4] * c.y + p[8] * c.z + p[12], p[1] * c.x + p[5] * c.y + p[9] * c.z + p[13],
          p[2] * c.x + p[6] * c.y + p[10] * c.z + p[14]};
}
double dot(const vectorC3d<double>& a, const vectorC3d<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Any text other than X, Y or Z gives the zero vector. All projections on it are 0, so the
// connection offset then comes out as 0 as well.
vectorC3d<double> axisOf(const matrixC4x4<double>& m, const mzComStringC& direction) {
  if (direction == mzComStringC("X")) return {m[0], m[1], m[2]};
  if (direction == mzComStringC("Y")) return {m[4], m[5], m[6]};
  if (direction == mzComStringC("Z")) return {m[8], m[9], m[10]};
  return {0.0, 0.0, 0.0};
}

// Corner i of the part's bounding box, read without adding anything to the document; (0,0,0) when
// it is missing or does not hold three values.
vectorC3d<double> boxCorner(const m3dPartC& part, int32_t index) {
  vectorC3d<double> point{0.0, 0.0, 0.0};
  const metaTreePtrT box = metaObjectC(part.getNode(), 0).findChild(mzComStringC("BBOX3D", -1));
  const metaTreePtrT points = box ? metaObjectC(box, 0).findChild(mzComStringC("POINTS3D", -1)) : nullptr;
  if (!points) return point;
  const metaObjListPoint3dContainerC list(points, 0);
  if (index >= list.count()) return point;
  int32_t ok = 0;
  list.getPoint(index, point, ok);
  return ok ? point : vectorC3d<double>{0.0, 0.0, 0.0};
}

// The parameter's value as read by name (empty when the placement lacks it).
mzComVariantC parameterValue(const cadPlacementC& placement, const char* name) {
  // The status of GetParameter is not tested because it is 0 even after a failed lookup. The
  // handle tells instead: the wrapper is always replaced, and a null handle means that there is
  // nothing to ask for a value.
  cadPlacementParameterC parameter;
  placement.GetParameter(mzComStringC(name), parameter);
  mzComVariantC value;
  if (parameter.handle()) parameter.GetValue(value);
  return value;
}

}  // namespace

double placementConnectionOffset(const matrixC4x4<double>& m, const mzComStringC& direction,
                                 const pageMemC<double>& extents, bool directionNegative, double unitBase,
                                 double targetUnitFactor) {
  // Projects the connection point on the chosen axis. Example: axis Z = (0, 0, 1), translation (0,
  // 0, 6) and extents 2 then 5 give offset 6, g = 5 and h = 2. As 6 > 2, the offset becomes 6 - 5
  // = 1; a negative direction makes it -1, and unitBase 10 with targetUnitFactor 2 scales that to
  // -5. targetUnitFactor must not be 0.
  const vectorC3d<double> t{m[12], m[13], m[14]};
  const vectorC3d<double> d = axisOf(m, direction);
  double offset = dot(t, d);
  double g = 0.0;
  double h = 0.0;
  // g is the largest extent so far, h the value g had before its last rise. Both start at 0, so
  // extents of 0 or below change nothing.
  for (int32_t i = 0; i < extents.count(); ++i) {
    const double z = extents[i];
    if (z > g) {
      h = g;
      g = z;
    }
  }
  // After a single rise h is still 0 and takes the value of g. With the one extent 5, an offset of
  // 6 becomes 1, while an offset of 4 does not exceed 5 and stays 4.
  if (h == 0.0) h = g;
  if (offset > h) offset -= g;
  if (directionNegative) offset = -offset;
  return (unitBase / targetUnitFactor) * offset;
}

// Measures how far each negative part reaches along the connection direction and leaves the
// arithmetic to placementConnectionOffset. Position, direction, sign and unit come from parameters
// of the placement, read by name. When the search for negative parts fails, the status is 1 and
// pOutResult is unchanged.
uint32_t cadPlacementManager2C::CalculatePartConnectionPlacementOffset(cadPlacementC placement, double targetUnitFactor,
                                                                       double& pOutResult) {
  return KORV_TRACED_CALL("CalculatePartConnectionPlacementOffset(placement, targetUnitFactor, pOutResult)", {
    bool hasNegative = false;
    if (HasModelNegativeParts(hasNegative) != 0) return 1;
    if (!hasNegative) {
      // Without negative parts the answer is 0, and the placement's parameters are not read at
      // all.
      pOutResult = 0.0;
      return 0;
    }
    pageMemC<m3dPartC> parts;
    GetModelNegativeParts(parts);

    // A missing or mistyped unit counts as 1, a missing direction sign as not negative.
    double unitBase = 1.0;
    if (parameterValue(placement, "UnitBase").getDouble(unitBase) != 0) unitBase = 1.0;
    matrixC4x4<double> m;
    mzComVariantC position = parameterValue(placement, "ConnectionPointPositionInWorld");
    if (position.isObjectType()) position = mzComVariantDefaultValue(position);
    position.getNative(mzMatrix4x4NativeTypeId(), &m);
    mzComStringC direction;
    parameterValue(placement, "DirectionName").getString(direction);
    int negative = 0;
    if (parameterValue(placement, "DirectionNegative").getInt(negative) != 0) negative = 0;

    const vectorC3d<double> d = axisOf(m, direction);
    pageMemC<double> extents;
    for (int32_t i = 0; i < parts.count(); ++i) {
      const m3dPartC& part = parts[i];
      // The box corners are given in the part's own coordinates; the matrix of the document node
      // above the part moves them before they are projected.
      const matrixC4x4<double> p = m3dDocumentContainerC(metaObjectC(part.getNode(), 0).getParentNode(), 0).getMatrix();
      const double z0 = dot(transformPoint(p, boxCorner(part, 0)), d);
      const double z1 = dot(transformPoint(p, boxCorner(part, 1)), d);
      // Which corner lies further along d depends on the matrix and the axis, so the larger
      // projection is taken. Corners at z 0 and 5, moved by 3, project on (0, 0, 1) as 3 and 8 and
      // give 8; on (0, 0, -1) they give -3.
      extents.add(z1 > z0 ? z1 : z0);
    }
    pOutResult = placementConnectionOffset(m, direction, extents, negative != 0, unitBase, targetUnitFactor);
    return 0;
  });
}

// ---- choice dialogs ------------------------------------------------------------------------------------
struct cadPlacementManager2C::ChoiceTextsS {
  // The first three texts are translation keys and are shown translated; the two icon names are
  // passed on as they are. The pointers are not owned, and the callers fill them with string
  // literals.
  const char* sidePanel;
  const char* yesText;
  const char* noText;
  const char* yesIcon;
  const char* noIcon;
};

namespace {
const char* const kChoiceContext = "RadIriZirida_do";
// The German text is itself the lookup key, so editing such a literal also changes which
// translation is found.
mzComStringC translated(const char* key) {
  return mzComStringC::translate(mzComStringC(key), mzComStringC(kChoiceContext));
}
mzComVariantC stringPair(const mzComStringC& first, const mzComStringC& second) {
  mzComVariantArrayC pair;
  pair.append(mzComVariantC(first));
  pair.append(mzComVariantC(second));
  return mzComVariantC(pair);
}
}  // namespace

// Status 0 comes only with an answer of 1 (yes) or 0 (no). If the run answers 0 or the option is
// neither of the two, the status is 1 and answer stays -1; it is set before the first command, so
// it is -1 after an exception too.
uint32_t cadPlacementManager2C::displayChoiceDialog(const ChoiceTextsS& texts, int& answer) {
  answer = -1;
  dialogCommandC command(m_scriptingRoot, "DisplayChoiceDialog2");
  command.set("Title", mzComVariantC(translated("Bauteil platzieren")));
  command.set("SidePanelText", mzComVariantC(translated(texts.sidePanel)));
  command.set("NoOKCancel", mzComVariantC(0));
  command.set("AllowPersistence", mzComVariantC(0));
  command.set("Persistence", mzComVariantC(0));
  // The three pairs below belong together by position: entry 0 is the yes choice with its text and
  // icon, entry 1 the no choice. Change their order only in all three at once.
  command.set("Options", stringPair(mzComStringC("Yes"), mzComStringC("No")));
  command.set("OptionTexts", stringPair(translated(texts.yesText), translated(texts.noText)));
  command.set("OptionIcons", stringPair(mzComStringC(texts.yesIcon), mzComStringC(texts.noIcon)));
  // The command and its manager are released with `command` on this path too.
  if (command.execute() == 0) return 1;
  mzComStringC option;
  command.result("Option").toString(option);
  // Compared with the fixed names given in "Options", not with the translated texts, so the result
  // does not depend on the language of the dialog.
  if (option == mzComStringC("Yes"))
    answer = 1;
  else if (option == mzComStringC("No"))
    answer = 0;
  return answer == -1 ? 1 : 0;
}

// An answer of 1 means that drill holes are wanted in the assembly, 0 that they are not; read it
// only when the status is 0.
uint32_t cadPlacementManager2C::DisplayCreateHolesChoiceDialog(int& answer) {
  static const ChoiceTextsS texts{"Möchten Sie in der Baugruppe Bohrlöcher erzeugen?", "Bohrungen erzeugen",
                                  "Bohrungen nicht erzeugen", ":dlgchoice/choice.png", ":dlgchoice/choice.png"};
  answer = -1;
  return displayChoiceDialog(texts, answer);
}

// An answer of 1 stands for filling the whole pattern with instances, 0 for instances at the
// selected positions only. The 0 is thus a real choice, not a cancelled dialog, which gives status
// 1.
uint32_t cadPlacementManager2C::DisplayFillPatternChoiceDialog(int& answer) {
  static const ChoiceTextsS texts{"Möchten Sie das Muster mit Instanzen füllen?", "Das Muster mit Instanzen füllen",
                                  "Instanzen nur an gewählten Positionen erstellen",
                                  ":cadassist_place/fill_pattern_24x24.png", ":cadassist_place/fill_selected_24x24.png"};
  answer = -1;
  return displayChoiceDialog(texts, answer);
}

}  // namespace KorvCadXchg
