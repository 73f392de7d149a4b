// Fault rules: parsing and matching; the call log.
#include "platform/inventor/core/faults.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns fault rule text into counted rules, decides at a reported site whether one of them
// replaces the real outcome, and keeps a bounded log of calls. Text enters through add, which
// splits it and has parseRule fill one record per part; check later walks those records in the
// order they were added. The counters live inside the rules, so clearing the rules also forgets
// how often they matched. The name table serves both directions, codes in rule text and names for
// output. The log shares no state with the rules.
struct namedHResultS {
  const char* name;
  HRESULT hr;
};

const namedHResultS kNamedHResults[] = {
    {"S_OK", S_OK},
    {"S_FALSE", S_FALSE},
    {"E_NOTIMPL", E_NOTIMPL},
    {"E_NOINTERFACE", E_NOINTERFACE},
    {"E_POINTER", E_POINTER},
    {"E_ABORT", E_ABORT},
    {"E_FAIL", E_FAIL},
    {"E_UNEXPECTED", E_UNEXPECTED},
    {"E_OUTOFMEMORY", E_OUTOFMEMORY},
    {"E_INVALIDARG", E_INVALIDARG},
    {"DISP_E_MEMBERNOTFOUND", DISP_E_MEMBERNOTFOUND},
    {"DISP_E_PARAMNOTFOUND", DISP_E_PARAMNOTFOUND},
    {"DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH},
    {"DISP_E_UNKNOWNNAME", DISP_E_UNKNOWNNAME},
    {"DISP_E_NONAMEDARGS", DISP_E_NONAMEDARGS},
    {"DISP_E_EXCEPTION", DISP_E_EXCEPTION},
    {"DISP_E_BADPARAMCOUNT", DISP_E_BADPARAMCOUNT},
    {"DISP_E_BADINDEX", DISP_E_BADINDEX},
    {"RPC_E_CALL_REJECTED", RPC_E_CALL_REJECTED},
    {"RPC_E_DISCONNECTED", RPC_E_DISCONNECTED},
    {"RPC_E_WRONG_THREAD", RPC_E_WRONG_THREAD},
};

// The result is a view into the caller's text, so it must not outlive that text. The casts matter
// because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Glob match with '*', ignoring case.
bool glob(std::string_view pattern, std::string_view text) {
  // star is the position of the last '*' seen and mark the text position up to which it has
  // swallowed. With "a*c" and "abcc", the '*' first swallows "b", the first 'c' then matches too
  // early, and the retry from mark swallows it so that the last 'c' ends the match.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[p])) == std::tolower(static_cast<unsigned char>(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // A mismatch after a '*' is not final: the '*' takes one more character and the pattern
      // resumes just behind it.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The unsigned cast prints negative ids as their bit pattern, so -1 becomes 0xFFFFFFFF.
std::string hexId(int32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(id));
  return buf;
}

// Splits "a;b" at ';' outside double quotes.
std::vector<std::string_view> splitRules(std::string_view text) {
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  // Runs one step past the end so that the last rule is closed without a trailing ';'. Empty parts
  // are dropped, so "a;;b;" gives two rules.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') quoted = !quoted;
    if (i == text.size() || (text[i] == ';' && !quoted)) {
      std::string_view part = trim(text.substr(start, i - start));
      if (!part.empty()) out.push_back(part);
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<HRESULT> hostParseHResult(std::string_view text) {
  text = trim(text);
  for (const auto& n : kNamedHResults)
    if (text == n.name) return n.hr;
  if (text.empty()) return std::nullopt;
  std::string s(text);
  char* end = nullptr;
  // Base 0 accepts 0x for hex and also reads a leading 0 as octal, so "010" is 8. The string copy
  // above supplies the terminating null that a view lacks.
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (end == s.c_str() || *end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<HRESULT>(static_cast<uint32_t>(v));
}

std::string hostHResultName(HRESULT hr) {
  for (const auto& n : kNamedHResults)
    if (n.hr == hr) return n.name;
  return hexId(hr);
}

bool hostFaultsC::parseRule(std::string_view text, ruleS& rule, std::string& error) {
  const size_t eq = text.find('=');
  // Searching backwards from the first '=' keeps any '#' or '=' in the description out of the
  // split: in A.B#2+=E_FAIL "x=1 #3" the count is "2+".
  const size_t hash = text.rfind('#', eq);
  if (eq == std::string_view::npos || hash == std::string_view::npos) {
    error = "expected <match>#<n>=<action>";
    return false;
  }
  std::string_view match = trim(text.substr(0, hash));
  std::string_view count = trim(text.substr(hash + 1, eq - hash - 1));
  std::string_view action = trim(text.substr(eq + 1));

  // Strips the prefix from match when it is there, so the branches below see only the remainder.
  auto prefixed = [&](std::string_view prefix) {
    if (match.substr(0, prefix.size()) != prefix) return false;
    match.remove_prefix(prefix.size());
    return true;
  };
  if (prefixed("QI:")) {
    rule.kind = hostFaultSiteS::kindE::qi;
    const size_t colon = match.find(':');
    if (colon == std::string_view::npos) {
      error = "expected QI:Class:{iid}";
      return false;
    }
    rule.cls = std::string(match.substr(0, colon));
    rule.member = std::string(match.substr(colon + 1));
  } else if (prefixed("Names:")) {
    rule.kind = hostFaultSiteS::kindE::names;
    rule.cls = std::string(match);
    rule.member = "*";
  } else if (prefixed("Save:")) {
    rule.kind = hostFaultSiteS::kindE::save;
    // A site that carries no classes is matched in check only by a class pattern of exactly "*".
    rule.cls = "*";
    rule.member = std::string(match);
    if (match != "step" && match != "write" && match != "rename" && match != "*") {
      error = "unknown save step";
      return false;
    }
  } else {
    rule.kind = prefixed("Event:") ? hostFaultSiteS::kindE::event : hostFaultSiteS::kindE::call;
    const size_t dot = match.find('.');
    if (dot == std::string_view::npos) {
      error = "expected Class.Member";
      return false;
    }
    rule.cls = std::string(match.substr(0, dot));
    rule.member = std::string(match.substr(dot + 1));
  }
  if (rule.cls.empty() || rule.member.empty()) {
    error = "empty class or member";
    return false;
  }

  if (count == "*") {
    rule.every = true;
  } else {
    if (!count.empty() && count.back() == '+') {
      rule.from = true;
      count.remove_suffix(1);
    }
    std::string c(count);
    char* end = nullptr;
    rule.n = std::strtoll(c.c_str(), &end, 10);
    // Numbers start at 1 because check raises seen before comparing; a 0 could not equal it.
    if (c.empty() || *end != '\0' || rule.n < 1) {
      error = "bad call number";
      return false;
    }
  }

  std::string_view code = action, description;
  const size_t quote = action.find('"');
  if (quote != std::string_view::npos) {
    // The description runs from the first to the last quote, so quotes inside it are kept.
    const size_t close = action.rfind('"');
    if (close == quote) {
      error = "unterminated description";
      return false;
    }
    code = trim(action.substr(0, quote));
    description = action.substr(quote + 1, close - quote - 1);
  }
  rule.action.text = std::string(description);
  if (code == "null") {
    rule.action.kind = hostFaultActionS::kindE::nullObject;
  } else if (code == "empty") {
    rule.action.kind = hostFaultActionS::kindE::empty;
  } else if (code == "noint") {
    rule.action.kind = hostFaultActionS::kindE::noInterface;
    rule.action.hr = E_NOINTERFACE;
  } else if (auto hr = hostParseHResult(code)) {
    rule.action.kind = hostFaultActionS::kindE::fail;
    rule.action.hr = *hr;
  } else {
    error = "unknown action";
    return false;
  }
  return true;
}

bool hostFaultsC::add(std::string_view text, std::string* error) {
  // Rules are collected here first and appended only when the whole text has parsed, so an error
  // in the third rule leaves the first two out as well.
  std::vector<ruleS> parsed;
  for (std::string_view part : splitRules(text)) {
    ruleS rule;
    std::string why;
    if (!parseRule(part, rule, why)) {
      if (error) *error = "bad fault rule \"" + std::string(part) + "\": " + why;
      return false;
    }
    parsed.push_back(std::move(rule));
  }
  m_rules.insert(m_rules.end(), parsed.begin(), parsed.end());
  return true;
}

std::optional<hostFaultActionS> hostFaultsC::check(const hostFaultSiteS& site) {
  ++m_calls;
  std::optional<hostFaultActionS> result;
  // Lets a member pattern match the id as well. The text is padded to eight digits, so id 5 is
  // matched by 0x00000005 and not by 0x5.
  const std::string idText = site.kind == hostFaultSiteS::kindE::call || site.kind == hostFaultSiteS::kindE::event
                                 ? hexId(site.id)
                                 : std::string();
  for (ruleS& rule : m_rules) {
    if (rule.kind != site.kind) continue;
    bool classOk = site.classes.empty() && rule.cls == "*";
    for (const char* c : site.classes)
      if (glob(rule.cls, c)) classOk = true;
    if (!classOk) continue;
    if (!glob(rule.member, site.member) && (idText.empty() || !glob(rule.member, idText))) continue;
    // Counting goes on after an earlier rule has won. With "A.B#1=E_FAIL;A.B#1=null" the second
    // rule uses up its only chance on the same call and never fires.
    ++rule.seen;
    // For "2+" the first match does nothing, the second fires by equality and the third by from.
    const bool fires = rule.every || rule.seen == rule.n || (rule.from && rule.seen > rule.n);
    if (fires && !result) {
      result = rule.action;
      ++m_fired;
    }
  }
  return result;
}

void hostCallLogC::setCapacity(size_t capacity) {
  m_capacity = capacity;
  while (m_entries.size() > m_capacity) m_entries.pop_front();
}

void hostCallLogC::add(hostCallEntryS entry) {
  // Numbered even when nothing is stored, so total() counts calls that were dropped or never kept.
  entry.seq = ++m_seq;
  // Must come before the size test: with capacity 0 an empty deque would count as full and
  // pop_front would run on it.
  if (m_capacity == 0) return;
  if (m_entries.size() == m_capacity) m_entries.pop_front();
  m_entries.push_back(std::move(entry));
}
