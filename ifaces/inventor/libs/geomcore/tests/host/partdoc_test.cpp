// The part document builder against the host: a part built from its meta node through the 3D
// reader, saved into the pool folder and read back (host calls in order, geometry, properties),
// parts that are not built again, the save left to a callback, file names that would leave the
// pool folder, and the document closed after a failure. Also the builders' support routines.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "ifaces/inventor/libs/geomcore/build3dmates_support.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

// The reader of a part build: the part handler, the item handlers of a sketched extrusion.
struct partReaderS : itemsKit::itemReaderS {
  partReaderS() {
    registerHandler(new meta3dComPartC);
    registerHandler(new meta3dComFeatBaseC);
  }
};

// A 4 x 2 rectangle on the XY plane extruded by 3: the box (0,0,0)-(4,2,3), volume 24 cm3.
const char* kBoxItems =
    "ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
    "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } }";

using optionsT = std::vector<std::pair<std::string, std::string>>;

// A part of the options, the rest of the part node and, when given, the pairs of the attribute map.
std::string partText(const optionsT& options, const std::string& rest = kBoxItems, const std::string& attrMap = "") {
  std::string t = "PART { CREAOPTS { CREAOPTSETS { ";
  for (const auto& [key, value] : options)
    t += "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
  t += "} ";
  if (!attrMap.empty()) t += "CREAOPTATTRMAP { " + attrMap + " } ";
  return t + "} " + rest + " }";
}

class PartDoc : public hostTools::buildTestC {
 protected:
  void SetUp() override {
    buildTestC::SetUp();
    m_local = std::make_unique<invLocalData3dC>(&m_context);
    m_data.localData = m_local.get();
    m_reader.setBuildData(&m_data);
  }
  void TearDown() override {
    m_local.reset();
    buildTestC::TearDown();
  }
  std::string pool() const { return m_fx->targetDir().string(); }
  std::string templ() const { return (m_fx->templatesDir() / "Standard.ipt").string(); }
  // The usual options: the file in the pool folder, the standard template, and `more`.
  optionsT options(const std::string& file, const optionsT& more = {}) const {
    optionsT o{{"FileName", file}, {"poolPath", pool()}, {"TemplateFile", templ()}};
    o.insert(o.end(), more.begin(), more.end());
    return o;
  }
  void run(const std::string& text) {
    m_tree = std::make_unique<hostTools::treeC>(text);
    m_reader.execute(m_tree->node(), nullptr);
  }
  std::vector<std::string> builtFiles() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < m_context.builtFiles.count(); ++i) out.push_back(m_context.builtFiles[i].toStdString());
    return out;
  }
  // An exchange service whose "ExecuteCallback" answers each code through `answer`.
  void callbacks(std::function<uint32_t(const std::string& code, korvScriptCallS& call)> answer) {
    using namespace script_fixture;
    korvScriptClassH exchange = api().defineClass("iface.xchgservice");
    api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
    addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [this, answer](korvScriptCallS& call) -> uint32_t {
      const std::string code = (*call.arguments)[0].asString().toStdString();
      m_codes.push_back(code);
      return answer(code, call);
    });
  }
  int openDocuments() { return m_fx->application().Documents().Count(); }

  std::unique_ptr<invLocalData3dC> m_local;
  invReaderDataS m_data;
  partReaderS m_reader;
  std::unique_ptr<hostTools::treeC> m_tree;
  std::vector<std::string> m_codes;
};

