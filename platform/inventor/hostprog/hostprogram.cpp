// The host program: starts a host, loads an add-in from its manifest and drives its activation.
#include "platform/inventor/hostprog/hostprogram.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "inventor/dispids.h"
#include "inventor/events.h"
#include "inventor/invoke.h"
#include "platform/inventor/excel/excel.h"
#include "platform/inventor/hostprog/catalogue.h"
#include "platform/inventor/hostprog/conversion.h"
#include "platform/inventor/hostprog/manifest.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/ipart.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/model/session.h"
#include "platform/inventor/model/uitree.h"
#include "platform/inventor/store/saveform.h"
#include "platform/inventor/teamcenter/teamcenter.h"

extern const hostClassS kHostClass_ApplicationAddInSite;

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotLoaded = 2;
constexpr int kExitUsage = 3;

// Under the sanitizers the library stays mapped after dlclose: the leak checker runs at exit and
// cannot see what an unloaded library's globals still point to, and the thread checker runs the exit
// hooks a library registered at process exit, after the library would be gone.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORV_KEEP_ADDIN_MAPPED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KORV_KEEP_ADDIN_MAPPED)
constexpr int kDlopenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kDlopenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

using getClassObjectF = HRESULT (*)(REFCLSID, REFIID, void**);
using canUnloadNowF = HRESULT (*)();

const char* kUsage =
    "usage: korvhost [--addin <file.addin>] [--release <year>] [--ready-after <n>] [--templates <dir>]\n"
    "                [--faults <rules>] [--no-step] [--teamcenter] [--script <file>] [--report <file.json>]\n"
    "                [--target <folder>] [--mode <mode>] [--batched] [--command <name>] [--no-watchdog]\n"
    "                [--new part|assembly|drawing]\n"
    "                [convert <meta file> | inspect <document>]\n";

// A line of the script file.
struct scriptLineS {
  int number = 0;
  std::string text;
};

struct optionsS {
  fs::path addin, report, inspect, script;
  hostOptionsS host;
  bool haveInspect = false;
  bool teamcenter = false;  // list the Teamcenter integration add-in
  bool noStep = false;      // save documents without their STEP file
  bool haveConvert = false;
  int32_t newDocumentType = 0;  // --new: a document of this type made active before the conversion
  hostConversionRequestS request;  // convert's request; also the defaults of the script's convert lines
  std::vector<scriptLineS> scriptLines;
  bool scriptReady = false;  // the script has a `ready` line: readiness waits for it
};

// A saved document as the report summarises it.
struct savedS {
  fs::path file;
  std::optional<hostSavedDocS> doc;
  std::string error;  // why it cannot be read back
};

struct conversionS {
  hostConversionRequestS request;
  hostConversionResultS result;
  std::vector<savedS> saved;
};

struct scriptRunS {
  int line = 0;
  std::string text, result, message;
};

struct openDocumentS {
  std::string name, type;
  bool dirty = false;
};

struct stepS {
  std::string name;
  std::string result;
};

// What the run did, for the text and JSON reports.
struct reportS {
  std::string manifest;
  std::string addinName;
  std::vector<stepS> steps;
  std::string outcome = "no add-in";
  std::string reason;
  std::string uiTreeText, uiTreeJson;  // before deactivation
  std::vector<conversionS> conversions;
  std::vector<scriptRunS> script;
  std::vector<openDocumentS> openDocuments;  // after deactivation
  size_t openTransactions = 0;
  bool userInteractionDisabled = false, interactionOff = false;
  uint64_t calls = 0, faultsFired = 0;
  std::vector<hostCallEntryS> log;  // the latest host calls
};

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A saved document's summary: type, features, geometry and the STEP file.
void writeSavedJson(std::ostream& out, const savedS& s) {
  out << "{\"file\": " << jsonText(s.file.string());
  if (!s.doc) {
    out << ", \"error\": " << jsonText(s.error) << "}";
    return;
  }
  const hostSavedDocS& d = *s.doc;
  out << ", \"type\": " << jsonText(d.type) << ", \"features\": " << d.features;
  if (auto g = hostParseGeometrySummary(d.geometryXml))
    out << ", \"geometry\": {\"solids\": " << g->solids << ", \"faces\": " << g->faces << ", \"edges\": " << g->edges
        << ", \"volume\": " << number(g->volume) << ", \"area\": " << number(g->area) << ", \"min\": ["
        << number(g->box.min.x) << ", " << number(g->box.min.y) << ", " << number(g->box.min.z) << "], \"max\": ["
        << number(g->box.max.x) << ", " << number(g->box.max.y) << ", " << number(g->box.max.z) << "]}";
  if (!d.stepName.empty()) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", d.stepCrc);
    out << ", \"step\": {\"name\": " << jsonText(d.stepName) << ", \"size\": " << d.stepSize << ", \"crc32\": \"" << crc
        << "\"}";
  } else {
    out << ", \"step\": null";
  }
  out << "}";
}

