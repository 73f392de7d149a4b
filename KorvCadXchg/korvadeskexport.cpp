/*
 * Gets exports out of the catalogue by several routes and converts geometry files through the
 * engine's format manager. The direct route opens its own CAD connection: the constructor
 * registers it, the wait runs until the user inserts or cancels, and the insert handler performs
 * the export and stores its result. The caller then reads that result and checks the file while
 * the connection object still exists. The other routes are single calls by name whose answer is
 * turned into a bool.
 */
#include "KorvCadXchg/korvadeskexport.h"

#include "KorvCadComm/invokehelpers.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCadXchg/korvadesk.h"
#include "KorvCadXchg/remotecadconnection.h"

namespace KorvCadXchg {
namespace {

// The connection of exportFileFromKorvaDeskDirect: an insert exports the item to the target, a
// cancel ends with 0. It keeps its own copy of the target and its own result, which the caller
// reads before the connection goes, so that nothing it refers to can be gone before it.
class localTargetC : public remoteCadConnectionCallbackC {
 public:
  localTargetC(const mzComStringC& cadDescription, const mzComStringC& formatName, const mzComStringC& versionName,
               const mzComStringC& target)
      : m_target(target) {
    // A constructor has no status to return, so a failed setup is recorded as result 0, which the
    // caller reads as not exported.
    if (!initCadConnection(cadDescription, formatName, versionName, 0)) m_result.store(0);
    activateServerApplications(0);
  }
  // Terminating here, and not only in the base destructor, detaches the handlers while m_target
  // and the overrides still exist.
  ~localTargetC() override { terminateCadConnection(); }

  int result() const { return m_result.load(); }
  void setResult(int value) { m_result.store(value); }

  int onInsert(mzIDispatchC item) override {
    const int exported = exportFile(item, m_target);
    // The result is stored before onInsert returns, and ownerTargetC raises its insert count only
    // after that. A waiter that sees the new count therefore finds this result in place.
    m_result.store(exported);
    return exported;
  }
  int onCancel(mzIDispatchC) override {
    // The 0 stored here is the export result; the 1 returned below is only the answer to the
    // catalogue's call.
    m_result.store(0);
    return 1;
  }

 private:
  const mzComStringC m_target;
  // Stays -1 until a handler or a failed setup sets it. Since the caller tests for exactly 1, both
  // -1 and 0 mean not exported.
  std::atomic<int> m_result{-1};
};

bool convertWith(const mzIDispatchC& manager, const mzComStringC& source, const mzComStringC& target,
                 const mzComStringC& format, const mzComStringC& fourth) {
  mzComVariantArrayC arguments;
  appendStringArg(arguments, source);
  appendStringArg(arguments, target);
  appendStringArg(arguments, format);
  appendStringArg(arguments, fourth);
  int converted = 0;
  // Both tests are needed: a call can succeed and still answer 0 for a conversion that did not
  // happen.
  return proxyInvokeToInt(manager, mzComStringC("convertFile"), 1, arguments, converted) == 0 && converted != 0;
}

}  // namespace

bool exportFileFromKorvaDesk(const mzComStringC& cadDescription, const mzComStringC& formatName,
                             const mzComStringC& versionName, const mzComStringC& outputTarget) {
  mzComPtrT<mzIDispatch> service;
  createServiceDispatch("iface.xchgservice", 0, service);
  mzComVariantC result;
  if (proxyInvokeStr4(service, mzComStringC("ExportFileFromKorvaDesk"), 1, cadDescription, formatName, versionName,
                      outputTarget, result) != 0) {
    KorvCadComm::displayLastInvokeException();
    return false;
  }
  bool exported = false;
  // The export counts only when the answer converts to a bool and that bool is true.
  return result.toBool(exported) == 0 && exported;
}

bool exportFileFromKorvaDeskDirect(const mzComStringC& cadDescription, const mzComStringC& formatName,
                                   const mzComStringC& versionName, const mzComStringC& outputTarget) {
  // Checked before anything else, so without a catalogue an existing target file is left alone.
  if (!getKorvaDesk(0)) return false;
  KORV_COMM_LOG(mzLOG_TRACE, "Format =" + formatName);
  KORV_COMM_LOG(mzLOG_TRACE, "Version=" + versionName);
  KORV_COMM_LOG(mzLOG_TRACE, "Target =" + outputTarget);
  // Removing the old file before the connection opens makes the existence test after the wait
  // meaningful: a file found then was written during this run.
  KorvCadSystem::deleteFile(outputTarget);
  localTargetC connection(cadDescription, formatName, versionName, outputTarget);
  // The wait returns the index of the handler that got an insert. With one handler that can only
  // be 0; a cancel or a lost connection gives -1.
  if (remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete({&connection}) != 0) return false;
  if (!KorvCadSystem::fileExists(outputTarget)) connection.setResult(0);
  return connection.result() == 1;
}

bool exportCurrentProject(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third) {
  KORV_COMM_LOG(mzLOG_TRACE, first);
  KORV_COMM_LOG(mzLOG_TRACE, second);
  KORV_COMM_LOG(mzLOG_TRACE, third);
  const mzIDispatchC application = getKorvaDesk(0);
  if (!application) return false;
  const mzIDispatchC document = application.getPropertyObject(mzComStringC("ActiveDocument"));
  if (!document) return false;
  mzComVariantArrayC arguments;
  appendStringArg(arguments, first);
  appendStringArg(arguments, second);
  appendStringArg(arguments, third);
  mzComVariantC result;
  mzComInvokeByName(document, mzComStringC("Export"), 1, arguments, result);
  // The decision rests on the integer in the result: an answer of 2 gives true and 0 gives false.
  const int exported = variantIntValue(result);
  KORV_COMM_LOG(mzLOG_TRACE, "Export Result:" + mzComStringC::number(exported, 10));
  return exported != 0;
}

bool convertGeometryFile(const mzComStringC& source, const mzComStringC& target, const mzComStringC& format,
                         const mzComStringC& fourth) {
  return convertWith(mzIDispatchC::createObject("brxtools.geoformatmgr"), source, target, format, fourth);
}

bool convertGeometryFileHosted(const mzComStringC& source, const mzComStringC& target, const mzComStringC& format,
                               const mzComStringC& fourth) {
  const mzIDispatchC host = mzIDispatchC::createObject("dllhost64.application");
  if (!host) return false;
  mzComVariantC created;
  // The host process creates the manager, so the later convertFile call runs there and not in this
  // process.
  invokeWithString(host, created, mzComStringC("CreateObject"), mzComStringC("brxtools.geoformatmgr"));
  mzComPtrT<mzIUnknown> object;
  // The object comes back inside a variant; a result that holds none ends here, before any
  // conversion is tried.
  if (created.getObject(object) != 0 || !object) return false;
  const mzComPtrT<mzIDispatch> manager = dispatchInterfaceOf(unknownInterfaceOf(object.get()).get());
  if (!manager) return false;
  return convertWith(mzIDispatchC(manager), source, target, format, fourth);
}

}  // namespace KorvCadXchg
