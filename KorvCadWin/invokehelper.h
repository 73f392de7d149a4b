#pragma once
// Late-bound calls of host automation objects (and Excel's) by member name.
#include <vector>

#include "com/comutil.h"

namespace KorvCadWin {

class invokeHelperC {
 public:
  invokeHelperC();
  ~invokeHelperC();
  invokeHelperC(const invokeHelperC&) = delete;
  invokeHelperC& operator=(const invokeHelperC&) = delete;

  // Calls member `name` of `object` with the arguments below; `fncType` is the wFlags of
  // IDispatch::Invoke (DISPATCH_METHOD 1, DISPATCH_PROPERTYGET 2, DISPATCH_PROPERTYPUT 4). The
  // member's id comes from GetIDsOfNames (no call is made when it fails); a put passes the one
  // named argument DISPID_PROPERTYPUT. The result goes to `result`. Returns the HRESULT of the
  // failing step or of Invoke: E_POINTER for a null object or name; a C++ exception that leaves
  // the call gives its HRESULT (_com_error, CAtlException) or DISP_E_EXCEPTION, never S_OK, and
  // `result` then holds what it held before.
  HRESULT invoke(IDispatch* object, BSTR name, int fncType);

  // The arguments in the order Invoke expects: the last argument first. The caller appends them
  // in that order and clears them before it fills them for the next call.
  void appendArgument(const VARIANT& value);
  void clearArguments();
  std::vector<VARIANT>& arguments() { return m_arguments; }

  // The result buffer handed to Invoke; initialised at construction, cleared by clearResult.
  VARIANT& result() { return m_result; }
  void clearResult();

 private:
  std::vector<VARIANT> m_arguments;
  VARIANT m_result;
};

}  // namespace KorvCadWin
