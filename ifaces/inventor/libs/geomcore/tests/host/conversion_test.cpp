// The conversion entry against a running host: a request dictionary as the catalogue fills it,
// each command by mode by outcome (results, "errormessage", the exception and its source), the
// model events, the numeric locale and user interaction as they were on every path, the batched
// settings and clean-up, the drawing road and the in-memory tree road.
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/proxyobj.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "win/errormode.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

// A 4 x 2 x 3 cm box part (24 cm3) saved as `file` into `pool`, with more options.
std::string boxPart(const std::string& file, const std::string& pool, const std::string& templ,
                    const std::string& more = "") {
  return "PART { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"" + file +
         "\" } } CREAOPTSET { KEY { \"poolPath\" } VAL { \"" + pool + "\" } } CREAOPTSET { KEY { \"TemplateFile\" } "
         "VAL { \"" + templ + "\" } } " + more + "} } PARTPREFS { UNITBASE { 10 } } "
         "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
         "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
         "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
         "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } } }";
}

// Counts what the conversion does with the model events, and whether they were held during a
// callback of the build.
struct eventsProbeS final : conversionEventsI {
  int suspended = 0, resumed = 0;
  bool held() const { return suspended > resumed; }
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
};

class Conversion : public commtest::CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    hostTools::useEngine();
    m_fx.emplace();
    setConversionEvents(&m_events);
  }
  void TearDown() override {
    setConversionEvents(nullptr);
    m_fx.reset();
    CommTest::TearDown();
  }
  hostFixtureC& fx() { return *m_fx; }
  std::string pool() const { return m_fx->targetDir().string(); }
  std::string templ() const { return (m_fx->templatesDir() / "Standard.ipt").string(); }
  // The tree written as a meta file in the work folder.
  std::string metaFile(const std::string& text, const std::string& name = "request.meta") {
    const fs::path path = m_fx->targetDir().parent_path() / name;
    hostTools::treeC tree(text);
    metaObjectC(tree.node(), 0).saveToFile(mzComStringC(path.string().c_str()));
    return path.string();
  }
  // A request dictionary of the entries given (text entries; "batched" as a number).
  mzComVariantC request(std::initializer_list<std::pair<const char*, std::string>> entries) {
    m_dict = mzIDispatchC::createObject("scripting.dictionary");
    for (const auto& [key, value] : entries) {
      mzComVariantArrayC a;
      a.append(mzComVariantC(key));
      if (std::string(key) == "batched")
        a.append(mzComVariantC(std::stoi(value)));
      else
        a.append(mzComVariantC(value.c_str()));
      mzComVariantC ignored;
      mzComCallByName(m_dict, mzComStringC("Add"), a, ignored);
    }
    return mzComVariantC(mzComPtrT<mzIUnknown>(m_dict));
  }
  std::optional<mzComVariantC> entry(const char* key) const {
    mzComVariantArrayC a;
    a.append(mzComVariantC(key));
    mzComVariantC exists;
    mzComCallByName(m_dict, mzComStringC("Exists"), a, exists);
    bool has = false;
    if (exists.toBool(has) != 0 || !has) return std::nullopt;
    mzComVariantC value;
    mzComCallByName(m_dict, mzComStringC("Item"), a, value);
    return value;
  }
  std::string entryText(const char* key) const {
    const auto v = entry(key);
    mzComStringC text;
    if (!v || v->toString(text) != 0) return "<none>";
    return text.toStdString();
  }
  // Start with a fresh creation context and no tree.
  int start(mzComVariantC args) {
    invCreation3dS ctrl;
    metaTreePtrT node = nullptr;
    return BuildStarter::Start(args, ctrl, node);
  }
  static std::string translated(const char* key) {
    return KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName()).toStdString();
  }

  std::optional<hostFixtureC> m_fx;
  eventsProbeS m_events;
  mzIDispatchC m_dict;
};

// The outcome of one request: the result, or the exception that left Start.
struct outcomeS {
  int result = -1;
  std::optional<proxyExecuteExceptionC> thrown;
};

