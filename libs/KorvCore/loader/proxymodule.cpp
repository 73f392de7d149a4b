/*
 * Runs script text against a proxy module and shows the module's members to the script engine as
 * symbols. A run compiles the text with the module's code bag, obtains a runner, and gives it the
 * symbol table and the code before starting it. When the engine looks up a name, the table answers
 * with a small object that sends calls back to the module's invokeByName. The engine's views of
 * the module are created on request and forward to it.
 */
#include "KorvCore/loader/proxymodule.h"


namespace {

// Holds only the terminating entry, so both module classes add no members of their own to those of
// proxyObjectC.
const proxyMethodS kNoMembers[] = {{nullptr, 0, 0, nullptr}};

// Each query creates a new tear-off, so two pointers obtained for the same id differ and must not
// be compared for identity.
template <class T>
int32_t handOut(vbsProxyModuleC* module, mzIUnknown*& out) {
  T* tearOff = new T(module);
  if (!tearOff) return 1;
  mzComSlotAssign(out, static_cast<mzIUnknown*>(tearOff));
  return 0;
}

}  // namespace

PROXY_DEFINE_CLASS(cppProxyModuleC, proxyObjectC, "cppProxyModuleC", kNoMembers)
PROXY_DEFINE_CLASS(vbsProxyModuleC, proxyObjectC, "vbsProxyModuleC", kNoMembers)

// ---------------------------------------------------------------------------------------------

int32_t vbsProxyModuleC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  if (mzIIDSEqual(id, IID_mzScriptModulI())) return handOut<moduleTargetC>(this, out);
  if (mzIIDSEqual(id, IID_mzScriptSymbolTableI())) return handOut<tableTargetC>(this, out);
  return proxyObjectC::queryInterface(id, out);
}

// The defaults only report failure. A derived module has to override the first one and set
// m_codeBag there, or runScript cannot work.
int32_t vbsProxyModuleC::moduleOperation1(intptr_t, intptr_t) { return 1; }
int32_t vbsProxyModuleC::moduleOperation2(intptr_t, intptr_t) { return 1; }
int32_t vbsProxyModuleC::moduleOperation3(intptr_t, intptr_t) { return 1; }

int32_t vbsProxyModuleC::runScript(const mzComStringC& text, const mzComVariantC&, const mzComVariantC& passedOn) {
  // The return value is not looked at; what counts is whether the holder is filled afterwards.
  if (!m_codeBag) moduleOperation1(0, 0);
  mzComPtrT<mzScriptCodeBagI> bag(m_codeBag);
  if (!bag) return 1;

  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(static_cast<int32_t>(42)));
  mzComPtrT<mzIUnknown> compiled;
  mzComVariantC code;
  mzComVariantC entry;
  if (bag->compile(compiled, text, arguments, code, entry) != 0) return 1;

  mzComPtrT<mzIUnknown> sourceObject;
  if (bag->getRunnerSource(sourceObject) != 0 || !sourceObject) return 1;
  // The cast relies on what getRunnerSource hands out, with no query by id. The raw pointer is
  // borrowed, so sourceObject must outlive it; the same holds for the runner below.
  auto* source = static_cast<mzScriptRunnerSourceI*>(sourceObject.get());
  mzComPtrT<mzIUnknown> runnerObject;
  if (source->createRunner(0, runnerObject) != 0 || !runnerObject) return 1;
  auto* runner = static_cast<mzScriptRunnerI*>(runnerObject.get());

  mzComPtrT<mzIUnknown> table;
  // A module without a symbol table does not stop the run; the runner is then given null.
  if (getControllingObject()->queryInterface(IID_mzScriptSymbolTableI(), table.slot()) != 0) table.release();
  if (runner->setSymbolTable(table.get()) != 0) return 1;
  if (runner->setCode(code) != 0) return 1;
  if (runner->prepare(1, entry) != 0) return 1;
  return runner->run(passedOn) == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------

uint32_t moduleTargetC::invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                                     mzComVariantC& result, mzComPtrT<mzIException>& exception) {
  return m_owner->invokeByName(name, flags, arguments, result, exception);
}

int32_t moduleTargetC::getSymbolTable(mzComPtrT<mzScriptSymbolTableI>& out) {
  // A missing table still returns 0, so callers must test the pointer.
  if (m_owner->queryInterface(IID_mzScriptSymbolTableI(), out.slot()) != 0) out.release();
  return 0;
}

int32_t moduleTargetC::getCodeObject(mzComPtrT<mzIUnknown>& out) {
  out.release();
  return 1;
}

// ---------------------------------------------------------------------------------------------

uint32_t tableTargetC::proxyTargetS::invokeByName(const mzComStringC&, uint32_t flags,
                                                  const mzComVariantArrayC& arguments, mzComVariantC& result,
                                                  mzComPtrT<mzIException>& exception) {
  // The called name is ignored and name is the symbol's own field, so the symbol Print called with
  // an empty name reaches the module's Print.
  if (!target) return proxyResultFailed;
  return target->invokeByName(name, flags, arguments, result, exception);
}

int32_t tableTargetC::lookupSymbol(intptr_t, const mzComStringC& name, intptr_t, mzComPtrT<mzIDispatch>& out) {
  vbsProxyModuleC* module = m_owner;
  const proxyClassInfoS* record = module->getClassInfo();
  proxyObjectCPrivate* data = module->privateData();
  // The kinds are asked for one at a time, so a member that can only be read or only be set is a
  // symbol too.
  if (!data->memberHasMarks(record, name, proxyKindCall) && !data->memberHasMarks(record, name, proxyKindSet) &&
      !data->memberHasMarks(record, name, proxyKindGet))
    return 1;
  mzComPtrT<mzIDispatch> moduleDispatch(module->getControllingObject());
  auto* symbol = new proxyTargetS(name, moduleDispatch.get());
  if (!symbol) return 1;
  // Holds the new symbol during the query: if the query fails, this reference frees it, and if it
  // succeeds, the one in out keeps it alive.
  mzComPtrT<mzIUnknown> hold(static_cast<mzComBaseC*>(symbol));
  if (symbol->queryInterface(IID_mzIDispatch(), out.slot()) != 0) {
    out.release();
    return 1;
  }
  return 0;
}
