// Expansion inside the body of the forwarder level S##VBST<T>: every forwarded row becomes an
// override that calls the foreign object by name (cadForwardT). Other rows give nothing.
#define CAD_FORWARD_AS(S, Script, Sent, M, R, P)                                                        \
  ::KorvCadProxies::cadRet<R> M(CAD_DECL P) override {                                                  \
    return ::KorvCadProxies::cadForwardT<R CAD_TOKENS P>::call(this->m_dispatch, Sent CAD_COMMA_NAMES P); \
  }
