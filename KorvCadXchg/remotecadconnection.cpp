/*
 * Connects a CAD host to the catalogue and turns the catalogue's insert, cancel and update calls
 * into virtual calls on a callback object. initCadConnection creates the connection, gives it an
 * owner object and registers it; the other operations work through that connection. The owner
 * receives the calls, forwards them and counts inserts and cancels, and
 * waitRemoteCadConnectionComplete watches those counts. The connection and the owner are guarded
 * by one lock, and terminating detaches the owner first, so that late calls stop there and never
 * reach a dying callback.
 */
#include "KorvCadXchg/remotecadconnection.h"

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzpath.h"

namespace KorvComApi {

mzIDispatchC DictionaryObj::Keys() const {
  mzComVariantC result;
  invokeNoArgs(m_dictionary, result, mzComStringC("Keys"));
  mzComPtrT<mzIUnknown> keys;
  // A dictionary that returns no object gives an empty handle here.
  if (result.getObject(keys) != 0) return mzIDispatchC();
  return mzIDispatchC(dispatchInterfaceOf(keys.get()));
}

int DictionaryObj::Count(const mzIDispatchC& keys) {
  int count = 0;
  // A failed count is taken as 0, so a loop over the keys simply does not run.
  return proxyInvoke0(keys, mzComStringC("Count"), 1, count) == 0 ? count : 0;
}

// Reads by position from the key list, starting at 0; the other Item reads a value from the
// dictionary itself by its key.
mzComVariantC DictionaryObj::Item(const mzIDispatchC& keys, int index) {
  mzComVariantC result;
  return invokeWithInt(keys, result, mzComStringC("Item"), index);
}

mzComVariantC DictionaryObj::Item(const mzComVariantC& key) const {
  mzComVariantArrayC arguments;
  // The key is passed on as the variant it came in, so keys that are not text keep their type.
  arguments.append(key);
  mzComVariantC result;
  mzComInvokeByName(m_dictionary, mzComStringC("Item"), 1, arguments, result);
  return result;
}

}  // namespace KorvComApi

namespace KorvCadXchg {
namespace {

// The catalogue finds these members by name. The names InsertHandler and CancelHandler must stay
// equal to the texts that initCadConnection writes into the connection's handler properties.
const proxyMethodS kOwnerMembers[] = {
    {"InsertHandler", proxyKindCall, 1, &proxyStubT<&ownerTargetC::insertHandler>::stub},
    {"CancelHandler", proxyKindCall, 1, &proxyStubT<&ownerTargetC::cancelHandler>::stub},
    {"UpdateHandler", proxyKindCall, 1, &proxyStubT<&ownerTargetC::updateHandler>::stub},
    {nullptr, 0, 0, nullptr},
};

int strictInt(const mzComVariantC& value) { return variantIntValue(value); }

mzIDispatchC optionsOf(const mzIDispatchC& connection) {
  return connection ? connection.getPropertyObject(mzComStringC("Options")) : mzIDispatchC();
}

bool putProperty(const mzIDispatchC& connection, const char* name, const char* argument,
                 const mzComVariantC& value) {
  // Builds the call as readable text for the trace frame, using the argument's source name and not
  // its value: for CadName it reads remoteCadConnection.setProperty("CadName",cadName). The frame
  // lives until the return, so it covers the property call.
  const mzComStringC expression =
      mzComStringC("remoteCadConnection.setProperty(\"") + name + "\"," + argument + ")";
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, expression, mzLOG_TRACE);
  return connection.setProperty(mzComStringC(name), value) == 0;
}

}  // namespace

PROXY_DEFINE_CLASS(ownerTargetC, proxyObjectC, "ownerTargetC", kOwnerMembers)
static proxyAutoRegisterT<ownerTargetC> s_register_ownerTargetC;

// ---- owner ----------------------------------------------------------------------------------------

ownerTargetC::ownerTargetC(remoteCadConnectionCallbackC* callback, int anyThread) : m_callback(callback) {
  // Done in the constructor, so the threading mode is set before the owner is handed to the
  // connection.
  if (anyThread != 0) setFreeThreaded();
}

