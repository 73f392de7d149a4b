// The assembly builder against the host: members built through the reader as files of their own,
// inserted at their matrices, grounded, and the assembly saved and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/build3dassembly.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "KorvMetaApi/modelexchange/mclassinfo.h"

using namespace inventor;

namespace {

mzComStringC optionOf(metaTreePtrT docNode, const char* key) {
  mDocumentCreationOptionsC options(metaObjectC(docNode, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  return options.getSetting(mzComStringC(key), false).getValue();
}

// A stand-in for the part builder: a box of the size its "BoxSize" option gives (cm), saved as
// pool folder / "FileName" and recorded as the part builder records it. "Record" = "none" saves
// and records nothing; "replace" overwrites the last recorded name instead of appending.
class testPartC : public metaComC {
 public:
  testPartC() : metaComC(mzComStringC("PART")) {}
  void execute(metaReaderC* reader, metaTreePtrT node, void*) override {
    const metaTreePtrT part = metaTreeGetParent(node);
    invCreation3dS& context = *static_cast<invReader3dC*>(reader)->getBuildData()->localData->context;
    const mzComStringC full = mzComPathC(optionOf(part, "poolPath")).join(optionOf(part, "FileName")).toString();
    const std::string record = optionOf(part, "Record").toStdString();
    if (record == "none") return;
    if (record == "replace") {
      context.builtFiles.last() = full;
      return;
    }
    if (!std::filesystem::exists(full.toStdString())) {
      double x = 1, y = 1, z = 1;
      sscanf(optionOf(part, "BoxSize").toStdString().c_str(), "%lf %lf %lf", &x, &y, &z);
      PartDocumentPtr doc(context.application.Documents().Add(12290, u"", true));
      PartComponentDefinitionPtr def = doc.ComponentDefinition();
      TransientGeometryPtr tg = context.application.TransientGeometry();
      PlanarSketchPtr sketch = def.Sketches().Add(def.WorkPlanes().Item(3));
      sketch.SketchLines().AddAsTwoPointRectangle(tg.CreatePoint2d(0, 0), tg.CreatePoint2d(x, y));
      def.Features().ExtrudeFeatures().AddByDistanceExtent(sketch.Profiles().AddForSolid(), z, 20993, 20481);
      DocumentPtr(doc).SaveAs(full.toBstr(), false);
      DocumentPtr(doc).Close(true);
    }
    context.builtFiles.add(full);
  }
};

// Records, when the constraints would be built, which occurrence every meta member became; can
// move occurrences as constraints would.
struct matesProbeS {
  std::vector<std::u16string> memberOccurrences;  // occurrence name per member index; u"" for none
  std::vector<int32_t> positions;
  // Per placed occurrence (1-based position): unground it and move its origin along x by dx.
  std::vector<std::pair<int32_t, double>> moves;
};
class testMatesC : public metaComC {
 public:
  explicit testMatesC(matesProbeS& probe) : metaComC(mzComStringC("MATES")), m_probe(probe) {}
  void execute(metaReaderC*, metaTreePtrT, void* data) override {
    auto* assembly = static_cast<invAsmC*>(data);
    for (int32_t i = 0; i < assembly->getMembers().getCount(); ++i) {
      const ComponentOccurrencePtr occurrence = assembly->occurrenceOfMember(i);
      m_probe.memberOccurrences.push_back(occurrence ? std::u16string(occurrence.Name()) : u"");
      m_probe.positions.push_back(assembly->occurrencePositionOfMember(i));
    }
    ComponentOccurrencesPtr occurrences = assembly->assemblyDocument.ComponentDefinition().Occurrences();
    for (const auto& [position, dx] : m_probe.moves) {
      ComponentOccurrencePtr occurrence(occurrences.Item(position));
      occurrence.putGrounded(false);
      MatrixPtr m = occurrence.Transformation();
      m.SetCell(1, 4, m.Cell(1, 4) + dx);
      occurrence.SetTransformation(m);
    }
  }

 private:
  matesProbeS& m_probe;
};

std::string option(const std::string& key, std::string value) {
  for (size_t at = value.find('\\'); at != std::string::npos; at = value.find('\\', at + 2)) value.insert(at, 1, '\\');
  return "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
}
std::string translation(double x, double y, double z) {
  return "1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 1";
}

class AssemblyBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTools::useEngine();
    context.application = fx.application();
    local.context = &context;
    buildData.localData = &local;
    reader.setBuildData(&buildData);
    reader.registerHandler(new meta3dComAssC);
    reader.registerHandler(new testPartC);
  }
  std::string pool() const { return fx.targetDir().string(); }
  // A member holding a part (unit base 10: the matrix in cm).
  std::string part(const std::string& file, const std::string& mat, const std::string& extra = "",
                   bool negative = false) const {
    return "MEMBER { MAT { " + mat + " } PART { NAME { \"" + file + "\" } " + (negative ? "MTYP { NEG } " : "") +
           "PARTPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + option("FileName", file) +
           option("poolPath", pool()) + option("BoxSize", "1 2 3") + extra + "} } } } ";
  }
  std::string assembly(const std::string& members, const std::string& extra = "",
                       const std::string& file = "top.iam", const std::string& poolFolder = "") const {
    return "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + option("FileName", file) +
           option("poolPath", poolFolder.empty() ? pool() : poolFolder) + extra + "} } " + members + "}";
  }
  void run(const std::string& text, const std::function<void(m3dAsmC&)>& prepare = {}) {
    tree = std::make_unique<hostTools::treeC>(text);
    if (prepare) {
      m3dAsmC view(tree->node(), 0);
      prepare(view);
    }
    reader.exeNode(tree->node(), nullptr, 0);
  }
  std::vector<std::string> built() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < context.builtFiles.count(); ++i)
      out.push_back(std::filesystem::path(context.builtFiles[i].toStdString()).filename().string());
    return out;
  }
  std::vector<hostSavedOccurrenceS> occurrences(const std::string& file = "top.iam") const {
    savedDocC saved(fx.target(file));
    EXPECT_TRUE(saved.ok()) << saved.error();
    return saved.ok() ? saved.doc().occurrences : std::vector<hostSavedOccurrenceS>{};
  }
  static std::string fileOf(const hostSavedOccurrenceS& o) {
    return std::filesystem::path(std::u16string(o.file)).filename().string();
  }

  hostFixtureC fx;
  invCreation3dS context;
  invLocalData3dC local;
  invReaderDataS buildData;
  invReader3dC reader;
  std::unique_ptr<hostTools::treeC> tree;
};

