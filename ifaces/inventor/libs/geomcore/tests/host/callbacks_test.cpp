// The catalogue's callbacks in every document builder (part, assembly, parametric) and the two of
// the build run: each called once in order with the system object of its point, through which the
// script reaches the document; a stop with its text; the callback's own engine exception passed
// out of the conversion entry unchanged; the save left to "DocOnSave". Nothing is left open or
// half written on any of these roads.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadWin/scriptingproxy.h"
#include "KorvCore/loader/proxyobj.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/parametric_kit.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

// The callback points in the order a build reaches them.
const std::vector<std::string> kPoints = {"AppBeforeCreate", "DocOnOpen",   "DocBeforeCreate", "DocAfterCreate",
                                          "DocBeforeSave",   "DocOnSave",   "DocAfterSave",    "AppAfterCreate"};

struct callbackBuilderS {
  const char* name;
  const char* file;     // the document the build saves
  const char* command;  // of the conversion entry
  int32_t type;         // of the host document
};
const callbackBuilderS kPartBuild{"part", "block.ipt", "META3DV2", 12290};
const callbackBuilderS kAssemblyBuild{"assembly", "top.iam", "META3DV2", 12291};
const callbackBuilderS kParametricBuild{"parametric", "family.ipt", "M3DPARAM", 12290};
const callbackBuilderS kBuilders[] = {kPartBuild, kAssemblyBuild, kParametricBuild};

using optionsT = std::vector<std::pair<std::string, std::string>>;

std::string optionText(const optionsT& options) {
  std::string t;
  for (const auto& [key, value] : options) t += "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
  return t;
}

// A 4 x 2 x 3 cm box.
const char* kBoxItems =
    "PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
    "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } }";

// One callback as the script saw it: its code and what it was handed as "sysobj": "empty", "proxy
// of nothing", or "document <type>" for a proxy through which the script read the document's type.
struct seenS {
  std::string code, sysobj;
  bool operator==(const seenS& o) const { return code == o.code && sysobj == o.sysobj; }
};
void PrintTo(const seenS& s, std::ostream* os) { *os << s.code << " (" << s.sysobj << ")"; }

std::string systemObjectOf(const mzComVariantC& arguments) {
  const mzIDispatchC dictionary = mzComVariantGetDispatch(arguments);
  mzComVariantArrayC key;
  key.append(mzComVariantC("sysobj"));
  mzComVariantC value;
  if (mzComCallByName(dictionary, mzComStringC("Item"), key, value) != 0) return "no entry";
  mzComPtrT<mzIUnknown> object;
  if (value.toObject(object) != 0 || !object) return "empty";
  const mzIDispatchC proxy(object);
  IDispatch* wrapped = nullptr;
  if (!KorvCadWin::resolveScriptingProxy(proxy, wrapped)) return "no proxy";
  if (!wrapped) return "proxy of nothing";
  wrapped->Release();
  mzComVariantC type;
  if (mzComInvokeByName(proxy, mzComStringC("DocumentType"), 2, mzComVariantArrayC(), type) != 0) return "unreachable";
  int32_t n = 0;
  type.toInt(n);
  return "document " + std::to_string(n);
}