// The JSON report up to the watchdog count of its progress entry; the tail (jsonTail) closes it.
std::string jsonHead(const reportS& r, int release, const std::string& stage) {
  std::ostringstream out;
  out << "{\n  \"release\": " << release << ",\n  \"manifest\": " << jsonText(r.manifest)
      << ",\n  \"addin\": " << jsonText(r.addinName) << ",\n  \"steps\": [";
  for (size_t i = 0; i < r.steps.size(); ++i)
    out << (i ? ", " : "") << "{\"step\": " << jsonText(r.steps[i].name) << ", \"result\": " << jsonText(r.steps[i].result)
        << "}";
  out << "],\n  \"outcome\": " << jsonText(r.outcome) << ",\n  \"reason\": " << jsonText(r.reason);
  out << ",\n  \"uiTree\": " << (r.uiTreeJson.empty() ? "null" : r.uiTreeJson);
  out << ",\n  \"conversions\": [";
  for (size_t i = 0; i < r.conversions.size(); ++i) {
    const conversionS& c = r.conversions[i];
    out << (i ? "," : "") << "\n    {\"command\": " << jsonText(c.request.command)
        << ", \"source\": " << jsonText(c.request.source.string()) << ", \"target\": " << jsonText(c.request.target.string())
        << ", \"mode\": " << jsonText(c.request.mode) << ", \"batched\": " << c.request.batched
        << ", \"ok\": " << (c.result.ok ? "true" : "false") << ", \"failure\": " << jsonText(c.result.failure)
        << ", \"result\": " << c.result.result << ", \"targetfilename\": " << jsonText(c.result.targetFileName)
        << ", \"errormessage\": " << jsonText(c.result.errorMessage)
        << ", \"warningmessage\": " << jsonText(c.result.warningMessage)
        << ", \"adjustedmetadocument\": " << (c.result.adjustedMetaDocument ? "true" : "false")
        << ", \"watchdogPings\": " << c.result.pings << ", \"saved\": [";
    for (size_t k = 0; k < c.saved.size(); ++k) {
      out << (k ? ", " : "");
      writeSavedJson(out, c.saved[k]);
    }
    out << "]}";
  }
  out << "],\n  \"script\": [";
  for (size_t i = 0; i < r.script.size(); ++i)
    out << (i ? "," : "") << "\n    {\"line\": " << r.script[i].line << ", \"text\": " << jsonText(r.script[i].text)
        << ", \"result\": " << jsonText(r.script[i].result) << ", \"message\": " << jsonText(r.script[i].message) << "}";
  out << "],\n  \"openDocuments\": [";
  for (size_t i = 0; i < r.openDocuments.size(); ++i)
    out << (i ? ", " : "") << "{\"name\": " << jsonText(r.openDocuments[i].name) << ", \"type\": "
        << jsonText(r.openDocuments[i].type) << ", \"dirty\": " << (r.openDocuments[i].dirty ? "true" : "false") << "}";
  out << "],\n  \"hostState\": {\"openTransactions\": " << r.openTransactions
      << ", \"userInteractionDisabled\": " << (r.userInteractionDisabled ? "true" : "false")
      << ", \"interactionOff\": " << (r.interactionOff ? "true" : "false") << "}";
  out << ",\n  \"calls\": " << r.calls << ",\n  \"faultsFired\": " << r.faultsFired << ",\n  \"callLog\": [";
  for (size_t i = 0; i < r.log.size(); ++i) {
    const hostCallEntryS& e = r.log[i];
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(e.id));
    out << (i ? "," : "") << "\n    {\"seq\": " << e.seq << ", \"class\": " << jsonText(e.cls) << ", \"id\": \"" << id
        << "\", \"member\": " << jsonText(e.member) << ", \"kind\": " << e.kind << ", \"args\": " << jsonText(e.args)
        << ", \"hr\": " << jsonText(hostHResultName(e.hr)) << "}";
  }
  out << "],\n  \"progress\": {\"stage\": " << jsonText(stage) << ", \"watchdogPings\": ";
  return out.str();
}

