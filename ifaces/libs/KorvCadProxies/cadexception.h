#pragma once
// The exception of the CAD proxy layer: thrown where the layer's own code fails (a typed wrap that
// cannot tell a foreign object's interface, an operation a host class does not implement). It has
// the shape of the framework's execution exception (code, context, text), so that a guard can hand
// it to a script unchanged (cadRethrowForScript).
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/proxyobj.h"

namespace KorvCadProxies {

class cadExceptionC {
 public:
  // Code -1, context "Proxies": the form the library throws.
  explicit cadExceptionC(const mzComStringC& text);
  // Code -1.
  cadExceptionC(const mzComStringC& context, const mzComStringC& text);
  cadExceptionC(int32_t code, const mzComStringC& context, const mzComStringC& text);
  cadExceptionC(const cadExceptionC&) = default;
  cadExceptionC& operator=(const cadExceptionC&) = default;
  virtual ~cadExceptionC() = default;

  int32_t code() const { return m_code; }
  const mzComStringC& context() const { return m_context; }
  const mzComStringC& text() const { return m_text; }

 private:
  int32_t m_code;
  mzComStringC m_context;
  mzComStringC m_text;
};

// The texts the layer throws with.
inline constexpr const char* kCadUnknownDispatchType = "Unknown Dispatch Type";
inline constexpr const char* kCadUnknownFeatureType = "Unknown Feature Type";
inline constexpr const char* kCadNotImplemented = "Not Implemented";

// Runs `work`; a cadExceptionC leaving it is thrown on as the framework's execution exception with
// the same code, context and text, which a script then receives as the failed call's exception.
// The guard of host command and event handlers and of native callbacks.
template <class F>
decltype(auto) cadRethrowForScript(F&& work) {
  try {
    return work();
  } catch (const cadExceptionC& e) {
    throwProxyExecuteException(e.text(), e.context(), e.code());
  }
}

}  // namespace KorvCadProxies
