// Expansion in the interface's source: the member table k_<S>_Members of the class-info record,
// one method entry per row with its generated stub; the argument count is the row's.
#define CAD_BEGIN(S, Base) const proxyMethodS k_##S##_Members[] = {
#define CAD_MEMBER(S, Script, Sent, M, R, P)                                                        \
  {Script, proxyKindCall, CAD_NARG P,                                                               \
   &::KorvCadProxies::cadStubT<S##C, R CAD_TOKENS P>::template stub<&S##C::M>},
#define CAD_FORWARD_GUARDED(S, Script, M, R, P)                                                     \
  {Script, proxyKindCall, CAD_NARG P,                                                               \
   &::KorvCadProxies::cadStubT<S##C, R CAD_TOKENS P>::template guardedStub<&S##C::M>},
#define CAD_END(S) {nullptr, 0, 0, nullptr}};