// The end of the report: whether a signal stopped the run, and its exit code. Kept free of the
// heap, for the signal handler.
size_t jsonTail(char* buffer, size_t size, const char* interrupted, int exitCode) {
  const int n = std::snprintf(buffer, size, "},\n  \"interrupted\": %s%s%s,\n  \"exitCode\": %d\n}\n",
                              interrupted ? "\"" : "", interrupted ? interrupted : "null", interrupted ? "\"" : "",
                              exitCode);
  return n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1);
}

// Writes the whole of a text to a file descriptor; nothing but system calls, for the signal handler.
void writeAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// The decimal digits of a count, without the heap.
size_t countText(char* buffer, long value) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof digits);
  for (size_t i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
  return n;
}

// The report as the run goes: rewritten at each stage it reaches (steps, conversions, saves,
// script lines), so that a run that is killed or crashes leaves how far it got. On SIGINT and
// SIGTERM the handler removes the temporary files of a save under way and writes the last stage
// marked as interrupted, then the signal ends the process as it would have.
class liveReportC {
 public:
  liveReportC(fs::path file, int release) : m_file(std::move(file)), m_release(release) {
    const std::string& name = m_file.native();
    if (!m_file.empty() && name.size() < sizeof m_path) std::memcpy(m_path, name.c_str(), name.size() + 1);
  }
  void reached(const reportS& r, const std::string& stage) {
    if (!m_path[0]) return;
    // The handler reads the head not being written.
    const int next = 1 - m_current.load();
    m_heads[next] = jsonHead(r, m_release, stage);
    m_current.store(next);
    write(nullptr, -1);
  }
  void pinged(int pings) { m_pings.store(pings); }
  // The report as it stands; `interrupted` names the signal that stopped the run.
  void write(const char* interrupted, int exitCode) const noexcept {
    if (!m_path[0]) return;
    const std::string& head = m_heads[m_current.load()];
    const int fd = ::open(m_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, head.data(), head.size());
    char tail[160];
    const size_t digits = countText(tail, m_pings.load());
    writeAll(fd, tail, digits);
    writeAll(fd, tail, jsonTail(tail, sizeof tail, interrupted, exitCode));
    ::close(fd);
  }

 private:
  fs::path m_file;
  int m_release;
  char m_path[4096] = {};
  std::string m_heads[2];
  std::atomic<int> m_current{0};
  std::atomic<int> m_pings{0};
};

liveReportC* g_live = nullptr;

void reached(const reportS& r, const std::string& stage) {
  if (g_live) g_live->reached(r, stage);
}

void addStep(reportS& r, stepS step) {
  r.steps.push_back(std::move(step));
  reached(r, r.steps.back().name + ": " + r.steps.back().result);
}

