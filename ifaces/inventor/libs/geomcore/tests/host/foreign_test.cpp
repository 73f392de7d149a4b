// The foreign feature handler against a host part built from a part text: a block saved by the
// host as STEP (and rewritten as IGES and as body text) embedded in a "FOEFEAT" and brought in on
// each road (STEP through the translator or opened, IGES opened, bodies as a base feature); the
// build going on in the opened part; the temporary file removed on every road, thrown ones
// included; stored names that try to leave the temporary folder; nodes without usable data.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KorvMetaApi/metaread/metabinary.h"
#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"
#include "platform/inventor/kernel/shapes.h"
#include "platform/inventor/model/addins.h"

using namespace inventor;
namespace fs = std::filesystem;

namespace {

const char16_t* const kUnknownFormat = u"Msg   =foreign feature export failed, unknown format file";
const char16_t* const kExportFailed = u"Msg   =foreign feature export failed";

struct foreignReaderS : itemsKit::itemReaderS {
  foreignReaderS() {
    registerHandler(new meta3dComFeatBaseC);
    registerHandler(new meta3dComFeatForeignC);
  }
};

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text as a treeQuoted text of the tree's text form.
std::string treeQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test's host, its temporary folder (a child of the target folder, named by TMP and TEMP for
// the test) and the source block: 4 x 3 x 2 = 24 cm³, box (0 0 0)-(4 3 2), saved as STEP.
class Foreign : public ::testing::Test {
 protected:
  static constexpr double kBlockVolume = 4.0 * 3.0 * 2.0;

  void SetUp() override {
    hostTools::useEngine();
    m_fx.emplace();
    temp = m_fx->target("temp");
    fs::create_directory(temp);
    for (auto& [name, value] : m_saved) {
      if (const char* v = getenv(name)) value = v;
      setenv(name, temp.c_str(), 1);
    }
    hostPartKit::partS p(*m_fx);
    p.extrude(p.rectangle(p.plane(3), 0, 0, 4, 3), 2.0);
    p.doc.SaveAs(m_fx->target("Source.ipt").u16string(), false);
    stepFile = m_fx->target("Source.ipt.stp");
    p.doc.Close(false);
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    m_fx.reset();
  }
  hostFixtureC& fx() { return *m_fx; }

