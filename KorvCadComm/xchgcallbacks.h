#pragma once
// Build callbacks and creation options: the named callback scripts that the catalogue runs at fixed
// points of a build (through the engine's exchange service), the setup of a document's creation
// options by the engine's option service, script-callable objects of meta tree nodes, creation
// warnings and a diagnostic dump of a tree.
//
// No operation throws on an engine failure: failures are a false result or an empty handle, plus,
// where the engine reported an error, that error in the caller's exception holder. A missing meta
// object or service gives false with the holder empty. executeCallback and the full forms of
// setupMetaCreationOptions run inside an API context entry. Running the catalogue's callback code is
// the feature: it reaches only the exchange service, which decides what a code runs.
#include <cstdint>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzcomdsp.h"
#include "KorvMetaApi/metaread/metatree.h"

// The binding of a script-callable meta object to a tree node (same operations and order as the
// engine declares them).
inline const mzIIDS& IID_prxMetaBaseI() {
  static constexpr mzIIDS id = mzIIDSConst("prxMetaBaseI");
  return id;
}
class prxMetaBaseI : public mzIUnknown {
 public:
  virtual int32_t bindNode(void* node, int32_t flag) = 0;             // 3
  virtual int32_t boundNode(void*& node, int32_t& flag) = 0;          // 4

 protected:
  ~prxMetaBaseI() = default;
};
MZ_INTERFACE_ID(prxMetaBaseI, IID_prxMetaBaseI)

namespace KorvCadXchg {

// Levels of creation warnings (only printed).
enum warnLevel : int32_t { warnInfo = 0, warnMinor = 25, warnMajor = 50, warnSevere = 75 };

// Runs the callback code of one callback point through "iface.xchgservice" ("ExecuteCallback" with
// the code and a "scripting.dictionary" holding "metaobj", "sysobj" and "context"). True: the build
// may go on. An empty code runs nothing, gives retValue = defRetValue and true. retValue receives
// the script's value unchanged (emptied first); exp the engine's error when the call failed.
bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, const mzComVariantC& defRetValue, mzComPtrT<mzIException>& exp);
// With an empty default value.
bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, mzComPtrT<mzIException>& exp);
// Shows the error of a failed call (KorvCadComm::displayException) and still returns false.
bool executeCallback(const mzComStringC& callbackcode, metaTreePtrT metaPtr, mzIDispatchC sysObj,
                     mzComVariantC& retValue, const mzComVariantC& defRetValue);

// Lets "iface.metaoptionservice" fill the node's creation options ("SetupObject", or
// "SetupObjectWithConfigName" with the application name); true when the service answered a
// non-zero integer.
bool setupMetaCreationOptions(metaTreePtrT anyObject, mzComPtrT<mzIException>& exp);
bool setupMetaCreationOptions(metaTreePtrT anyObject, const mzComStringC& appName, mzComPtrT<mzIException>& exp);
// Reporting forms: a held error is shown once.
bool setupMetaCreationOptions(metaTreePtrT anyObject);
bool setupMetaCreationOptions(metaTreePtrT anyObject, const mzComStringC& appName);

// The node's script-callable object from "brxtools.metaobjectfactory", bound to the node with the
// flag; an empty handle when the factory, the object or its binding interface is missing.
mzIDispatchC getDispatchFromMetaObject(metaTreePtrT node, int flag);

// Traces a warning raised while host geometry is created; nothing is shown. Always true.
bool displayCreationWarningI(warnLevel level, const mzComStringC& source, const mzComStringC& message,
                             const mzComStringC& detail, const char* file, const char* function, int line);

// Writes the node's tree to a new temporary file "dumpmeta<unique>.ps3"; its name, empty when no
// name could be made.
mzComStringC dumpMetaToTempFile(metaTreePtrT node);

}  // namespace KorvCadXchg