extern "C" void onStopSignal(int signal) {
  hostRemovePendingSaveFiles();
  if (g_live) g_live->write(signal == SIGINT ? "SIGINT" : "SIGTERM", 128 + signal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The handlers for the run, and the former ones back after it.
class stopSignalsC {
 public:
  stopSignalsC() {
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_int);
    sigaction(SIGTERM, &action, &m_term);
  }
  ~stopSignalsC() {
    sigaction(SIGINT, &m_int, nullptr);
    sigaction(SIGTERM, &m_term, nullptr);
  }
  stopSignalsC(const stopSignalsC&) = delete;
  stopSignalsC& operator=(const stopSignalsC&) = delete;

 private:
  struct sigaction m_int {}, m_term {};
};

bool parseOptions(int argc, char** argv, optionsS& o, std::ostream& err) {
  if (const char* env = std::getenv("KORV_HOST_FAULTS")) o.host.faults = env;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        err << "korvhost: " << a << " needs " << what << "\n";
        return nullptr;
      }
      return argv[++i];
    };
    auto number = [&](const char* v, int& target) {
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (!*v || *end || n < 0 || n > 100000) {
        err << "korvhost: " << a << " needs a number, not \"" << v << "\"\n";
        return false;
      }
      target = static_cast<int>(n);
      return true;
    };
    const char* v = nullptr;
    if (a == "--addin") {
      if (!(v = value("a manifest file"))) return false;
      o.addin = v;
    } else if (a == "--release") {
      if (!(v = value("a release year")) || !number(v, o.host.release)) return false;
      if (o.host.release < 1997) {
        err << "korvhost: --release needs a year such as 2021\n";
        return false;
      }
    } else if (a == "--ready-after") {
      if (!(v = value("a number")) || !number(v, o.host.readyAfter)) return false;
    } else if (a == "--templates") {
      if (!(v = value("a folder"))) return false;
      o.host.templatesDir = v;
    } else if (a == "--faults") {
      if (!(v = value("fault rules"))) return false;
      o.host.faults = v;
    } else if (a == "--report") {
      if (!(v = value("a file"))) return false;
      o.report = v;
    } else if (a == "--no-step") {
      o.noStep = true;
    } else if (a == "--teamcenter") {
      o.teamcenter = true;
    } else if (a == "--script") {
      if (!(v = value("a script file"))) return false;
      o.script = v;
    } else if (a == "--target") {
      if (!(v = value("a folder"))) return false;
      o.request.target = v;
    } else if (a == "--mode") {
      if (!(v = value("a conversion mode"))) return false;
      o.request.mode = v;
    } else if (a == "--command") {
      if (!(v = value("a conversion command"))) return false;
      o.request.command = v;
    } else if (a == "--batched") {
      o.request.batched = 1;
    } else if (a == "--new") {
      if (!(v = value("a document type (part, assembly, drawing)"))) return false;
      const std::string type = v;
      o.newDocumentType = type == "part" ? 12290 : type == "assembly" ? 12291 : type == "drawing" ? 12292 : 0;
      if (!o.newDocumentType) {
        err << "korvhost: --new takes part, assembly or drawing, not \"" << type << "\"\n";
        return false;
      }
    } else if (a == "--no-watchdog") {
      o.request.watchdog = false;
    } else if (a == "convert") {
      if (!(v = value("a meta file"))) return false;
      o.request.source = v;
      o.haveConvert = true;
    } else if (a == "inspect") {
      if (!(v = value("a saved document"))) return false;
      o.inspect = v;
      o.haveInspect = true;
    } else {
      err << "korvhost: unknown argument \"" << a << "\"\n";
      return false;
    }
  }
  return true;
}

std::string hr(HRESULT h) { return hostHResultName(h); }

// Reads the script's lines and checks their verbs; false (with the line) for a file that cannot be
// read, an unknown verb or an unbalanced quote: nothing is run then.
bool readScript(optionsS& o, std::ostream& err) {
  std::ifstream in(o.script);
  if (!in) {
    err << "korvhost: cannot read the script " << o.script.string() << "\n";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    std::string message;
    if (!hostSplitScriptLine(line, words, message)) {
      err << "korvhost: " << o.script.string() << ":" << number << ": " << message << "\n";
      return false;
    }
    if (words.empty()) continue;
    if (!hostIsScriptVerb(words.front())) {
      err << "korvhost: " << o.script.string() << ":" << number << ": unknown action \"" << words.front() << "\"\n";
      return false;
    }
    if (words.front() == "ready") o.scriptReady = true;
    o.scriptLines.push_back({number, line});
  }
  return true;
}

// The saved document's summary line.
std::string savedLine(const savedS& s) {
  std::ostringstream out;
  out << "saved: " << s.file.string();
  if (!s.doc) return out.str() + ": " + s.error;
  const hostSavedDocS& d = *s.doc;
  out << ": " << d.type << ", " << d.features << (d.features == 1 ? " feature" : " features");
  if (auto g = hostParseGeometrySummary(d.geometryXml)) {
    char line[320];
    std::snprintf(line, sizeof line,
                  "; %d solids, %d faces, %d edges, volume %.10g cm3, area %.10g cm2, box (%.10g %.10g %.10g)-(%.10g "
                  "%.10g %.10g) cm",
                  g->solids, g->faces, g->edges, g->volume, g->area, g->box.min.x, g->box.min.y, g->box.min.z,
                  g->box.max.x, g->box.max.y, g->box.max.z);
    out << line;
  }
  if (d.stepName.empty())
    out << "; no STEP file";
  else
    out << "; STEP " << d.stepName << " (" << d.stepSize << " bytes)";
  return out.str();
}

