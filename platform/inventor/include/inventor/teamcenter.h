#pragma once
// The Teamcenter integration add-in as the add-in's code reaches it: found among the host's add-ins
// by its class id, its Automation object answers the automation interface below. The interface is
// called through its vtable, so this declaration's operation order is the binary contract: IDispatch,
// then an operation the callers never use, then the command shell.
#include "com/dispatch.h"
#include "com/safearray.h"

// The integration add-in's class id, as ApplicationAddIns.ItemById takes it.
inline constexpr const char16_t* kTeamcenterAddInClassId = u"{EED6D3F9-D6AB-48B4-BC26-3D7D0ECEF569}";

class ITeamcenterAutomation : public IDispatch {
 public:
  // Not used by the add-in; answers E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // Runs `command` with the strings of `input` (SAFEARRAY of BSTR, lower bound 0). On success
  // `*output` is a new SAFEARRAY of BSTR the caller destroys, its element 0 a status ("1" for
  // success) followed by the data; `*done` tells whether the command ran. A failing HRESULT leaves
  // the calling thread's error object with the description (ISupportErrorInfo says so).
  virtual HRESULT STDMETHODCALLTYPE CommandShell(SAFEARRAY* input, BSTR command, SAFEARRAY** output,
                                                 VARIANT_BOOL* done) = 0;

 protected:
  ~ITeamcenterAutomation() = default;
};
KORV_DEFINE_IID(ITeamcenterAutomation, "45B250EE-38E5-4B7F-85C7-C6C5A8E4BE15");
