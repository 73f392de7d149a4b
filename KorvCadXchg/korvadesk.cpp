/*
 * Each operation asks the engine for the catalogue application afresh and calls its members by
 * name, so no handle is kept between calls of the free functions. They treat a missing application
 * as an ordinary false or empty result. The API pointer's methods work on the handle they hold and
 * go through answersOne, which turns a call's integer answer into a bool and shows a failure.
 */
#include "KorvCadXchg/korvadesk.h"

namespace KorvCadXchg {
namespace {

constexpr const char* kApplication = "Korvadesk.application";

void traceReached(bool reached) {
  KORV_COMM_LOG(mzLOG_TRACE, "Get Result=" + mzComStringC::number(reached ? 1 : 0, 10));
}

void callNoArgs(const mzIDispatchC& object, const char* method) {
  mzComVariantC ignored;
  invokeNoArgs(object, ignored, mzComStringC(method));
}

// The integer answer of a call, shown and false on failure.
bool answersOne(const mzIDispatchC& application, const char* method, const mzComVariantArrayC& arguments) {
  int answer = 0;
  if (proxyInvokeToInt(application, mzComStringC(method), 1, arguments, answer) != 0) {
    KorvCadComm::displayLastInvokeException();
    return false;
  }
  // Only 1 counts as success: an answer of 2 gives false here, while openKorvaDeskProjectByMIdent
  // takes it as true.
  return answer == 1;
}

}  // namespace

mzIDispatchC getKorvaDesk(int raiseWindow) {
  const mzIDispatchC application = mzIDispatchC::createObject(kApplication);
  traceReached(static_cast<bool>(application));
  // The outcome of raising is dropped, so the caller gets the application handle even when the
  // window could not be raised.
  if (application && raiseWindow != 0)
    callNoArgs(application.getPropertyObject(mzComStringC("MainWindow")), "RaiseWindow");
  return application;
}

bool lowerKorvaDesk() {
  const mzIDispatchC application = mzIDispatchC::createObjectEx(kApplication, 2);
  if (!application) return false;
  traceReached(true);
  const mzIDispatchC window = application.getPropertyObject(mzComStringC("MainWindow"));
  // Widget is read only from a window that exists. Whatever becomes of the lowering, the function
  // returns true, because its result speaks only of reaching the application.
  callNoArgs(window ? window.getPropertyObject(mzComStringC("Widget")) : mzIDispatchC(), "lower");
  return true;
}

bool raiseKorvaDesk() {
  const mzIDispatchC application = mzIDispatchC::createObjectEx(kApplication, 2);
  traceReached(static_cast<bool>(application));
  if (!application) return false;
  callNoArgs(application.getPropertyObject(mzComStringC("MainWindow")), "RaiseWindow");
  return true;
}

bool openKorvaDeskProjectByMIdent(const mzComStringC& mident, int raiseWindow) {
  const mzIDispatchC application = getKorvaDesk(raiseWindow);
  if (!application) return false;
  mzComVariantC result;
  invokeWithString(application, result, mzComStringC("OpenProjectFileByMident"), mident);
  // The type test comes first, so an answer that is no integer gives false without being
  // converted.
  return result.isInt() && variantIntValue(result) != 0;
}

bool korvaDeskApiPtrC::activateApplication() const {
  return answersOne(get(), "activateApplication", mzComVariantArrayC());
}

bool korvaDeskApiPtrC::exportFile(const mzComStringC& first, const mzComStringC& second,
                                  const mzComStringC& third) const {
  mzComVariantArrayC arguments;
  appendStringArg(arguments, first);
  appendStringArg(arguments, second);
  appendStringArg(arguments, third);
  return answersOne(get(), "ExportFile", arguments);
}

bool korvaDeskApiPtrC::openProjectFileByMident(const mzComStringC& mident, int activate) const {
  // The project is requested even when activation fails; answersOne has already shown a failed
  // activation call by then.
  if (activate != 0) activateApplication();
  mzComVariantArrayC arguments;
  appendStringArg(arguments, mident);
  return answersOne(get(), "OpenProjectFileByMident", arguments);
}

}  // namespace KorvCadXchg