class Callbacks : public hostTools::buildTestC {
 protected:
  void SetUp() override {
    buildTestC::SetUp();
    using namespace script_fixture;
    korvScriptClassH exchange = api().defineClass("iface.xchgservice");
    api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
    addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [this](korvScriptCallS& call) -> uint32_t {
      const std::string code = (*call.arguments)[0].asString().toStdString();
      m_seen.push_back({code, systemObjectOf((*call.arguments)[1])});
      return m_answer ? m_answer(code, call) : 0;
    });
  }
  std::string pool() const { return m_fx->targetDir().string(); }
  std::string templ(const char* name) const { return (m_fx->templatesDir() / name).string(); }

  // The meta document of the builder with its options and `more`.
  std::string documentText(const callbackBuilderS& b, const optionsT& more) const {
    if (std::string(b.name) == "parametric") {
      paramKit::docS d;
      d.variants = {"S", "M"};
      d.features.push_back({"Body", "Cuboid", {"Width", "Height", "Depth"},
                            {std::vector<double>{40, 20, 10}, std::vector<double>{50, 20, 10}},
                            {paramKit::posS{}}});
      d.fileName = b.file;
      d.pool = pool();
      d.selected = "S";
      std::string t = d.text();
      const std::string at = "CREAOPTSETS { ";
      return t.insert(t.find(at) + at.size(), optionText(more));
    }
    const optionsT own = {{"FileName", b.file}, {"poolPath", pool()}};
    if (std::string(b.name) == "part")
      return "PART { CREAOPTS { CREAOPTSETS { " + optionText(own) +
             optionText({{"TemplateFile", templ("Standard.ipt")}}) + optionText(more) + "} } " + kBoxItems + " }";
    return "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + optionText(own) +
           optionText({{"TemplateFile", templ("Standard.iam")}}) + optionText(more) + "} } " +
           "MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { CREAOPTS { CREAOPTSETS { " +
           optionText({{"FileName", "member.ipt"}, {"poolPath", pool()}, {"TemplateFile", templ("Standard.ipt")}}) +
           "} } " + kBoxItems + " } } }";
  }
  // Every callback point configured, its code being its name.
  static optionsT allCallbacks(optionsT more = {}) {
    for (const std::string& p : kPoints) more.push_back({p, p});
    return more;
  }

  // Builds through the builder's own entry.
  void build(const callbackBuilderS& b, const optionsT& more) {
    m_tree = std::make_unique<hostTools::treeC>(documentText(b, more));
    if (std::string(b.name) == "parametric")
      InvParametric::InvParametricBuilder().build3d(m_tree->node(), m_context);
    else
      build3d(m_tree->node(), m_context);
  }

  // What left the conversion entry (online) for the document.
  struct outcomeS {
    int result = -1;
    std::optional<proxyExecuteExceptionC> stopped;
    std::optional<script_fixture::ExceptionParts> engine;
  };
  outcomeS convert(const callbackBuilderS& b, const optionsT& more) {
    const fs::path file = m_fx->targetDir().parent_path() / "request.meta";
    {
      hostTools::treeC tree(documentText(b, more));
      metaObjectC(tree.node(), 0).saveToFile(mzComStringC(file.string().c_str()));
    }
    const mzIDispatchC dict = mzIDispatchC::createObject("scripting.dictionary");
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"command", b.command}, {"source", file.string()}}) {
      mzComVariantArrayC a;
      a.append(mzComVariantC(key));
      a.append(mzComVariantC(value.c_str()));
      mzComVariantC ignored;
      mzComCallByName(dict, mzComStringC("Add"), a, ignored);
    }
    outcomeS o;
    mzComVariantC args{mzComPtrT<mzIUnknown>(dict)};
    invCreation3dS ctrl;
    metaTreePtrT node = nullptr;
    try {
      o.result = BuildStarter::Start(args, ctrl, node);
    } catch (const proxyExecuteExceptionC& e) {
      o.stopped = e;
    } catch (const mzComPtrT<mzIException>& e) {
      o.engine = script_fixture::partsOf(e);
    }
    return o;
  }

  // No document open (but the assembly's member, whose file the host keeps loaded once placed), no
  // temporary file, and every document in the pool folder reads back whole.
  void expectNothingOpenOrHalfWritten(const std::string& what) {
    DocumentsPtr docs = m_fx->application().Documents();
    for (int32_t i = 1; i <= docs.Count(); ++i)
      EXPECT_EQ(fs::path(mzComStringC::fromBstr(DocumentPtr(docs.Item(i)).FullFileName()).toStdString()).filename(),
                "member.ipt")
          << what;
    EXPECT_FALSE(m_fx->application().InputSettings().InteractionOff()) << what;
    for (const std::string& name : m_fx->targetFiles()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << what << ": " << name;
      const std::string ext = fs::path(name).extension().string();
      if (ext == ".ipt" || ext == ".iam") {
        EXPECT_TRUE(savedDocC(m_fx->target(name)).ok()) << what << ": " << name;
      }
    }
  }
  // A fresh start: no document open, an empty pool folder.
  void clearPool() {
    DocumentsPtr docs = m_fx->application().Documents();
    while (docs.Count() > 0) DocumentPtr(docs.Item(1)).Close(true);
    for (const auto& entry : fs::directory_iterator(m_fx->targetDir())) fs::remove_all(entry.path());
  }

  std::unique_ptr<hostTools::treeC> m_tree;
  std::vector<seenS> m_seen;
  std::function<uint32_t(const std::string& code, korvScriptCallS& call)> m_answer;
};

TEST_F(Callbacks, EachIsCalledOnceInOrderWithTheSystemObjectOfItsPoint) {
  for (const callbackBuilderS& b : kBuilders) {
    SCOPED_TRACE(b.name);
    m_seen.clear();
    clearPool();
    m_context.builtFiles.clear();
    build(b, allCallbacks());
    const std::string doc = "document " + std::to_string(b.type);
    const std::vector<seenS> expected = {{"AppBeforeCreate", "empty"}, {"DocOnOpen", "proxy of nothing"},
                                         {"DocBeforeCreate", "empty"}, {"DocAfterCreate", doc},
                                         {"DocBeforeSave", doc},       {"DocOnSave", doc},
                                         {"DocAfterSave", doc},        {"AppAfterCreate", "empty"}};
    EXPECT_EQ(m_seen, expected);
    ASSERT_GT(m_context.builtFiles.count(), 0);
    EXPECT_EQ(fs::path(m_context.builtFiles.last().toStdString()), m_fx->target(b.file));
    EXPECT_TRUE(savedDocC(m_fx->target(b.file)).ok());
    expectNothingOpenOrHalfWritten(b.name);
  }
}