// The bar a user sees on a terminal while a document converts: the build's steps (the watchdog's
// pings, one per node the builders take up) against what the builders walk in the document's text:
// its documents and members and the entries of their item lists. Drawn on standard error, erased
// when the conversion ends.
class progressBarC {
 public:
  explicit progressBarC(const fs::path& source) : m_shown(isatty(STDERR_FILENO) == 1) {
    if (!m_shown) return;
    m_name = source.filename().string();
    std::ifstream in(source);
    std::string line;
    std::vector<std::string> open;  // the names of the nodes open around the line
    while (std::getline(in, line)) {
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos) continue;
      if (line[first] == '}') {
        if (!open.empty()) open.pop_back();
        continue;
      }
      const size_t brace = line.find('{', first);
      if (brace == std::string::npos || line.find('}', brace) != std::string::npos) continue;
      const std::string name = line.substr(first, line.find_first_of(" \t{", first) - first);
      static const char* const kDocuments[] = {"PART", "ASSEMBLY", "MEMBER", "DRAWING", "FIGURE", "PARAMPART"};
      const bool document = std::find(std::begin(kDocuments), std::end(kDocuments), name) != std::end(kDocuments);
      if (document || (!open.empty() && open.back() == "ITEMS")) ++m_total;
      open.push_back(name);
    }
    if (m_total < 1) m_total = 1;
  }
  bool shown() const { return m_shown; }
  void draw(int steps) {
    constexpr int kWidth = 30;
    const int done = std::min(kWidth, steps * kWidth / m_total);
    std::fprintf(stderr, "\r%s [%s%s] %d steps", m_name.c_str(), std::string(static_cast<size_t>(done), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - done), '.').c_str(), steps);
    std::fflush(stderr);
    m_drawn = true;
  }
  void finish() {
    if (!m_drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_drawn = false;
  }

 private:
  bool m_shown;
  bool m_drawn = false;
  std::string m_name;
  int m_total = 0;
};

// Runs one conversion through the engine and reports it; whether it succeeded.
bool convert(hostApplicationC& app, hostConversionRequestS request, const std::vector<fs::path>& saves, reportS& r,
             std::ostream& out, std::ostream& err) {
  request.source = fs::absolute(request.source).lexically_normal();
  request.target = fs::absolute(request.target).lexically_normal();
  const std::string object = "brxtools.adeskinv" + std::to_string(app.release());
  out << "convert: " << request.source.string() << " (" << request.command << ", target " << request.target.string()
      << ", mode " << request.mode << (request.batched ? ", batched" : "") << ")\n";
  const size_t first = saves.size();
  progressBarC bar(request.source);
  const bool drawn = bar.shown();
  request.onPing = [&bar, drawn](int pings) {
    if (drawn) bar.draw(pings);
    if (g_live) g_live->pinged(pings);
  };
  reached(r, "converting " + request.source.string());
  conversionS c{request, {}, {}};
  c.request.onPing = nullptr;  // the bar lives for this call only
  try {
    c.result = hostConvert(object, request);
  } catch (const std::exception& e) {
    c.result.failure = std::string("the conversion stopped: ") + e.what();
  }
  bar.finish();
  for (size_t i = first; i < saves.size(); ++i) {
    savedS s{saves[i], std::nullopt, {}};
    s.doc = hostReadSavedDocument(saves[i], &s.error);
    c.saved.push_back(std::move(s));
  }
  if (!c.result.targetFileName.empty()) out << "targetfilename: " << c.result.targetFileName << "\n";
  if (!c.result.errorMessage.empty()) out << "errormessage: " << c.result.errorMessage << "\n";
  if (!c.result.warningMessage.empty()) out << "warningmessage: " << c.result.warningMessage << "\n";
  if (c.result.called) {
    out << "adjustedmetadocument: " << (c.result.adjustedMetaDocument ? "returned" : "none") << "\n";
    if (request.watchdog) out << "watchdog pings: " << c.result.pings << "\n";
  }
  for (const savedS& s : c.saved) out << savedLine(s) << "\n";
  // The outcome also on standard error, where a user running with the log redirected sees it.
  const std::string source = request.source.filename().string();
  if (c.result.ok) {
    out << "conversion: succeeded" << (c.result.warningMessage.empty() ? "" : " with warnings") << "\n";
    if (!c.result.warningMessage.empty())
      err << "korvhost: " << source << ": warning: " << c.result.warningMessage << "\n";
  } else {
    out << "conversion failed: " << c.result.failure << "\n";
    err << "korvhost: " << source << ": conversion failed: " << c.result.failure << "\n";
  }
  const bool ok = c.result.ok;
  r.conversions.push_back(std::move(c));
  reached(r, (ok ? "converted " : "conversion failed: ") + request.source.string());
  return ok;
}