TEST_F(Conversion, EachCommandByModeGivesItsResultErrorTextOrException) {
  using namespace script_fixture;
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  api().addFailure(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, 1, "", "", 1);
  const std::string good = metaFile(boxPart("good.ipt", pool(), templ()), "good.meta");
  const std::string stopped = metaFile(
      boxPart("stopped.ipt", pool(), templ(), "CREAOPTSET { KEY { \"AppBeforeCreate\" } VAL { \"M.Stop\" } } "),
      "stopped.meta");
  const std::string unknown = translated("Msg_3dExport_001");
  const std::string unreadable = "The meta file \"" + pool() + "/missing.meta\" could not be read";
  const struct {
    const char* name;
    std::string command, source, fault;
    int result;               // when not thrown
    std::string errorText;    // the text: "errormessage" offline, the exception's description online
    int code;                 // the exception's code online (-1: none thrown, the result returned)
    const char* errorSource;  // the exception's source online
  } cases[] = {
      {"built", "META3DV2", good, "", 1, "", -1, ""},
      {"no command", "", good, "", 0, unknown, 0, "ERROR"},
      {"command in another letter case", "meta3dv2", good, "", 0, unknown, 0, "ERROR"},
      {"unreadable source", "META3DV2", pool() + "/missing.meta", "", 0, unreadable, 0, "ERROR"},
      {"a callback stops the build", "META3DV2", stopped, "", 0, "Stop in AppBeforeCreate", 1, "ERROR"},
      {"the host refuses the document", "META3DV2", good, "Documents.Add#*=E_FAIL \"refused\"", 0, "refused\n", 1,
       "COM ERROR"},
  };
  for (const auto& c : cases) {
    for (const bool offline : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (offline ? " offline" : " online"));
      fx().host().faults().clear();
      if (!c.fault.empty()) {
        ASSERT_TRUE(fx().host().faults().add(c.fault));
      }
      fs::remove(fx().target("good.ipt"));
      outcomeS o;
      mzComVariantC args = request({{"command", c.command}, {"source", c.source}, {"mode", offline ? "offline" : ""}});
      try {
        o.result = start(args);
      } catch (const proxyExecuteExceptionC& e) {
        o.thrown = e;
      }
      if (offline || c.code < 0) {
        ASSERT_FALSE(o.thrown) << o.thrown->description.toStdString();
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(entryText("errormessage"), c.errorText.empty() ? "<none>" : c.errorText);
      } else {
        ASSERT_TRUE(o.thrown);
        EXPECT_EQ(o.thrown->code, c.code);
        EXPECT_EQ(o.thrown->source.toStdString(), c.errorSource);
        EXPECT_EQ(o.thrown->description.toStdString(), c.errorText);
        EXPECT_EQ(entryText("errormessage"), "<none>");
      }
      EXPECT_EQ(m_events.suspended, m_events.resumed) << "the model events fire again";
      EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
      if (c.result == 1) {
        EXPECT_EQ(fs::path(entryText("targetfilename")), fx().target("good.ipt"));
        savedDocC saved(fx().target("good.ipt"));
        ASSERT_TRUE(saved.ok()) << saved.error();
        ASSERT_TRUE(saved.geometry());
        EXPECT_TRUE(hostPartKit::nearRel(saved.geometry()->volume, 24.0, 1e-9));
        const auto adjusted = entry("adjustedmetadocument");
        ASSERT_TRUE(adjusted);
        mzComPtrT<mzIUnknown> object;
        ASSERT_EQ(adjusted->toObject(object), 0);
        mzComVariantC key;
        ASSERT_EQ(mzComInvokeByName(mzIDispatchC(object), mzComStringC("NodeKey"), 2, mzComVariantArrayC(), key), 0);
        mzComStringC keyText;
        key.toString(keyText);
        EXPECT_EQ(keyText.toStdString(), "PART") << "the tree after the build, alive for the catalogue";
      } else {
        EXPECT_EQ(entryText("targetfilename"), "<none>");
      }
    }
  }
  EXPECT_GT(m_events.suspended, 0);
}

