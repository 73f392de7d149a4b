/*
 * Makes a placement strategy callable by member name from scripts and holds its options,
 * preselections and icon keys. A call finds its row in the member table; the stub there states its
 * signature, converts the arguments and passes them to a member body, which runs the strategy's
 * own method and turns its status into a result or an exception. Options live in a script
 * dictionary object that is reached by name, so setting one takes several calls in a fixed order.
 * Preselections are handed over once: reading them empties the list. Icon names are looked up in
 * the global options under the CAD key, which therefore has to be set before they are asked for.
 */
#include "KorvCadXchg/cadplacementstrategy.h"

#include "KorvCadComm/globaloptions.h"

namespace KorvCadXchg {

using KorvCadProxies::cadSelectionC;

// ---- member table ---------------------------------------------------------------------------------
namespace {

using StrategyC = cadPlacementStrategyC;

// Throws and does not return, so callers need no code after it. For "Supports" the message is
// "Error in Supports", with the member name passed along separately.
[[noreturn]] void memberFailed(const char* member) {
  throwProxyExecuteException(mzComStringC("Error in ") + member, mzComStringC(member), 1);
}

// The index counts from 0 within the script's arguments; lenient is handed unchanged to the
// conversion.
mzComStringC stringArg(proxyAutoParaListC& parameters, int32_t index, bool lenient) {
  mzComStringC out;
  proxyParamToString(parameters.at(index), out, lenient);
  return out;
}

// One stub serves the members that return a text and take no arguments. The method to call and the
// name used in its error are template arguments, so each table row gets a function of its own.
template <uint32_t (StrategyC::*Read)(mzComStringC&), const char* Member>
void textStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot, bool) {
  static const proxySignatureT signature = proxySignatureOf<mzComStringC*>();
  // The signature is delivered before the object is looked at, so a call with a null object acts
  // as a pure signature query and leaves the result untouched. The other stubs keep this order
  // too.
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberText(Read, Member);
}

// Hint picks which half of the description text is returned: false serves GetDescription, true
// serves GetUserInteraction.
template <bool Hint>
void descriptionStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot, bool) {
  static const proxySignatureT signature = proxySignatureOf<mzComStringC*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberDescription(Hint);
}

template <uint32_t (StrategyC::*Read)(int&), const char* Member>
void flagStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot, bool) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberFlag(Read, Member);
}

// For bodies that need no arguments and already return the script's number; a failure leaves them
// as an exception, not as a value.
template <int (StrategyC::*Run)()>
void intStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot, bool) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = (static_cast<StrategyC*>(object)->*Run)();
}

void supportsStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, proxySignatureT* slot,
                  bool lenient) {
  // The return type comes first in a signature, followed by the parameters in call order. It has
  // to agree with the argument count in the member table and with the indexes read below.
  static const proxySignatureT signature = proxySignatureOf<int32_t*, mzComPtrT<mzIDispatch>*>();
  if (slot) *slot = signature;
  if (!object) return;
  const mzComPtrT<mzIDispatch> placement = proxyParamToDispatch(parameters.at(0), lenient);
  result.value = static_cast<StrategyC*>(object)->memberSupports(placement);
}

void executeStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, proxySignatureT* slot,
                 bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<mzComStringC*, mzComPtrT<mzIDispatch>*>();
  if (slot) *slot = signature;
  if (!object) return;
  const mzComPtrT<mzIDispatch> placement = proxyParamToDispatch(parameters.at(0), lenient);
  result.value = static_cast<StrategyC*>(object)->memberExecute(placement);
}

void hasOptionStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, proxySignatureT* slot,
                   bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*, mzComStringC*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberHasOption(stringArg(parameters, 0, lenient));
}

void getOptionStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, proxySignatureT* slot,
                   bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<proxyAutoTypeCastC**, mzComStringC*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberGetOption(stringArg(parameters, 0, lenient));
}

void setOptionStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result, proxySignatureT* slot,
                   bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*, mzComStringC*, proxyAutoTypeCastC**>();
  if (slot) *slot = signature;
  if (!object) return;
  const mzComStringC name = stringArg(parameters, 0, lenient);
  // The value is taken as it arrives, without conversion, so an option keeps the type the script
  // gave it. Only the name goes through the text conversion.
  const mzComVariantC value = parameters.at(1).value;
  result.value = static_cast<StrategyC*>(object)->memberSetOption(name, value);
}

void getPreselectionsStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot,
                          bool) {
  static const proxySignatureT signature = proxySignatureOf<mzComVariantArrayC*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = static_cast<StrategyC*>(object)->memberGetPreselections();
}

void setPreselectionsStub(void* object, proxyAutoParaListC& parameters, proxyAutoTypeCastC& result,
                          proxySignatureT* slot, bool lenient) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*, mzComVariantArrayC*>();
  if (slot) *slot = signature;
  if (!object) return;
  const mzComVariantArrayC preselections = proxyParamToArray(parameters.at(0), lenient);
  result.value = static_cast<StrategyC*>(object)->memberSetPreselections(preselections);
}

// Returns int so that the result is stored as a number, in line with the int32_t signature of the
// stub below.
int hasPreselections(StrategyC* s) { return s->HasPreselections(); }
void hasPreselectionsStub(void* object, proxyAutoParaListC&, proxyAutoTypeCastC& result, proxySignatureT* slot,
                          bool) {
  static const proxySignatureT signature = proxySignatureOf<int32_t*>();
  if (slot) *slot = signature;
  if (!object) return;
  result.value = hasPreselections(static_cast<StrategyC*>(object));
}

// The names are arrays because a string literal cannot be a template argument, while an object
// with static storage can.
constexpr char kGetInternalName[] = "GetInternalName";
constexpr char kGetName[] = "GetName";
constexpr char kGetIconName[] = "GetIconName";
constexpr char kGetIconPreviewName[] = "GetIconPreviewName";
constexpr char kGetDoExecuteImmediate[] = "GetDoExecuteImmediate";
constexpr char kGetCanExecuteRepeated[] = "GetCanExecuteRepeated";

// Each row holds the script name, the call kind, the number of arguments and the stub. The count
// must cover what the stub reads: SetOption reads positions 0 and 1, hence 2. The row of nulls
// ends the table, so new members go above it.
const proxyMethodS kStrategyMembers[] = {
    {"GetInternalName", proxyKindCall, 0, &textStub<&StrategyC::GetInternalName, kGetInternalName>},
    {"GetName", proxyKindCall, 0, &textStub<&StrategyC::GetName, kGetName>},
    {"GetIconName", proxyKindCall, 0, &textStub<&StrategyC::GetIconName, kGetIconName>},
    {"GetIconPreviewName", proxyKindCall, 0, &textStub<&StrategyC::GetIconPreviewName, kGetIconPreviewName>},
    {"GetDescription", proxyKindCall, 0, &descriptionStub<false>},
    {"GetUserInteraction", proxyKindCall, 0, &descriptionStub<true>},
    {"GetDoExecuteImmediate", proxyKindCall, 0, &flagStub<&StrategyC::GetDoExecuteImmediate, kGetDoExecuteImmediate>},
    {"GetCanExecuteRepeated", proxyKindCall, 0, &flagStub<&StrategyC::GetCanExecuteRepeated, kGetCanExecuteRepeated>},
    {"Supports", proxyKindCall, 1, &supportsStub},
    {"Execute", proxyKindCall, 1, &executeStub},
    {"EndExecute", proxyKindCall, 0, &intStub<&StrategyC::memberEndExecute>},
    {"PrepareExecute", proxyKindCall, 0, &intStub<&StrategyC::memberPrepareExecute>},
    {"HasOption", proxyKindCall, 1, &hasOptionStub},
    {"ClearOptions", proxyKindCall, 0, &intStub<&StrategyC::memberClearOptions>},
    {"GetOption", proxyKindCall, 1, &getOptionStub},
    {"SetOption", proxyKindCall, 2, &setOptionStub},
    {"HasPreselections", proxyKindCall, 0, &hasPreselectionsStub},
    {"GetPreselections", proxyKindCall, 0, &getPreselectionsStub},
    {"SetPreselections", proxyKindCall, 1, &setPreselectionsStub},
    {nullptr, 0, 0, nullptr},
};

