#pragma once
// An object that answers "mzIUnknown" alone (no "mzIDispatch"), for arguments that must be refused.
#include "KorvCore/loader/mzunknown.h"
#include "KorvCore/loader/mzvariant.h"

namespace cadproxy_test {

class BareObjectC final : public mzIUnknown {
 public:
  int32_t queryInterface(const mzIIDS& id, mzIUnknown*& out) override {
    if (!mzIIDSEqual(id, IID_mzIUnknown())) return 1;
    out = this;
    addRef();
    return 0;
  }
  int32_t addRef() override { return ++m_count; }
  int32_t release() override {
    const int32_t left = --m_count;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~BareObjectC() = default;
  int32_t m_count = 0;
};

// A variant holding a new bare object.
inline mzComVariantC bareObject() { return mzComVariantC(mzComPtrT<mzIUnknown>(new BareObjectC())); }

}  // namespace cadproxy_test