TEST_F(AssemblyBuild, MembersAreBuiltFirstThenPlacedGroundedAndSavedWithTheAssembly) {
  // p1 at (5, 0, 0) cm; p2 turned 90 degrees about z (x axis along y) at (0, 0, 7) cm; the
  // negative part is a tool and is neither built nor placed.
  run(assembly(part("p1.ipt", translation(5, 0, 0)) + part("neg.ipt", translation(0, 0, 0), "", true) +
               part("p2.ipt", "0 1 0 0 -1 0 0 0 0 0 1 0 0 0 7 1")));
  EXPECT_EQ(built(), (std::vector<std::string>{"p1.ipt", "p2.ipt", "top.iam"}));
  EXPECT_FALSE(std::filesystem::exists(fx.target("neg.ipt")));

  const std::vector<hostSavedOccurrenceS> occ = occurrences();
  ASSERT_EQ(occ.size(), 2u);
  EXPECT_EQ(fileOf(occ[0]), "p1.ipt");
  EXPECT_EQ(fileOf(occ[1]), "p2.ipt");
  EXPECT_TRUE(occ[0].grounded);
  EXPECT_TRUE(occ[1].grounded);
  // Saved row by row: the origin is the last column, the axes the first three.
  EXPECT_DOUBLE_EQ(occ[0].matrix[0][3], 5.0);
  EXPECT_DOUBLE_EQ(occ[1].matrix[2][3], 7.0);
  EXPECT_DOUBLE_EQ(occ[1].matrix[1][0], 1.0);  // the member's x axis along the assembly's y
  EXPECT_DOUBLE_EQ(occ[1].matrix[0][1], -1.0);

  // Re-opened, the assembly shows the same placements; the 1 x 2 x 3 box of p2 turned about z
  // spans x from -2 to 0 and y from 0 to 1, lifted by 7.
  AssemblyDocumentPtr reopened(fx.application().Documents().Open(fx.target("top.iam").u16string(), true));
  ComponentOccurrencesPtr placed = reopened.ComponentDefinition().Occurrences();
  ASSERT_EQ(placed.Count(), 2);
  ComponentOccurrencePtr second(placed.Item(2));
  EXPECT_TRUE(second.Grounded());
  BoxPtr box = second.RangeBox();
  EXPECT_NEAR(box.MinPoint().X(), -2.0, 1e-6);
  EXPECT_NEAR(box.MaxPoint().Y(), 1.0, 1e-6);
  EXPECT_NEAR(box.MinPoint().Z(), 7.0, 1e-6);
  EXPECT_NEAR(box.MaxPoint().Z(), 10.0, 1e-6);
}

