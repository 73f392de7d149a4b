// The scripted user's button presses and placements.
#include "platform/inventor/model/scripteduser.h"

HRESULT hostUserPress(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
HRESULT hostUserPlace(hostApplicationC&, const hostUserArgsT&, std::string& message) {
  message = "not available yet";
  return E_NOTIMPL;
}