// The events are held while the build runs, and let go also when the host is not attached: that
// failure leaves Start as the host error E_POINTER, in any mode.
TEST_F(Conversion, TheModelEventsAreHeldDuringTheBuildAndLetGoOnEveryPath) {
  using namespace script_fixture;
  std::vector<bool> heldInCallback;
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [&](korvScriptCallS&) -> uint32_t {
    heldInCallback.push_back(m_events.held());
    return 0;
  });
  const std::string file = metaFile(
      boxPart("held.ipt", pool(), templ(), "CREAOPTSET { KEY { \"AppBeforeCreate\" } VAL { \"M.B\" } } "));
  EXPECT_EQ(start(request({{"command", "META3DV2"}, {"source", file}})), 1);
  EXPECT_EQ(heldInCallback, (std::vector<bool>{true}));
  EXPECT_EQ(m_events.resumed, 1);

  m_fx.reset();
  hostOptionsS notRunning;
  notRunning.registerRunning = false;
  m_fx.emplace(notRunning);
  for (const char* mode : {"", "offline"}) {
    SCOPED_TRACE(mode);
    try {
      start(request({{"command", "META3DV2"}, {"source", file}, {"mode", mode}}));
      FAIL();
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }
    EXPECT_EQ(m_events.suspended, m_events.resumed);
  }
}

// The in-memory tree: a caller without an attachment of its own gets the running host; a tree that
// builds nothing is a failure with the host's text in the context's message; the numeric locale
// is as it was in either case.
TEST_F(Conversion, AnInMemoryTreeIsBuiltWithTheRunningHostAndAnEmptyBuildIsAFailure) {
  const char* before = std::setlocale(LC_NUMERIC, "C.UTF-8");
  const std::string was = before ? "C.UTF-8" : std::setlocale(LC_NUMERIC, nullptr);
  hostTools::treeC part(boxPart("inmemory.ipt", pool(), templ()));
  {
    mzComVariantC args = request({{"command", "METATREEPTR"}});
    invCreation3dS ctrl;  // as the application proxy passes it: no host
    metaTreePtrT node = part.node();
    EXPECT_EQ(BuildStarter::Start(args, ctrl, node), 1);
    ASSERT_EQ(ctrl.builtFiles.count(), 1);
    EXPECT_EQ(fs::path(ctrl.builtFiles[0].toStdString()), fx().target("inmemory.ipt"));
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), was);
  }
  {
    hostTools::treeC nothing("UNBUILT { }");
    mzComVariantC args = request({{"command", "METATREEPTR"}});
    invCreation3dS ctrl;
    metaTreePtrT node = nothing.node();
    EXPECT_EQ(BuildStarter::Start(args, ctrl, node), 0);
    EXPECT_EQ(ctrl.message.toStdString(), translated("Msg_3dExport_001"));
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), was);
  }
  std::setlocale(LC_NUMERIC, "C");
}

// A target folder given by the request becomes every document's pool folder.
TEST_F(Conversion, TheRequestsTargetFolderBecomesThePoolFolder) {
  const fs::path target = fx().targetDir() / "into";
  fs::create_directories(target);
  const std::string file = metaFile(boxPart("placed.ipt", "/elsewhere/pool", templ()));
  EXPECT_EQ(start(request({{"command", "META3DV2"}, {"source", file}, {"target", target.string()}})), 1);
  EXPECT_EQ(fs::path(entryText("targetfilename")), target / "placed.ipt");
  EXPECT_TRUE(fs::exists(target / "placed.ipt"));
}

// ---- batched runs ----

TEST_F(Conversion, ABatchedRunCleansOnlyItsTargetFolderAndPutsTheProcessSettingsBack) {
  using namespace script_fixture;
  korvScriptClassH observerClass = api().defineClass("korv.test.stringobserver");
  addValue(observerClass, "message", korvSCRIPT_GET, 0, mzComVariantC("observed"));
  korvScriptClassH helper = api().defineClass("brxtools.message");
  api().setCreatable(helper, korvSCRIPT_NEW_PER_CREATION);
  addFunction(helper, "createStringObserver", korvSCRIPT_CALL, 0, [observerClass](korvScriptCallS& call) -> uint32_t {
    *call.result = mzComVariantC(mzComPtrT<mzIUnknown>(newObject(observerClass)));
    return 0;
  });

  const fs::path target = fx().targetDir() / "batch";
  const fs::path outside = fx().targetDir() / "outside";
  fs::create_directories(target / "OldVersions");
  fs::create_directories(outside);
  std::ofstream(target / "lockfile.lck") << "lock";
  std::ofstream(target / "OldVersions" / "old.ipt") << "old";
  std::ofstream(target / "keep.ipt") << "keep";
  std::ofstream(outside / "lockfile.lck") << "not ours";

  const UINT errorMode = GetErrorMode();
  const _purecall_handler pureCall = _get_purecall_handler();
  const std::string file = metaFile(boxPart("batched.ipt", "", templ()));
  // The conversion itself succeeds, but the observer's message makes it a failure.
  EXPECT_EQ(start(request({{"command", "META3DV2"},
                           {"source", file},
                           {"target", target.string()},
                           {"batched", "1"},
                           {"mode", "offline"}})),
            0);
  EXPECT_EQ(entryText("errormessage"), "observed");
  EXPECT_FALSE(fs::exists(target / "lockfile.lck"));
  EXPECT_FALSE(fs::exists(target / "OldVersions"));
  EXPECT_TRUE(fs::exists(target / "keep.ipt"));
  EXPECT_TRUE(fs::exists(target / "batched.ipt"));
  EXPECT_TRUE(fs::exists(outside / "lockfile.lck"));
  EXPECT_EQ(GetErrorMode(), errorMode);
  EXPECT_EQ(_get_purecall_handler(), pureCall);
}

