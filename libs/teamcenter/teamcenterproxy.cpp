/*
 * Exposes the commands of the Teamcenter add-in in Inventor as named proxy methods. Each command
 * travels through commandShell as an array of strings plus a command name, and the answer comes
 * back as an array of strings whose first element is the status, "1" for success. The constructor
 * fetches the add-in's automation interface, which all commands share; without it the object still
 * exists, but its commands raise an error. Most methods hand the answer on unchanged, while
 * getPreference2 and getSitePreference2 reduce it to one string or an exception and keep the error
 * text for getLastErrorCode. The legal item types are loaded when getNextItemAndRevisionId first
 * needs them and are then reused.
 */
#include "libs/teamcenter/teamcenterproxy.h"

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzlog.h"
#include "atl/atlexcept.h"
#include "com/comerror.h"

namespace {

using ProxyC = teamcenterProxyC;

// Each row gives the public name, the kind of member, the number of arguments and the stub that
// calls the method. The number has to match the method's parameter list, such as 8 for importToTC.
// The row of nulls ends the table, so new rows go before it.
const proxyMethodS kTeamcenterMembers[] = {
    {"commandShell", proxyKindCall, 2, &proxyStubT<&ProxyC::commandShell>::stub},
    {"getNextItemAndRevisionId", proxyKindCall, 1, &proxyStubT<&ProxyC::getNextItemAndRevisionId>::stub},
    {"selectFolder", proxyKindCall, 0, &proxyStubT<&ProxyC::selectFolder>::stub},
    {"importToTC", proxyKindCall, 8, &proxyStubT<&ProxyC::importToTC>::stub},
    {"getDatasetUidsFromItemRevision", proxyKindCall, 1, &proxyStubT<&ProxyC::getDatasetUidsFromItemRevision>::stub},
    {"exportTo2", proxyKindCall, 1, &proxyStubT<&ProxyC::exportTo2>::stub},
    {"getPreference", proxyKindCall, 1, &proxyStubT<&ProxyC::getPreference>::stub},
    {"getSitePreference", proxyKindCall, 1, &proxyStubT<&ProxyC::getSitePreference>::stub},
    {"getPreference2", proxyKindCall, 1, &proxyStubT<&ProxyC::getPreference2>::stub},
    {"getSitePreference2", proxyKindCall, 1, &proxyStubT<&ProxyC::getSitePreference2>::stub},
    {"open", proxyKindCall, 1, &proxyStubT<&ProxyC::open>::stub},
    {"getFolderUidByPath", proxyKindCall, 1, &proxyStubT<&ProxyC::getFolderUidByPath>::stub},
    {"createFolder", proxyKindCall, 2, &proxyStubT<&ProxyC::createFolder>::stub},
    {"getItemAndItemRevisionDataFromFilename", proxyKindCall, 2,
     &proxyStubT<&ProxyC::getItemAndItemRevisionDataFromFilename>::stub},
    {"getLastErrorCode", proxyKindCall, 0, &proxyStubT<&ProxyC::getLastErrorCode>::stub},
    {nullptr, 0, 0, nullptr},
};

#define TC_LOG(text) KORV_COMM_LOG(mzLOG_TRACE, (text))

// Runs `body` inside a trace frame of the module log; an exception leaving it is logged as
// "Exception in " + callText and passed on.
template <class F>
decltype(auto) traced(const char* signature, int line, const char* callText, F&& body) {
  return mzComTraceCall(&mzComLogLevel, mzLOG_TRACE, __FILE__, signature, line, callText, std::forward<F>(body));
}
// Expands to a return statement, so nothing after it in a method would run. A `return` inside the
// braces leaves only the lambda, and its value is passed on as the method's result. The body is
// taken as variadic arguments because commas in it would otherwise split it into several macro
// arguments. __PRETTY_FUNCTION__ stands outside the lambda and therefore names the method.
#define TC_TRACED(callText, ...) return traced(__PRETTY_FUNCTION__, __LINE__, (callText), [&]() __VA_ARGS__)

// An element's string value, read without conversion (empty for any other value).
mzComStringC textOf(const mzComVariantC& value) {
  mzComStringC text;
  if (value.getString(text) != 0) text.clear();
  return text;
}

// An input element as sent: a string as it is; any other value (a count given as a number) as
// its text, so that what the checks accepted reaches the add-in unchanged.
mzComStringC sentText(const mzComVariantC& value) {
  // The number 3, for example, goes out as the text "3"; a value that has no text form goes out as
  // an empty string.
  mzComStringC text;
  if (value.getString(text) == 0) return text;
  if (value.toString(text) != 0) text.clear();
  return text;
}

// An empty answer gives an empty text, which differs from "1", so callers can test the status
// without checking the size first.
mzComStringC firstText(const mzComVariantArrayC& answer) {
  return answer.size() > 0 ? textOf(answer[0]) : mzComStringC();
}

// Wraps a refusal in the same shape as an add-in answer: the text stands where the status "1"
// would be, so callers get a refused input as an answer and not as an exception.
mzComVariantArrayC oneText(const char* text) {
  mzComVariantArrayC a;
  a.append(mzComVariantC(text));
  return a;
}

// A SAFEARRAY destroyed at the end of the scope (the input sent, the answer received).
struct safeArrayGuardS {
  SAFEARRAY* array = nullptr;
  ~safeArrayGuardS() {
    if (array) SafeArrayDestroy(array);
  }
};

}  // namespace

