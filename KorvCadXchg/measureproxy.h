#pragma once
// The catalogue scripts' measuring in the CAD model, and the engine's progress bars.
//
// cadMeasureProxyC fixes the script interface of measuring ("MeasureDistanceChainStart",
// "MeasureEnd", "MeasureAbort", "MeasureCallbackHandlerSet", "MeasureConfigure") and the calls to
// the script's handler object; the host side derives from it and measures. Handler calls never
// throw into the host: without a handler they do nothing visible.
#include <mutex>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadXchg {

class cadMeasureProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadMeasureProxyC)

 public:
  cadMeasureProxyC() = default;
  ~cadMeasureProxyC() override;

  // Statuses: 0 success. Supplied by the host side.
  virtual unsigned measureDistanceChainStart(const mzComStringC& text, int first, int second, int third) = 0;
  virtual unsigned measureEnd(mzComVariantC& result) = 0;
  virtual unsigned measureAbort() = 0;
  virtual unsigned measureConfigure() { return 0; }
  // The handler's "LockUI" / "UnlockUI"; its answer is ignored; always 0.
  virtual unsigned LockUI();
  virtual unsigned UnlockUI();

  // The handler's "MeasureCallbackUpdate"(first, second): 0 delivered; 1 without a handler or when
  // the call failed (the failure is shown).
  unsigned measureCallbackUpdate(const mzComStringC& first, const mzComStringC& second);
  // The handler's "GetProperty"(name) into value / "SetProperty"(name, value); 0.
  unsigned getHandlerProperty(const mzComStringC& name, mzComVariantC& value);
  unsigned setHandlerProperty(const mzComStringC& name, const mzComVariantC& value);

  // ---- script members
  // 1 when measureDistanceChainStart succeeded; otherwise raises "Error in measureDistanceChain".
  int measureDistanceChain(mzComStringC text, int first, int second, int third);
  mzComVariantC scriptMeasureEnd();
  int scriptMeasureAbort();
  int measureCallbackHandlerSet(mzComPtrT<mzIDispatch> handler);
  int scriptMeasureConfigure();

  mzIDispatchC handler() const;

 private:
  mutable std::mutex m_lock;
  mzIDispatchC m_handler;
};

// Locks the catalogue's user interface through the proxy for its scope: LockUI on construction,
// UnlockUI on every way out, exceptions included.
class measureUILockC {
 public:
  explicit measureUILockC(cadMeasureProxyC& proxy) : m_proxy(proxy) { m_proxy.LockUI(); }
  ~measureUILockC() { m_proxy.UnlockUI(); }
  measureUILockC(const measureUILockC&) = delete;
  measureUILockC& operator=(const measureUILockC&) = delete;

 private:
  cadMeasureProxyC& m_proxy;
};

// ---- progress requests to the engine's "progress.factory" ----------------------------------------
// A progress object (an empty handle when the factory or the object cannot be had; an answer that
// is no object is recorded as a conversion error).
mzIDispatchC createProgress(double minimum, double maximum, double value, bool flag);
mzIDispatchC createMarquee();
// "SetRange" with one or two numbers, "SetText"; results ignored, nothing on an empty handle.
void setProgressRange(const mzIDispatchC& progress, double value);
void setProgressRange(const mzIDispatchC& progress, double minimum, double maximum);
void setProgressText(const mzIDispatchC& progress, const mzComStringC& text);

}  // namespace KorvCadXchg
