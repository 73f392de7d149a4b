#pragma once
// Script-callable proxies of placement: the placement manager client and the strategy base come
// from the exchange library; the host placement manager and its strategies build on them here.
#include "KorvCadXchg/cadplacementmanager.h"
#include "KorvCadXchg/cadplacementstrategy.h"
