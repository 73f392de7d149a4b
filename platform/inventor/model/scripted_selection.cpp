// The scripted user's picks, escapes, context menus and activations.
#include "platform/inventor/model/scripteduser.h"

HRESULT hostUserPick(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
HRESULT hostUserEscape(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
HRESULT hostUserContextMenu(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
HRESULT hostUserActivate(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