// Calls a member of the add-in's server object.
HRESULT invokeAddIn(IDispatch* addin, DISPID id, std::vector<_variant_t> args) {
  _variant_t result;
  EXCEPINFO info{};
  const HRESULT h = inventor::hostInvoke(addin, id, DISPATCH_METHOD, args, &result, &info);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return h == DISP_E_EXCEPTION && info.scode ? info.scode : h;
}

// Loads, activates, readies and deactivates the add-in; the exit code.
int runAddIn(hostApplicationC& app, const optionsS& o, const std::vector<fs::path>& saves, reportS& r,
              std::ostream& out, std::ostream& err) {
  r.manifest = o.addin.string();
  std::string reason;
  auto manifest = readAddinManifest(o.addin, app.majorVersion(), reason);
  auto notLoaded = [&](const std::string& why) {
    r.outcome = "not loaded";
    r.reason = why;
    out << "not loaded: " << o.addin.filename().string() << ": " << why << "\n";
    return kExitNotLoaded;
  };
  if (!manifest) return notLoaded(reason);
  r.addinName = manifest->displayName;
  out << "manifest: " << o.addin.string() << " (" << manifest->displayName << ")\n";
  out << "library: " << manifest->assembly.string() << "\n";

  CLSID clsid{};
  const std::u16string classId = hostUtf16(manifest->classId);
  if (FAILED(CLSIDFromString(classId.c_str(), &clsid))) return notLoaded("the ClassId is not a class id");

  void* lib = dlopen(manifest->assembly.c_str(), kDlopenFlags);
  if (!lib) {
    const char* e = dlerror();
    return notLoaded(std::string("cannot load the library: ") + (e ? e : "unknown error"));
  }
  auto getClassObject = reinterpret_cast<getClassObjectF>(dlsym(lib, "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<canUnloadNowF>(dlsym(lib, "DllCanUnloadNow"));
  if (!getClassObject) {
    dlclose(lib);
    return notLoaded("the library exports no DllGetClassObject");
  }

  int code = kExitOk;
  {
    IClassFactory* factory = nullptr;
    HRESULT h = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    addStep(r, {"DllGetClassObject", hr(h)});
    out << "DllGetClassObject: " << hr(h) << "\n";
    if (FAILED(h) || !factory) {
      dlclose(lib);
      return notLoaded("DllGetClassObject failed with " + hr(h));
    }
    IDispatch* addin = nullptr;
    h = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&addin));
    addStep(r, {"CreateInstance", hr(h)});
    out << "CreateInstance: " << hr(h) << "\n";
    if (FAILED(h) || !addin) {
      factory->Release();
      dlclose(lib);
      return notLoaded("CreateInstance failed with " + hr(h));
    }

    // The catalogue's side is there before the add-in starts, as the catalogue runs before its
    // host: the add-in's proxies find its script package on the ready event.
    hostCatalogueC* catalogue = nullptr;
    if (o.haveConvert || !o.scriptLines.empty()) {
      static hostCatalogueC installed;  // once per process: the engine keeps its handlers
      std::string why;
      if (installed.install(why)) {
        catalogue = &installed;
        catalogue->showNotices(&out);
        out << "catalogue: package.cadproxy.inventor with the place-manager dialog\n";
      } else {
        out << "catalogue: not there: " << why << "\n";
      }
    }
    // The notices stop with this run's output.
    const std::unique_ptr<hostCatalogueC, void (*)(hostCatalogueC*)> noticesShown(
        catalogue, [](hostCatalogueC* c) { c->showNotices(nullptr); });

    auto site = hostRefT<hostObjectC>::adopt(new hostObjectC(kHostClass_ApplicationAddInSite, &app));
    h = invokeAddIn(addin, hostid::ApplicationAddInServer_Activate,
                    {_variant_t(static_cast<IDispatch*>(site.get())), _variant_t(true)});
    addStep(r, {"Activate(site, true)", hr(h)});
    out << "Activate(site, true): " << hr(h) << "\n";
    if (FAILED(h)) {
      r.outcome = "not activated";
      r.reason = "Activate returned " + hr(h);
      code = kExitNotLoaded;
    } else {
      r.outcome = "loaded and activated";
      // Ready: poll as a client does, then tell the add-in (with a script's `ready` line: there).
      bool readyFired = false;
      auto ready = [&] {
        int polls = 0;
        for (;; ++polls) {
          _variant_t answer = inventor::hostCall(static_cast<IDispatch*>(&app), hostid::Application_Ready, inventor::hostKindGet);
          if (answer.vt == VT_BOOL && answer.boolVal) break;
          if (polls > app.options().readyAfter + 1) break;
        }
        const int sinks = app.fireOnReady();
        readyFired = true;
        const std::string delivered = "delivered to " + std::to_string(sinks) + (sinks == 1 ? " sink" : " sinks");
        addStep(r, {"OnReady", delivered});
        out << "Ready after " << polls << (polls == 1 ? " poll" : " polls") << "\n";
        out << "OnReady: " << delivered << "\n";
      };
      if (!o.scriptReady) ready();

      if (o.newDocumentType) {
        // As a user working in a new document of that type: it is the active one the add-in finds.
        const _variant_t docs = inventor::hostCall(static_cast<IDispatch*>(&app), hostid::Application_Documents,
                                                   inventor::hostKindGet);
        inventor::hostCall(docs.pdispVal, hostid::Documents_Add, inventor::hostKindMethod,
                           {_variant_t(static_cast<int32_t>(o.newDocumentType))});
        out << "new document: type " << o.newDocumentType << "\n";
      }
      // The catalogue knows the documents it converted: it places them with their meta documents.
      const auto converted = [&] {
        const conversionS& c = r.conversions.back();
        if (!catalogue || !c.result.ok || c.result.targetFileName.empty()) return;
        const fs::path document(c.result.targetFileName);
        catalogue->converted(c.request.source, document.is_absolute() ? document : c.request.target / document);
      };
      if (o.haveConvert) {
        if (convert(app, o.request, saves, r, out, err)) converted();
        else code = kExitFailed;
      }

      hostScriptHooksS hooks;
      hooks.ready = [&](const hostUserArgsT& args, std::string& message) -> HRESULT {
        if (!args.empty()) {
          message = "ready takes no words";
          return E_INVALIDARG;
        }
        if (readyFired) {
          message = "the host has told its add-ins that it is ready already";
          return E_FAIL;
        }
        app.makeReady();
        ready();
        return S_OK;
      };
      hooks.convert = [&](const hostUserArgsT& args, std::string& message) -> HRESULT {
        if (args.size() != 1) {
          message = "convert needs one meta file";
          return E_INVALIDARG;
        }
        hostConversionRequestS request = o.request;
        request.source = args[0];
        if (convert(app, request, saves, r, out, err)) {
          converted();
          return S_OK;
        }
        message = r.conversions.back().result.failure;
        return E_FAIL;
      };
      hooks.strategy = [&](const hostUserArgsT& args, std::string& message) -> HRESULT {
        if (catalogue) return catalogue->strategy(args, message);
        message = "the catalogue is not there: no dialog to place with";
        return E_FAIL;
      };
      hooks.finish = [&](const hostUserArgsT& args, std::string& message) -> HRESULT {
        if (catalogue) return catalogue->finish(args, message);
        message = "the catalogue is not there: no dialog to place with";
        return E_FAIL;
      };
      for (const scriptLineS& line : o.scriptLines) {
        std::string message;
        HRESULT h = E_FAIL;
        try {
          h = hostRunScriptLine(app, line.text, hooks, message);
        } catch (const std::exception& e) {
          message = e.what();
        } catch (...) {
          message = "the action stopped with an unexpected error";
        }
        if (h == S_FALSE) continue;
        r.script.push_back({line.number, line.text, hr(h), message});
        reached(r, "script line " + std::to_string(line.number) + ": " + line.text);
        out << "script line " << line.number << ": " << line.text << ": " << hr(h) << (message.empty() ? "" : ": " + message)
            << "\n";
        if (FAILED(h)) {
          out << "script stopped at line " << line.number << "\n";
          code = kExitFailed;
          break;
        }
      }

      std::ostringstream tree, treeJson;
      hostWriteUiTree(app, tree, false);
      hostWriteUiTree(app, treeJson, true);
      r.uiTreeText = tree.str();
      r.uiTreeJson = treeJson.str();
      out << "user interface:\n" << r.uiTreeText;
      if (!r.uiTreeText.empty() && r.uiTreeText.back() != '\n') out << "\n";
    }
    h = invokeAddIn(addin, hostid::ApplicationAddInServer_Deactivate, {});
    addStep(r, {"Deactivate", hr(h)});
    out << "Deactivate: " << hr(h) << "\n";
    addin->Release();
    factory->Release();
  }
  if (canUnloadNow) {
    const HRESULT h = canUnloadNow();
    addStep(r, {"DllCanUnloadNow", hr(h)});
    out << "DllCanUnloadNow: " << hr(h) << "\n";
  }
  dlclose(lib);
  return code;
}

