// The parametric builder against the host: the table-driven part of three variants (part number,
// member names, the columns that differ, suppression of a feature a variant lacks, the default
// row, a member's geometry), the callbacks around the build and the host's user interaction.
#include <cmath>
#include <numbers>

#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/tests/host/parametric_kit.h"
#include "platform/inventor/excel/excel.h"

using namespace inventor;
using namespace paramKit;
using hostPartKit::nearRel;
namespace fs = std::filesystem;

namespace {

// A block whose width varies (40, 50, 60 mm; height 20, depth 10) with a pin on top (radius 5,
// height 30 at z = 10) that variant B lacks.
docS blockWithPin() {
  docS d;
  d.features.push_back({"Body", "Cuboid", {"Width", "Height", "Depth", "Negative"},
                        {std::vector<double>{40, 20, 10, 0}, std::vector<double>{50, 20, 10, 0},
                         std::vector<double>{60, 20, 10, 0}},
                        {posS{}}});
  d.features.push_back({"Pin", "Cylinder", {"Radius", "Height", "Negative"},
                        {std::vector<double>{5, 30, 0}, std::nullopt, std::vector<double>{5, 30, 0}},
                        {posS{0, 0, 10}}});
  return d;
}

using ParametricBuilder = ParametricTest;

TEST_F(ParametricBuilder, ThreeVariantsBecomeATableDrivenPartWithTheirOwnDimensions) {
  bool seen = false;
  ASSERT_EQ(build(blockWithPin(), [&](PartDocumentPtr& p) {
              seen = true;
              // The part itself is variant A: 4 x 2 x 1 cm and the pin, pi 0.5^2 3.
              EXPECT_TRUE(nearRel(p.ComponentDefinition().MassProperties().Volume(), 8 + std::numbers::pi * 0.25 * 3, 1e-9));
              iPartFactoryPtr factory = p.ComponentDefinition().iPartFactory();
              ASSERT_EQ(factory.TableRows().Count(), 3);
              EXPECT_EQ(str(factory.DefaultRow().MemberName()), u"B");

              // Each member has its row's dimensions: B 5 x 2 x 1 without the pin, C 6 x 2 x 1 with it.
              const struct {
                long row;
                const char16_t* member;
                double volume;
              } members[] = {{2, u"B", 10.0}, {3, u"C", 12 + std::numbers::pi * 0.25 * 3}};
              for (const auto& m : members) {
                PartDocumentPtr made(factory.CreateMember(_variant_t(m.row)));
                savedDocC member(fs::path(str(made.FullFileName())));
                ASSERT_TRUE(member.ok()) << member.error();
                ASSERT_TRUE(member.geometry());
                EXPECT_TRUE(nearRel(member.geometry()->volume, m.volume, 1e-9))
                  << hostUtf8(m.member) << ": " << member.geometry()->volume;
                EXPECT_EQ(std::u16string(_bstr_t(member.property(u"Design Tracking Properties", u"Part Number"))),
                        m.member);
              }
            }),
            1);
  EXPECT_TRUE(seen);
  const fs::path file = fx().target("block.ipt");
  ASSERT_EQ(m_context.builtFiles.count(), 1);
  EXPECT_EQ(fs::path(m_context.builtFiles[0].toStdString()), file);

  savedDocC saved(file);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(std::u16string(_bstr_t(saved.property(u"Design Tracking Properties", u"Part Number"))), u"A");
  // The columns that differ: the width's half-size dimension and the pin's suppression parameter;
  // the constant depth, height and pin dimensions write none (B repeats A's pin values).
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][0], u"Member");
  EXPECT_EQ(rows[0][3], u"IsSuppressed");
  const std::u16string widthName = rows[0][2];
  EXPECT_FALSE(widthName.empty());
  EXPECT_EQ(rows[1], (std::vector<std::u16string>{u"A-01", u"A-01", u"20 mm", u"0"}));
  EXPECT_EQ(rows[2], (std::vector<std::u16string>{u"B", u"B", u"25 mm", u"1"}));
  EXPECT_EQ(rows[3], (std::vector<std::u16string>{u"C", u"C", u"30 mm", u"0"}));
  EXPECT_EQ(saved.doc().tableDefaultRow, 2);  // "SELECTEDINSTANCE" B

}

