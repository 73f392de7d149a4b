/*
 * Constructors of the layer's exception: the two shorter forms delegate to the three-argument one,
 * so code, context and text are set in one place.
 */
#include "ifaces/libs/KorvCadProxies/cadexception.h"

namespace KorvCadProxies {

cadExceptionC::cadExceptionC(const mzComStringC& text) : cadExceptionC(-1, mzComStringC("Proxies"), text) {}

cadExceptionC::cadExceptionC(const mzComStringC& context, const mzComStringC& text) : cadExceptionC(-1, context, text) {}

cadExceptionC::cadExceptionC(int32_t code, const mzComStringC& context, const mzComStringC& text)
    : m_code(code), m_context(context), m_text(text) {}

}  // namespace KorvCadProxies