// The host calls of a part build that the order is checked on, as "Member" or "Member=" (put).
std::vector<std::string> buildCalls(const hostCallLogC& log) {
  static const std::map<std::string, bool> watched = {
      {"Add", false},           {"LengthUnits", true},           {"DisplayName", true},  {"FlushToFile", false},
      {"CacheResultsOnCompute", true}, {"Accuracy", true},       {"Mass", true},         {"Volume", true},
      {"AllowSectioning", true}, {"BOMStructure", true},         {"ViewOrientation", true}, {"SaveAs", false},
      {"SaveCopyAs", false},    {"Close", false}};
  std::vector<std::string> out;
  for (const auto& e : log.entries()) {
    const auto w = watched.find(e.member);
    if (w == watched.end()) continue;
    if (e.member == "Add" && e.cls != "Documents") continue;
    const bool put = (e.kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (w->second != put) continue;
    out.push_back(e.member + (put ? "=" + e.args : ""));
  }
  return out;
}

// ---- a part built, saved and closed ----

TEST_F(PartDoc, APartIsBuiltCompletedAndSavedInTheHostsCallOrder) {
  // A template in metres: the build switches it to millimetres.
  {
    DocumentPtr t = fx().application().Documents().Add(hostPartKit::kPart, u"", true);
    t.UnitsOfMeasure().putLengthUnits(11268);
    t.SaveAs(fx().target("metre.ipt").u16string(), false);
    t.Close(true);
  }
  optionsT o{{"FileName", "block.ipt"},    {"poolPath", pool()},        {"TemplateFile", fx().target("metre.ipt").string()},
             {"DisplayName", "Block 4x2x3"}, {"BomStructureType", "51973"}, {"nosection", "0"},
             {"CreateDWFOutput", "1"}};
  std::string text = partText(o, std::string(kBoxItems) + " MIDENT { \"cat/block.prj\" }");
  m_tree = std::make_unique<hostTools::treeC>(text);
  // Physical properties of the catalogue: mass 0.25 kg, volume 0.03 (x 1000 = 30 cm3).
  {
    hostTools::treeC list(
        "DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { \"brx\" } DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { "
        "\"BRXPHYPROP\" } DOCCLASSIFYVARLIST { DOCCLASSIFYVARINFO { VARNAME { \"BRXMASSEXACT\" } VALUE { \"0.25\" } } "
        "DOCCLASSIFYVARINFO { VARNAME { \"BRXVOLUMEEXACT\" } VALUE { \"0.03\" } } } } } } }");
    m3dDocAttrC attributes = m3dDocumentC(m_tree->node(), 0).getAttributes();
    setClassifyList(attributes, mDocClassifyListC(list.node(), 0));
  }
  fx().host().callLog().clear();
  m_reader.execute(m_tree->node(), nullptr);

  const fs::path file = fx().target("block.ipt");
  EXPECT_EQ(builtFiles(), std::vector<std::string>{file.string()});
  EXPECT_EQ(openDocuments(), 0);  // closed
  const auto calls = buildCalls(fx().host().callLog());
  const std::vector<std::string> expected = {
      "Add", "LengthUnits=11269", "DisplayName=\"Block 4x2x3\"", "FlushToFile",
      "CacheResultsOnCompute=true", "Accuracy=24580", "Mass=0.25", "Volume=30",
      "AllowSectioning=true", "BOMStructure=51973", "ViewOrientation=10759", "SaveAs"};
  ASSERT_GE(calls.size(), expected.size() + 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected)
      << ::testing::PrintToString(calls);
  // After the save: the DWF copy (the translator's or a copy save), then the close.
  EXPECT_EQ(calls.back(), "Close");
  EXPECT_TRUE(fs::exists(fx().target("block.dwf")));

  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().lengthUnits, 11269);
  EXPECT_EQ(saved.doc().displayName, u"Block 4x2x3");
  EXPECT_EQ(std::u16string(_bstr_t(saved.property(u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}", u"KORV_IDENT_0"))),
            u"cat/block.prj");
  ASSERT_TRUE(saved.geometry());
  // 4 x 2 x 3 = 24 cm3 from (0,0,0) to (4,2,3).
  EXPECT_NEAR(saved.geometry()->volume, 24.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.min.x, 0.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.max.x, 4.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.max.y, 2.0, 1e-9);
  EXPECT_NEAR(saved.geometry()->box.max.z, 3.0, 1e-9);
}

// Templates in metres, kilometres and the other two units the build switches become millimetres;
// any other unit stays.
TEST_F(PartDoc, OnlyTheSwitchedLengthUnitsOfATemplateBecomeMillimetres) {
  const struct {
    int32_t templ, saved;
  } cases[] = {{11268, 11269}, {11270, 11269}, {11271, 11269}, {11269, 11269}, {11266, 11266}, {11272, 11272}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.templ);
    DocumentPtr t = fx().application().Documents().Add(hostPartKit::kPart, u"", true);
    t.UnitsOfMeasure().putLengthUnits(c.templ);
    t.SaveAs(fx().target(name + ".tpl").u16string(), false);
    t.Close(true);
    run(partText({{"FileName", name + ".ipt"}, {"poolPath", pool()}, {"TemplateFile", fx().target(name + ".tpl").string()}}));
    savedDocC saved(fx().target(name + ".ipt"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.doc().lengthUnits, c.saved) << c.templ;
  }
}

// Mass and volume 0 leave the mass properties alone; "nosection" other than 0 turns sectioning
// off; no "BomStructureType" leaves the structure; no DWF unless asked.
TEST_F(PartDoc, UnsetValuesLeaveTheTemplatesSettings) {
  fx().host().callLog().clear();
  run(partText(options("plain.ipt", {{"nosection", "2"}})));
  const auto calls = buildCalls(fx().host().callLog());
  for (const char* absent : {"Mass=", "Volume=", "Accuracy=", "BOMStructure=", "SaveCopyAs"})
    for (const auto& c : calls) EXPECT_NE(c.rfind(absent, 0), 0u) << c;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "AllowSectioning=false"), calls.end());
  EXPECT_FALSE(fs::exists(fx().target("plain.dwf")));
  EXPECT_EQ(builtFiles(), std::vector<std::string>{fx().target("plain.ipt").string()});
}