PROXY_DEFINE_CLASS(teamcenterProxyC, proxyObjectC, "teamcenterProxyC", kTeamcenterMembers)
static proxyAutoRegisterT<teamcenterProxyC> s_register_teamcenterProxyC;

// Two cases end quietly with m_tcai still null: the add-in offers no automation object, or that
// object does not know the interface. Any other failure throws, and create() turns a _com_error
// into an empty pointer. m_tcai is assigned last, so a throwing constructor, whose destructor does
// not run, holds no reference that would be lost.
teamcenterProxyC::teamcenterProxyC(const inventor::ApplicationPtr& application) {
  traceFrameC frame(__FILE__, __PRETTY_FUNCTION__, __LINE__, "teamcenterProxyC(application)", mzLOG_TRACE);
  inventor::ApplicationAddInsPtr addIns = application.ApplicationAddIns();
  inventor::ApplicationAddInPtr addIn = addIns.ItemById(kTeamcenterAddInClassId);
  inventor::ObjectPtr automation = addIn.Automation();
  if (!automation) return;
  void* tcai = nullptr;
  // A successful QueryInterface hands over a counted reference. m_tcai keeps it as a raw pointer,
  // and the destructor gives it back.
  const HRESULT hr = automation.GetInterfacePtr()->QueryInterface(IID_ITeamcenterAutomation, &tcai);
  if (hr == E_NOINTERFACE) return;
  if (FAILED(hr)) _com_issue_error(hr);
  m_tcai = static_cast<ITeamcenterAutomation*>(tcai);
}

teamcenterProxyC::~teamcenterProxyC() {
  if (m_tcai) m_tcai->Release();
}

// Returns an empty pointer if the constructor raises a _com_error, so the caller has to test the
// result. A proxy whose add-in lacks the interface is still returned; its commands then fail in
// commandShell.
mzComPtrT<mzIDispatch> teamcenterProxyC::create(const inventor::ApplicationPtr& application) {
  mzComPtrT<mzIDispatch> out;
  try {
    auto* proxy = new teamcenterProxyC(application);
    mzIUnknown* dispatch = nullptr;
    // This temporary reference keeps the object alive during queryInterface. attach() takes over
    // the reference that queryInterface added, and release() drops the temporary one, which
    // destroys the object if the query failed.
    proxy->addRef();
    if (proxy->queryInterface(IID_mzIDispatch(), dispatch) == 0 && dispatch)
      out.attach(static_cast<mzIDispatch*>(dispatch));
    proxy->release();
  } catch (const _com_error& e) {
    // The cast to unsigned prints the error as its usual hexadecimal code, for example 80004005
    // for E_FAIL, and not as a negative number.
    TC_LOG(mzComStringC("teamcenterProxyC not available: error ") + mzComStringC::number(int64_t(uint32_t(e.Error())), 16));
  }
  return out;
}