ownerTargetC::~ownerTargetC() = default;

void ownerTargetC::detach() {
  // The handlers hold this same lock while they run the callback, so a detach from another thread
  // waits for a running handler, and none reaches the callback afterwards. The lock is recursive
  // because a callback may terminate its own connection, which detaches on the same thread.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_callback = nullptr;
}

int ownerTargetC::insertHandler(mzComPtrT<mzIDispatch> item) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // After a detach the catalogue gets 0, and the call is not counted.
  if (!m_callback) return 0;
  const int result = m_callback->onInsert(mzIDispatchC(item));
  // Counted only after the callback has returned: the waiting loop reacts to the count, and
  // whatever the callback stored must be complete by then.
  m_insertCount.fetch_add(1);
  return result;
}

int ownerTargetC::cancelHandler(mzComPtrT<mzIDispatch> item) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_callback) return 0;
  const int result = m_callback->onCancel(mzIDispatchC(item));
  m_cancelCount.fetch_add(1);
  return result;
}

int ownerTargetC::updateHandler(mzComPtrT<mzIDispatch> item) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_callback) return 0;
  // Updates are not counted, so an update alone never ends a wait.
  return m_callback->onUpdate(mzIDispatchC(item));
}

// ---- connection -----------------------------------------------------------------------------------

remoteCadConnectionCallbackC::remoteCadConnectionCallbackC() : mzComServerStateEventC(0) {}

remoteCadConnectionCallbackC::~remoteCadConnectionCallbackC() {
  // The derived part is already destroyed here, so an insert arriving now could reach only the
  // base onInsert. A class whose handlers use its own members must therefore terminate in its own
  // destructor, as localTargetC does; this call then finds no connection and returns at once.
  terminateCadConnection();
  std::lock_guard<std::mutex> guard(m_lock);
  m_connection.release();
  if (m_owner) m_owner->detach();
  m_owner.release();
}

ProxyPtrT<ownerTargetC> remoteCadConnectionCallbackC::owner() const {
  // Returns its own pointer, so the waiting loop can read the counts even when the member is
  // released meanwhile.
  std::lock_guard<std::mutex> guard(m_lock);
  return m_owner;
}

mzIDispatchC remoteCadConnectionCallbackC::connection() const {
  // Callers use the copy with the lock released. Calls by name can lead back into a handler, and
  // exportFile in that handler asks for the connection again, which would block on this
  // non-recursive mutex.
  std::lock_guard<std::mutex> guard(m_lock);
  return m_connection;
}

bool remoteCadConnectionCallbackC::initCadConnection(const mzComStringC& cadName, const mzComStringC& cadDescription,
                                                     const mzComStringC& formatName,
                                                     const mzComStringC& formatVersion,
                                                     KorvComApi::DictionaryObj& options, int anyThread) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("create Server object"));
  const mzIDispatchC connection = mzIDispatchC::createObject("brxtools.remotecadconn");
  // An earlier connection stays in place when the new one cannot be created.
  if (!connection) return false;
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("create Server object ok"));
  // The owner holds a plain pointer back to this object and does not keep it alive, which is why
  // it must be detached before this object goes.
  ProxyPtrT<ownerTargetC> owner(new ownerTargetC(this, anyThread));
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_owner) m_owner->detach();
    m_connection = connection;
    m_owner = owner.get();
  }
  const mzComPtrT<mzIDispatch> ownerDispatch(static_cast<mzIDispatch*>(owner.get()));

  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("setup properties"));
  // Name and description are optional and skipped when empty, while the output format and version
  // are set in any case. A property that fails ends the setup with false, but m_connection is
  // already stored, so a later terminate still sends Remove.
  if (!cadName.isEmpty() && !putProperty(connection, "CadName", "cadName", mzComVariantC(cadName))) return false;
  if (!cadDescription.isEmpty() &&
      !putProperty(connection, "CadDesc", "cadDescription", mzComVariantC(cadDescription)))
    return false;
  // The handler properties hold only member names; the Owner property set below supplies the
  // object on which they are called.
  if (!putProperty(connection, "insertHandler", "\"InsertHandler\"", mzComVariantC(mzComStringC("InsertHandler"))))
    return false;
  if (!putProperty(connection, "cancelHandler", "\"CancelHandler\"", mzComVariantC(mzComStringC("CancelHandler"))))
    return false;
  if (!putProperty(connection, "Owner", "owner", mzComVariantC(ownerDispatch.get()))) return false;
  if (!putProperty(connection, "OutFormat", "formatName", mzComVariantC(formatName))) return false;
  if (!putProperty(connection, "OutVersion", "formatVersion", mzComVariantC(formatVersion))) return false;

  // Options are copied before Register, so the connection is complete by the time it is
  // registered.
  if (options) {
    const mzIDispatchC keys = options.Keys();
    const mzIDispatchC optionList = optionsOf(connection);
    // With two options the loop takes keys 0 and 1 from the key list, looks up each value in the
    // dictionary by its key, and adds both to the connection's Options. An empty key list counts
    // as 0 and adds nothing.
    for (int i = 0; i < KorvComApi::DictionaryObj::Count(keys); ++i) {
      const mzComVariantC key = KorvComApi::DictionaryObj::Item(keys, i);
      mzComVariantArrayC arguments;
      arguments.append(key);
      arguments.append(options.Item(key));
      mzComVariantC ignored;
      mzComInvokeByName(optionList, mzComStringC("Add"), 1, arguments, ignored);
    }
  }

  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("register handler"));
  mzComVariantC registered;
  invokeWithInt(connection, registered, mzComStringC("Register"), 4);
  // Any non-zero integer means registered.
  return strictInt(registered) != 0;
}

