// The Teamcenter integration add-in: the add-in entry the host lists and its automation object.
#include "platform/inventor/teamcenter/teamcenter.h"

#include <atomic>
#include <cstdio>

#include "com/errorinfo.h"
#include "platform/inventor/model/addins.h"
#include "platform/inventor/model/application.h"

// Plays a Teamcenter integration add-in: a COM object whose command shell answers from a shared
// state record. hostEnableTeamcenter creates the state and the add-in, and the add-in makes its
// automation object on the first request that needs one. A CommandShell call with valid arguments
// is recorded, answered by answerFor and packed into a SAFEARRAY. Add-in, automation object and
// caller share one state through shared_ptr, so a switch changed later takes effect on the next
// call.
extern const hostClassS kHostClass_ApplicationAddIn;

namespace {

// Pads to at least six digits: 7 gives 000007, while 1234567 keeps its seven. Copying char by char
// into UTF-16 is right for ASCII prefixes only.
std::u16string counted(const char* prefix, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%06d", prefix, n);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// Accepts decimal digits only; a single other character, even a minus sign or a space, makes the
// whole result 0, as does empty text. For 12 the loop goes 1, then 1 * 10 + 2.
int32_t numberOf(const std::u16string& text) {
  int32_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// Leaves `description` in the calling thread's error object (source "Teamcenter", the interface's id).
void leaveErrorInfo(const std::u16string& description) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create)) || !create) return;
  create->SetGUID(IID_ITeamcenterAutomation);
  // SetSource and SetDescription take non-const pointers, so both texts are passed from local
  // mutable copies.
  std::u16string source = u"Teamcenter";
  create->SetSource(source.data());
  std::u16string text = description;
  create->SetDescription(text.data());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
    // SetErrorInfo takes its own reference, so the one from QueryInterface is released here and
    // the creator's reference after it.
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

// Packs the strings in the chosen form; null means the array could not be created. As
// int4Elements, the strings 1 and Item become 1 and 0. The nullArray form is handled by
// CommandShell before it gets here.
SAFEARRAY* makeAnswer(const std::vector<std::u16string>& elements, hostTcAnswerFormE form) {
  const ULONG n = static_cast<ULONG>(elements.size());
  if (form == hostTcAnswerFormE::int4Elements) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, n);
    for (LONG i = 0; a && i < static_cast<LONG>(n); ++i) {
      LONG value = numberOf(elements[static_cast<size_t>(i)]);
      SafeArrayPutElement(a, &i, &value);
    }
    return a;
  }
  const LONG lower = form == hostTcAnswerFormE::lowerBoundOne ? 1 : 0;
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, lower, n);
  for (LONG i = 0; a && i < static_cast<LONG>(n); ++i) {
    LONG at = lower + i;
    // SafeArrayPutElement stores a copy of the BSTR, so this temporary may free its own at the end
    // of each pass.
    _bstr_t text(elements[static_cast<size_t>(i)].c_str());
    SafeArrayPutElement(a, &at, static_cast<BSTR>(text));
  }
  return a;
}

// The input strings; false for an array that is not a one-dimensional SAFEARRAY of BSTR.
bool readInput(SAFEARRAY* input, std::vector<std::u16string>& out) {
  // A null array counts as an empty input, not as an error.
  if (!input) return true;
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(input, &vt)) || vt != VT_BSTR || SafeArrayGetDim(input) != 1) return false;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(input, 1, &lower);
  SafeArrayGetUBound(input, 1, &upper);
  // Uses the array's own bounds, so a lower bound of 1 works too. An empty array has its upper
  // bound one below the lower, and the loop does not run.
  for (LONG i = lower; i <= upper; ++i) {
    BSTR text = nullptr;
    if (FAILED(SafeArrayGetElement(input, &i, &text))) return false;
    // The element is a copy owned by this function and freed below. Taking the length from
    // SysStringLen keeps embedded nulls; a null BSTR becomes an empty string.
    out.emplace_back(text ? text : u"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
  }
  return true;
}

