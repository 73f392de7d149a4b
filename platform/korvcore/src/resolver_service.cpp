// The resolver service: expansion of variable references with the engine's value sources.
#include "korvcore/resolver_service.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service_support.h"

extern char** environ;

using namespace korv::services;

namespace {

// Limits how many names may be open at once in expand; references met at that depth are left as
// written.
constexpr size_t kMaxDepth = 32;

// Converts ASCII letters only. Keys of the engine variables and the names in open both pass
// through here, so they compare alike.
std::u16string lowered(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// Values set by korvResolverSetVariable. Read or change them only with mu held.
struct EngineVariables {
  std::mutex mu;
  std::map<std::u16string, std::u16string> values;  // by lower-cased name
};

EngineVariables& engineVariables() {
  static EngineVariables* const v = new EngineVariables;  // kept for the life of the process
  return *v;
}

// The installation folder: the folder holding bin/x86/64 (or /32) with this library.
const std::optional<std::u16string>& installationFolder() {
  static const std::optional<std::u16string> folder = []() -> std::optional<std::u16string> {
    Dl_info info{};
    // The address of this very function tells dladdr which library file it was loaded from.
    if (dladdr(reinterpret_cast<void*>(&installationFolder), &info) == 0 || !info.dli_fname) return std::nullopt;
    std::u16string path = normalisedPath(fromUtf8(info.dli_fname));
    // Strips one element per step from the right; the empty first item accepts any file name.
    // "/opt/p/bin/x86/64/libk.so" loses the file, then 64, x86 and bin, leaving "/opt/p". A layout
    // that differs at any step gives no folder.
    for (const char16_t* expected : {u"", u"64|32", u"x86", u"bin"}) {
      const size_t slash = path.rfind(u'/');
      if (slash == std::u16string::npos) return std::nullopt;
      const std::u16string element = path.substr(slash + 1);
      const std::u16string_view want(expected);
      const bool ok = want.empty() || (want == u"64|32" ? element == u"64" || element == u"32" : element == want);
      if (!ok) return std::nullopt;
      path.erase(slash);
    }
    // Happens when bin lies directly under the root, where nothing is left to name.
    if (path.empty()) return std::nullopt;
    return path;
  }();
  return folder;
}

// Asks the sources that bits allows in a fixed order, and the first hit wins, so an engine
// variable hides an environment variable of the same name. The value comes back unexpanded and as
// a copy, so no lock is held while expand recurses into it.
std::optional<std::u16string> lookUp(const std::u16string& name, uint32_t bits) {
  const std::u16string key = lowered(name);
  if (bits & mzRESOLVE_ENGINE) {
    EngineVariables& v = engineVariables();
    std::lock_guard<std::mutex> lock(v.mu);
    if (auto it = v.values.find(key); it != v.values.end()) return it->second;
  }
  if ((bits & mzRESOLVE_INSTALLATION) && key == u"brellix" && installationFolder()) return *installationFolder();
  if (bits & mzRESOLVE_ENVIRONMENT) {
    std::lock_guard<std::mutex> lock(environmentMutex());
    if (auto value = environmentValueLocked(toUtf8(name), true)) return fromUtf8(*value);
  }
  if (bits & mzRESOLVE_SYSTEM) {
    if (key == u"osname") return u"x86";
    if (key == u"ossize") return sizeof(void*) == 8 ? u"64" : u"32";
    if (key == u"osdllext") return u"so";
  }
  return std::nullopt;
}

bool isNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'0' && c <= u'8');
}

// The range covers the markers as well as the name, so expand can replace the reference or copy it
// back unchanged.
struct Reference {
  size_t begin, end;  // the reference's text
  std::u16string name;
};

// The references of a text, in order.
std::vector<Reference> references(const std::u16string& t) {
  std::vector<Reference> out;
  size_t i = 0;
  while (i < t.size()) {
    const size_t at = t.find_first_of(u"$%", i);
    if (at == std::u16string::npos) break;
    if (t[at] == u'%') {
      const size_t close = t.find(u'%', at + 1);
      // A lone percent sign is plain text; the scan goes on behind it, so later dollar references
      // are still found.
      if (close == std::u16string::npos) {
        i = at + 1;
        continue;
      }
      // Unlike the dollar forms, whatever stands between two percent signs is the name, blanks
      // included. "%%" yields an empty name, which expand leaves as written.
      out.push_back({at, close + 1, t.substr(at + 1, close - at - 1)});
      i = close + 1;
      continue;
    }
    if (at + 1 >= t.size()) break;
    const char16_t next = t[at + 1];
    if (next == u'(' || next == u'{') {
      size_t k = at + 2;
      while (k < t.size() && isNameChar(t[k])) ++k;
      // The bracket is still open at the end of the text, so there can be no further reference.
      if (k >= t.size()) break;
      if (t[k] == (next == u'(' ? u')' : u'}')) {
        out.push_back({at, k + 1, t.substr(at + 2, k - at - 2)});
        i = k + 1;
      } else {
        // Something other than the closing bracket follows the name, so this is no reference. The
        // scan resumes at that character and can still find one inside, as in "$(a-$b)".
        i = k;
      }
      continue;
    }
    size_t k = at + 1;
    while (k < t.size() && isNameChar(t[k])) ++k;
    out.push_back({at, k, t.substr(at + 1, k - at - 1)});
    i = k;
  }
  return out;
}