// Copies the input into a BSTR array, calls the add-in and copies its answer back. The answer has
// to be a one-dimensional BSTR array starting at index 0; anything else raises E_INVALIDARG. An
// array without elements has the upper bound -1, so the copy loop does not run and the result is
// empty. The add-in's own success flag is only logged: callers judge by the first element of the
// answer. A null m_tcai raises E_POINTER.
mzComVariantArrayC teamcenterProxyC::commandShell(const mzComVariantArrayC& input, const mzComStringC& commandName) {
  TC_TRACED("commandShell(input,commandName )", {
    safeArrayGuardS in;
    in.array = SafeArrayCreateVector(VT_BSTR, 0, input.size());
    if (!in.array) AtlThrow(E_OUTOFMEMORY);
    for (LONG i = 0; i < static_cast<LONG>(input.size()); ++i) {
      // `text` may be freed at the end of each pass because SafeArrayPutElement stores its own
      // copy of the string.
      _bstr_t text = sentText(input[static_cast<uint32_t>(i)]).toBstr();
      const HRESULT put = SafeArrayPutElement(in.array, &i, static_cast<BSTR>(text));
      if (FAILED(put)) AtlThrow(put);
    }
    if (!m_tcai) _com_issue_error(E_POINTER);

    safeArrayGuardS out;
    VARIANT_BOOL done = VARIANT_FALSE;
    _bstr_t name = commandName.toBstr();
    const HRESULT hr = m_tcai->CommandShell(in.array, name, &out.array, &done);
    if (FAILED(hr)) _com_issue_errorex(hr, m_tcai, IID_ITeamcenterAutomation);
    TC_LOG(mzComStringC("Executed CommandShell(..) with commandName=") + commandName + ". retVal = " +
           (done != VARIANT_FALSE ? "1" : "0"));

    // The answer belongs to the caller: the guard frees it on every way out.
    VARTYPE vt = VT_EMPTY;
    if (!out.array || FAILED(SafeArrayGetVartype(out.array, &vt)) || vt != VT_BSTR || SafeArrayGetDim(out.array) != 1)
      AtlThrow(E_INVALIDARG);
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(out.array, 1, &lower)) || FAILED(SafeArrayGetUBound(out.array, 1, &upper)) ||
        lower != 0)
      AtlThrow(E_INVALIDARG);
    mzComVariantArrayC result;
    for (LONG i = 0; i <= upper; ++i) {
      BSTR text = nullptr;
      // SafeArrayGetElement returns a copy of the string that belongs to this loop, hence the
      // SysFreeString below. A null BSTR counts as an empty string, and the length is read from
      // the BSTR instead of searching for a terminator.
      const HRESULT get = SafeArrayGetElement(out.array, &i, &text);
      if (FAILED(get)) AtlThrow(get);
      result.append(mzComVariantC(mzComStringC(text ? text : u"", text ? static_cast<int>(SysStringLen(text)) : 0)));
      SysFreeString(text);
    }
    return result;
  });
}

// Adds the log entry with the command name and status; the answer is passed on unjudged, so a
// status other than "1" is left to the caller.
mzComVariantArrayC teamcenterProxyC::send(const mzComVariantArrayC& input, const char* commandName) {
  mzComVariantArrayC answer = commandShell(input, mzComStringC(commandName));
  TC_LOG(mzComStringC("Executed TCAI method : ") + commandName + "(..). retVal[0]= " + firstText(answer));
  return answer;
}

// The order of `texts` is the order in which the add-in receives its parameters.
mzComVariantArrayC teamcenterProxyC::send(std::initializer_list<mzComStringC> texts, const char* commandName) {
  mzComVariantArrayC input;
  for (const mzComStringC& t : texts) input.append(mzComVariantC(t));
  return send(input, commandName);
}

// An answer of "1", "Item", "Document" adds the two names after the status to m_legalItemTypes.
// With any other status the list stays as it was and the result is false. The names are appended
// without clearing the list, so a call on a filled list would enter them twice;
// getNextItemAndRevisionId calls it only while the list is empty.
bool teamcenterProxyC::getItemTypes() {
  TC_TRACED("getItemTypes()", {
    mzComVariantArrayC answer = commandShell(mzComVariantArrayC(), mzComStringC("GetItemTypes"));
    TC_LOG(mzComStringC("Executed getItemTypes() retVal= ") + firstText(answer) + " #types= " +
           mzComStringC::number(static_cast<int>(answer.size())));
    if (firstText(answer) != mzComStringC("1")) return false;
    for (uint32_t i = 1; i < answer.size(); ++i) {
      const mzComStringC type = textOf(answer[i]);
      TC_LOG(mzComStringC("Adding typeName to legalTypes array: ") + type);
      m_legalItemTypes.append(mzComVariantC(type));
    }
    return true;
  });
}

