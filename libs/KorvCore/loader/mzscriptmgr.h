#pragma once
// The engine's script manager interface ("mzScriptMgrExtI" of the component
// "brxtools.scriptmanager"), operations in the engine's order.
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"

class mzScriptMgrExtI : public mzIUnknown {
 public:
  // Loads a script package: (flag, package name, text, out module, out error); 0 when it loaded.
  virtual int32_t loadPackage(int32_t flag, const mzComStringC& package, const mzComStringC& text,
                              mzComPtrT<mzIUnknown>& module, mzComPtrT<mzIUnknown>& error) = 0;

 protected:
  ~mzScriptMgrExtI() = default;
};
MZ_INTERFACE_ID(mzScriptMgrExtI, IID_mzScriptMgrExtI)