// Expands the text; `open` holds the lower-cased names being resolved (innermost last).
// `unresolved` counts the references left as written.
std::u16string expand(const std::u16string& text, uint32_t bits, std::vector<std::u16string>& open,
                      size_t& unresolved) {
  std::u16string out;
  size_t from = 0;
  for (const Reference& r : references(text)) {
    out.append(text, from, r.begin - from);
    from = r.end;
    const std::u16string key = lowered(r.name);
    // Such a reference vanishes from the result and is not counted as unresolved: with A set to
    // "$A;b", "$A" expands to ";b".
    if (!open.empty() && key == open.back()) continue;  // a value's reference to its own name
    bool inCycle = false;
    // Catches longer cycles. With A as "$B" and B as "$A", expanding "$A" reaches the inner "$A"
    // while a and b are open, so it stays as written and counts once.
    for (const auto& name : open) inCycle = inCycle || name == key;
    std::optional<std::u16string> value;
    if (!r.name.empty() && !inCycle && open.size() < kMaxDepth) value = lookUp(r.name, bits);
    if (!value) {
      ++unresolved;
      out.append(text, r.begin, r.end - r.begin);
      continue;
    }
    open.push_back(key);
    out += expand(*value, bits, open, unresolved);
    // The name is open only while its own value is expanded, so "$A$A" expands twice and is not
    // taken for a cycle.
    open.pop_back();
  }
  out.append(text, from, std::u16string::npos);
  return out;
}

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

// Unresolved references are not an error here; they stay in the result. Failure means a null
// result or text that could not be written.
int32_t resolve(const mzComStringC* text, mzComStringC* result, uint32_t bits) {
  return guarded([&] {
    if (!result) return 1;
    std::vector<std::u16string> open;
    size_t unresolved = 0;
    return writeText(result, expand(readText(text), bits, open, unresolved)) ? 0 : 1;
  });
}

// Tests whether a source has the name without expanding its value, so a known variable may still
// contain unresolved references.
int64_t isKnown(const void* name, uint64_t bits) {
  return guarded<int64_t>([&]() -> int64_t {
    const std::u16string n = readText(static_cast<const mzComStringC*>(name));
    return !n.empty() && lookUp(n, uint32_t(bits)) ? 1 : 0;
  }, 0);
}

// Runs the full expansion and discards the text, so references inside values are counted too.
int64_t unresolvedCount(const void* text, uint64_t bits) {
  return guarded<int64_t>([&]() -> int64_t {
    std::vector<std::u16string> open;
    size_t unresolved = 0;
    expand(readText(static_cast<const mzComStringC*>(text)), uint32_t(bits), open, unresolved);
    return int64_t(unresolved);
  }, 0);
}

const mzResolverServiceS kService = {serviceQuery, serviceCount, serviceCount, resolve, isKnown, unresolvedCount};

}  // namespace

namespace korv::services {

// The caller holds environmentMutex. An exact match wins; the scan ignoring case runs only when
// that fails and takes the first entry that fits. The value is returned as a copy, so it stays
// valid after the lock is released.
std::optional<std::string> environmentValueLocked(const std::string& name, bool ignoreCase) {
  // An environment entry is split at its first equals sign, so a name containing one could not be
  // matched properly.
  if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
  if (const char* v = std::getenv(name.c_str())) return std::string(v);
  if (!ignoreCase) return std::nullopt;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const size_t eq = entry.find('=');
    if (eq != std::string_view::npos && equalIgnoringAsciiCase(entry.substr(0, eq), name))
      return std::string(entry.substr(eq + 1));
  }
  return std::nullopt;
}

// Entry point for the other services, such as derivedPath in the path service; the count of
// unresolved references is dropped.
std::u16string resolveVariables(std::u16string_view text, uint32_t bits) {
  std::vector<std::u16string> open;
  size_t unresolved = 0;
  return expand(std::u16string(text), bits, open, unresolved);
}

}  // namespace korv::services

KORV_ENGINE_EXPORT void getResolverService(const mzResolverServiceS** out) {
  if (out) *out = &kService;
}

// A null value removes the variable, while an empty string keeps it defined with an empty value. A
// null or empty name is ignored.
KORV_ENGINE_EXPORT void korvResolverSetVariable(const char* name, const char* value) {
  if (!name || !*name) return;
  guarded([&] {
    EngineVariables& v = engineVariables();
    std::lock_guard<std::mutex> lock(v.mu);
    const std::u16string key = lowered(fromUtf8(name));
    if (value)
      v.values[key] = fromUtf8(value);
    else
      v.values.erase(key);
    return 0;
  });
}