// The host's user interaction is off around the part build only, and on again when it throws.
TEST_F(ParametricBuilder, UserInteractionIsOffDuringTheBuildAndOnAgainAfterAFailure) {
  auto interactionCalls = [&] {
    std::vector<std::string> seen;
    for (const auto& e : fx().host().callLog().entries())
      if ((e.member == "InteractionOff" && e.kind == DISPATCH_PROPERTYPUT) || e.member == "CreateFactory")
        seen.push_back(e.member + " " + e.args);
    return seen;
  };
  ASSERT_EQ(build(blockWithPin()), 1);
  const auto seen = interactionCalls();
  EXPECT_EQ(seen, (std::vector<std::string>{"InteractionOff true", "CreateFactory ", "InteractionOff false"}));
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());

  // A host failure inside the build: the error reaches the caller, the interaction is back on and
  // the part is closed unsaved.
  fx().host().callLog().clear();
  ASSERT_TRUE(fx().host().faults().add("iPartFactory.ExcelWorkSheet#1=E_FAIL"));
  docS failing = blockWithPin();
  failing.fileName = "failing.ipt";
  EXPECT_THROW(build(failing), _com_error);
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
  EXPECT_EQ(fx().application().Documents().Count(), 0);
  EXPECT_FALSE(fs::exists(fx().target("failing.ipt")));
  EXPECT_EQ(interactionCalls(), (std::vector<std::string>{"InteractionOff true", "CreateFactory ", "InteractionOff false"}));
}

