// The host program on the fixture add-in (activation order, readiness, version refusal, missing
// library, an add-in without DllGetClassObject), inspect, and one running-object table across
// separately built modules; conversions that fail, script lines and their dispatcher, a manifest
// named without its folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/testing/host_fixture.h"
#include "platform/inventor/testing/inspect_run.h"

namespace fs = std::filesystem;

namespace {

using runS = hostRunS;

// Runs korvhost with `args` (and the fixture's trace file in the environment).
runS korvhost(const std::string& args, const fs::path& trace = {}) {
  // The trace path becomes an environment assignment in front of the program. `args` is pasted
  // into the shell command as it stands, so callers put quotes around their own paths.
  std::string command;
  if (!trace.empty()) command += "KORV_FIXTURE_TRACE='" + trace.string() + "' ";
  return hostRunCommand(command + std::string("'") + KORV_TEST_KORVHOST + "' " + args);
}

// A file that cannot be opened reads as an empty string, so a missing trace or report shows up as
// a failed comparison and not as an exception.
std::string readFile(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a folder of its own, removed with its contents afterwards. Manifests, scripts,
// traces and reports can therefore use fixed names without one test seeing what another left.
class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override { dir = hostMakeTempDir("korvhost-prog-"); }
  void TearDown() override { fs::remove_all(dir); }

  // The fixture's manifest with `version` as SupportedSoftwareVersionEqualTo and `assembly`.
  fs::path manifest(const std::string& name, const std::string& version, const std::string& assembly) {
    // The built manifest serves as the template. Each pattern matches the opening tag and the text
    // up to the next `<`, so the closing tag stays: `<Assembly>a.so</Assembly>` with `absent.dll`
    // becomes `<Assembly>absent.dll</Assembly>`.
    std::string text = readFile(fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin");
    text = std::regex_replace(text, std::regex("<SupportedSoftwareVersionEqualTo>[^<]*"),
                              "<SupportedSoftwareVersionEqualTo>" + version);
    text = std::regex_replace(text, std::regex("<Assembly>[^<]*"), "<Assembly>" + assembly);
    const fs::path file = dir / (name + ".addin");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed to another process.
    std::ofstream(file) << text;
    return file;
  }

  fs::path dir;
};

TEST_F(HostProgram, ActivatesTheFixtureInOrder) {
  const fs::path trace = dir / "trace.txt";
  const fs::path report = dir / "report.json";
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  const runS r = korvhost("--addin '" + built.string() + "' --ready-after 2 --report '" + report.string() + "'", trace);
  EXPECT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> order = {"DllGetClassObject: S_OK", "CreateInstance: S_OK", "Activate(site, true): S_OK",
                                          "Ready after 2 polls", "OnReady: delivered to 1 sink", "Deactivate: S_OK",
                                          "DllCanUnloadNow: S_OK"};
  // Each search starts where the previous step was found, so a step printed before its predecessor
  // counts as missing. When a step is missing the position stays put, and the later steps are
  // still checked.
  size_t at = 0;
  for (const std::string& step : order) {
    const size_t found = r.out.find(step, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << r.out;
    if (found != std::string::npos) at = found;
  }
  // The program's output tells what the host called; the trace tells what the fixture received.
  // Comparing the whole file also rules out extra calls. No release is given here, so major 25 is
  // the program's default.
  EXPECT_EQ(readFile(trace), "DllGetClassObject\nCreateInstance\nActivate(site, true) major 25\nOnReady(4098)\nDeactivate\n");
  const std::string json = readFile(report);
  EXPECT_NE(json.find("\"outcome\": \"loaded and activated\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"exitCode\": 0"), std::string::npos);
}

TEST_F(HostProgram, RefusesWhatItCannotLoad) {
  // The library path is absolute and names the real fixture, so the two version cases can fail on
  // the version alone. The first changes the version the manifest asks for; the second leaves it
  // at 25 and moves the host to release 2020.
  const std::string library = (fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.so").string();
  const struct {
    const char* what;
    std::string args;
    const char* says;
  } cases[] = {
      {"another major version", "--addin '" + manifest("v24", "24..", library).string() + "'", "not supported"},
      {"another release", "--release 2020 --addin '" + manifest("v25", "25..", library).string() + "'", "not supported"},
      {"a missing library", "--addin '" + manifest("absent", "25..", "absent.dll").string() + "'", "cannot load the library"},
      {"a missing manifest", "--addin '" + (dir / "none.addin").string() + "'", "cannot read the manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const runS r = korvhost(c.args);
    // Exit code 2 is shared by every refusal, so the text in `says` is what tells the reasons
    // apart.
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("not loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

TEST_F(HostProgram, TheAddInBuildIsActivated) {
  const fs::path built = fs::path(KORV_TEST_ADDIN_DIR) / "hostbridge2021_64.addin";
  // The add-in's manifest comes from a separate build, so a tree without it skips this test and
  // does not fail it.
  if (!fs::exists(built)) GTEST_SKIP() << "no add-in build manifest at " << built;
  const runS r = korvhost("--addin '" + built.string() + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Activate(site, true): S_OK"), std::string::npos) << r.out;
}

TEST_F(HostProgram, UsageAndFaultRules) {
  // Exit code 3 means wrong usage: no arguments, an option without its value, a count that is no
  // number, and a fault rule without the `#1` that the accepted rules below carry. A manifest that
  // cannot be read exits with 2, so 3 also shows that the arguments are checked before x.addin is
  // looked at.
  EXPECT_EQ(korvhost("").code, 3);
  EXPECT_EQ(korvhost("--release").code, 3);
  EXPECT_EQ(korvhost("--ready-after many --addin x.addin").code, 3);
  EXPECT_EQ(korvhost("--faults 'Documents.Add=E_FAIL' --addin x.addin").code, 3);
  // A fault that fails the add-in's first host call makes Activate fail: not activated.
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  const runS r = korvhost("--faults 'ApplicationAddInSite.Application#1=E_FAIL' --addin '" + built.string() + "'");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("not activated"), std::string::npos) << r.out;
  // A failing sink call is logged; the run goes on.
  const fs::path trace = dir / "trace.txt";
  const runS e = korvhost("--faults 'Event:ApplicationEvents.OnReady#1=E_FAIL' --addin '" + built.string() + "'", trace);
  EXPECT_EQ(e.code, 0) << e.out;
  EXPECT_NE(e.out.find("OnReady: delivered to 0 sinks"), std::string::npos) << e.out;
  // The injected failure takes the place of the call: the fixture never records OnReady, which
  // agrees with the count of 0 sinks in the output.
  EXPECT_EQ(readFile(trace).find("OnReady"), std::string::npos);
}

TEST_F(HostProgram, InspectPrintsThePropertySets) {
  const fs::path file = dir / "Bolt.ipt";
  {
    // The inner block ends the in-process host before the separate program opens the saved file.
    hostFixtureC fx;
    inventor::DocumentPtr doc = fx.application().Documents().Add(12290, u"", true);
    inventor::PropertySetPtr custom(doc.PropertySets().Item(u"User Defined Properties"));
    // Add takes the value first and the name second, which is why the line expected below reads
    // KORV_IDENT_0 = M8x40.
    custom.Add(u"M8x40", u"KORV_IDENT_0");
    doc.SaveAs(file.u16string(), false);
  }
  const runS r = korvhost("inspect '" + file.string() + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("document: part"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("User Defined Properties {D5CDD505-2E9C-101B-9397-08002B2CF9AE} (1 properties)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KORV_IDENT_0 [2] = M8x40 (bstr)"), std::string::npos) << r.out;
  // A root element that is opened and never closed stands for a damaged file; inspect must answer
  // it with exit code 1.
  std::ofstream(dir / "broken.ipt") << "<korvhostdoc type=\"part\">";
  EXPECT_EQ(korvhost("inspect '" + (dir / "broken.ipt").string() + "'").code, 1);
}

// Every way a conversion can fail is a failed conversion (exit 1) with its reason, never a crash;
// none of them builds anything.
TEST_F(HostProgram, FailedConversionsAreReportedWithTheirReason) {
  std::ofstream(dir / "Bolt.m3d") << "W { PART }\n";
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  // `environment` goes in front of the program's path and so must end with a blank when it is not
  // empty; `args` follows the common options. The last case points the engine's variable at a
  // folder the test never creates.
  const struct {
    const char* what;
    std::string environment, args;
    const char* says;
  } cases[] = {
      {"no object in the engine's table", "KORV_FIXTURE_ENGINE_OBJECT=0 ", "convert Bolt.m3d",
       "conversion failed: the engine's object table has no object \"brxtools.adeskinv2021\""},
      {"an error text in offline mode", "", "--command META3Dv2 convert Bolt.m3d",
       "errormessage: unknown command \"META3Dv2\"\nadjustedmetadocument: none\nwatchdog pings: 0\nconversion failed: "
       "errormessage: unknown command \"META3Dv2\""},
      {"an exception in another mode", "", "--mode interactive --command M3DPARAM convert Bolt.m3d",
       "conversion failed: ConvertFile failed (status 1): ERROR: unknown command \"M3DPARAM\""},
      {"a source that cannot be read", "", "convert Absent.m3d", "conversion failed: ConvertFile returned 0"},
      {"no engine library", "BRELLIX='" + (dir / "empty").string() + "' ", "convert Bolt.m3d",
       "conversion failed: the engine library cannot be opened from "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path report = dir / "report.json";
    // The command changes into the test's folder first, so the bare names Bolt.m3d and report.json
    // resolve there, and a part written beside its source would be found by the check after the
    // loop.
    const runS r = hostRunCommand("cd '" + dir.string() + "' && " + c.environment + "'" + KORV_TEST_KORVHOST +
                                  "' --addin '" + built.string() + "' --report report.json " + c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // A failed conversion must still end in an orderly shutdown: the add-in is deactivated and no
    // document stays open.
    EXPECT_NE(r.out.find("Deactivate: S_OK"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("documents left open: 0"), std::string::npos) << r.out;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"ok\": false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"saved\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"exitCode\": 1"), std::string::npos) << json;
  }
  // One check after the loop is enough, because the cases share the folder and nothing deletes
  // files between them.
  EXPECT_FALSE(fs::exists(dir / "Bolt.ipt"));
  // An add-in that is not activated converts nothing: exit 2.
  const runS r = korvhost("--faults 'ApplicationAddInSite.Application#1=E_FAIL' --addin '" + built.string() +
                          "' convert '" + (dir / "Bolt.m3d").string() + "'");
  EXPECT_EQ(r.code, 2) << r.out;
  // The exit code alone would not show that the conversion was left out; the missing `convert:`
  // text does.
  EXPECT_EQ(r.out.find("convert:"), std::string::npos) << r.out;
}

// A new document of the type asked for is the active one before any conversion, and the scripted
// user's `save` saves the active document as a file; without an active document it fails.
TEST_F(HostProgram, ANewDocumentIsActiveAndTheUserSavesIt) {
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  // The script only saves. Whether it works depends on `--new` having made a document active, as
  // the second run with the same script shows.
  std::ofstream(dir / "save.txt") << "save \"" << (dir / "Sheet.idw").string() << "\"\n";
  const runS r = korvhost("--new drawing --script '" + (dir / "save.txt").string() + "' --addin '" + built.string() + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("new document: type 12292"), std::string::npos) << r.out;
  // A separate inspect run reads the file back, so the saved type is checked from the file and not
  // from the log of the run that wrote it.
  const runS i = korvhost("inspect '" + (dir / "Sheet.idw").string() + "'");
  EXPECT_EQ(i.code, 0) << i.out;
  EXPECT_NE(i.out.find("drawing"), std::string::npos) << i.out;

  // Sheet.idw still exists from the first run, so this run is judged by its exit code and message
  // and not by the file.
  const runS none = korvhost("--script '" + (dir / "save.txt").string() + "' --addin '" + built.string() + "'");
  EXPECT_EQ(none.code, 1) << none.out;
  EXPECT_NE(none.out.find("no document is active"), std::string::npos) << none.out;
  EXPECT_EQ(korvhost("--new sheet --addin '" + built.string() + "'").code, 3);
}

TEST_F(HostProgram, ScriptLinesAreCheckedFirstAndAFailureStopsTheScript) {
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  const fs::path trace = dir / "trace.txt";
  // An unknown verb or a malformed line: usage, nothing is loaded.
  for (const auto& [text, says] : {std::pair<std::string, std::string>{"# fine\njump 1 2\n", ":2: unknown action \"jump\""},
                                   {"\n\npress \"Open\n", ":3: a quoted word has no closing quote"}}) {
    std::ofstream(dir / "bad.txt") << text;
    const runS r = korvhost("--script '" + (dir / "bad.txt").string() + "' --addin '" + built.string() + "'", trace);
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
    // The fixture writes the trace from its first entry point on, so no trace file means that the
    // add-in was never entered.
    EXPECT_FALSE(fs::exists(trace));
  }
  EXPECT_EQ(korvhost("--script '" + (dir / "none.txt").string() + "' --addin '" + built.string() + "'").code, 3);

  // A `ready` line holds the host's OnReady back to that line; a second one fails and stops the script.
  std::ofstream(dir / "run.txt") << "# ready when the script says so\nready\nready\nescape\n";
  const fs::path report = dir / "report.json";
  const runS r = korvhost("--script '" + (dir / "run.txt").string() + "' --addin '" + built.string() + "' --report '" +
                              report.string() + "'",
                          trace);
  EXPECT_EQ(r.code, 1) << r.out;
  const size_t activated = r.out.find("Activate(site, true): S_OK");
  const size_t ready = r.out.find("OnReady: delivered to 1 sink");
  const size_t line2 = r.out.find("script line 2: ready: S_OK");
  EXPECT_LT(activated, ready) << r.out;
  EXPECT_LT(ready, line2) << r.out;
  EXPECT_NE(r.out.find("script line 3: ready: E_FAIL: the host has told its add-ins that it is ready already\n"
                       "script stopped at line 3\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("script line 4"), std::string::npos) << r.out;
  // There is one OnReady although the script asks twice, so the refused `ready` never reached the
  // fixture. Deactivate is still there: a stopped script does not cut the shutdown short.
  EXPECT_EQ(readFile(trace), "DllGetClassObject\nCreateInstance\nActivate(site, true) major 25\nOnReady(4098)\nDeactivate\n");
  const std::string json = readFile(report);
  EXPECT_NE(json.find("{\"line\": 3, \"text\": \"ready\", \"result\": \"E_FAIL\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"uiTree\": "), std::string::npos) << json;
  EXPECT_NE(r.out.find("user interface:"), std::string::npos) << r.out;
}

// The fixture's button, added at activation, shows in the printed tree with the fixture's client id;
// a pressed button reaches the fixture's OnExecute, whose sketch circle reaches its change sink.
TEST_F(HostProgram, APressedButtonReachesTheAddInAndItsChangeEventsToo) {
  const fs::path built = fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.addin";
  const fs::path trace = dir / "trace.txt";
  std::ofstream(dir / "press.txt") << "press Fixture:Press\n";
  const runS r = korvhost("--script '" + (dir / "press.txt").string() + "' --addin '" + built.string() + "'", trace);
  EXPECT_EQ(r.code, 0) << r.out;
  // The tree is matched as one block with its indentation, two blanks for each level, so the
  // button must sit inside its panel and the panel inside its tab.
  EXPECT_NE(r.out.find("    tab Fixture:Tab \"Fixture\" client {4B4F5256-0000-4000-8000-466978747572}\n"
                       "      panel Fixture:Panel \"Fixture\" client {4B4F5256-0000-4000-8000-466978747572}\n"
                       "        button Fixture:Press \"Press\" client {4B4F5256-0000-4000-8000-466978747572}\n"),
            std::string::npos)
      << r.out;
  // The full trace fixes the order: OnExecute is recorded before the changes it makes, and the
  // sketch's change before the circle's.
  EXPECT_EQ(readFile(trace),
            "DllGetClassObject\nCreateInstance\nActivate(site, true) major 25\nOnReady(4098)\nOnExecute\n"
            "OnChange(Create Sketch)\nOnChange(CreateSketchCircleBy3Geoms)\nDeactivate\n");
  // A button nobody defined is the script's failure.
  std::ofstream(dir / "press.txt") << "press Fixture:Nothing\n";
  // The line is well formed, so this is a failed action with exit code 1 and not a usage error
  // with 3. Whether the button exists is known only once the script runs.
  EXPECT_EQ(korvhost("--script '" + (dir / "press.txt").string() + "' --addin '" + built.string() + "'").code, 1);
}

// The dispatcher: blank and comment lines do nothing, words keep their quotes' blanks, the host
// program's verbs go to its hooks, an unknown verb or a failed action is a failure with its reason.
TEST(ScriptLine, DispatchesEachVerbWithItsWords) {
  hostFixtureC fx;
  // The hooks note their verb with the number of words or the first word, which shows both that a
  // hook was called and that the verb itself is not among its arguments.
  std::vector<std::string> calls;
  hostScriptHooksS hooks;
  hooks.ready = [&](const hostUserArgsT& args, std::string&) {
    calls.push_back("ready/" + std::to_string(args.size()));
    return S_OK;
  };
  hooks.convert = [&](const hostUserArgsT& args, std::string& message) {
    calls.push_back("convert/" + (args.empty() ? std::string() : args[0]));
    message = "not built";
    return E_FAIL;
  };
  std::string message;
  // S_FALSE sets a line with nothing to do apart from an action that succeeded with S_OK. Blanks
  // or a tab may come before the `#`.
  for (const char* nothing : {"", "   ", "# ready", "\t# convert x"})
    EXPECT_EQ(hostRunScriptLine(fx.host(), nothing, hooks, message), S_FALSE) << nothing;
  EXPECT_EQ(hostRunScriptLine(fx.host(), "ready", hooks, message), S_OK);
  // The leading blank is skipped and the quoted path stays one word without its quotes. The hook's
  // own result and message come back to the caller unchanged.
  EXPECT_EQ(hostRunScriptLine(fx.host(), " convert \"My Parts/Bolt.m3d\" # the bolt", hooks, message), E_FAIL);
  EXPECT_EQ(message, "not built");
  EXPECT_EQ(calls, (std::vector<std::string>{"ready/0", "convert/My Parts/Bolt.m3d"}));

  // Verbs are case-sensitive, so `Ready` is unknown although a `ready` hook is set.
  EXPECT_EQ(hostRunScriptLine(fx.host(), "Ready", hooks, message), E_INVALIDARG);
  EXPECT_EQ(message, "unknown action \"Ready\"");
  EXPECT_EQ(hostRunScriptLine(fx.host(), "convert \"open", hooks, message), E_INVALIDARG);
  // A known verb whose hook is empty gives E_NOTIMPL, distinct from the E_INVALIDARG of an unknown
  // verb.
  EXPECT_EQ(hostRunScriptLine(fx.host(), "ready", hostScriptHooksS{}, message), E_NOTIMPL);
  // The scripted user's actions: a button the host does not have cannot be pressed.
  EXPECT_TRUE(FAILED(hostRunScriptLine(fx.host(), "press NoSuchButtonAnywhere", hooks, message)));
  EXPECT_FALSE(message.empty());
  // A change made with the host's own command needs its reasons, a name and an active document.
  for (const char* bad : {"change", "change 1", "change one Edit", "change -1 Edit", "resetui now"})
    EXPECT_EQ(hostRunScriptLine(fx.host(), bad, hooks, message), E_INVALIDARG) << bad;
  // This line is well formed, so it gets past those checks and fails with E_FAIL because the
  // fixture has no document open.
  EXPECT_EQ(hostRunScriptLine(fx.host(), "change 1 \"Edit Feature\"", hooks, message), E_FAIL);
  EXPECT_EQ(message, "no document is active");
  // Still the two calls from the start: no line refused since then has reached a hook.
  EXPECT_EQ(calls.size(), 2u);
}

// A manifest named without its folder resolves its relative Assembly against the current folder.
TEST_F(HostProgram, ABareManifestNameFindsItsLibraryBesideIt) {
  fs::copy_file(fs::path(KORV_TEST_FIXTURE_DIR) / "korv_fixture_addin.so", dir / "korv_fixture_addin.so");
  // The manifest names a .dll while the file copied beside it is a .so; the library line expected
  // below shows that the host loads the .so of the same base name.
  manifest("fixture", "25..", "korv_fixture_addin.dll");
  // The `cd` is what the test depends on: `fixture.addin` has no folder part, so the current
  // folder is the only place from which its library can be found.
  const runS r = hostRunCommand("cd '" + dir.string() + "' && '" + KORV_TEST_KORVHOST + "' --addin fixture.addin");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("library: " + (dir / "korv_fixture_addin.so").string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Activate(site, true): S_OK"), std::string::npos) << r.out;
}

// A library built apart finds the host through the running-object table.
TEST(RunningObjectTable, OneTableAcrossModules) {
  hostOptionsS o;
  // The host reports ready only after two polls, so the probe's three questions must be answered
  // 0, 0 and then 1. A constant answer could not pass.
  o.readyAfter = 2;
  hostFixtureC fx(o);
  // RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it. RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* lib = dlopen((fs::path(KORV_TEST_FIXTURE_DIR) / "korv_rot_probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using probeF = HRESULT (*)(int, char*, int);
  // dlsym returns an untyped pointer, so `probeF` must match the exported function exactly; the
  // compiler cannot check it.
  auto probe = reinterpret_cast<probeF>(dlsym(lib, "korvProbeReady"));
  ASSERT_NE(probe, nullptr);
  char answers[64] = {};
  EXPECT_EQ(probe(3, answers, sizeof answers), S_OK);
  EXPECT_STREQ(answers, "0,0,1");
  dlclose(lib);
}

}  // namespace
