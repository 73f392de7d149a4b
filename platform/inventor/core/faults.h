#pragma once
// Injected host failures and the call log.
//
// A rule is "<match>#<n>=<action>"; several are separated by ";". Matches:
//   Class.Member        a member call (names or a 0x... id; '*' is a wildcard; the class matches the
//                       object's class or one of its bases)
//   QI:Class:{iid}      QueryInterface of that class for that IID ('*' allowed)
//   Names:Class         GetIDsOfNames on that class
//   Save:step, Save:write, Save:rename    the steps of an atomic save
//   Event:Class.Member  the host calling a sink's member
// n: the n-th matching call (1-based), "n+" from the n-th on, "*" every one.
// Actions: an HRESULT (E_FAIL, E_INVALIDARG, ..., or 0x80004005) with an optional "description";
// null (success with an empty object); empty (VT_EMPTY result); noint (E_NOINTERFACE).
//
// Single-threaded: used on the host's thread only.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "com/hresult.h"

struct hostFaultActionS {
  enum class kindE { fail, nullObject, empty, noInterface } kind = kindE::fail;
  HRESULT hr = 0;
  std::string text;  // the description; empty when the rule gave none
};

// A place where a rule can fire.
struct hostFaultSiteS {
  enum class kindE { call, qi, names, save, event } kind = kindE::call;
  std::vector<const char*> classes;  // the object's class and its bases (most derived first)
  std::string_view member;           // member name; for save: the step; for qi: the IID text
  int32_t id = 0;                    // member id (calls and events)
};

class hostFaultsC {
 public:
  // Adds the rules of `text`. False (and no rule added) for a malformed rule, with `error` naming it.
  bool add(std::string_view text, std::string* error = nullptr);
  void clear() { m_rules.clear(); }
  bool empty() const noexcept { return m_rules.empty(); }
  // Counts the call for every matching rule; the action of the first rule that fires, or none.
  std::optional<hostFaultActionS> check(const hostFaultSiteS& site);
  // Calls seen by check, and rules fired.
  uint64_t calls() const noexcept { return m_calls; }
  uint64_t fired() const noexcept { return m_fired; }

 private:
  struct ruleS {
    hostFaultSiteS::kindE kind;
    std::string cls, member;  // patterns
    int64_t n = 1;
    bool from = false, every = false;
    int64_t seen = 0;
    hostFaultActionS action;
  };
  static bool parseRule(std::string_view text, ruleS& rule, std::string& error);
  std::vector<ruleS> m_rules;
  uint64_t m_calls = 0, m_fired = 0;
};

// Parses an HRESULT name (E_FAIL, E_INVALIDARG, E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_ABORT,
// E_UNEXPECTED, E_OUTOFMEMORY, DISP_E_*, RPC_E_*, S_OK, S_FALSE) or a number (0x... or decimal).
std::optional<HRESULT> hostParseHResult(std::string_view text);
// The name of a known HRESULT, else "0x8xxxxxxx".
std::string hostHResultName(HRESULT hr);

// One entry of the call log.
struct hostCallEntryS {
  uint64_t seq = 0;
  std::thread::id thread;
  std::string cls;
  int32_t id = 0;
  std::string member;
  uint16_t kind = 0;  // DISPATCH_* flags, 0 for QueryInterface / names / save / events
  std::string args;   // short summary of the arguments
  HRESULT hr = 0;
};

// The most recent calls, oldest first; older entries drop out past the capacity.
class hostCallLogC {
 public:
  explicit hostCallLogC(size_t capacity = 4096) : m_capacity(capacity) {}
  void setCapacity(size_t capacity);
  void add(hostCallEntryS entry);
  const std::deque<hostCallEntryS>& entries() const noexcept { return m_entries; }
  uint64_t total() const noexcept { return m_seq; }
  void clear() { m_entries.clear(); }

 private:
  size_t m_capacity;
  uint64_t m_seq = 0;
  std::deque<hostCallEntryS> m_entries;
};