TEST_F(ParametricBuilder, ARootModelWithoutInstancesIsRefusedWithAClearError) {
  docS d;
  d.variants.clear();
  try {
    build(d);
    FAIL() << "built";
  } catch (const errorC& e) {
    EXPECT_NE(e.text().toStdString().find("no variants"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
  EXPECT_EQ(fx().application().Documents().Count(), 0);
}

// A file name that would leave the pool folder is refused before anything is made; a pool folder
// that does not exist yet is made for the save.
TEST_F(ParametricBuilder, TheFileNameStaysInsideThePoolFolderWhichIsMadeWhenMissing) {
  for (const char* bad : {"../escaped.ipt", "/tmp/escaped.ipt", "C:\\escaped.ipt"}) {
    docS d = blockWithPin();
    d.fileName = bad;
    EXPECT_THROW(build(d), errorC) << bad;
    EXPECT_EQ(fx().application().Documents().Count(), 0) << bad;
  }
  EXPECT_FALSE(fs::exists(fx().targetDir().parent_path() / "escaped.ipt"));

  docS d = blockWithPin();
  d.pool = (fx().targetDir() / "new" / "pool").string();
  m_tree = std::make_unique<hostTools::treeC>(d.text());
  ASSERT_EQ(InvParametric::InvParametricBuilder().build3d(m_tree->node(), m_context), 1);
  EXPECT_TRUE(fs::exists(fx().targetDir() / "new" / "pool" / "block.ipt"));
}

// A callback whose run fails stops the build with the callback's own exception, unchanged; a stop
// before the build leaves the host untouched, one after it the saved part.
TEST_F(ParametricBuilder, AFailedCallbackStopsTheBuild) {
  using namespace script_fixture;
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  api().addFailure(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, 1, "Catalogue script", "Stopped", 7);
  docS d = blockWithPin();
  d.fileName = "stopped.ipt";
  std::string text = d.text();
  auto withCallback = [](std::string t, const char* point) {
    const std::string at = "CREAOPTSETS { ";
    return t.insert(t.find(at) + at.size(),
                    std::string("CREAOPTSET { KEY { \"") + point + "\" } VAL { \"Module." + point + "\" } } ");
  };
  for (const char* point : {"AppBeforeCreate", "AppAfterCreate"}) {
    docS doc = d;
    doc.pool = fx().targetDir().string();
    hostTools::treeC tree(withCallback(doc.text(), point));
    try {
      InvParametric::InvParametricBuilder().build3d(tree.node(), m_context);
      FAIL() << point;
    } catch (const mzComPtrT<mzIException>& e) {
      const ExceptionParts parts = partsOf(e);
      EXPECT_EQ(parts.source, u"Catalogue script");
      EXPECT_EQ(parts.description, u"Stopped");
      EXPECT_EQ(parts.code, 7);
    }
    EXPECT_FALSE(fx().application().InputSettings().InteractionOff());
    if (std::string(point) == "AppBeforeCreate") {
      EXPECT_EQ(fx().application().Documents().Count(), 0) << "nothing made before the stop";
      EXPECT_TRUE(fx().targetFiles().empty());
    } else {
      EXPECT_TRUE(fs::exists(fx().target("stopped.ipt"))) << "the finished part stays";
    }
  }
}

}  // namespace

namespace {

// A feature placed differently in one variant sketches on a coordinate system whose offsets are
// table columns: only the X offset differs, so it is the one column, and B's member is moved.
TEST_F(ParametricBuilder, AMovedVariantIsPlacedThroughACoordinateSystem) {
  docS d;
  d.variants = {"A", "B"};
  d.features.push_back({"Body", "Cuboid", {"Width", "Height", "Depth"},
                        {std::vector<double>{40, 20, 10}, std::vector<double>{40, 20, 10}},
                        {posS{0, 0, 0}, posS{50, 0, 0}}});
  bool seen = false;
  ASSERT_EQ(build(d, [&](PartDocumentPtr& p) {
              seen = true;
              PartDocumentPtr made(p.ComponentDefinition().iPartFactory().CreateMember(_variant_t(2L)));
              savedDocC member(fs::path(str(made.FullFileName())));
              ASSERT_TRUE(member.ok()) << member.error();
              ASSERT_TRUE(member.geometry());
              EXPECT_NEAR(member.geometry()->box.min.x, 3.0, 1e-9);  // about x = 5 cm
              EXPECT_NEAR(member.geometry()->box.max.x, 7.0, 1e-9);
              EXPECT_TRUE(nearRel(member.geometry()->volume, 8.0, 1e-9));
            }),
            1);
  EXPECT_TRUE(seen);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  const auto& rows = saved.doc().tableRows;
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[1][2], u"0 mm");
  EXPECT_EQ(rows[2][2], u"50 mm");
  ASSERT_TRUE(saved.geometry());
  EXPECT_NEAR(saved.geometry()->box.min.x, -2.0, 1e-9);  // 4 cm wide about x = 0
}

}  // namespace

namespace {

// Both callbacks run in order around the build; one that renames the part (its "FileName") makes
// the renamed file, which it made, the build's last result, in the same pool folder.
TEST_F(ParametricBuilder, ACallbackRenamingThePartChangesTheLastResultFile) {
  using namespace script_fixture;
  docS d = blockWithPin();
  d.pool = fx().targetDir().string();
  std::string text = d.text();
  const std::string at = "CREAOPTSETS { ";
  text.insert(text.find(at) + at.size(),
              "CREAOPTSET { KEY { \"AppBeforeCreate\" } VAL { \"Module.Before\" } } "
              "CREAOPTSET { KEY { \"AppAfterCreate\" } VAL { \"Module.After\" } } ");
  hostTools::treeC tree(text);
  std::vector<std::string> codes;
  std::vector<bool> interactionOff;
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [&](korvScriptCallS& call) -> uint32_t {
    codes.push_back((*call.arguments)[0].asString().toStdString());
    interactionOff.push_back(fx().application().InputSettings().InteractionOff());
    if (codes.back() == "Module.After") {
      fs::copy_file(fx().target("block.ipt"), fx().target("renamed.ipt"));  // as a renaming script does
      mDocumentCreationOptionsC options(metaObjectC(tree.node(), 0).findChild(mDocumentCreationOptionsC::keyName()), 0);
      options.getSetting(mzComStringC("FileName"), false).setValue(mzComStringC("renamed.ipt"));
    }
    return 0;
  });
  ASSERT_EQ(InvParametric::InvParametricBuilder().build3d(tree.node(), m_context), 1);
  EXPECT_EQ(codes, (std::vector<std::string>{"Module.Before", "Module.After"}));
  EXPECT_EQ(interactionOff, (std::vector<bool>{false, false}));
  ASSERT_EQ(m_context.builtFiles.count(), 1);
  EXPECT_EQ(fs::path(m_context.builtFiles[0].toStdString()), fx().target("renamed.ipt"));
  EXPECT_TRUE(fs::exists(fx().target("block.ipt")));  // saved before the rename
}

}  // namespace

namespace {

// A feature of a type without a primitive is left out; the rest is built.
TEST_F(ParametricBuilder, AFeatureOfAnotherTypeIsSkipped) {
  docS d = blockWithPin();
  d.features[1].type = "Spline";
  ASSERT_EQ(build(d), 1);
  savedDocC saved(fx().target("block.ipt"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved.geometry());
  EXPECT_TRUE(nearRel(saved.geometry()->volume, 8.0, 1e-9));  // the block alone
  EXPECT_EQ(saved.doc().tableRows[0].size(), 3u);              // the width; no suppression column
}

}  // namespace
