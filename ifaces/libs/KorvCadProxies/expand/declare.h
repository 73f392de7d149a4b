// Expansion inside the body of interface class S##C: one virtual operation per row, pure unless the
// interface implements it (CAD_NATIVE, defined in the interface's source).
#define CAD_MEMBER(S, Script, Sent, M, R, P) virtual ::KorvCadProxies::cadRet<R> M(CAD_DECL P) = 0;
#define CAD_NATIVE(S, Script, M, R, P) virtual ::KorvCadProxies::cadRet<R> M(CAD_DECL P);