// Builds the one-element argument list that the dictionary calls take; SetOption appends a second
// element for Add.
mzComVariantArrayC args(const mzComVariantC& a) {
  mzComVariantArrayC out;
  out.append(a);
  return out;
}

}  // namespace

// Binds the member table to the class and its base; the static object that follows registers the
// class during static initialization.
PROXY_DEFINE_CLASS(cadPlacementStrategyC, proxyObjectC, "cadPlacementStrategyC", kStrategyMembers)
static proxyAutoRegisterT<cadPlacementStrategyC> s_register_cadPlacementStrategyC;

// ---- the strategy --------------------------------------------------------------------------------
cadPlacementStrategyC::cadPlacementStrategyC() : m_options(mzIDispatchC::createObject("scripting.dictionary")) {}

cadPlacementStrategyC::~cadPlacementStrategyC() = default;

// If a key is set but has no configured option, the result is the default icon's name. The options
// are fetched anew on each call, so a changed key takes effect at once.
uint32_t cadPlacementStrategyC::GetIconName(mzComStringC& pOutResult) {
  return KORV_TRACED_CALL("GetIconName(pOutResult)", {
    const KorvCadComm::globalOptionsC options = KorvCadComm::getGlobalOptions(m_cadKey);
    // Without a key of its own the default icon's name is itself the key (empty unless configured).
    const mzComVariantC value =
        m_iconNameKey.isEmpty()
            ? options.getOption(mzComStringC("Placement"), mzComStringC(kDefaultPlacementIcon), mzComVariantC(mzComStringC()))
            : options.getOption(mzComStringC("Placement"), m_iconNameKey, mzComVariantC(mzComStringC(kDefaultPlacementIcon)));
    pOutResult = value.asString();
    return 0;
  });
}

// Unlike the icon name, the preview has no default icon to fall back on: without a configured
// option the text is empty.
uint32_t cadPlacementStrategyC::GetIconPreviewName(mzComStringC& pOutResult) {
  return KORV_TRACED_CALL("GetIconPreviewName(pOutResult)", {
    const KorvCadComm::globalOptionsC options = KorvCadComm::getGlobalOptions(m_cadKey);
    pOutResult = options.getOption(mzComStringC("Placement"), m_iconPreviewNameKey, mzComVariantC(mzComStringC())).asString();
    return 0;
  });
}

// The internal name is the display name here, so changing what GetName returns changes the
// internal name as well.
uint32_t cadPlacementStrategyC::GetInternalName(mzComStringC& pOutResult) { return GetName(pOutResult); }

// A failed dictionary call counts as "not there" and does not surface as an error status.
uint32_t cadPlacementStrategyC::HasOption(const mzComStringC& pOptionName, bool& pOutResult) {
  return KORV_TRACED_CALL("HasOption(pOptionName, pOutResult)", {
    bool exists = false;
    if (proxyInvokeBool(m_options, mzComStringC("Exists"), 1, args(mzComVariantC(pOptionName)), exists) != 0)
      exists = false;
    pOutResult = exists;
    return 0;
  });
}

uint32_t cadPlacementStrategyC::ClearOptions() {
  mzComVariantC ignored;
  mzComInvokeByName(m_options, mzComStringC("RemoveAll"), 1, mzComVariantArrayC(), ignored);
  return 0;
}

// Reading Item for an unknown name makes a script dictionary add that name with an empty value.
// Call HasOption first where a missing option must be told from an empty one.
uint32_t cadPlacementStrategyC::GetOption(const mzComStringC& name, mzComVariantC& value) {
  mzComVariantC item;
  mzComInvokeByName(m_options, mzComStringC("Item"), 1, args(mzComVariantC(name)), item);
  value = item;
  return 0;
}

