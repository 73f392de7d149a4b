#pragma once
// The application proxy the engine talks to, and the remote CAD connection's proxy targets.
#include "KorvCadComm/mzappmanager.h"
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadComm {

// Answers "mzIComAppMessageIface" with its message-interface base; every other id as proxyObjectC.
class cadApplicationProxyC : public proxyObjectC, public mzIComAppMessageIface {
  PROXY_DECLARE_CLASS(cadApplicationProxyC)

 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override;
  int32_t addRef() override { return proxyObjectC::addRef(); }
  int32_t release() override { return proxyObjectC::release(); }

  mzIComAppMessageIface* messageInterface() { return static_cast<mzIComAppMessageIface*>(this); }

  // The application proxy shows no messages itself: both answer 1 (not handled).
  int32_t showStatus(const mzComStringC&) override { return 1; }
  int32_t showMessage(const mzComStringC&) override { return 1; }
};

}  // namespace KorvCadComm

namespace KorvCadXchg {

// Target of the remote CAD connection's callbacks; callable from any thread without the lock.
class ownerTargetC : public proxyObjectC {
  PROXY_DECLARE_CLASS(ownerTargetC)

 public:
  ownerTargetC() { setFreeThreaded(); }
};

class cadMeasureProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadMeasureProxyC)
};

}  // namespace KorvCadXchg