// While the list is empty, as after a failed getItemTypes, no type is found and the answer is
// false.
bool teamcenterProxyC::checkType(const mzComStringC& itemType) {
  TC_TRACED("checkType(itemType)", {
    for (uint32_t i = 0; i < m_legalItemTypes.size(); ++i) {
      if (textOf(m_legalItemTypes[i]) == itemType) {
        TC_LOG(mzComStringC("Found ") + itemType + " in legalItemTypes!!");
        return true;
      }
    }
    TC_LOG(mzComStringC("Did not find ") + itemType + " in legalItemTypes!!");
    return false;
  });
}

// The input consists of pairs of item type and count, such as "Item", "2", "Document", "1". An
// empty input is refused with the same text as an odd number of elements. All pairs are checked
// before the request is sent, so one bad pair stops the whole request. The result of getItemTypes
// is not needed here: if loading failed, checkType refuses the types, and the next call tries to
// load them again.
mzComVariantArrayC teamcenterProxyC::getNextItemAndRevisionId(const mzComVariantArrayC& input) {
  TC_TRACED("getNextItemAndRevisionId(input)", {
    if (m_legalItemTypes.size() == 0) getItemTypes();
    const uint32_t n = input.size();
    if (n < 2 || n % 2 != 0) return oneText("illegal input data - odd number of parameters");
    for (uint32_t i = 0; i < n; ++i) {
      const mzComVariantC element = input[i];
      // Odd indexes hold the counts, even ones the types. A count that does not convert is set to
      // 0 and so falls under the same refusal as a number below 1.
      if (i % 2 == 1) {
        int count = 0;
        if (element.toInt(count) != 0) count = 0;
        if (count < 1) return oneText("illegal input data - not a number");
      } else {
        mzComStringC type;
        if (element.toString(type) != 0) type.clear();
        if (!checkType(type)) return oneText("illegal input data - not a legal teamcenter type");
      }
    }
    return send(input, "GetNextItemAndRevisionId");
  });
}

// Sends an empty input, so it calls commandShell directly and writes its own log entry.
mzComVariantArrayC teamcenterProxyC::selectFolder() {
  TC_TRACED("selectFolder()", {
    mzComVariantArrayC answer = commandShell(mzComVariantArrayC(), mzComStringC("SelectFolder"));
    TC_LOG(mzComStringC("Executed selectFolder() retVal= ") + firstText(answer) + ".");
    return answer;
  });
}

// The path, id and revision are sent by position, even if empty. The other five are recognised by
// their prefix and left out when empty: with the item type "Item" and no folder, "@ItemType=Item"
// is sent and no "@FolderUID=" entry. The add-in thus gets between three and eight elements.
mzComVariantArrayC teamcenterProxyC::importToTC(const mzComStringC& fullFilePath, const mzComStringC& fileId,
                                                const mzComStringC& fileRevision, const mzComStringC& itemType,
                                                const mzComStringC& itemDescription,
                                                const mzComStringC& itemPartNumber, const mzComStringC& folderUID,
                                                const mzComStringC& overwriteDataset) {
  TC_TRACED(
      "importToTC(fullFilePath, fileId, fileRevision, itemType, itemDescription, itemPartNumber, folderUID, "
      "overwriteDataset)",
      {
        mzComVariantArrayC input;
        input.append(mzComVariantC(fullFilePath));
        input.append(mzComVariantC(fileId));
        input.append(mzComVariantC(fileRevision));
        const struct {
          const char* prefix;
          // A reference to the method's parameter, which outlives this local table, so no string
          // is copied.
          const mzComStringC& value;
        } optional[] = {{"@ItemType=", itemType},
                        {"@ItemDescription=", itemDescription},
                        {"@ItemPartNumber=", itemPartNumber},
                        {"@FolderUID=", folderUID},
                        {"@OverwriteDataset=", overwriteDataset}};
        for (const auto& o : optional)
          if (!o.value.isEmpty()) input.append(mzComVariantC(mzComStringC(o.prefix) + o.value));
        return send(input, "ImportToTC");
      });
}