// Sets or replaces. The dictionary's Add refuses a key that already exists, so an old entry is
// removed first: setting "a" to 1 and then to 2 runs Exists, Remove and Add the second time and
// leaves only 2. Dictionary keys are compared by case unless set otherwise, so "a" and "A" are two
// options.
uint32_t cadPlacementStrategyC::SetOption(const mzComStringC& name, const mzComVariantC& value) {
  bool exists = false;
  HasOption(name, exists);
  mzComVariantC ignored;
  if (exists) mzComInvokeByName(m_options, mzComStringC("Remove"), 1, args(mzComVariantC(name)), ignored);
  mzComVariantArrayC pair = args(mzComVariantC(name));
  // Add expects the key first and the item second.
  pair.append(value);
  mzComInvokeByName(m_options, mzComStringC("Add"), 1, pair, ignored);
  return 0;
}

uint32_t cadPlacementStrategyC::GetDoExecuteImmediate(int& pOutResult) {
  return KORV_TRACED_CALL("GetDoExecuteImmediate(pOutResult)", {
    pOutResult = 0;
    return 0;
  });
}

uint32_t cadPlacementStrategyC::GetCanExecuteRepeated(int& pOutResult) {
  return KORV_TRACED_CALL("GetCanExecuteRepeated(pOutResult)", {
    pOutResult = 0;
    return 0;
  });
}

uint32_t cadPlacementStrategyC::SetCadKey(const mzComStringC& value) {
  return KORV_TRACED_CALL("SetCadKey(value)", {
    m_cadKey = value;
    return 0;
  });
}
// Leaving this key empty makes GetIconName look up the default icon's name instead.
uint32_t cadPlacementStrategyC::SetIconNameKey(const mzComStringC& value) {
  return KORV_TRACED_CALL("SetIconNameKey(value)", {
    m_iconNameKey = value;
    return 0;
  });
}
uint32_t cadPlacementStrategyC::SetIconPreviewNameKey(const mzComStringC& value) {
  return KORV_TRACED_CALL("SetIconPreviewNameKey(value)", {
    m_iconPreviewNameKey = value;
    return 0;
  });
}

// Hands over the stored preselections as typed objects, one per stored element and in the same
// order. It draws on the same list as the script member GetPreselections, so whichever runs first
// gets them and the other finds none.
pageMemC<ProxyPtrT<cadSelectionC>> cadPlacementStrategyC::getPreselectionObjects() {
  pageMemC<ProxyPtrT<cadSelectionC>> out;
  const mzComVariantArrayC taken = m_preselections;
  // Cleared before the conversion, so the list is already empty should a conversion throw.
  m_preselections.clear();
  for (uint32_t i = 0; i < taken.size(); ++i) out.add(KorvCadProxies::variantToCad<cadSelectionC>(taken[i]));
  return out;
}

// ---- script member bodies -------------------------------------------------------------------------
mzComStringC cadPlacementStrategyC::memberText(uint32_t (cadPlacementStrategyC::*read)(mzComStringC&),
                                               const char* member) {
  // Scripts see no status codes: a non-zero status becomes an exception carrying the member's
  // name, and any text already written is dropped.
  mzComStringC text;
  if ((this->*read)(text) != 0) memberFailed(member);
  return text;
}

// One text carries both the description and the user hint, split at the first line break.
// "Bolt\nPick a face\nThen confirm" gives "Bolt" as the description and "Pick a face\nThen
// confirm" as the hint. Without a break the whole text is the description and the hint is empty.
mzComStringC cadPlacementStrategyC::memberDescription(bool hint) {
  mzComStringC text;
  // The error names GetDescription for the hint as well, since that is the call that failed.
  if (GetDescription(text) != 0) memberFailed("GetDescription");
  const std::u16string whole = text.toStdWString();
  const std::size_t cut = whole.find(u'\n');
  if (cut == std::u16string::npos) return hint ? mzComStringC() : text;
  const std::u16string part = hint ? whole.substr(cut + 1) : whole.substr(0, cut);
  return mzComStringC(part.c_str(), static_cast<int>(part.size()));
}

