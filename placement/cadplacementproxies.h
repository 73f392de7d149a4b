#pragma once
// Script-callable proxies of placement: the placement manager and its strategies. They answer the
// interfaces of proxyObjectC; the members come with placement.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadXchg {

class cadPlacementManager2C : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadPlacementManager2C)

 public:
};

class cadPlacementStrategyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(cadPlacementStrategyC)

 public:
};

}  // namespace KorvCadXchg