// Starts with one reference, which the add-in keeps, and deletes itself on the last Release. A
// client may therefore hold it longer than the add-in lives.
class automationC final : public ITeamcenterAutomation, public ISupportErrorInfo {
 public:
  explicit automationC(std::shared_ptr<hostTeamcenterS> state) : m_state(std::move(state)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Must come before the id checks so that the refusal replaces the normal answer. IUnknown and
    // IDispatch still succeed, so a client gets the object and fails only when asking for this
    // interface.
    if (riid == IID_ITeamcenterAutomation && !m_state->offersInterface) return m_state->refusal;
    // Both bases contain an IUnknown; answering it through the same base each time keeps the
    // single identity pointer COM requires.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITeamcenterAutomation)
      *object = static_cast<ITeamcenterAutomation*>(this);
    else if (riid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because no member may be touched after the delete.
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  // No name resolves and Invoke finds no member, so callers have to use the interface's methods
  // directly.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == IID_ITeamcenterAutomation ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE CommandShell(SAFEARRAY* input, BSTR command, SAFEARRAY** output, VARIANT_BOOL* done) override {
    // Cleared before the checks, so a rejected call leaves a null array and a false flag in
    // whichever outputs were given.
    if (output) *output = nullptr;
    if (done) *done = VARIANT_FALSE;
    if (!output || !done) {
      leaveErrorInfo(u"CommandShell needs its output array and flag");
      return E_POINTER;
    }
    hostTcCallS call;
    call.command.assign(command ? command : u"", command ? SysStringLen(command) : 0);
    if (!readInput(input, call.input)) {
      leaveErrorInfo(u"The input of " + call.command + u" is not an array of strings");
      return E_INVALIDARG;
    }
    // Recorded before the answer is looked up, so a command set to fail still appears in calls;
    // one rejected for its arguments does not.
    m_state->calls.push_back(call);
    const hostTcAnswerS answer = m_state->answerFor(call);
    if (FAILED(answer.hr)) {
      leaveErrorInfo(answer.description);
      return answer.hr;
    }
    *done = VARIANT_TRUE;
    // The flag is already true here, so the caller sees success without an array.
    if (m_state->answerForm == hostTcAnswerFormE::nullArray) return S_OK;
    *output = makeAnswer(answer.elements, m_state->answerForm);
    return *output ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~automationC() = default;
  std::shared_ptr<hostTeamcenterS> m_state;
  std::atomic<ULONG> m_refs{1};
};

class teamcenterAddInC final : public hostApplicationAddInC {
 public:
  teamcenterAddInC(hostApplicationC& app, std::shared_ptr<hostTeamcenterS> state)
      : hostApplicationAddInC(kHostClass_ApplicationAddIn, app, kTeamcenterAddInClassId, u"Teamcenter Integration",
                              u"Teamcenter integration add-in"),
        m_state(std::move(state)) {}

  void getAutomation(hostCallC& call) override {
    if (m_state->automationNull) {
      call.setResultObject(nullptr);
      return;
    }
    // Made once and reused. The add-in keeps the creating reference; the AddRef below makes the
    // one handed out, and false tells _variant_t to take it over without adding another.
    if (!m_automation) m_automation = new automationC(m_state);
    m_automation->AddRef();
    call.setResult(_variant_t(static_cast<IDispatch*>(static_cast<ITeamcenterAutomation*>(m_automation)), false));
  }

  const std::shared_ptr<hostTeamcenterS>& state() const { return m_state; }

 private:
  ~teamcenterAddInC() override {
    if (m_automation) m_automation->Release();
  }
  std::shared_ptr<hostTeamcenterS> m_state;
  automationC* m_automation = nullptr;
};

}  // namespace

hostTcAnswerS hostTeamcenterS::answerFor(const hostTcCallS& call) {
  // An entry wins outright: the defaults below do not run, so no counter advances and nothing is
  // added to imported.
  if (auto it = answers.find(call.command); it != answers.end()) return it->second;
  hostTcAnswerS a;
  const std::u16string& c = call.command;
  if (c == u"GetItemTypes") {
    a.elements = {u"1", u"Item", u"Part", u"Document"};
  } else if (c == u"GetPreference" || c == u"GetSitePreference") {
    // Empty input is treated as an unknown name, which keeps input[0] from being read.
    auto p = call.input.empty() ? preferences.end() : preferences.find(call.input[0]);
    if (p == preferences.end())
      a.elements = {u"0"};
    else
      a.elements = {u"1", p->second};
  } else if (c == u"GetNextItemAndRevisionId") {
    a.elements = {u"1"};
    // Reads (type, count) pairs and ignores an odd last element. With a fresh counter, Item and 2
    // give 1, 000001, A, 000002, A; a count that is not a number adds no ids.
    for (size_t i = 0; i + 1 < call.input.size(); i += 2)
      for (int32_t k = numberOf(call.input[i + 1]); k > 0; --k) {
        a.elements.push_back(counted("", ++itemCounter));
        a.elements.push_back(u"A");
      }
  } else if (c == u"ImportToTC") {
    if (!call.input.empty()) imported.push_back(call.input[0]);
    a.elements = {u"1", counted("uid-", ++uidCounter)};
  } else {
    a.elements = {u"1"};
  }
  return a;
}

std::shared_ptr<hostTeamcenterS> hostEnableTeamcenter(hostApplicationC& app) {
  // An add-in already present hands back its state as it is, so enabling again resets neither
  // answers nor records.
  for (const auto& a : app.addIns())
    if (auto* tc = dynamic_cast<teamcenterAddInC*>(a.get())) return tc->state();
  auto state = std::make_shared<hostTeamcenterS>();
  auto addIn = hostRefT<hostApplicationAddInC>::adopt(new teamcenterAddInC(app, state));
  app.addAddIn(addIn.get());
  return state;
}
