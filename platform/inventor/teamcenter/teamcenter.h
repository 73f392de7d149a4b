#pragma once
// The host's Teamcenter integration add-in, present only when a test or `korvhost --teamcenter`
// enables it. ApplicationAddIns.ItemById finds it by its class id (kTeamcenterAddInClassId); its
// Automation answers an object offering ITeamcenterAutomation (inventor/teamcenter.h), whose
// command shell answers from a table the test fills and records every call.
//
// Default answers (element 0 is the status, "1" for success):
//   GetItemTypes             "1", "Item", "Part", "Document"
//   GetPreference,
//   GetSitePreference        "1", the value of input[0] in `preferences`; "0" for an unknown name
//   GetNextItemAndRevisionId "1", then for each (type, count) pair of the input `count` item ids
//                            from a counter ("000001", ...) each followed by the revision "A"
//   ImportToTC               "1", a new uid ("uid-000001", ...); input[0] is recorded as imported
//   any other command        "1"
// An entry of `answers` takes the place of the default for its command.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inventor/teamcenter.h"

class hostApplicationC;

// How the command shell hands its answer back (the failure paths of the caller's checks).
enum class hostTcAnswerFormE {
  strings,        // SAFEARRAY of BSTR, lower bound 0
  int4Elements,   // SAFEARRAY of VT_I4 (each element's number, 0 when it is none)
  lowerBoundOne,  // SAFEARRAY of BSTR, lower bound 1
  nullArray,      // S_OK with a null array
};

struct hostTcAnswerS {
  std::vector<std::u16string> elements;  // the answer when hr is S_OK
  HRESULT hr = S_OK;                     // a failure: returned, with `description` in IErrorInfo
  std::u16string description;
};

struct hostTcCallS {
  std::u16string command;
  std::vector<std::u16string> input;
};

struct hostTeamcenterS {
  // ---- switches ----
  bool automationNull = false;   // Automation answers null
  bool offersInterface = true;   // the automation object answers ITeamcenterAutomation
  HRESULT refusal = E_NOINTERFACE;  // what its QueryInterface answers when it does not
  hostTcAnswerFormE answerForm = hostTcAnswerFormE::strings;
  // ---- answers ----
  std::map<std::u16string, hostTcAnswerS> answers;
  std::map<std::u16string, std::u16string> preferences;
  // ---- record ----
  std::vector<hostTcCallS> calls;
  std::vector<std::u16string> imported;
  int itemCounter = 0, uidCounter = 0;

  void answer(const std::u16string& command, std::vector<std::u16string> elements) {
    answers[command] = hostTcAnswerS{std::move(elements), S_OK, {}};
  }
  void fail(const std::u16string& command, HRESULT hr, std::u16string description) {
    answers[command] = hostTcAnswerS{{}, hr, std::move(description)};
  }
  // The answer the command shell gives for a call (the default unless `answers` holds one).
  hostTcAnswerS answerFor(const hostTcCallS& call);
};

// Adds the integration add-in to the application (once; later calls return the same state). The
// state lives as long as the add-in or an automation object does.
std::shared_ptr<hostTeamcenterS> hostEnableTeamcenter(hostApplicationC& app);