TEST_F(AssemblyBuild, ASubAssemblyIsBuiltByTheSameHandlerAndPlacedAsAMember) {
  // The sub-assembly holds p1 at (1, 0, 0) and sits at (0, 0, 5); the top's own p2 at (3, 0, 0).
  const std::string sub = assembly(part("p1.ipt", translation(1, 0, 0)), "", "sub.iam");
  run(assembly("MEMBER { MAT { " + translation(0, 0, 5) + " } " + sub + " } " + part("p2.ipt", translation(3, 0, 0))));
  EXPECT_EQ(built(), (std::vector<std::string>{"p1.ipt", "sub.iam", "p2.ipt", "top.iam"}));
  const std::vector<hostSavedOccurrenceS> top = occurrences();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(fileOf(top[0]), "sub.iam");
  EXPECT_DOUBLE_EQ(top[0].matrix[2][3], 5.0);
  EXPECT_EQ(fileOf(top[1]), "p2.ipt");
  const std::vector<hostSavedOccurrenceS> inner = occurrences("sub.iam");
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_DOUBLE_EQ(inner[0].matrix[0][3], 1.0);
}

TEST_F(AssemblyBuild, TheDwfOfAnAssemblyGoesToItsOwnPoolFolderNotItsSubAssemblys) {
  std::filesystem::create_directories(fx.target("sub"));
  const std::string sub = assembly(part("p1.ipt", translation(0, 0, 0)), "", "sub.iam", fx.target("sub").string());
  run(assembly("MEMBER { MAT { " + translation(0, 0, 0) + " } " + sub + " } ", option("CreateDWFOutput", "1")));
  EXPECT_TRUE(std::filesystem::exists(fx.target("sub/sub.iam")));
  EXPECT_TRUE(std::filesystem::exists(fx.target("top.dwf")));
  EXPECT_FALSE(std::filesystem::exists(fx.target("sub/top.dwf")));
}

TEST_F(AssemblyBuild, ARefusedMatrixIsCleanedAndTriedOnceMoreAndTheCleanedOneIsKept) {
  // First member: the host refuses the first insertion once (injected); its 1e-17 entries are
  // then zero in the matrix kept. Second member: an x axis 4e-6 off, which the host's rigid-motion
  // rule refuses; cleaned it is the identity turn. Third: axes 45 degrees apart stay refused after
  // cleaning and the member is left out with a warning, which the context's message keeps.
  fx.host().faults().add("ComponentOccurrences.Add#1=E_FAIL \"refused\"");
  run(assembly(part("a.ipt", "1 1e-17 0 0 -1e-17 1 0 0 0 0 1 0 1 2 3 1") +
               part("b.ipt", "1 4e-6 0 0 0 1 0 0 0 0 1 0 0 0 4 1") +
               part("c.ipt", "1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1") + part("d.ipt", translation(9, 0, 0))));
  EXPECT_EQ(built(), (std::vector<std::string>{"a.ipt", "b.ipt", "c.ipt", "d.ipt", "top.iam"}));
  const std::vector<hostSavedOccurrenceS> occ = occurrences();
  ASSERT_EQ(occ.size(), 3u);
  EXPECT_EQ(fileOf(occ[0]), "a.ipt");
  EXPECT_EQ(occ[0].matrix[1][0], 0.0);  // was 1e-17
  EXPECT_EQ(occ[0].matrix[0][1], 0.0);
  EXPECT_DOUBLE_EQ(occ[0].matrix[2][3], 3.0);
  EXPECT_EQ(fileOf(occ[1]), "b.ipt");
  EXPECT_EQ(occ[1].matrix[1][0], 0.0);  // was 4e-6
  EXPECT_EQ(fileOf(occ[2]), "d.ipt");
  EXPECT_DOUBLE_EQ(occ[2].matrix[0][3], 9.0);
  EXPECT_NE(context.message.toStdString().find("c.ipt could not be added to the assembly"), std::string::npos)
      << context.message.toStdString();
}