bool remoteCadConnectionCallbackC::initCadConnection(const mzComStringC& cadName, const mzComStringC& cadDescription,
                                                     const mzComStringC& formatName,
                                                     const mzComStringC& formatVersion, int anyThread) {
  KorvComApi::DictionaryObj none;
  // An empty dictionary object tests false in the full version, which then skips the options.
  return initCadConnection(cadName, cadDescription, formatName, formatVersion, none, anyThread);
}

bool remoteCadConnectionCallbackC::initCadConnection(const mzComStringC& cadDescription,
                                                     const mzComStringC& formatName,
                                                     const mzComStringC& formatVersion, int anyThread) {
  // The one text serves as both the CAD name and the description.
  return initCadConnection(cadDescription, cadDescription, formatName, formatVersion, anyThread);
}

bool remoteCadConnectionCallbackC::terminateCadConnection() {
  mzIDispatchC connection;
  ProxyPtrT<ownerTargetC> owner;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Nothing to let go counts as success. This makes repeated calls harmless, which matters
    // because serverDone, a derived destructor and the base destructor may all terminate the same
    // object.
    if (!m_connection) return true;
    // Both members are moved into locals under the lock, and the calls follow without it: a
    // handler still running may need the lock through connection(), and detach waits for that
    // handler. The locals keep both objects usable until Remove has returned.
    connection = m_connection;
    m_connection.release();
    owner = m_owner;
    m_owner.release();
  }
  // Cut off first: a handler arriving while the catalogue lets go must not reach this object.
  if (owner) owner->detach();
  mzComVariantC removed;
  invokeNoArgs(connection, removed, mzComStringC("Remove"));
  return strictInt(removed) != 0;
}

int remoteCadConnectionCallbackC::connected() const {
  const mzIDispatchC handle = connection();
  // Without a connection the answer is 0, the same as for no servers; the waiting loop treats both
  // as not connected.
  if (!handle) return 0;
  mzComVariantC count;
  invokeNoArgs(handle, count, mzComStringC("ServerCount"));
  return strictInt(count);
}

void remoteCadConnectionCallbackC::enable() {
  const mzIDispatchC handle = connection();
  if (!handle) return;
  mzComVariantC ignored;
  // Repeats only the registration; the properties, options and owner from initCadConnection are
  // still on the connection object.
  invokeWithInt(handle, ignored, mzComStringC("Register"), 4);
}

