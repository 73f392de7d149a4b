/*
 * Obtains engine services, calls them, mostly by name, and turns the outcome into a text, a
 * boolean or nothing. Message boxes, help, about, file dialog and working dialog start from the
 * comm service; translations use the menu service, and the confirmation dialog has a manager of
 * its own. Status 0 means success throughout; other failures go to displayLastInvokeException,
 * except in the two message boxes. workingDialogC is the one part that keeps its object between
 * calls, from its constructor to its destructor.
 */
#include "KorvCadComm/korvcadcommui.h"

#include "KorvCadComm/globaloptions.h"

namespace KorvCadComm {
namespace {

// False means the failure is already logged. Callers that ignore the answer, such as
// showMessageBox and the workingDialogC constructor, go on to invoke a handle that got no service.
bool commService(mzComPtrT<mzIDispatch>& out) {
  if (createServiceDispatch("iface.commservice", 0, out) == 0) return true;
  KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.commservice"));
  return false;
}

// Logs and supplies the empty text in one step, so showBRXMessageBox can leave with a single
// return whichever dialog call fails.
mzComStringC dialogNotAvailable() {
  KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("Message Box CAD Dialog Not Available"));
  return mzComStringC();
}

}  // namespace

bool getMenuService(mzComPtrT<mzIDispatch>& out) {
  if (createServiceDispatch("iface.menuservice", 0, out) == 0) return true;
  KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("failed to retrieve iface.menuservice"));
  return false;
}

mzComStringC showBRXMessageBox(const mzComStringC& title, const mzComStringC& text, const mzComStringC& dialogType,
                               const mzComStringC& iconType, const mzComStringC& informativeText,
                               const mzComStringC& detailedText) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "showBRXMessageBox", mzLOG_TRACE);
  // Same order as `names` below, because the SetProperty loop pairs the two by index: index 2
  // sends dialogType as "dialogtype". A further property needs an entry in both arrays and a
  // higher loop limit.
  const mzComStringC* const values[] = {&title, &text, &dialogType, &iconType, &informativeText, &detailedText};
  for (const mzComStringC* value : values) KORV_COMM_LOG(mzLOG_TRACE, *value);

  mzComPtrT<mzIDispatch> manager;
  if (createServiceDispatch("iface.cadassistdlgmgr", 0, manager) != 0) {
    KORV_COMM_LOG(mzLOG_WARNING, mzComStringC("FAILED TO RETRIEVE CAD Dialog Manager Object"));
    return mzComStringC();
  }
  int available = 0;
  if (proxyInvokeCStrToInt(manager, mzComStringC("HasDialog"), 1, "ConfirmUI", available) != 0)
    return dialogNotAvailable();
  mzComPtrT<mzIDispatch> dialog;
  if (proxyInvokeCStrForDispatch(manager, mzComStringC("CreateDialog"), 1, "ConfirmUI", dialog) != 0)
    return dialogNotAvailable();
  const char* const names[] = {"title", "text", "dialogtype", "icontype", "informativetext", "detailedtext"};
  // One refused property ends the attempt before ShowModal, so a partly filled dialog does not
  // appear.
  for (int i = 0; i < 6; ++i) {
    mzComVariantC result;
    if (proxyInvokeCStrStr(dialog, mzComStringC("SetProperty"), 1, names[i], *values[i], result) != 0)
      return dialogNotAvailable();
  }
  mzComVariantC answer;
  if (proxyInvoke0Variant(dialog, mzComStringC("ShowModal"), 1, answer) != 0) return dialogNotAvailable();
  return variantStringValue(answer);
}

void showMessageBox(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third,
                    const mzComStringC& fourth) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "showMessageBox", mzLOG_TRACE);
  KORV_COMM_LOG(mzLOG_TRACE, second);
  mzComPtrT<mzIDispatch> service;
  // The answer is not needed: without a service the call below fails, its status is dropped and
  // the caller simply goes on.
  commService(service);
  mzComVariantC result;
  proxyInvokeStr4(service, mzComStringC("ShowMessageBox"), 1, first, second, third, fourth, result);
}

bool showHelp(const mzComStringC& topic) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "showHelp", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (!commService(service)) return false;
  mzComVariantC result;
  if (proxyInvokeStr1(service, mzComStringC("ShowHelp"), 1, topic, result) == 0) return true;
  displayLastInvokeException();
  return false;
}

bool showAbout() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "showAbout", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (!commService(service)) return false;
  mzComVariantC result;
  if (proxyInvoke0Variant(service, mzComStringC("ShowAbout"), 1, result) == 0) return true;
  displayLastInvokeException();
  return false;
}

mzComStringC openFileDialog(const mzComStringC& first, const mzComStringC& second, const mzComStringC& third) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "openFileDialog", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  if (!commService(service)) return mzComStringC();
  mzComStringC chosen;
  // Only status 0 hands the text on, which may itself be empty; the caller cannot tell that from a
  // failure, but the user sees the failure.
  if (proxyInvokeToString3(service, mzComStringC("openFileDialog"), 1, first, second, third, chosen) == 0)
    return chosen;
  displayLastInvokeException();
  return mzComStringC();
}

bool setUIParentWindow(int64_t window) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "setUIParentWindow", mzLOG_TRACE);
  mzComPtrT<mzIComApplicationManager> manager;
  // The returned boolean tells whether the application manager was found; the status of
  // setParentWindow is not part of it.
  if (!applicationManagerOf(manager)) return false;
  manager->setParentWindow(window);
  return true;
}

mzComStringC translateResourceText(const mzComStringC& key, const mzComStringC& context) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "translateResourceText", mzLOG_TRACE);
  // Lives until the function returns, so it also spans the display of a failure.
  apiContextEntryC entry;
  KORV_COMM_LOG(mzLOG_TRACE, "Input :" + key);
  mzComPtrT<mzIDispatch> service;
  // A missing service does not end the function here: the call below then fails, so the problem is
  // shown as well as logged.
  getMenuService(service);
  mzComStringC translation;
  if (proxyInvokeToString2(service, mzComStringC("TranslateResourceText"), 1, key, context, translation) == 0)
    return translation;
  displayLastInvokeException();
  return mzComStringC();
}

workingDialogC::workingDialogC() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "workingDialogC CTOR", mzLOG_TRACE);
  mzComPtrT<mzIDispatch> service;
  commService(service);
  // The base class part of *this receives the dialog, which is how show and hide reach it through
  // get(). On failure the object still exists but holds no dialog.
  if (proxyInvoke0ToApiPointer(service, mzComStringC("GetWorkingDialog"), 1, *this) != 0)
    displayLastInvokeException();
}

workingDialogC::~workingDialogC() {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "workingDialogC DTOR", mzLOG_TRACE);
  // Must precede reset, since hide works through the handle that reset releases.
  hide();
  reset();
}

void workingDialogC::show(const mzComStringC& text) {
  mzComVariantC result;
  if (proxyInvokeStr1(get(), mzComStringC("Show"), 1, text, result) != 0) displayLastInvokeException();
}

void workingDialogC::hide() {
  mzComVariantC result;
  if (proxyInvoke0Variant(get(), mzComStringC("Hide"), 1, result) != 0) displayLastInvokeException();
}

}  // namespace KorvCadComm
