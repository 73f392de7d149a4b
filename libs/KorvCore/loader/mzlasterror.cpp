#include "KorvCore/loader/mzlasterror.h"

#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzprocess.h"

namespace {

using StoreSingletonT = mzSingletonT<mzComLastErrorStoreT, kLastErrorStorePriority>;

// Registered with the module's listeners for the whole time the library is loaded.
clearLastErrorC g_clearLastError;

}  // namespace

mzComLastErrorStoreT& mzComLastErrorStore() { return StoreSingletonT::instance(); }

mzComPtrT<mzIException> mzComGetLastError() { return mzComLastErrorStore().get(); }

bool mzComExceptionTextOf(mzIException* exception, mzComStringC& out, const mzComStringC& separator) {
  out = mzComStringC("");
  mzComExceptionChainText(mzComPtrT<mzIException>(exception), out, separator);
  return !out.isEmpty();
}

bool mzComGetLastErrorText(mzComStringC& out) {
  out = mzComStringC("");
  const mzComPtrT<mzIException> pending = mzComGetLastError();
  if (!pending) return false;
  return mzComExceptionTextOf(pending.get(), out, mzComStringC("\n"));
}

unsigned int clearLastErrorC::serverDone() {
  // A store that was never created holds no pending error.
  if (StoreSingletonT::alive()) mzComLastErrorStore().releaseAll();
  return 0;
}
