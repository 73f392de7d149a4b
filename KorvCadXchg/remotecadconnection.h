#pragma once
// The remote CAD connection: the CAD side asks the catalogue application for a part in an output
// format and waits until the user inserted it there or cancelled.
//
// remoteCadConnectionCallbackC owns one engine connection component ("brxtools.remotecadconn")
// and the script-callable owner object (ownerTargetC) it hands to it; the catalogue calls the
// owner's handlers, which become the overridable onInsert, onCancel and onUpdate. The static wait
// loop keeps the engine's events flowing until one of several connections reports a result.
//
// The owner holds its connection object only until terminateCadConnection (or the connection's
// destruction, or the engine's stop) cuts it off: a handler call arriving later does nothing and
// answers 0, even though the catalogue may still hold the owner. A handler running on another
// thread finishes before the cut-off returns.
#include <atomic>
#include <mutex>
#include <vector>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvComApi {

// A handle on an engine dictionary object; an empty handle means no entries.
class DictionaryObj {
 public:
  DictionaryObj() = default;
  explicit DictionaryObj(const mzIDispatchC& dictionary) : m_dictionary(dictionary) {}
  const mzIDispatchC& dispatch() const { return m_dictionary; }
  explicit operator bool() const { return static_cast<bool>(m_dictionary); }

  // The collection of keys ("Keys"); its "Count" (0 when no integer) and its "Item"(index).
  mzIDispatchC Keys() const;
  static int Count(const mzIDispatchC& keys);
  static mzComVariantC Item(const mzIDispatchC& keys, int index);
  // The value of a key ("Item"(key)).
  mzComVariantC Item(const mzComVariantC& key) const;

 private:
  mzIDispatchC m_dictionary;
};

}  // namespace KorvComApi

namespace KorvCadXchg {

class remoteCadConnectionCallbackC;

// The owner object the catalogue calls: "InsertHandler", "CancelHandler" and "UpdateHandler", each
// with the item (an object), answering the callback's result. Insert and cancel calls are counted
// (atomically, after the callback returned) so that the wait loop sees them.
class ownerTargetC : public proxyObjectC {
  PROXY_DECLARE_CLASS(ownerTargetC)

 public:
  // anyThread not 0: the handlers run on the calling thread (free-threaded); otherwise calls are
  // carried over to the creating thread.
  explicit ownerTargetC(remoteCadConnectionCallbackC* callback = nullptr, int anyThread = 1);
  ~ownerTargetC() override;

  int insertHandler(mzComPtrT<mzIDispatch> item);
  int cancelHandler(mzComPtrT<mzIDispatch> item);
  int updateHandler(mzComPtrT<mzIDispatch> item);

  int32_t insertCount() const { return m_insertCount.load(); }
  int32_t cancelCount() const { return m_cancelCount.load(); }
  // Cuts the owner off its connection object; waits for a handler running on another thread.
  void detach();

 private:
  std::recursive_mutex m_lock;  // held while a handler reaches the connection object
  remoteCadConnectionCallbackC* m_callback;
  std::atomic<int32_t> m_insertCount{0};
  std::atomic<int32_t> m_cancelCount{0};
};

class remoteCadConnectionCallbackC : public mzComServerStateEventC {
 public:
  remoteCadConnectionCallbackC();
  ~remoteCadConnectionCallbackC() override;
  remoteCadConnectionCallbackC(const remoteCadConnectionCallbackC&) = delete;
  remoteCadConnectionCallbackC& operator=(const remoteCadConnectionCallbackC&) = delete;

  // Creates the connection, sets its properties ("CadName" and "CadDesc" only when not empty,
  // "insertHandler", "cancelHandler", "Owner", "OutFormat", "OutVersion"), adds the options to its
  // "Options" and registers it ("Register"(4)). False when the component cannot be created, a
  // property put fails or the registration answers 0; what was made stays until termination.
  bool initCadConnection(const mzComStringC& cadName, const mzComStringC& cadDescription,
                         const mzComStringC& formatName, const mzComStringC& formatVersion,
                         KorvComApi::DictionaryObj& options, int anyThread);
  bool initCadConnection(const mzComStringC& cadName, const mzComStringC& cadDescription,
                         const mzComStringC& formatName, const mzComStringC& formatVersion, int anyThread);
  // The description is also the CAD name.
  bool initCadConnection(const mzComStringC& cadDescription, const mzComStringC& formatName,
                         const mzComStringC& formatVersion, int anyThread);
  // "Remove" on the connection, then both released and the owner cut off; true at once when idle,
  // else true when "Remove" answered a non-zero integer.
  bool terminateCadConnection();

  // The number of connected catalogue instances ("ServerCount"); 0 without a connection.
  int connected() const;
  void enable();
  void disable();
  void addOption(const mzComStringC& key, const mzComVariantC& value);
  void resetOptions();
  mzComStringC getOutFormat() const;
  mzComStringC getOutVersion() const;
  bool activateServerApplications(int value);
  // The connection's server applications, each replaced by the exchange service's wrapper when
  // there is one; elements without an object are skipped.
  mzComVariantArrayC getServerApplications() const;
  // The item exports itself with the connection's format settings ("Export"(connection, file)),
  // or with two further texts ("Export"(file, a, b)). An old file is removed first; 1 only when
  // the catalogue reported success and the file exists, else 0 (0 without a connection).
  int exportFile(const mzIDispatchC& item, const mzComStringC& fileName);
  int exportFile(const mzIDispatchC& item, const mzComStringC& fileName, const mzComStringC& first,
                 const mzComStringC& second);

  // Waits until a connected handler's item was inserted (its index) or cancelled (-1), processing
  // the engine's events between passes. -1 also when no handler is connected (any more) or the
  // engine can no longer be reached. No time limit: the user may take long.
  static int waitRemoteCadConnectionComplete(const std::vector<remoteCadConnectionCallbackC*>& handlers);

  unsigned int serverDone() override;

  // The owner's handler calls; the base versions answer 1.
  virtual int onInsert(mzIDispatchC item);
  virtual int onCancel(mzIDispatchC item);
  virtual int onUpdate(mzIDispatchC item);

  // The owner object (empty while idle); for the wait loop and tests.
  ProxyPtrT<ownerTargetC> owner() const;
  mzIDispatchC connection() const;

 private:
  mutable std::mutex m_lock;  // the engine's stop may end the connection on another thread
  ProxyPtrT<ownerTargetC> m_owner;
  mzIDispatchC m_connection;
};

}  // namespace KorvCadXchg
