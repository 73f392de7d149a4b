/*
 * Reads dispatch objects out of variants, where a true result of queryDispatchOf means failure and
 * the stub form turns that failure into an exception, and writes unsigned numbers as decimal text.
 */
#include "KorvCore/loader/mzcatalogue.h"

#include "KorvCore/loader/proxyobj.h"

bool queryDispatchOf(const mzComVariantC& value, mzComPtrT<mzIDispatch>& out) {
  mzComPtrT<mzIUnknown> object;
  if (value.toObject(object) != 0) return true;
  out = mzComPtrT<mzIDispatch>(object);
  return !out;
}

void dispatchInterfaceFromVariant(mzComPtrT<mzIDispatch>& out, proxyAutoTypeCastC& parameter) {
  out.release();
  const mzComVariantC value = parameter.value.derefSymbol();
  if (queryDispatchOf(value, out)) throw proxyAutoTypeCastExceptionC{};
}

mzComStringC unsignedToString(uint32_t value) { return mzComStringC::number(static_cast<unsigned>(value), 10); }
