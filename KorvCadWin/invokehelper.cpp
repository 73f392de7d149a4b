/*
 * Performs one late-bound automation call per invoke: the member name is resolved to a DISPID, the
 * stored arguments are packed into a DISPPARAMS, and the target writes its answer straight into
 * m_result. Arguments and result belong to the helper and outlive the call, so a second invoke
 * without clearing sends the same arguments again. Exceptions thrown during the lookup or the call
 * end as an HRESULT.
 */
#include "KorvCadWin/invokehelper.h"

#include "KorvCadWin/tracewriters.h"
#include "KorvCore/loader/mzlog.h"
#include "atl/atlexcept.h"

namespace KorvCadWin {

invokeHelperC::invokeHelperC() { VariantInit(&m_result); }

invokeHelperC::~invokeHelperC() {
  clearArguments();
  VariantClear(&m_result);
}

void invokeHelperC::appendArgument(const VARIANT& value) {
  VARIANT copy;
  VariantInit(&copy);
  const HRESULT hr = VariantCopy(&copy, &value);
  // Throws before push_back, so a failed copy never enters the list.
  if (FAILED(hr)) _com_issue_error(hr);
  m_arguments.push_back(copy);
}

void invokeHelperC::clearArguments() {
  // A VARIANT has no destructor; without this loop the strings, arrays and references the copies
  // own would leak.
  for (VARIANT& v : m_arguments) VariantClear(&v);
  m_arguments.clear();
}

void invokeHelperC::clearResult() { VariantClear(&m_result); }

HRESULT invokeHelperC::invoke(IDispatch* object, BSTR name, int fncType) {
  MZ_TRACED(mzComLogLevel, mzLOG_TRACE, "invoke(object,name,fncType)", invoke(object, name, fncType));
  const mzComStringC nameText(name ? name : u"");
  if (mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE))
    mzComLogWrite(&mzComLogLevel, mzLOG_TRACE, __FILE__, __PRETTY_FUNCTION__, __LINE__, "Function Name:" + nameText);
  const mzComStringC callText = "invoke " + nameText;
  if (!object || !name) return traceLeaveCallLong(E_POINTER, __FILE__, __PRETTY_FUNCTION__, __LINE__, callText, mzLOG_TRACE);

  HRESULT hr = S_OK;
  // Plain copies of the arguments: Invoke reads them and must not free them.
  std::vector<VARIANT> arguments(m_arguments);
  try {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[1] = {name};
    hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
      // A put has to name its value argument DISPID_PROPERTYPUT: one argument with fncType 4 gives
      // cArgs 1 and cNamedArgs 1, while fncType 1 or 2 gives no named argument.
      DISPID putId = DISPID_PROPERTYPUT;
      const bool put = fncType == DISPATCH_PROPERTYPUT;
      DISPPARAMS params{arguments.empty() ? nullptr : arguments.data(), put ? &putId : nullptr,
                        static_cast<UINT>(arguments.size()), put ? 1u : 0u};
      EXCEPINFO exception{};
      UINT argError = 0;
      hr = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, static_cast<WORD>(fncType), &params, &m_result,
                          &exception, &argError);
      // The exception information is not read, but its texts are freed.
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrHelpFile);
    }
  } catch (const _com_error& e) {
    // A success code inside an exception would look like a completed call, so it is replaced.
    hr = FAILED(e.Error()) ? e.Error() : DISP_E_EXCEPTION;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "exception");
  } catch (const CAtlException& e) {
    hr = FAILED(e.m_hr) ? e.m_hr : DISP_E_EXCEPTION;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "exception");
  } catch (...) {
    hr = DISP_E_EXCEPTION;
    MZ_LOG(mzComLogLevel, mzLOG_TRACE, "exception");
  }
  return traceLeaveCallLong(hr, __FILE__, __PRETTY_FUNCTION__, __LINE__, callText, mzLOG_TRACE);
}

}  // namespace KorvCadWin