TEST_F(Conversion, TheCleanUpDeletesTheTwoEntriesDirectlyInsideTheFolderNeverThroughALink) {
  const fs::path root = fx().targetDir() / "clean";
  const fs::path elsewhere = root / "elsewhere";
  auto prepare = [&](const fs::path& folder) {
    fs::create_directories(folder / "OldVersions");
    std::ofstream(folder / "OldVersions" / "v1.ipt") << "1";
    std::ofstream(folder / "lockfile.lck") << "l";
  };
  // A folder: both go. A file in it: its folder is cleaned.
  prepare(root / "a");
  BuildStarter::cleanUpTarget(mzComStringC((root / "a").string().c_str()));
  EXPECT_FALSE(fs::exists(root / "a" / "lockfile.lck"));
  EXPECT_FALSE(fs::exists(root / "a" / "OldVersions"));
  prepare(root / "b");
  std::ofstream(root / "b" / "part.ipt") << "p";
  BuildStarter::cleanUpTarget(mzComStringC((root / "b" / "part.ipt").string().c_str()));
  EXPECT_FALSE(fs::exists(root / "b" / "lockfile.lck"));
  EXPECT_TRUE(fs::exists(root / "b" / "part.ipt"));

  // Links: an "OldVersions" that links elsewhere loses only the link; a target that is a link is
  // left alone; an empty target cleans nothing (not the working folder).
  prepare(elsewhere);
  fs::create_directories(root / "c");
  fs::create_directory_symlink(elsewhere / "OldVersions", root / "c" / "OldVersions");
  fs::create_symlink(elsewhere / "lockfile.lck", root / "c" / "lockfile.lck");
  BuildStarter::cleanUpTarget(mzComStringC((root / "c").string().c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "c" / "OldVersions")));
  EXPECT_TRUE(fs::exists(elsewhere / "OldVersions" / "v1.ipt"));
  EXPECT_TRUE(fs::exists(elsewhere / "lockfile.lck"));
  fs::create_directory_symlink(elsewhere, root / "d");
  BuildStarter::cleanUpTarget(mzComStringC((root / "d").string().c_str()));
  EXPECT_TRUE(fs::exists(elsewhere / "lockfile.lck"));
  BuildStarter::cleanUpTarget(mzComStringC());
}

// ---- the drawing road ----

TEST_F(Conversion, ADrawingIsInsertedOnlyIntoAnActiveDrawing) {
  const std::string drawing = metaFile(
      "DRAWING { NAME { \"Symbol\" } FIGURE { LINE { POINT { 0 0 } POINT { 10 0 } } } }", "drawing.meta");
  const std::string part = metaFile(boxPart("notadrawing.ipt", pool(), templ()), "part.meta");
  fx().application().Documents().Add(12290, u"", true);  // a part is active
  EXPECT_EQ(start(request({{"command", "META2DV2"}, {"source", drawing}, {"mode", "offline"}})), 0);
  EXPECT_NE(entryText("errormessage"), "<none>");

  DrawingDocumentPtr sheet(fx().application().Documents().Add(12292, u"", true));
  EXPECT_EQ(start(request({{"command", "META2DV2"}, {"source", part}, {"mode", "offline"}})), 0)
      << "a part file holds no drawing";
  EXPECT_EQ(start(request({{"command", "META2DV2"}, {"source", drawing}, {"mode", "offline"}})), 1);
  EXPECT_EQ(entryText("errormessage"), "<none>");
  EXPECT_EQ(sheet.SketchedSymbolDefinitions().Count(), 1);
}

}  // namespace