  // The block's solids rewritten in another form.
  fs::path rewritten(const std::string& name, hostShapeFormatE format, int copies = 1) {
    const auto read = hostReadShapes(stepFile.string());
    EXPECT_TRUE(read.ok()) << read.message;
    std::vector<hostShapeT> shapes;
    for (int i = 0; i < copies; ++i) {
      const hostMatrixT m{{{1, 0, 0, 10.0 * i}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
      shapes.push_back(hostTransformShape(read.value[0], m).value);
    }
    const fs::path file = fx().target(name);
    EXPECT_TRUE(hostWriteShapes(shapes, file.string(), format).ok());
    return file;
  }

  fs::path temp, stepFile;

 private:
  std::optional<hostFixtureC> m_fx;
  std::pair<const char*, std::optional<std::string>> m_saved[2] = {{"TMP", std::nullopt}, {"TEMP", std::nullopt}};
};

// A part whose items are the foreign feature (file name and bytes) and whatever follows it.
struct foreignBuildS {
  hostPartKit::partS p;
  hostTools::treeC tree;
  invPartC part;
  foreignReaderS reader;
  foreignBuildS(const hostFixtureC& fx, const std::string& fileName, const std::string& bytes, const std::string& after = "")
      : p(fx),
        tree("PART { ITEMS { FOEFEAT { FEATINFO { FILENAME { " + treeQuoted(fileName) + " } } } " + after + " } }"),
        part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
    if (!bytes.empty()) {
      EXPECT_TRUE(data().set(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
  }
  metaTreePtrT foreignNode() const {
    return metaTreeGetFirstChild(metaObjectC(tree.node(), 0).findChild(mzComStringC("ITEMS")));
  }
  metaObjBinDataC data() const { return metaObjBinDataC(m3dFeatForeignC(foreignNode(), 0).getData().getNode(), 0); }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  // The text of the errorC the build ended with; empty when it ended well.
  std::string runForError() {
    try {
      run();
    } catch (const errorC& e) {
      return e.what();
    }
    return {};
  }
  std::optional<savedDocC> saved(const hostFixtureC& fx, const std::string& name) const {
    part.partDocument.SaveAs(fx.target(name).u16string(), false);
    savedDocC doc(fx.target(name));
    EXPECT_TRUE(doc.ok()) << doc.error();
    if (!doc.ok()) return std::nullopt;
    return doc;
  }
};

hostTranslatorAddInC& stepTranslator(hostFixtureC& fx) {
  for (const auto& addIn : fx.host().addIns())
    if (addIn->classId() == kStepTranslatorClassId) return dynamic_cast<hostTranslatorAddInC&>(*addIn);
  throw std::runtime_error("no STEP translator");
}

int callsTo(hostFixtureC& fx, const std::string& member, const std::string& args = "") {
  int n = 0;
  for (const auto& e : fx.host().callLog().entries())
    n += e.member == member && (args.empty() || e.args.find(args) != std::string::npos) ? 1 : 0;
  return n;
}

// ---- the roads of an exchange file

TEST_F(Foreign, AStepOrIgesFileReplacesThePartAndTheBuildGoesOnInTheOpenedPart) {
  const std::string step = readBytes(stepFile);
  const std::string iges = readBytes(rewritten("Source.igs", hostShapeFormatE::iges));
  // After the import a 1 x 1 sketch on the XY plane (found by its position) is extruded 1 down:
  // 24 + 1 = 25 cm³, the box reaching z = -1. The plane must be the opened part's own.
  const std::string following =
      "SKETCH { NAME { \"After\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } SKETCHON { PLANE { \"XY\" } } "
      "LOOP { LINE { POINT { 0 0 } POINT { 1 0 } } LINE { POINT { 1 0 } POINT { 1 1 } } "
      "LINE { POINT { 1 1 } POINT { 0 1 } } LINE { POINT { 0 1 } POINT { 0 0 } } } } "
      "BASE { NAME { \"Foot\" } USED { \"After\" } TYP { EXTRUDE } PARAM { 1 1 0 } }";
  const struct {
    const char* name;
    const std::string& bytes;
    bool translatorMissing;
    int translatorOpens, silentOpens;
  } cases[] = {
      {"housing.STEP", step, false, 1, 0},  // the extension's case does not count
      {"housing.stp", step, true, 0, 1},
      {"part.ste", step, false, 1, 0},
      {"part.IGS", iges, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.translatorMissing) fx().host().faults().add("ApplicationAddIns.ItemById#*=E_INVALIDARG \"no such add-in\"");
    const size_t opensBefore = stepTranslator(fx()).opened.size();
    foreignBuildS b(fx(), c.name, c.bytes, following);
    const PartDocumentPtr replaced = b.p.doc;
    const size_t documentsBefore = fx().host().documents().size();
    fx().host().callLog().clear();
    commtest::LogCapture log;
    b.run();
    const auto lines = hostTools::entries(log);
    fx().host().faults().clear();

    EXPECT_FALSE(b.part.partDocument == replaced);
    EXPECT_TRUE(b.part.componentDefinition == b.part.partDocument.ComponentDefinition());
    // The replaced part is closed, the opened one listed in its place.
    EXPECT_EQ(fx().host().documents().size(), documentsBefore);
    EXPECT_EQ(stepTranslator(fx()).opened.size() - opensBefore, static_cast<size_t>(c.translatorOpens));
    if (c.translatorOpens) {
      const auto& opened = stepTranslator(fx()).opened.back();
      EXPECT_EQ(opened.contextType, 13058);
      ASSERT_EQ(opened.options.size(), 2u);
      EXPECT_EQ(opened.options[0].first, u"ImportAASP");
      EXPECT_EQ(static_cast<LONG>(opened.options[0].second), 1);
      EXPECT_EQ(opened.options[1].first, u"ImportAASPIndex");
      EXPECT_EQ(static_cast<LONG>(opened.options[1].second), 0);
      EXPECT_TRUE(fx().host().importUsesTranslator());
      EXPECT_EQ(hostTools::countOf(lines, u"Export using STP translator Add-In"), 1);
    }
    // Without the translator the open is silent, and the switch is off again afterwards.
    EXPECT_EQ(callsTo(fx(), "SilentOperation", "true"), c.silentOpens);
    EXPECT_EQ(callsTo(fx(), "SilentOperation", "false"), c.silentOpens);
    EXPECT_FALSE(fx().host().silent());
    EXPECT_EQ(hostTools::countOf(lines, u"Export without STP translator Add-In"), c.silentOpens);
    EXPECT_EQ(hostTools::countOf(lines, u"Level =50"), 0);
    EXPECT_TRUE(namesIn(temp).empty());

    EXPECT_EQ(b.part.componentDefinition.Features().NonParametricBaseFeatures().Count(), 1);
    EXPECT_EQ(b.part.componentDefinition.Features().ExtrudeFeatures().Count(), 1);
    const auto doc = b.saved(fx(), "Imported.ipt");
    ASSERT_TRUE(doc);
    const auto g = doc->geometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->solids, 1);
    EXPECT_NEAR(g->volume / (kBlockVolume + 1), 1.0, 1e-6);
    EXPECT_NEAR(g->box.min.z, -1.0, 1e-6);
    EXPECT_NEAR(g->box.max.x, 4.0, 1e-6);
  }
}

TEST_F(Foreign, BodiesOfAnAcisNamedFileBecomeOneColouredBaseFeatureOfThePartItself) {
  // Three copies of the block 10 cm apart, as body text under an ACIS name (the host reads it by
  // its content): one base feature of three bodies, 3 x 24 cm³, x from 0 to 24.
  const std::string bytes = readBytes(rewritten("three.brep", hostShapeFormatE::brep, 3));
  foreignBuildS b(fx(), "three.SAT", bytes);
  const double red[3] = {1, 0, 0};
  m3dFeatGenC(b.foreignNode(), 0).setFaceColor(red);
  fx().host().callLog().clear();
  b.run();
  EXPECT_TRUE(b.part.partDocument == b.p.doc);
  EXPECT_EQ(callsTo(fx(), "Update"), 1);
  EXPECT_EQ(callsTo(fx(), "Close"), 0);
  NonParametricBaseFeaturesPtr bases = b.p.def.Features().NonParametricBaseFeatures();
  ASSERT_EQ(bases.Count(), 1);
  EXPECT_EQ(std::u16string(PartFeaturePtr(bases.Item(1)).Appearance().Name()), u"KORVRGB-255-0-0");
  EXPECT_EQ(b.part.namedFeatures.count(), 0);  // not remembered by name
  EXPECT_TRUE(namesIn(temp).empty());
  const auto doc = b.saved(fx(), "Bodies.ipt");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->doc().baseFeatures.size(), 1u);
  EXPECT_EQ(doc->doc().baseFeatures[0].bodies, 3);
  EXPECT_EQ(doc->doc().baseFeatures[0].outputType, 90114);
  const auto g = doc->geometry();
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->volume / (3 * kBlockVolume), 1.0, 1e-6);
  EXPECT_NEAR(g->box.max.x, 24.0, 1e-6);
}

TEST_F(Foreign, AnUnknownExtensionIsAWarningOnlyAndItsFileIsRemoved) {
  foreignBuildS b(fx(), "a.x_t", readBytes(stepFile));
  commtest::LogCapture log;
  EXPECT_EQ(b.runForError(), "");
  const auto lines = hostTools::entries(log);
  EXPECT_EQ(hostTools::countOf(lines, kUnknownFormat), 1);
  EXPECT_EQ(hostTools::countOf(lines, u"Level =50"), 1);
  EXPECT_EQ(b.p.def.Features().Count(), 0);
  EXPECT_TRUE(b.part.partDocument == b.p.doc);
  EXPECT_TRUE(namesIn(temp).empty());
}

TEST_F(Foreign, AnImportTheHostRefusesIsAnExceptionAndItsFileIsRemoved) {
  // Bytes no reader takes, under each road's extension; and a translator that fails.
  const struct {
    const char* name;
    const char* fault;
  } cases[] = {
      {"broken.stp", ""},
      {"broken.stp", "ApplicationAddIns.ItemById#*=E_INVALIDARG"},
      {"broken.igs", ""},
      {"broken.sat", ""},
      {"block.stp", "TranslatorAddIn.Open#*=E_FAIL \"translator down\""},
  };
  const std::string step = readBytes(stepFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.fault);
    if (*c.fault) fx().host().faults().add(c.fault);
    foreignBuildS b(fx(), c.name, std::string(c.name).rfind("broken", 0) == 0 ? "ISO-10303-21; cut short" : step);
    commtest::LogCapture log;
    EXPECT_EQ(b.runForError(), "Exception foreign feature export failed");
    fx().host().faults().clear();
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(hostTools::countOf(lines, u"Source=Exception"), 1);
    EXPECT_EQ(hostTools::countOf(lines, kExportFailed), 1);
    EXPECT_FALSE(fx().host().silent());
    EXPECT_TRUE(namesIn(temp).empty());
  }
}

// ---- the temporary file

TEST_F(Foreign, AStoredNameWritesNothingOutsideTheTemporaryFolderAndNoFileThere) {
  // Files of the plain name already in the temporary folder and in its parent are neither
  // overwritten nor removed.
  std::ofstream(temp / "x", std::ios::binary) << "keep";
  std::ofstream(fx().target("x"), std::ios::binary) << "parent";
  const std::vector<std::string> tempBefore = namesIn(temp);
  for (const char* name : {"../x", "..\\x", "/etc/x", "C:\\x", "..\\..\\x", "temp/../../x"}) {
    SCOPED_TRACE(name);
    foreignBuildS b(fx(), name, readBytes(stepFile));
    const std::vector<std::string> parentBefore = namesIn(fx().targetDir());
    commtest::LogCapture log;
    EXPECT_EQ(b.runForError(), "");
    // The file was written (under a name of its own in the temporary folder) and removed again.
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(hostTools::countOf(lines, kUnknownFormat), 1);
    int written = 0;
    const std::u16string prefix = u"foreign feature export " + temp.u16string() + u"/x-";
    for (const std::u16string& l : lines) written += l.rfind(prefix, 0) == 0 ? 1 : 0;
    EXPECT_EQ(written, 1);
    EXPECT_EQ(namesIn(temp), tempBefore);
    EXPECT_EQ(namesIn(fx().targetDir()), parentBefore);
    EXPECT_EQ(readBytes(temp / "x"), "keep");
    EXPECT_EQ(readBytes(fx().target("x")), "parent");
  }
  EXPECT_FALSE(fs::exists("/etc/x-"));
}

TEST_F(Foreign, NodesWithoutUsableDataAreAnErrorThatLeavesThePartAsItWas) {
  const std::string step = readBytes(stepFile);
  const struct {
    const char* what;
    const char* name;
    bool data;
    int sizeChange;
    bool empty;  // the node has no children at all
  } cases[] = {
      {"no data", "block.stp", false, 0, false},
      {"a size beyond the data", "block.stp", true, 1, false},
      {"a size short of the data", "block.stp", true, -1, false},
      {"an empty name", "", true, 0, false},
      {"a name that is only a folder", "..", true, 0, false},
      {"an empty node", "", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    foreignBuildS b(fx(), c.name, c.data ? step : std::string());
    if (c.sizeChange) b.data().setSize(static_cast<int32_t>(step.size()) + c.sizeChange);
    if (c.empty) {
      const metaTreePtrT node = b.foreignNode();
      while (metaTreePtrT child = metaTreeGetFirstChild(node)) metaTreeReleaseNode(metaTreeDetach(child));
    }
    const size_t documentsBefore = fx().host().documents().size();
    commtest::LogCapture log;
    EXPECT_EQ(b.runForError(), "Error foreign feature export failed");
    const auto lines = hostTools::entries(log);
    EXPECT_EQ(hostTools::countOf(lines, u"Source=Error"), 1);
    EXPECT_EQ(hostTools::countOf(lines, kExportFailed), 1);
    EXPECT_EQ(hostTools::countOf(lines, u"Level =50"), 1);
    EXPECT_EQ(b.p.def.Features().Count(), 0);
    EXPECT_TRUE(b.part.partDocument == b.p.doc);
    EXPECT_EQ(fx().host().documents().size(), documentsBefore);
    EXPECT_TRUE(namesIn(temp).empty());
  }
}

}  // namespace