int cadPlacementStrategyC::memberFlag(uint32_t (cadPlacementStrategyC::*read)(int&), const char* member) {
  // The number goes back as the method set it, not reduced to 0 or 1; it stays 0 if the method
  // succeeds without writing it.
  int value = 0;
  if ((this->*read)(value) != 0) memberFailed(member);
  return value;
}

// "Not supported" and "could not tell" are kept apart: the first returns 0, the second throws.
int cadPlacementStrategyC::memberSupports(const mzComPtrT<mzIDispatch>& placement) {
  bool supported = false;
  if (Supports(cadPlacementC(placement), supported) != 0) memberFailed("Supports");
  return supported ? 1 : 0;
}

// The result is a text, not a status. Status 0 with no text returns empty; status 1 with "No face"
// returns "No face"; status 1 with no text returns a substitute message. A text given along with
// status 0 is passed on too.
mzComStringC cadPlacementStrategyC::memberExecute(const mzComPtrT<mzIDispatch>& placement) {
  mzComStringC errors;
  uint32_t status = 0;
  try {
    status = Execute(cadPlacementC(placement), errors);
  } catch (...) {
    // Whatever was thrown is replaced by the same kind of exception the other members raise, so
    // script callers have one form of error to handle.
    memberFailed("Execute");
  }
  // The dialog reads an empty text as a placed request: a strategy that placed nothing but gave no
  // text of its own still reports a failure.
  if (status != 0 && errors.isEmpty()) return mzComStringC("Error in Execute");
  return errors;
}

int cadPlacementStrategyC::memberPrepareExecute() {
  // Not being ready is a normal answer of 0; only a failed status throws.
  bool ready = false;
  if (PrepareExecute(ready) != 0) memberFailed("PrepareExecute");
  return ready ? 1 : 0;
}

int cadPlacementStrategyC::memberEndExecute() {
  if (EndExecute() != 0) memberFailed("EndExecute");
  // Failure has already thrown at this point, so 1 is the only value a script can receive.
  return 1;
}

int cadPlacementStrategyC::memberHasOption(const mzComStringC& name) {
  bool exists = false;
  HasOption(name, exists);
  return exists ? 1 : 0;
}

int cadPlacementStrategyC::memberClearOptions() {
  ClearOptions();
  return 1;
}

mzComVariantC cadPlacementStrategyC::memberGetOption(const mzComStringC& name) {
  mzComVariantC value;
  GetOption(name, value);
  return value;
}

int cadPlacementStrategyC::memberSetOption(const mzComStringC& name, const mzComVariantC& value) {
  SetOption(name, value);
  return 1;
}

// Reading consumes: after two selections are set, the first call returns both and the next an
// empty array.
mzComVariantArrayC cadPlacementStrategyC::memberGetPreselections() {
  mzComVariantArrayC copy;
  // The elements go into an array of their own, because the member list is cleared before the
  // result is returned.
  for (uint32_t i = 0; i < m_preselections.size(); ++i) copy.append(m_preselections[i]);
  m_preselections.clear();
  return copy;
}

// Replaces the earlier preselections instead of adding to them; an empty array therefore clears
// them. The stored array is built here, so it is not the caller's own array object.
int cadPlacementStrategyC::memberSetPreselections(const mzComVariantArrayC& preselections) {
  mzComVariantArrayC copy;
  for (uint32_t i = 0; i < preselections.size(); ++i) copy.append(preselections[i]);
  m_preselections = copy;
  return 1;
}

// ---- call helper -------------------------------------------------------------------------------------
uint32_t proxyInvokeBool(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                         const mzComVariantArrayC& arguments, bool& pOutResult) {
  // pOutResult is written only on success, so callers should give it a starting value, as
  // HasOption does with false.
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(target, method, flags, arguments, result);
  // A failed call returns its own status and skips the conversion report below, which is meant for
  // calls that worked but returned something that is not a truth value.
  if (status != 0) return status;
  bool converted = false;
  if (result.toBool(converted) != 0) {
    mzComReportConversionError(target, method, flags, arguments, nullptr);
    return 1;
  }
  pOutResult = converted;
  return 0;
}

}  // namespace KorvCadXchg
