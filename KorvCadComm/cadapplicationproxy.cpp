#include "KorvCadComm/cadapplicationproxy.h"

namespace KorvCadComm {

// cadApplicationProxyC: 9 members, among them the properties "CadName" and "CadVersion".
namespace {
const proxyMethodS kApplicationMembers[] = {
    {"CadName", proxyKindGet, 0, &proxyUnavailableMemberStub},
    {"CadVersion", proxyKindGet, 0, &proxyUnavailableMemberStub},
    {"Reserved1", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved2", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved3", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved4", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved5", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved6", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {"Reserved7", proxyKindCall, -1, &proxyUnavailableMemberStub},
    {nullptr, 0, 0, nullptr},
};
}  // namespace
PROXY_DEFINE_CLASS(cadApplicationProxyC, proxyObjectC, "cadApplicationProxyC", kApplicationMembers)
static proxyAutoRegisterT<cadApplicationProxyC> s_register_cadApplicationProxyC;

int32_t cadApplicationProxyC::queryInterface(const mzIIDS& id, mzIUnknown*& out) {
  if (mzIIDSEqual(id, IID_mzIComAppMessageIface())) {
    mzComSlotAssign(out, static_cast<mzIUnknown*>(messageInterface()));
    return 0;
  }
  return proxyObjectC::queryInterface(id, out);
}

}  // namespace KorvCadComm

namespace KorvCadXchg {

// ownerTargetC: 3 members.
PROXY_DEFINE_CLASS(ownerTargetC, proxyObjectC, "ownerTargetC", proxyReservedMembers<3>())
static proxyAutoRegisterT<ownerTargetC> s_register_ownerTargetC;

// cadMeasureProxyC: 5 members.
PROXY_DEFINE_CLASS(cadMeasureProxyC, proxyObjectC, "cadMeasureProxyC", proxyReservedMembers<5>())
static proxyAutoRegisterT<cadMeasureProxyC> s_register_cadMeasureProxyC;

}  // namespace KorvCadXchg
