#pragma once
// Support of the proxy object tests: an empty method table and an interface query that must succeed.
#include <gtest/gtest.h>

#include "KorvCore/loader/proxyobj.h"

namespace proxytest {

inline const proxyMethodS kNone[] = {{nullptr, 0, 0, nullptr}};

template <class I>
mzComPtrT<I> query(proxyObjectC* object) {
  mzComPtrT<I> out;
  EXPECT_EQ(object->queryInterface(mzInterfaceIdOf<I>(), out.slot()), 0);
  return out;
}

}  // namespace proxytest