// The input is sent without any check here; its elements reach the add-in in the given order.
mzComVariantArrayC teamcenterProxyC::getDatasetUidsFromItemRevision(const mzComVariantArrayC& input) {
  TC_TRACED("getDatasetUidsFromItemRevision(input)", { return send(input, "GetDatasetUidsFromItemRevision"); });
}

mzComVariantArrayC teamcenterProxyC::exportTo2(const mzComVariantArrayC& input) {
  TC_TRACED("exportTo2(input)", { return send(input, "ExportTo2"); });
}

// Returns the whole answer including the status; getPreference2 returns just the value.
mzComVariantArrayC teamcenterProxyC::getPreference(const mzComStringC& preferenceName) {
  TC_TRACED("getPreference(preferenceName)", { return send({preferenceName}, "GetPreference"); });
}

mzComVariantArrayC teamcenterProxyC::getSitePreference(const mzComStringC& preferenceName) {
  TC_TRACED("getSitePreference(preferenceName)", { return send({preferenceName}, "GetSitePreference"); });
}

// Common part of the two methods that return a single string. Only an answer of exactly two
// elements, "1" and the value, counts as success; "1", "a", "b" is refused like a failed status.
// The error text is stored before the exception is raised, so a caller that catches it can still
// read the text through getLastErrorCode.
mzComStringC teamcenterProxyC::preference2(const mzComStringC& preferenceName, bool site) {
  const mzComStringC source(site ? "teamcenterProxyC::getSitePreference2" : "teamcenterProxyC::getPreference2");
  mzComVariantArrayC answer;
  try {
    answer = site ? getSitePreference(preferenceName) : getPreference(preferenceName);
  } catch (...) {
    m_lastErrorCode = mzComStringC(site ? "Error in TCAI-method getSitePreference (input: "
                                        : "Error in TCAI-method getPreference (input: ") +
                      preferenceName + " ) !!!";
    throwProxyExecuteException(m_lastErrorCode, source, 1);
  }
  if (answer.size() != 2 || textOf(answer[0]) != mzComStringC("1")) {
    m_lastErrorCode = mzComStringC(site ? "Error while getting Sitepreference ( " : "Error while getting preference ( ") +
                      preferenceName + " ) !!!";
    throwProxyExecuteException(m_lastErrorCode, source, 1);
  }
  // The value may be an empty string; that is a valid result and raises nothing.
  return textOf(answer[1]);
}

mzComStringC teamcenterProxyC::getPreference2(const mzComStringC& preferenceName) {
  TC_TRACED("getPreference2(preferenceName)", { return preference2(preferenceName, false); });
}

mzComStringC teamcenterProxyC::getSitePreference2(const mzComStringC& preferenceName) {
  TC_TRACED("getSitePreference2(preferenceName)", { return preference2(preferenceName, true); });
}

mzComVariantArrayC teamcenterProxyC::open(const mzComStringC& dataUID) {
  TC_TRACED("open(dataUID)", { return send({dataUID}, "Open"); });
}

mzComVariantArrayC teamcenterProxyC::getFolderUidByPath(const mzComStringC& path) {
  TC_TRACED("getFolderUidByPath(path)", { return send({path}, "GetFolderUidByPath"); });
}

// The parent path is sent first, then the name of the new folder.
mzComVariantArrayC teamcenterProxyC::createFolder(const mzComStringC& basePath, const mzComStringC& newFolder) {
  TC_TRACED("createFolder(basePath, newFolder)", { return send({basePath, newFolder}, "CreateFolder"); });
}

mzComVariantArrayC teamcenterProxyC::getItemAndItemRevisionDataFromFilename(const mzComStringC& fileName,
                                                                            const mzComStringC& folderUID) {
  TC_TRACED("getItemAndItemRevisionDataFromFilename(fileName, folderUID)", { return send({fileName, folderUID}, "GetItemAndItemRevisionDataFromFilename"); });
}

// Holds the text of the last failure in preference2. A later success does not clear it, so it says
// something only right after an exception from getPreference2 or getSitePreference2; the other
// commands report through their answers or exceptions.
mzComStringC teamcenterProxyC::getLastErrorCode() const { return m_lastErrorCode; }