// A callback whose call fails stops the build. Without an exception the stop has the point's
// text; with one, the conversion entry passes that very exception on, except where the part
// builder's callback shows the exception itself (after the document is made, before it is saved).
TEST_F(Callbacks, AFailedCallbackStopsWithItsTextOrItsOwnExceptionAndLeavesNothingBehind) {
  std::string failing;
  bool raise = false;
  m_answer = [&](const std::string& code, korvScriptCallS& call) -> uint32_t {
    if (code != failing) return 0;
    if (raise) script_fixture::api().raise(&call, "Catalogue script", ("Division by zero in " + code).c_str(), 11);
    return 1;
  };
  for (const callbackBuilderS& b : kBuilders) {
    for (const std::string& point : kPoints) {
      for (const bool withException : {false, true}) {
        const std::string what = std::string(b.name) + " " + point + (withException ? " raising" : "");
        SCOPED_TRACE(what);
        clearPool();
        failing = point;
        raise = withException;
        const outcomeS o = convert(b, allCallbacks());
        const bool shownByTheCallback = std::string(b.name) != "assembly" &&
                                        (point == "DocAfterCreate" || point == "DocBeforeSave" || point == "DocOnSave");
        if (withException && !shownByTheCallback) {
          ASSERT_TRUE(o.engine) << (o.stopped ? o.stopped->description.toStdString() : "nothing thrown");
          EXPECT_EQ(o.engine->source, u"Catalogue script");
          EXPECT_EQ(o.engine->description, u"Division by zero in " + std::u16string(point.begin(), point.end()));
          EXPECT_EQ(o.engine->code, 11);
        } else {
          ASSERT_TRUE(o.stopped) << (o.engine ? "the engine's exception" : "nothing thrown");
          EXPECT_EQ(o.stopped->code, 1);
          EXPECT_EQ(o.stopped->source.toStdString(), "ERROR");
          EXPECT_EQ(o.stopped->description.toStdString(),
                    point == "DocOnOpen" ? std::string("part on open abort") : "Stop in " + point);
        }
        // Saved before the stop only when it came after the save.
        EXPECT_EQ(fs::exists(m_fx->target(b.file)), point == "DocAfterSave" || point == "AppAfterCreate");
        expectNothingOpenOrHalfWritten(what);
      }
    }
  }
}

// "DocOnSave" answering 1 takes the save over: nothing saved, no DWF, yet "DocAfterSave" runs and
// the document is closed; the build lists the document's name. Answering 0 the builder saves and
// writes the DWF.
TEST_F(Callbacks, ASaveTakenOverByDocOnSaveWritesNeitherDocumentNorDwf) {
  int onSave = 0;
  m_answer = [&](const std::string& code, korvScriptCallS& call) -> uint32_t {
    if (code == "DocOnSave") *call.result = mzComVariantC(onSave);
    return 0;
  };
  for (const callbackBuilderS& b : kBuilders) {
    for (const int answer : {1, 0}) {
      const std::string what = std::string(b.name) + " answering " + std::to_string(answer);
      SCOPED_TRACE(what);
      clearPool();
      m_seen.clear();
      m_context.builtFiles.clear();
      onSave = answer;
      build(b, allCallbacks({{"CreateDWFOutput", "1"}}));
      const std::string dwf = fs::path(b.file).stem().string() + ".dwf";
      EXPECT_EQ(fs::exists(m_fx->target(b.file)), answer == 0);
      EXPECT_EQ(fs::exists(m_fx->target(dwf)), answer == 0);
      ASSERT_EQ(m_seen.size(), kPoints.size());
      EXPECT_EQ(m_seen[6].code, "DocAfterSave");
      ASSERT_GT(m_context.builtFiles.count(), 0);
      EXPECT_EQ(fs::path(m_context.builtFiles.last().toStdString()), m_fx->target(b.file));
      expectNothingOpenOrHalfWritten(what);
    }
  }
}

// The parametric part is made from the part template the options name: an inch template keeps
// its unit (the build switches only metres and the like to millimetres).
TEST_F(Callbacks, TheParametricPartIsMadeFromItsTemplate) {
  {
    DocumentPtr t = m_fx->application().Documents().Add(12290, u"", true);
    t.UnitsOfMeasure().putLengthUnits(11272);
    t.SaveAs(m_fx->target("inch.tpl").u16string(), false);
    t.Close(true);
  }
  build(kParametricBuild, {{"TemplateFile", m_fx->target("inch.tpl").string()}});
  savedDocC saved(m_fx->target("family.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().lengthUnits, 11272);
  expectNothingOpenOrHalfWritten("template");
}

}  // namespace
