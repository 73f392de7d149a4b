// ApplicationAddIns and the translator shells.
#include "platform/inventor/model/addins.h"

#include "platform/inventor/model/application.h"

// Keeps the identity strings and activated flag of each add-in and presents the application's
// add-in list as a collection. The collection stores nothing itself: count, index and class id
// lookups read the application's list on each call. A new application gets its two translators
// from the function at the end.
extern const hostClassS kHostClass_ApplicationAddIns;
extern const hostClassS kHostClass_TranslatorAddIn;

namespace {
// Folds only a to z, so the result does not depend on the locale; braces and hyphens must match
// exactly.
bool sameId(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}
}  // namespace

hostApplicationAddInC::hostApplicationAddInC(const hostClassS& cls, hostApplicationC& app, std::u16string classId,
                                             std::u16string displayName, std::u16string description)
    : hostObjectC(cls, &app), m_classId(std::move(classId)), m_displayName(std::move(displayName)),
      m_description(std::move(description)) {}

void hostApplicationAddInC::getClassIdString(hostCallC& call) { call.setResult(m_classId); }
void hostApplicationAddInC::getClientId(hostCallC& call) { call.setResult(m_classId); }
void hostApplicationAddInC::getDisplayName(hostCallC& call) { call.setResult(m_displayName); }
void hostApplicationAddInC::getDescription(hostCallC& call) { call.setResult(m_description); }
void hostApplicationAddInC::getActivated(hostCallC& call) { call.setResult(m_activated); }
void hostApplicationAddInC::Activate(hostCallC&) { m_activated = true; }
void hostApplicationAddInC::Deactivate(hostCallC&) { m_activated = false; }
void hostApplicationAddInC::getAutomation(hostCallC& call) { call.setResultObject(nullptr); }

hostApplicationAddInsC::hostApplicationAddInsC(hostApplicationC& app) : hostCollectionC(kHostClass_ApplicationAddIns, &app) {}

int32_t hostApplicationAddInsC::itemCount() const { return static_cast<int32_t>(app().addIns().size()); }

// The index counts from 1, so item 1 is element 0. No range check happens here: the caller must
// stay within 1 to itemCount().
hostObjectC* hostApplicationAddInsC::itemAt(int32_t index) {
  hostObjectC* a = app().addIns()[static_cast<size_t>(index - 1)].get();
  // This reference is for the caller; the application's list keeps its own.
  a->AddRef();
  return a;
}

hostObjectC* hostApplicationAddInsC::itemByName(const std::u16string& classId) {
  for (const auto& a : app().addIns())
    if (sameId(a->classId(), classId)) {
      a->AddRef();
      return a.get();
    }
  return nullptr;
}

void hostApplicationAddInsC::getItemById(hostCallC& call) {
  const std::u16string id = call.text(0);
  hostObjectC* a = itemByName(id);
  // itemByName answers an unknown id with null; here that becomes an error carrying the id.
  if (!a) throw hostErrorC(E_INVALIDARG, "No add-in with the class id " + hostUtf8(id));
  call.setResultObject(a);
}

// The order of the addAddIn calls sets the collection order: on an empty list STEP becomes item 1
// and DWF item 2. The local references end with the function, leaving the add-ins to the
// application's list.
void hostAddTranslatorAddIns(hostApplicationC& app) {
  auto step = hostRefT<hostApplicationAddInC>::adopt(new hostTranslatorAddInC(
      kHostClass_TranslatorAddIn, app, kStepTranslatorClassId, u"Translator: STEP", u"STEP translator"));
  auto dwf = hostRefT<hostApplicationAddInC>::adopt(new hostTranslatorAddInC(
      kHostClass_TranslatorAddIn, app, kDwfTranslatorClassId, u"Translator: DWF", u"DWF translator"));
  app.addAddIn(step.get());
  app.addAddIn(dwf.get());
}