void remoteCadConnectionCallbackC::disable() {
  const mzIDispatchC handle = connection();
  if (!handle) return;
  mzComVariantC ignored;
  // Sends the same Remove as terminateCadConnection but keeps the handle and the owner, so enable
  // can register them again.
  invokeNoArgs(handle, ignored, mzComStringC("Remove"));
}

void remoteCadConnectionCallbackC::addOption(const mzComStringC& key, const mzComVariantC& value) {
  KORV_COMM_LOG(mzLOG_TRACE, "add option " + key + "='" + value.asString() + "'");
  const mzIDispatchC options = optionsOf(connection());
  mzComVariantC ignored;
  // Taking the key out first makes a second call with the same key replace the earlier value.
  invokeWithString(options, ignored, mzComStringC("Remove"), key);
  mzComVariantArrayC arguments;
  arguments.append(mzComVariantC(key));
  arguments.append(value);
  mzComInvokeByName(options, mzComStringC("add"), 1, arguments, ignored);
}

void remoteCadConnectionCallbackC::resetOptions() {
  mzComVariantC ignored;
  invokeNoArgs(optionsOf(connection()), ignored, mzComStringC("RemoveAll"));
}

mzComStringC remoteCadConnectionCallbackC::getOutFormat() const {
  const mzIDispatchC handle = connection();
  // Read back from the connection object at each call and not from a stored copy, so a value
  // changed there is seen.
  return handle ? variantStringValue(handle.getProperty(mzComStringC("OutFormat"))) : mzComStringC();
}

mzComStringC remoteCadConnectionCallbackC::getOutVersion() const {
  const mzIDispatchC handle = connection();
  return handle ? variantStringValue(handle.getProperty(mzComStringC("OutVersion"))) : mzComStringC();
}

bool remoteCadConnectionCallbackC::activateServerApplications(int value) {
  mzComVariantC result;
  invokeWithInt(connection(), result, mzComStringC("ActivateServerApplications"), value);
  return strictInt(result) != 0;
}

mzComVariantArrayC remoteCadConnectionCallbackC::getServerApplications() const {
  mzComVariantArrayC out;
  const mzIDispatchC handle = connection();
  if (!handle) return out;
  mzComVariantC result;
  invokeNoArgs(handle, result, mzComStringC("GetServerApplications"));
  mzComVariantArrayC applications;
  // An answer that is no array gives an empty list.
  if (result.getArray(applications) != 0) return out;
  mzComPtrT<mzIDispatch> service;
  createServiceDispatch("iface.xchgservice", 0, service);
  for (uint32_t i = 0; i < applications.size(); ++i) {
    const mzComVariantC element = applications[i];
    mzComPtrT<mzIUnknown> object;
    // Elements that are no objects are left out, so the list can be shorter than the catalogue's
    // and its positions need not match.
    if (element.getObject(object) != 0 || !object) continue;
    mzComVariantArrayC arguments;
    arguments.append(element);
    mzComVariantC wrapper;
    mzComPtrT<mzIUnknown> wrapped;
    // The wrapper is used only when the call succeeds and really yields an object; otherwise the
    // plain application object is kept. From an application, a text and an application without a
    // wrapper, the list becomes the first one's wrapper and the plain third element.
    if (mzComInvokeByName(service, mzComStringC("GetServerApplicationWrapper"), 1, arguments, wrapper) == 0 &&
        wrapper.getObject(wrapped) == 0 && wrapped)
      out.append(wrapper);
    else
      out.append(element);
  }
  return out;
}

namespace {

int finishExport(uint32_t status, const mzComVariantC& result, const mzComStringC& fileName) {
  int exported = 0;
  // Success needs three things: the call worked, its answer is a non-zero integer, and the file
  // exists. An answer of 5 becomes 1 when the file is there and 0 when it is not.
  if (status == 0 && result.toInt(exported) == 0 && exported != 0)
    exported = mzComPathC(fileName).exists() ? 1 : 0;
  else
    exported = 0;
  KORV_COMM_LOG(mzLOG_TRACE, "Export=" + mzComStringC::number(exported, 10));
  return exported;
}

}  // namespace