// A catalogue part carries the marker and the part builder's property set, written from the first
// attribute-map pair of its key only; the template's model state flags are reset after the save.
TEST_F(PartDoc, ACatalogPartIsMarkedAndGetsTheFirstListOfItsPropertySet) {
  const std::string set = "{B9600981-DEE8-4547-8D7C-E525B3A1727A}";
  const std::string pairs = "PAIR { CREAOPTATTRMAPKEY { \"" + set +
                            "\" } EXTATTRLIST { EXTATTRSTR { NAME { \"Norm\" } VALUE { \"first\" } } } } "
                            "PAIR { CREAOPTATTRMAPKEY { \"" + set +
                            "\" } EXTATTRLIST { EXTATTRSTR { NAME { \"Norm\" } VALUE { \"second\" } } "
                            "EXTATTRSTR { NAME { \"Extra\" } VALUE { \"x\" } } } }";
  run(partText(options("cat.ipt", {{"catalogParts", "1"}}), kBoxItems, pairs));
  savedDocC saved(fx().target("cat.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.doc().marker, u"{9C88D3AF-C3EB-11d3-B79E-0060B0F159EF}");
  const std::u16string set16(set.begin(), set.end());
  EXPECT_EQ(std::u16string(_bstr_t(saved.property(set16, u"Norm"))), u"first");
  EXPECT_EQ(saved.property(set16, u"Extra").vt, VT_EMPTY);
}

// Colour and material steps that fail are warnings: the part is still saved, and the build's
// message tells what was left out.
TEST_F(PartDoc, AMissingAppearanceIsAWarningOfItsStepAndThePartIsStillSaved) {
  const struct {
    const char* file;
    optionsT more;
    const char* source;
  } cases[] = {{"noappearance.ipt", {{"MATERIAL_DEFAULT_APPEARANCE", "No Such Appearance"}}, "Farbe einstellen"},
               {"nomaterial.ipt", {{"Material", "Steel"}, {"MATERIAL_DEFAULT_APPEARANCE", "No Such Appearance"}},
                "Property Mapping"}};
  for (const auto& c : cases) {
    m_context.message = mzComStringC();
    commtest::LogCapture log;
    run(partText(options(c.file, c.more)));
    EXPECT_TRUE(fs::exists(fx().target(c.file))) << c.file;
    const std::string message = m_context.message.toStdString();
    EXPECT_EQ(message.rfind(std::string(c.source) + ": ", 0), 0u) << c.file << ": " << message;
    const auto lines = hostTools::entries(log);
    const std::string src = std::string("Source=") + c.source;
    EXPECT_EQ(hostTools::countOf(lines, std::u16string(src.begin(), src.end())), 1) << c.file;
  }
}

// A handler that counts the nodes of its key it is handed.
struct countingC : metaComC {
  explicit countingC(const char* key, int& calls) : metaComC(mzComStringC(key)), m_calls(calls) {}
  void execute(metaReaderC*, metaTreePtrT, void*) override { ++m_calls; }
  int& m_calls;
};

// Connection points run when there is one, annotation sets when asked for and present, the custom
// dimensions when asked for, even without annotation sets.
TEST_F(PartDoc, ConnectionPointsAnnotationsAndDimensionsRunOnlyWhenPresentAndAskedFor) {
  int connect = 0, annotations = 0, dimensions = 0;
  m_reader.registerHandler(new countingC("CONNECT", connect));
  m_reader.registerHandler(new countingC("ANNOTATIONSETS", annotations));
  m_reader.registerHandler(new countingC("ANNOTATIONSETCUSTOMDIM", dimensions));
  const struct {
    const char* file;
    optionsT more;
    const char* rest;
    int connect, annotations, dimensions;
  } cases[] = {
      {"none.ipt", {}, "CONNECT { } ANNOTATIONSETS { ANNOTATIONSET { } }", 0, 0, 0},
      {"point.ipt", {}, "CONNECT { CONNPOINT { } }", 1, 0, 0},
      {"faces.ipt", {{"faceAttributes", "1"}}, "ANNOTATIONSETS { ANNOTATIONSET { } }", 0, 1, 0},
      {"nofaces.ipt", {{"faceAttributes", "1"}}, "ANNOTATIONSETS { }", 0, 0, 0},
      {"dims.ipt", {{"CreateDimensions", "1"}}, "", 0, 0, 1},
      {"nodims.ipt", {{"CreateDimensions", "2"}}, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    connect = annotations = dimensions = 0;
    run(partText(options(c.file, c.more), std::string(kBoxItems) + " " + c.rest));
    EXPECT_EQ(connect, c.connect) << c.file;
    EXPECT_EQ(annotations, c.annotations) << c.file;
    EXPECT_EQ(dimensions, c.dimensions) << c.file;
    EXPECT_TRUE(fs::exists(fx().target(c.file))) << c.file;
  }
}

// ---- parts that are not built again ----

TEST_F(PartDoc, AnOpenOrSavedPartIsNotBuiltAgainAndIsListedOnce) {
  // Saved in the pool folder already.
  run(partText(options("block.ipt")));
  m_context.builtFiles.clear();
  fx().host().callLog().clear();
  run(partText(options("block.ipt")));
  EXPECT_EQ(builtFiles(), std::vector<std::string>{fx().target("block.ipt").string()});
  EXPECT_TRUE(buildCalls(fx().host().callLog()).empty());
  EXPECT_EQ(openDocuments(), 0);

  // Open in the host (and not saved): the same.
  DocumentPtr open = fx().application().Documents().Add(hostPartKit::kPart, u"", true);
  open.SaveAs(fx().target("open.ipt").u16string(), false);
  m_context.builtFiles.clear();
  fx().host().callLog().clear();
  run(partText(options("open.ipt")));
  EXPECT_EQ(builtFiles(), std::vector<std::string>{fx().target("open.ipt").string()});
  EXPECT_TRUE(buildCalls(fx().host().callLog()).empty());
  EXPECT_EQ(openDocuments(), 1);
}

// ---- the save left to a callback ----

// "DocOnSave" answering 1 takes the save over: no save, no DWF; "DocAfterSave" still runs, the
// document is closed, and the part's name is added after the entry of the member built before it,
// which stays.
TEST_F(PartDoc, ASaveTakenOverByACallbackAddsItsNameAndReplacesNoOtherEntry) {
  callbacks([](const std::string& code, korvScriptCallS& call) -> uint32_t {
    if (code == "Module.OnSave") *call.result = mzComVariantC(1);
    return 0;
  });
  m_context.builtFiles.add(mzComStringC(fx().target("earlier.ipt").string().c_str()));
  fx().host().callLog().clear();
  run(partText(options("taken.ipt", {{"DocOnSave", "Module.OnSave"}, {"DocAfterSave", "Module.AfterSave"},
                                     {"CreateDWFOutput", "1"}})));
  EXPECT_EQ(m_codes, (std::vector<std::string>{"Module.OnSave", "Module.AfterSave"}));
  EXPECT_EQ(builtFiles(), (std::vector<std::string>{fx().target("earlier.ipt").string(), fx().target("taken.ipt").string()}));
  const auto calls = buildCalls(fx().host().callLog());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SaveAs"), 0);
  EXPECT_EQ(calls.back(), "Close");
  EXPECT_FALSE(fs::exists(fx().target("taken.ipt")));
  EXPECT_FALSE(fs::exists(fx().target("taken.dwf")));
  EXPECT_EQ(openDocuments(), 0);
}

// A callback that renames the part after the save: its entry (not the earlier member's) gets the
// final name.
TEST_F(PartDoc, ARenameAfterTheSaveReplacesThePartsOwnEntry) {
  callbacks([this](const std::string& code, korvScriptCallS&) -> uint32_t {
    if (code == "Module.AfterSave") {
      mDocumentCreationOptionsC o(metaObjectC(m_tree->node(), 0).findChild(mDocumentCreationOptionsC::keyName()), 0);
      o.getSetting(mzComStringC("FileName"), false).setValue(mzComStringC("renamed.ipt"));
    }
    return 0;
  });
  m_context.builtFiles.add(mzComStringC("earlier.ipt"));
  run(partText(options("first.ipt", {{"DocAfterSave", "Module.AfterSave"}})));
  EXPECT_EQ(builtFiles(), (std::vector<std::string>{"earlier.ipt", fx().target("renamed.ipt").string()}));
  EXPECT_TRUE(fs::exists(fx().target("first.ipt")));
}

// ---- refused names and failures ----

TEST_F(PartDoc, FileNamesAndPoolsThatLeaveThePoolFolderAreRefusedAndNothingIsWritten) {
  const struct {
    const char* file;
    std::string pool;
  } cases[] = {{"../escape.ipt", pool()},       {"sub/../../escape.ipt", pool()}, {"/tmp/escape.ipt", pool()},
               {"\\\\server\\share\\x.ipt", pool()}, {"C:\\escape.ipt", pool()},     {"c:escape.ipt", pool()},
               {"", pool()},                    {"ok.ipt", pool() + "/../up"}};
  for (const auto& c : cases) {
    fx().host().callLog().clear();
    // Set on the tree: the names hold backslashes as they stand.
    m_tree = std::make_unique<hostTools::treeC>(partText(options("x.ipt")));
    mDocumentCreationOptionsC o(metaObjectC(m_tree->node(), 0).findChild(mDocumentCreationOptionsC::keyName()), 0);
    o.getSetting(mzComStringC("FileName"), false).setValue(mzComStringC(c.file));
    o.getSetting(mzComStringC("poolPath"), false).setValue(mzComStringC(c.pool.c_str()));
    try {
      m_reader.execute(m_tree->node(), nullptr);
      ADD_FAILURE() << c.file << " in " << c.pool << " was accepted";
    } catch (const errorC& e) {
      EXPECT_NE(e.text().toStdString().find("refused"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(buildCalls(fx().host().callLog()).empty()) << c.file;
    EXPECT_TRUE(builtFiles().empty()) << c.file;
  }
  EXPECT_TRUE(fx().targetFiles().empty());
  EXPECT_FALSE(fs::exists(fx().targetDir().parent_path() / "escape.ipt"));
  EXPECT_EQ(openDocuments(), 0);
}

// A failure after the document was created closes it unsaved: a stopping callback, a feature
// that cannot be built, a save the host refuses.
TEST_F(PartDoc, AFailureAfterTheDocumentWasCreatedClosesItUnsaved) {
  callbacks([](const std::string& code, korvScriptCallS&) -> uint32_t { return code == "Module.Stop" ? 1 : 0; });
  const struct {
    const char* what;
    optionsT more;
    std::string items;
    const char* fault;
    const char* error;
  } cases[] = {
      {"DocAfterCreate", {{"DocAfterCreate", "Module.Stop"}}, kBoxItems, "", "Stop in DocAfterCreate"},
      {"DocBeforeCreate", {{"DocBeforeCreate", "Module.Stop"}}, kBoxItems, "", ""},
      {"feature", {}, "ITEMS { BASE { NAME { \"B\" } USED { \"Missing\" } TYP { EXTRUDE } PARAM { 3 0 0 } } }", "",
       "Could not create base feature"},
      {"save", {}, kBoxItems, "Document.SaveAs#1=E_FAIL", "Could not save document as "},
  };
  for (const auto& c : cases) {
    fx().host().faults().clear();
    if (*c.fault) {
      ASSERT_TRUE(fx().host().faults().add(c.fault));
    }
    m_codes.clear();
    try {
      run(partText(options(std::string(c.what) + ".ipt", c.more), c.items));
      ADD_FAILURE() << c.what << " built";
    } catch (const errorC& e) {
      EXPECT_NE(e.text().toStdString().find(c.error), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(openDocuments(), 0) << c.what;
    EXPECT_FALSE(fs::exists(fx().target(std::string(c.what) + ".ipt"))) << c.what;
    EXPECT_TRUE(builtFiles().empty()) << c.what;
  }
}

// ---- support routines ----

TEST_F(PartDoc, ThePartColourIsOneAssetPerColourAndNeedsADocument) {
  hostPartKit::partS p(fx());
  const vectorC3d<double> red{255, 0, 0};
  AssetPtr a = getPartColorAsset(red, 0.25, p.doc);
  AssetPtr b = getPartColorAsset(red, 0.25, p.doc);
  EXPECT_EQ(std::u16string(a.Name()), u"KORVRGB-255-0-0");
  EXPECT_EQ(std::u16string(b.Name()), std::u16string(a.Name()));
  EXPECT_THROW(getPartColorAsset(red, 0, PartDocumentPtr()), _com_error);
}

TEST_F(PartDoc, TheLeaveCallLineWithoutTextIsWrittenOnlyAtAnAdmittedLevel) {
  {
    commtest::LogCapture log(1000);
    traceLeaveCallNoText(nullptr, __FILE__, "f()", __LINE__, "doc.Update()", 1000);
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Leave Call doc.Update() -> unknown"), 1);
  }
  commtest::LogCapture log(40000);
  traceLeaveCallNoText(nullptr, __FILE__, "f()", __LINE__, "doc.Update()", 1000);
  EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Leave Call doc.Update() -> unknown"), 0);
}

}  // namespace