TEST_F(AssemblyBuild, SkippedMembersShiftNoLaterMemberOccurrence) {
  // Members: 0 negative, 1 refused twice, 2 records nothing, 3 placed, 4 overwrites the last
  // recorded name (which must stay 3's), 5 placed. The constraint builder sees member 3 and 5 as
  // the first and second occurrences; every other member as none.
  matesProbeS probe;
  reader.registerHandler(new testMatesC(probe));
  run(assembly(part("n.ipt", translation(0, 0, 0), "", true) + part("bad.ipt", "1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1") +
                   part("none.ipt", translation(0, 0, 0), option("Record", "none")) +
                   part("m3.ipt", translation(1, 0, 0)) +
                   part("m4.ipt", translation(0, 0, 0), option("Record", "replace")) +
                   part("m5.ipt", translation(2, 0, 0)) + "MATES { } ",
               option("UseAsmMates", "1")));
  EXPECT_EQ(built(), (std::vector<std::string>{"bad.ipt", "m3.ipt", "m5.ipt", "top.iam"}));
  ASSERT_EQ(probe.positions, (std::vector<int32_t>{0, 0, 0, 1, 0, 2}));
  EXPECT_TRUE(probe.memberOccurrences[3].find(u"m3") == 0);
  EXPECT_TRUE(probe.memberOccurrences[5].find(u"m5") == 0);
  const std::vector<hostSavedOccurrenceS> occ = occurrences();
  ASSERT_EQ(occ.size(), 2u);
  EXPECT_EQ(fileOf(occ[0]), "m3.ipt");
  EXPECT_EQ(fileOf(occ[1]), "m5.ipt");
}

TEST_F(AssemblyBuild, AfterTheConstraintsOnlyUngroundedLaterOccurrencesThatMovedArePutBack) {
  // Moves along x: the first occurrence by 1 (never put back), the second by 0.0002 (put back),
  // the third by 0.00005 (within the tolerance: stays moved).
  matesProbeS probe;
  probe.moves = {{1, 1.0}, {2, 0.0002}, {3, 0.00005}};
  reader.registerHandler(new testMatesC(probe));
  run(assembly(part("a.ipt", translation(0, 0, 0)) + part("b.ipt", translation(10, 0, 0)) +
                   part("c.ipt", translation(20, 0, 0)) + "MATES { } ",
               option("UseAsmMates", "1")));
  const std::vector<hostSavedOccurrenceS> occ = occurrences();
  ASSERT_EQ(occ.size(), 3u);
  EXPECT_NEAR(occ[0].matrix[0][3], 1.0, 1e-12);
  EXPECT_NEAR(occ[1].matrix[0][3], 10.0, 1e-12);
  EXPECT_NEAR(occ[2].matrix[0][3], 20.00005, 1e-12);
  EXPECT_FALSE(occ[1].grounded);  // put back, still as the constraints left its flag
}

TEST_F(AssemblyBuild, WithoutUseAsmMatesNoConstraintHandlerRuns) {
  matesProbeS probe;
  reader.registerHandler(new testMatesC(probe));
  run(assembly(part("a.ipt", translation(0, 0, 0)) + "MATES { } ", option("UseAsmMates", "0")));
  EXPECT_TRUE(probe.positions.empty());
  EXPECT_EQ(occurrences().size(), 1u);
}

TEST_F(AssemblyBuild, AnAssemblyThatExistsIsNotBuiltAgainOnlyRecorded) {
  run(assembly(part("a.ipt", translation(0, 0, 0))));
  const auto first = std::filesystem::last_write_time(fx.target("top.iam"));
  context.builtFiles.clear();
  run(assembly(part("other.ipt", translation(0, 0, 0))));
  EXPECT_EQ(built(), (std::vector<std::string>{"top.iam"}));
  EXPECT_FALSE(std::filesystem::exists(fx.target("other.ipt")));
  EXPECT_EQ(std::filesystem::last_write_time(fx.target("top.iam")), first);
}

