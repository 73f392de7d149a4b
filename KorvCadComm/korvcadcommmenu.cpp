/*
 * Wraps the catalogue's menu objects, which are reached by name, in typed getters and commands.
 * getCadIfaceUI fetches and opens the menu once and keeps it in the connection's menu cache; from
 * it come the lists for an environment and their entries. Nothing read from an object is stored,
 * so each getter calls it again. Plain reads turn a failure into an empty text, 0 or false, while
 * commands and menu fetches also display the pending error.
 */
#include "KorvCadComm/korvcadcommmenu.h"

#include "KorvCadComm/globaloptions.h"
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"

namespace KorvCadComm {
namespace {

// The status is dropped: a failed read shows only in what the caller's conversion makes of the
// variant.
mzComVariantC property(const mzIDispatchC& object, const char* name) {
  mzComVariantC value;
  object.getProperty(mzComStringC(name), value);
  return value;
}

mzComStringC textProperty(const mzIDispatchC& object, const char* name) {
  mzComStringC text;
  if (property(object, name).toString(text) != 0) return mzComStringC();
  return text;
}

// A strict read, unlike textProperty, which asks the variant for a conversion: a result that is
// not a string gives an empty text here.
mzComStringC menuText(const mzIDispatchC& menu, const char* method) {
  mzComVariantC result;
  mzComInvokeByName(menu, mzComStringC(method), 1, mzComVariantArrayC(), result);
  return variantStringValue(result);
}

}  // namespace

// An empty text can mean an empty property or a failed read; these getters do not tell the two
// apart.
mzComStringC cadIfaceUIEntryC::getDisplayText() const { return textProperty(get(), "DisplayText"); }
mzComStringC cadIfaceUIEntryC::getDisplayShortText() const { return textProperty(get(), "DisplayShortText"); }
mzComStringC cadIfaceUIEntryC::getHelpText() const { return textProperty(get(), "HelpText"); }
mzComStringC cadIfaceUIEntryC::getSmallIcon() const { return textProperty(get(), "SmallIcon"); }
mzComStringC cadIfaceUIEntryC::getLargeIcon() const { return textProperty(get(), "LargeIcon"); }
mzComStringC cadIfaceUIEntryC::getExtraLargeIcon() const { return textProperty(get(), "ExtraLargeIcon"); }
mzComStringC cadIfaceUIEntryC::getParent() const { return textProperty(get(), "Parent"); }
mzComStringC cadIfaceUIEntryC::getCallback() const { return textProperty(get(), "Callback"); }

int cadIfaceUIEntryC::getKey() const {
  int key = 0;
  return property(get(), "Key").toInt(key) == 0 ? key : 0;
}

bool cadIfaceUIEntryC::isSeparator() const {
  bool separator = false;
  // A failed conversion gives false, so the entry is then treated as an ordinary one.
  return property(get(), "Separator").toBool(separator) == 0 && separator;
}

// A failure gives 0 and displays nothing, so a loop over the items simply does not run.
int cadIfaceUIC::getCount() const {
  int count = 0;
  return proxyInvoke0(get(), mzComStringC("Count"), 1, count) == 0 ? count : 0;
}

cadIfaceUIEntryC cadIfaceUIC::getItem(int index) const {
  mzComVariantC result;
  invokeWithInt(get(), result, mzComStringC("Item"), index);
  mzComPtrT<mzIUnknown> object;
  // A failed call, a result without an object and an empty object all give an entry without an
  // object, so callers should test the entry before using it.
  if (result.getObject(object) != 0 || !object) return cadIfaceUIEntryC();
  return cadIfaceUIEntryC(mzIDispatchC(dispatchInterfaceOf(object.get())));
}

cadIfaceUIC cadIfaceUIC::getMenuListForEnvironment(const mzComStringC& environment) const {
  mzComPtrT<mzIDispatch> list;
  if (proxyInvokeStrForDispatch(get(), mzComStringC("GetMenuListForEnvironment"), 1, environment, list) != 0) {
    // Must come before any other call by name on this thread, because each such call first empties
    // the pending error that is shown here.
    displayLastInvokeException();
    return cadIfaceUIC();
  }
  return cadIfaceUIC(mzIDispatchC(list));
}

bool cadIfaceUIC::executeMenuItem(int key) const {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "executeMenuItem", mzLOG_TRACE);
  // Declared before the call and alive until return, so the call and the display of its failure
  // both run within its lifetime.
  apiContextEntryC entry;
  mzComVariantC result;
  if (proxyInvokeInt(get(), mzComStringC("ExecuteMenu"), 1, key, result) == 0) return true;
  displayLastInvokeException();
  return false;
}

bool cadIfaceUIC::testMenuItem(int key, const mzComStringC& environment) const {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "testMenuItem", mzLOG_TRACE);
  apiContextEntryC entry;
  mzComVariantC result;
  if (proxyInvokeIntStr(get(), mzComStringC("TestMenu"), 1, key, environment, result) != 0) {
    displayLastInvokeException();
    return false;
  }
  // A failed call was displayed above; a result that cannot be read as a boolean just counts as
  // not enabled, without a message.
  bool enabled = false;
  return result.toBool(enabled) == 0 && enabled;
}

mzComStringC cadIfaceUIC::getMenuName() const { return menuText(get(), "GetMenuName"); }
mzComStringC cadIfaceUIC::getMenuSmallIcon() const { return menuText(get(), "GetMenuSmallIcon"); }
mzComStringC cadIfaceUIC::getMenuLargeIcon() const { return menuText(get(), "GetMenuLargeIcon"); }
mzComStringC cadIfaceUIC::getMenuExtraLargeIcon() const { return menuText(get(), "GetMenuExtraLargeIcon"); }
mzComStringC cadIfaceUIC::getToolbarName() const { return menuText(get(), "GetToolbarName"); }
mzComStringC cadIfaceUIC::getToolbarSmallIcon() const { return menuText(get(), "GetToolbarSmallIcon"); }
mzComStringC cadIfaceUIC::getToolbarLargeIcon() const { return menuText(get(), "GetToolbarLargeIcon"); }
mzComStringC cadIfaceUIC::getToolbarExtraLargeIcon() const { return menuText(get(), "GetToolbarExtraLargeIcon"); }

// The status of the overload is dropped, so a failure shows only in the returned object or in the
// next call made on it.
mzIDispatchC getMenuService() {
  mzComPtrT<mzIDispatch> service;
  getMenuService(service);
  return mzIDispatchC(service);
}

cadIfaceUIC getCadIfaceUI() {
  apiContextEntryC entry;
  mzComApiPtrT<mzIDispatchC>& cache = menuCache();
  // Only an opened menu is cached, so after a failure the next call tries again from the start,
  // and displays the error again if it persists.
  if (!cache) {
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("init menu start"));
    mzComPtrT<mzIDispatch> menu;
    if (proxyInvoke0ForDispatch(getMenuService(), mzComStringC("GetMenu"), 1, menu) != 0) {
      displayLastInvokeException();
      return cadIfaceUIC();
    }
    int opened = 0;
    // The number returned by Open is not examined, but a result that cannot be converted to an
    // integer counts as a failure.
    if (proxyInvoke0(menu, mzComStringC("Open"), 1, opened) != 0) {
      displayLastInvokeException();
      return cadIfaceUIC();
    }
    KORV_COMM_LOG(mzLOG_TRACE, mzComStringC("init menu done"));
    cache.set(mzIDispatchC(menu));
  }
  return cadIfaceUIC(cache.get());
}

}  // namespace KorvCadComm
