#pragma once
// The engine's application manager and the message interfaces of an application object, as the
// catalogue connection calls them (same operations and order as the engine declares them).
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mzunknown.h"

class mzIException;

inline const mzIIDS& IID_mzIComApplicationManager() {
  static constexpr mzIIDS id = mzIIDSConst("mzIComApplicationManager");
  return id;
}

class mzIComApplicationManager : public mzIUnknown {
 public:
  // 3: the application framework object (called by name).
  virtual int32_t getFramework(mzIUnknown*& out) = 0;
  // 4: flags 0 registers the application object, 128 hands it over at termination.
  virtual int32_t setApplicationObject(mzIUnknown* object, int32_t flags) = 0;
  // 5: name, version, vendor key, category, name.
  virtual int32_t setApplicationInfo(const mzComStringC& name, const mzComStringC& version,
                                     const mzComStringC& vendor, const mzComStringC& category,
                                     const mzComStringC& title) = 0;
  // 6: completes the application start.
  virtual int32_t initApplication(int32_t value) = 0;
  // 7: the parent window of the engine's dialogs.
  virtual int32_t setParentWindow(int64_t window) = 0;

 protected:
  ~mzIComApplicationManager() = default;
};
MZ_INTERFACE_ID(mzIComApplicationManager, IID_mzIComApplicationManager)

// Message display of an application object; 0 when shown.
class mzIComAppMessageIface : public mzIUnknown {
 public:
  virtual int32_t showStatus(const mzComStringC& text) = 0;   // 3
  virtual int32_t showMessage(const mzComStringC& text) = 0;  // 4

 protected:
  ~mzIComAppMessageIface() = default;
};
MZ_INTERFACE_ID(mzIComAppMessageIface, IID_mzIComAppMessageIface)

class mzIComAppMessageIfaceExt : public mzIUnknown {
 public:
  // 3: shows the exception chain followed by the text.
  virtual int32_t showException(mzIException* exception, const mzComStringC& text) = 0;

 protected:
  ~mzIComAppMessageIfaceExt() = default;
};
MZ_INTERFACE_ID(mzIComAppMessageIfaceExt, IID_mzIComAppMessageIfaceExt)