TEST_F(AssemblyBuild, FileNamesThatLeaveThePoolFolderAreRefusedBeforeAnythingIsBuilt) {
  for (const std::string name : {"../up.iam", "sub/../../up.iam", "/tmp/abs.iam", "C:\\abs.iam", "..\\up.iam"}) {
    SCOPED_TRACE(name);
    context.builtFiles.clear();
    try {
      run(assembly(part("a.ipt", translation(0, 0, 0)), "", name));
      ADD_FAILURE() << "accepted";
    } catch (const errorC& e) {
      SUCCEED();
      EXPECT_NE(e.text().toStdString().find("must name a file inside the pool folder"), std::string::npos);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(built().empty());
  }
  EXPECT_TRUE(fx.targetFiles().empty());
}

TEST_F(AssemblyBuild, AFailureAfterTheDocumentExistsClosesItAndLetsTheHostSolveAgain) {
  // The virtual-component material is made nowhere: the host refuses the new asset.
  fx.host().faults().add("Assets.Add#*=E_FAIL \"refused\"");
  EXPECT_THROW(run(assembly(part("a.ipt", translation(0, 0, 0)), option("VirtualComponentMaterial", "Nowhere"))),
               _com_error);
  EXPECT_EQ(built(), (std::vector<std::string>{"a.ipt"}));
  EXPECT_FALSE(std::filesystem::exists(fx.target("top.iam")));
  // The member part stays open as the host keeps a placed file's definition; no assembly does.
  for (int32_t i = 1; i <= fx.application().Documents().Count(); ++i)
    EXPECT_NE(DocumentPtr(fx.application().Documents().Item(i)).DocumentType(), 12291);
  EXPECT_FALSE(fx.application().AssemblyOptions().DeferUpdate());
}

TEST_F(AssemblyBuild, AMassTheHostRefusesIsAWarningAndOnlyAPositiveNumberIsSet) {
  // Every put of the mass is refused; only a mass that is a number above 0 tries one.
  fx.host().faults().add("MassProperties.Mass#*=E_FAIL \"refused\"");
  struct caseS {
    const char* mass;
    bool warned;
  };
  for (const caseS c : {caseS{"2.5", true}, caseS{"0", false}, caseS{"-1", false}, caseS{"abc", false}}) {
    SCOPED_TRACE(c.mass);
    context.builtFiles.clear();
    context.message = mzComStringC();
    std::filesystem::remove(fx.target("top.iam"));
    run(assembly(part("a.ipt", translation(0, 0, 0))), [&](m3dAsmC& a) {
      m3dDocAttrC attrs = a.getAttributes();
      setClassificationInfo(attrs, mzComStringC((std::string("DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { \"brx\" } "
                                                             "DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { "
                                                             "\"BRXPHYPROP\" } DOCCLASSIFYVARLIST { DOCCLASSIFYVARINFO "
                                                             "{ VARNAME { \"BRXMASSEXACT\" } VALUE { \"") +
                                                 c.mass + "\" } } } } } } }")
                                                    .c_str()));
    });
    EXPECT_TRUE(savedDocC(fx.target("top.iam")).ok());
    EXPECT_EQ(context.message.toStdString().find("could not be set") != std::string::npos, c.warned)
        << context.message.toStdString();
  }
}

TEST_F(AssemblyBuild, AVirtualComponentMaterialIsTheDocumentsOrALibraryCopyOrMadeNew) {
  DocumentPtr doc = fx.application().Documents().Add(12291, u"", true);
  AssemblyDocumentPtr assembly(doc);
  meta3dComAssC builder;
  const int32_t before = assembly.MaterialAssets().Count();
  AssetPtr steel = builder.createMaterial(mzComStringC("Steel"), assembly);  // from the library
  AssetPtr made = builder.createMaterial(mzComStringC("KorvTestAlloy"), assembly);  // nowhere: new
  EXPECT_EQ(std::u16string(steel.Name()), u"Steel");
  EXPECT_EQ(std::u16string(made.Name()), u"KorvTestAlloy");
  EXPECT_EQ(assembly.MaterialAssets().Count(), before + 2);
  // Asked again, both are the document's own: nothing is added.
  EXPECT_EQ(std::u16string(builder.createMaterial(mzComStringC("Steel"), assembly).Name()), u"Steel");
  builder.createMaterial(mzComStringC("KorvTestAlloy"), assembly);
  EXPECT_EQ(assembly.MaterialAssets().Count(), before + 2);
  doc.Close(true);
}

// The display name is set whatever the option holds, also when it is empty or missing.
TEST_F(AssemblyBuild, TheDisplayNameIsSetAlsoWhenEmpty) {
  const struct {
    const char* file;
    std::string option;
    const char* put;
  } cases[] = {{"named.iam", option("DisplayName", "Rack 3"), "\"Rack 3\""},
               {"empty.iam", option("DisplayName", ""), "\"\""},
               {"missing.iam", "", "\"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fx.host().callLog().clear();
    run(assembly(part("a.ipt", translation(0, 0, 0)), c.option, c.file));
    std::vector<std::string> puts;
    for (const auto& e : fx.host().callLog().entries())
      if (e.member == "DisplayName" && e.kind == DISPATCH_PROPERTYPUT) puts.push_back(e.args);
    EXPECT_EQ(puts, std::vector<std::string>{c.put});
    EXPECT_TRUE(savedDocC(fx.target(c.file)).ok());
  }
}

}  // namespace
