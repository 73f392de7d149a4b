#pragma once
// The bridge between host automation objects (IDispatch) and the engine's scripting proxies: the
// engine component "comadapter.dspwrapper" wraps an automation object so that the catalogue's
// scripts can call it by name.
#include "KorvCore/loader/mzcomdsp.h"
#include "com/dispatch.h"

// The wrapper component's interface. The order of the operations is shared with the engine.
class mzIComDispatchWrapper : public mzIUnknown {
 public:
  // 3: the wrapped object, AddRef'd (null when none); 0 when one was given.
  virtual int32_t getDispatch(IDispatch*& out) = 0;
  virtual int32_t reserved4() = 0;
  // 5: wraps `object` (the wrapper keeps a reference; null lets the wrapped object go).
  virtual int32_t setDispatch(IDispatch* object) = 0;

 protected:
  ~mzIComDispatchWrapper() = default;
};
MZ_INTERFACE_ID(mzIComDispatchWrapper, IID_mzIComDispatchWrapper)

namespace KorvCadWin {

// The object's "mzIComDispatchWrapper" into out (emptied when it has none; null object: empty);
// the queryInterface result (1 for a null object).
int32_t queryComDispatchWrapper(mzIUnknown* object, mzComPtrT<mzIComDispatchWrapper>& out);

// A new engine object wrapping `inDsp` (the handle holds the one reference); an empty handle when
// the component cannot be created or does not offer the wrapper interface. Never throws.
mzIDispatchC createScriptingProxy(IDispatch* inDsp);

// The automation object that a scripting proxy wraps: out is set to null first; when `inDsp` is a
// wrapper, out receives its object (AddRef'd, the caller releases it) and the result is true.
bool resolveScriptingProxy(const mzIDispatchC& inDsp, IDispatch*& out);

}  // namespace KorvCadWin
