#pragma once
// Each thread's pending error: the exception of the last call by name that failed on that thread
// (or of the last failure the dispatch client found itself). A call by name empties its thread's
// pending error first and hands the holder to the callee as its exception slot; code reads it after
// a failed call with mzComGetLastError. When the engine's component server stops, the pending
// error of every thread is disposed of.
#include <cstdint>

#include "KorvCore/loader/mzcomptr.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvCore/loader/mztls.h"
#include "KorvCore/loader/mzunknown.h"

using mzComLastErrorStoreT = mzThreadLocalStorageMgrT<mzComPtrT<mzIException>>;
inline constexpr int32_t kLastErrorStorePriority = 0;

// The process-wide store (created on first use, destroyed in the exit pass at priority 0). Its
// get() is the calling thread's holder, created empty on the thread's first use.
mzComLastErrorStoreT& mzComLastErrorStore();

// A counted copy of the calling thread's pending error; empty when there is none.
mzComPtrT<mzIException> mzComGetLastError();

// out := the text of the exception's whole chain (empty for null); true when it is not empty.
bool mzComExceptionTextOf(mzIException* exception, mzComStringC& out, const mzComStringC& separator);

// out := the chain text of the calling thread's pending error, links separated by "\n"; true only
// when there is a pending error and its text is not empty.
bool mzComGetLastErrorText(mzComStringC& out);

// Disposes of every thread's pending error when the server stops.
//
// The holders of all threads are freed on the thread that stops the server. A thread that is inside
// a call by name at that moment uses its holder, so the server is stopped only once the calls by
// name made through it have returned (the engine stops the server from the thread that started it,
// after its own calls have ended).
class clearLastErrorC : public mzComServerStateEventC {
 public:
  clearLastErrorC() : mzComServerStateEventC(0) {}
  unsigned int serverDone() override;
};