int remoteCadConnectionCallbackC::exportFile(const mzIDispatchC& item, const mzComStringC& fileName) {
  const mzIDispatchC handle = connection();
  if (!handle) return 0;
  // The old file must go before the export, or finishExport would take it for the new one.
  mzComPathC(fileName).remove();
  mzComVariantArrayC arguments;
  // This form passes the connection itself as the first argument; the other form passes two texts
  // after the file name instead.
  mzComAppendObjectArg(arguments, mzComPtrT<mzIUnknown>(handle));
  arguments.append(mzComVariantC(fileName));
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(item, mzComStringC("Export"), 1, arguments, result);
  return finishExport(status, result, fileName);
}

int remoteCadConnectionCallbackC::exportFile(const mzIDispatchC& item, const mzComStringC& fileName,
                                             const mzComStringC& first, const mzComStringC& second) {
  // The connection is only a precondition here and is not handed to the item.
  if (!connection()) return 0;
  mzComPathC(fileName).remove();
  mzComVariantArrayC arguments;
  appendStringArg(arguments, fileName);
  appendStringArg(arguments, first);
  appendStringArg(arguments, second);
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(item, mzComStringC("Export"), 1, arguments, result);
  return finishExport(status, result, fileName);
}

int remoteCadConnectionCallbackC::waitRemoteCadConnectionComplete(
    const std::vector<remoteCadConnectionCallbackC*>& handlers) {
  KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("get current state"));
  struct SnapshotS {
    int32_t inserts = 0, cancels = 0;
  };
  // The counts at the start are remembered because a connection can be waited on more than once:
  // with 3 inserts already counted, only a fourth ends this wait.
  std::vector<SnapshotS> snapshots(handlers.size());
  for (size_t i = 0; i < handlers.size(); ++i) {
    if (!handlers[i] || handlers[i]->connected() == 0) continue;
    if (const ProxyPtrT<ownerTargetC> owner = handlers[i]->owner())
      snapshots[i] = {owner->insertCount(), owner->cancelCount()};
  }
  // Each pass checks the handlers in index order, inserts before cancels, and the first change
  // found decides. If one handler has both a new insert and a new cancel, the insert wins; if
  // handler 0 was cancelled and handler 1 got an insert, the pass ends with -1 at handler 0.
  for (;;) {
    bool anyConnected = false;
    for (size_t i = 0; i < handlers.size(); ++i) {
      if (!handlers[i] || handlers[i]->connected() == 0) continue;
      const ProxyPtrT<ownerTargetC> owner = handlers[i]->owner();
      if (!owner) continue;  // terminated meanwhile
      anyConnected = true;
      if (owner->insertCount() != snapshots[i].inserts) {
        KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("valid found"));
        return static_cast<int>(i);
      }
      if (owner->cancelCount() != snapshots[i].cancels) {
        KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("cancel found"));
        // One cancel ends the wait for all handlers, even when others are still connected.
        return -1;
      }
    }
    // With no handler connected, no further insert can arrive, so waiting on would never end.
    if (!anyConnected) {
      KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("fall back no valid"));
      return -1;
    }
    // Waits through the engine between passes, so that events can be handled and a handler can
    // change the counts. A non-zero status ends the wait, since further passes could not count on
    // events.
    if (mzComEngineWaitEvents(100, 0, 0) != 0) {
      KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("engine gone"));
      return -1;
    }
  }
}

unsigned int remoteCadConnectionCallbackC::serverDone() {
  // The message appears only when a connection is still held; a callback that terminated earlier
  // passes through quietly, and the call below then does nothing.
  if (connection()) KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("handler terminate in ServerDone is maybe not safe"));
  terminateCadConnection();
  return 0;
}

int remoteCadConnectionCallbackC::onInsert(mzIDispatchC item) {
  // The default handlers let go of the item and answer 1. The owner still counts the insert, so a
  // callback class without an override can be waited on too.
  item.release();
  return 1;
}

int remoteCadConnectionCallbackC::onCancel(mzIDispatchC item) {
  item.release();
  return 1;
}

int remoteCadConnectionCallbackC::onUpdate(mzIDispatchC item) {
  item.release();
  return 1;
}

}  // namespace KorvCadXchg