int inspect(const fs::path& file, std::ostream& out, std::ostream& err) {
  std::string error;
  auto doc = hostReadSavedDocument(file, &error);
  if (!doc) {
    err << "korvhost: " << error << "\n";
    return 1;
  }
  out << hostDescribeSavedDocument(*doc);
  return kExitOk;
}

}  // namespace

int runHostProgram(int argc, char** argv, std::ostream& out, std::ostream& err) {
  optionsS o;
  if (!parseOptions(argc, argv, o, err)) {
    err << kUsage;
    return kExitUsage;
  }
  if (o.haveInspect) return inspect(o.inspect, out, err);
  if (o.addin.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (!o.script.empty() && !readScript(o, err)) return kExitUsage;
  if (o.request.target.empty()) o.request.target = fs::current_path();
  // The engine the conversions reach is the add-in's: both bind it from one BRELLIX folder.
  if (o.haveConvert || !o.scriptLines.empty()) hostUseEngineFolder();

  const HRESULT init = CoInitialize(nullptr);
  excelInstall();  // "Excel.Application" for the add-in and the host's table factory
  int code = kExitOk;
  reportS report;
  liveReportC live(o.report, o.host.release);
  g_live = &live;
  const stopSignalsC signals;
  reached(report, "starting");
  std::vector<fs::path> saves;  // every committed save, in order
  {
    hostRefT<hostApplicationC> app;
    try {
      app = hostApplicationC::create(o.host);
    } catch (const hostErrorC& e) {
      err << "korvhost: " << e.what() << "\n";
      g_live = nullptr;
      excelUninstall();
      if (SUCCEEDED(init)) CoUninitialize();
      return kExitUsage;
    }
    hostRouteSpreadsheetCalls(app.get());
    if (o.teamcenter) hostEnableTeamcenter(*app);
    app->saveHooks().saved = [&saves, &report](hostDocumentC&, const fs::path& target, const char*) {
      saves.push_back(fs::absolute(target).lexically_normal());
      reached(report, "saved " + saves.back().string());
    };
    if (o.noStep && app->saveHooks().writeGeometry) {
      // The geometry summary stays; the STEP file is not kept.
      app->saveHooks().writeGeometry = [write = app->saveHooks().writeGeometry](
                                           hostDocumentC& doc, const fs::path& step, std::string& summary, std::string& error) {
        const bool ok = write(doc, step, summary, error);
        std::error_code ec;
        fs::remove(step, ec);
        return ok;
      };
    }
    out << "korvhost: release " << app->release() << ", major version " << app->majorVersion() << "\n";
    code = runAddIn(*app, o, saves, report, out, err);
    for (const auto& doc : app->documents())
      report.openDocuments.push_back({doc->fullFileName().empty() ? hostUtf8(doc->displayName()) : doc->fullFileName().string(),
                                      doc->typeName(), doc->dirty()});
    report.openTransactions = app->openTransactions().size();
    report.userInteractionDisabled = app->session().userInteractionDisabled;
    report.interactionOff = app->session().interactionOff;
    out << "documents left open: " << report.openDocuments.size() << "\n";
    for (const openDocumentS& d : report.openDocuments)
      out << "  " << d.name << " (" << d.type << (d.dirty ? ", changed" : "") << ")\n";
    out << "host state: " << report.openTransactions << " open transactions, user interface "
        << (report.userInteractionDisabled ? "locked" : "unlocked") << ", interaction "
        << (report.interactionOff ? "off" : "on") << "\n";
    report.calls = app->callLog().total();
    report.faultsFired = app->faults().fired();
    const auto& entries = app->callLog().entries();
    const size_t keep = std::min<size_t>(entries.size(), 500);
    report.log.assign(entries.end() - static_cast<long>(keep), entries.end());
    out << "result: " << report.outcome << "\n";
    out << "host calls: " << report.calls << ", faults fired: " << report.faultsFired << "\n";
    app->shutdown();
    hostRouteSpreadsheetCalls(nullptr);
  }
  excelUninstall();
  reached(report, "finished");
  live.write(nullptr, code);
  g_live = nullptr;
  if (SUCCEEDED(init)) CoUninitialize();
  return code;
}
