// The host program: starts a host, loads an add-in from its manifest and drives its activation.
#include "platform/inventor/hostprog/hostprogram.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "inventor/dispids.h"
#include "inventor/events.h"
#include "inventor/invoke.h"
#include "platform/inventor/excel/excel.h"
#include "platform/inventor/hostprog/manifest.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/ipart.h"
#include "platform/inventor/store/saveform.h"
#include "platform/inventor/teamcenter/teamcenter.h"

extern const hostClassS kHostClass_ApplicationAddInSite;

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNotLoaded = 2;
constexpr int kExitUsage = 3;

// Under AddressSanitizer the library stays mapped after dlclose: the leak checker runs at exit and
// cannot see what an unloaded library's globals still point to.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDlopenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kDlopenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

using getClassObjectF = HRESULT (*)(REFCLSID, REFIID, void**);
using canUnloadNowF = HRESULT (*)();

const char* kUsage =
    "usage: korvhost [--addin <file.addin>] [--release <year>] [--ready-after <n>] [--templates <dir>]\n"
    "                [--faults <rules>] [--no-step] [--teamcenter] [--report <file.json>] [inspect <document>]\n";

struct optionsS {
  fs::path addin, report, inspect;
  hostOptionsS host;
  bool haveInspect = false;
  bool teamcenter = false;  // list the Teamcenter integration add-in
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

void writeJson(const fs::path& file, const reportS& r, int release, int exitCode) {
  std::ofstream out(file);
  out << "{\n  \"release\": " << release << ",\n  \"manifest\": " << jsonText(r.manifest)
      << ",\n  \"addin\": " << jsonText(r.addinName) << ",\n  \"steps\": [";
  for (size_t i = 0; i < r.steps.size(); ++i)
    out << (i ? ", " : "") << "{\"step\": " << jsonText(r.steps[i].name) << ", \"result\": " << jsonText(r.steps[i].result)
        << "}";
  out << "],\n  \"outcome\": " << jsonText(r.outcome) << ",\n  \"reason\": " << jsonText(r.reason)
      << ",\n  \"calls\": " << r.calls << ",\n  \"faultsFired\": " << r.faultsFired << ",\n  \"callLog\": [";
  for (size_t i = 0; i < r.log.size(); ++i) {
    const hostCallEntryS& e = r.log[i];
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(e.id));
    out << (i ? "," : "") << "\n    {\"seq\": " << e.seq << ", \"class\": " << jsonText(e.cls) << ", \"id\": \"" << id
        << "\", \"member\": " << jsonText(e.member) << ", \"kind\": " << e.kind << ", \"args\": " << jsonText(e.args)
        << ", \"hr\": " << jsonText(hostHResultName(e.hr)) << "}";
  }
  out << "],\n  \"exitCode\": " << exitCode << "\n}\n";
}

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
      // This host writes no STEP files yet.
    } else if (a == "--teamcenter") {
      o.teamcenter = true;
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
int runAddIn(hostApplicationC& app, const optionsS& o, reportS& r, std::ostream& out) {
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
    r.steps.push_back({"DllGetClassObject", hr(h)});
    out << "DllGetClassObject: " << hr(h) << "\n";
    if (FAILED(h) || !factory) {
      dlclose(lib);
      return notLoaded("DllGetClassObject failed with " + hr(h));
    }
    IDispatch* addin = nullptr;
    h = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&addin));
    r.steps.push_back({"CreateInstance", hr(h)});
    out << "CreateInstance: " << hr(h) << "\n";
    if (FAILED(h) || !addin) {
      factory->Release();
      dlclose(lib);
      return notLoaded("CreateInstance failed with " + hr(h));
    }

    auto site = hostRefT<hostObjectC>::adopt(new hostObjectC(kHostClass_ApplicationAddInSite, &app));
    h = invokeAddIn(addin, hostid::ApplicationAddInServer_Activate,
                    {_variant_t(static_cast<IDispatch*>(site.get())), _variant_t(true)});
    r.steps.push_back({"Activate(site, true)", hr(h)});
    out << "Activate(site, true): " << hr(h) << "\n";
    if (FAILED(h)) {
      r.outcome = "not activated";
      r.reason = "Activate returned " + hr(h);
      code = kExitNotLoaded;
    } else {
      // Ready: poll as a client does, then tell the add-in.
      int polls = 0;
      for (;; ++polls) {
        _variant_t ready = inventor::hostCall(static_cast<IDispatch*>(&app), hostid::Application_Ready, inventor::hostKindGet);
        if (ready.vt == VT_BOOL && ready.boolVal) break;
        if (polls > app.options().readyAfter + 1) break;
      }
      const int sinks = app.fireOnReady();
      const std::string delivered = "delivered to " + std::to_string(sinks) + (sinks == 1 ? " sink" : " sinks");
      r.steps.push_back({"OnReady", delivered});
      out << "Ready after " << polls << (polls == 1 ? " poll" : " polls") << "\n";
      out << "OnReady: " << delivered << "\n";
      r.outcome = "loaded and activated";
    }
    h = invokeAddIn(addin, hostid::ApplicationAddInServer_Deactivate, {});
    r.steps.push_back({"Deactivate", hr(h)});
    out << "Deactivate: " << hr(h) << "\n";
    addin->Release();
    factory->Release();
  }
  if (canUnloadNow) {
    const HRESULT h = canUnloadNow();
    r.steps.push_back({"DllCanUnloadNow", hr(h)});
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

  const HRESULT init = CoInitialize(nullptr);
  excelInstall();  // "Excel.Application" for the add-in and the host's table factory
  int code = kExitOk;
  reportS report;
  {
    hostRefT<hostApplicationC> app;
    try {
      app = hostApplicationC::create(o.host);
    } catch (const hostErrorC& e) {
      err << "korvhost: " << e.what() << "\n";
      excelUninstall();
      if (SUCCEEDED(init)) CoUninitialize();
      return kExitUsage;
    }
    hostRouteSpreadsheetCalls(app.get());
    if (o.teamcenter) hostEnableTeamcenter(*app);
    out << "korvhost: release " << app->release() << ", major version " << app->majorVersion() << "\n";
    code = runAddIn(*app, o, report, out);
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
  if (!o.report.empty()) writeJson(o.report, report, o.host.release, code);
  if (SUCCEEDED(init)) CoUninitialize();
  return code;
}
