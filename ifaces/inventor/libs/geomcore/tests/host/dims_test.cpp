// Custom dimensions built by their handler into a host part (and an assembly), saved and read
// back: the chosen view, the texts shown in place of the measured value, the orientation codes,
// the work points the dimension is measured between, the release switch, and bad input.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ifaces/inventor/libs/geomcore/tests/host/items_kit.h"

using namespace inventor;
using hostTools::treeC;
using savedDimT = hostSavedPartDataS::dimensionS;

namespace {

class CustomDims : public ::testing::Test {
 protected:
  void SetUp() override { hostTools::useEngine(); }
};

struct viewS {
  int number;
  std::string text;
  double tx, ty, tz;  // text position
};

std::string point(double x, double y, double z) {
  return "{ " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " }";
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// One point-to-point dimension between (ax, ay, az) and (bx, by, bz).
std::string dimension(const std::string& type, const std::vector<viewS>& views, double ax = 0, double ay = 0,
                      double az = 0, double bx = 4, double by = 0, double bz = 0) {
  std::string t = "ANNOCUSTDIMP2P { ANNOCUSTDIMTYPE { " + inQuotes(type) + " } ANNOCUSTDIMREFPOINTS {" +
                  " ANNOCUSTDIMREFPOINT { POINT3D " + point(ax, ay, az) + " }" +
                  " ANNOCUSTDIMREFPOINT { POINT3D " + point(bx, by, bz) + " } } ANNOCUSTDIMVIEWLIST {";
  for (const viewS& v : views)
    t += " ANNOCUSTDIMVIEW { VIEWNR { " + std::to_string(v.number) + " } VIEWTEXT { " + inQuotes(v.text) +
         " } ANNOCUSTOMDIMVIEWTEXTPOST " + point(v.tx, v.ty, v.tz) + " }";
  return t + " } }";
}

std::string partText(const std::string& dims) {
  return "PART { ANNOTATIONSETS { ANNOTATIONSETCUSTOMDIM { " + dims + " } } }";
}

struct dimReaderS : invReader3dC {
  explicit dimReaderS(const mzBuildProfileS& profile = mzBuildProfile()) {
    registered = registerCustomDimensionHandler(*this, profile);
  }
  bool registered = false;
};

// Runs the annotation sets of the text through the reader into the document.
void build(metaReaderC& reader, const treeC& tree, const hostPtrC& document) {
  const metaTreePtrT sets = metaObjectC(tree.node(), 0).findChild(mzComStringC("ANNOTATIONSETS"));
  ASSERT_TRUE(sets);
  reader.execute(metaTreeGetFirstChild(sets), document.GetInterfacePtr());
}

std::vector<savedDimT> savedDimensions(const hostFixtureC& fx, const PartDocumentPtr& doc, const std::string& file) {
  doc.SaveAs(fx.target(file).u16string(), false);
  savedDocC saved(fx.target(file));
  EXPECT_TRUE(saved.ok()) << saved.error();
  if (!saved.ok()) return {};
  const auto data = saved.partData();
  EXPECT_TRUE(data);
  return data ? data->dimensions : std::vector<savedDimT>{};
}

TEST_F(CustomDims, TheFirstOfTheSmallestViewNumbersBelowSixIsShown) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  // Views 7, 3, 3, 5: the second is shown. Views 6 and 9: none, and no dimension, but its two
  // work points are made all the same.
  treeC tree(partText(dimension("", {{7, "A", 1, 1, 1}, {3, "B", 2, 5, 7}, {3, "C", 3, 3, 3}, {5, "D", 4, 4, 4}}) +
                      " " + dimension("", {{6, "E", 0, 0, 0}, {9, "F", 0, 0, 0}})));
  const int32_t planesBefore = p.def.WorkPlanes().Count();
  dimReaderS reader;
  build(reader, tree, p.doc);

  EXPECT_EQ(p.def.WorkPoints().Count(), 1 + 4);  // the origin point and two per dimension
  ASSERT_EQ(p.def.WorkPlanes().Count(), planesBefore + 1);
  // View 3 turns x onto z: the plane through the origin spanned by (0, 0, 1) and (0, 1, 0).
  const WorkPlanePtr plane(p.def.WorkPlanes().Item(planesBefore + 1));
  const UnitVectorPtr normal = plane.Plane().Normal();
  EXPECT_NEAR(std::fabs(normal.X()), 1.0, 1e-12);
  EXPECT_NEAR(plane.Plane().DistanceTo(p.tg.CreatePoint(0, 0, 0)), 0.0, 1e-12);

  const auto dims = savedDimensions(fx, p.doc, "Views.ipt");
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(dims[0].text, "B");
  EXPECT_TRUE(dims[0].hideValue);
  EXPECT_EQ(dims[0].textPoint.x, 2);
  EXPECT_EQ(dims[0].textPoint.y, 5);
  EXPECT_EQ(dims[0].textPoint.z, 7);
  EXPECT_EQ(dims[0].plane, hostUtf8(std::u16string(plane.Name())));
}

TEST_F(CustomDims, OnlyAWholePlainNumberShowsTheMeasuredValue) {
  const struct {
    const char* text;
    bool plain;
  } cases[] = {
      {"12", true},      {"12.5", true},   {".5", true},      {"007", true},    {"M12", false},
      {"1 2", false},    {"12 mm", false}, {"12,5", false},   {"1.2.3", false}, {"x12.5", false},
      {"12.5x", false},  {"Ø 10", false},  {"abc", false},    {"", false},      {"BRXMATCH", false},
  };
  std::string dims;
  for (const auto& c : cases) dims += dimension("", {{0, c.text, 0, 1, 0}}) + " ";
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(partText(dims));
  dimReaderS reader;
  build(reader, tree, p.doc);

  const auto saved = savedDimensions(fx, p.doc, "Texts.ipt");
  ASSERT_EQ(saved.size(), std::size(cases));
  for (size_t i = 0; i < saved.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(saved[i].hideValue, !c.plain) << '"' << c.text << '"';
    EXPECT_EQ(saved[i].text, c.plain ? "" : c.text) << '"' << c.text << '"';
  }
}

TEST_F(CustomDims, TheOrientationIsTakenFromTheExactTypeText) {
  const struct {
    const char* type;
    int32_t code;
  } cases[] = {{"HORIZONTAL", 0xEB02}, {"VERTICAL", 0xEB03}, {"horizontal", 0xEB01}, {"LIN", 0xEB01}, {"", 0xEB01}};
  std::string dims;
  for (const auto& c : cases) dims += dimension(c.type, {{1, "5", 0, 0, 0}}) + " ";
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(partText(dims));
  dimReaderS reader;
  build(reader, tree, p.doc);
  const auto saved = savedDimensions(fx, p.doc, "Types.ipt");
  ASSERT_EQ(saved.size(), std::size(cases));
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].type, cases[i].code) << cases[i].type;
}

TEST_F(CustomDims, TheDimensionIsMeasuredBetweenFixedWorkPointsAtItsReferencePoints) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(partText(dimension("VERTICAL", {{4, "25", 1, 2, 3}}, 1, 2, 3, 1, 2, 28)));
  dimReaderS reader;
  build(reader, tree, p.doc);

  ASSERT_EQ(p.def.WorkPoints().Count(), 3);
  const WorkPointPtr a(p.def.WorkPoints().Item(2)), b(p.def.WorkPoints().Item(3));
  EXPECT_EQ(a.Point().X(), 1);
  EXPECT_EQ(a.Point().Y(), 2);
  EXPECT_EQ(a.Point().Z(), 3);
  EXPECT_EQ(b.Point().Z(), 28);

  const auto saved = savedDimensions(fx, p.doc, "Points.ipt");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_FALSE(saved[0].hideValue);  // "25": the measured value, 28 - 3, is shown
  ASSERT_EQ(saved[0].intents.size(), 2u);
  EXPECT_EQ(saved[0].intents[0].entity, "workPoint");
  EXPECT_EQ(saved[0].intents[0].ref, hostUtf8(std::u16string(a.Name())));
  EXPECT_EQ(saved[0].intents[1].ref, hostUtf8(std::u16string(b.Name())));
}

TEST_F(CustomDims, AnAssemblyGetsItsDimensionInItsOwnAnnotations) {
  hostFixtureC fx;
  ApplicationPtr app = fx.application();
  AssemblyDocumentPtr assembly(app.Documents().Add(12291, u"", true));
  treeC tree(partText(dimension("HORIZONTAL", {{2, "M8", 0, 0, 1}})));
  dimReaderS reader;
  build(reader, tree, assembly);
  const AssemblyComponentDefinitionPtr def = assembly.ComponentDefinition();
  EXPECT_EQ(def.ModelAnnotations().ModelDimensions().LinearModelDimensions().Count(), 1);
  EXPECT_EQ(def.WorkPoints().Count(), 1 + 2);
}

TEST_F(CustomDims, ReleasesBefore2018BuildNone) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(partText(dimension("", {{0, "12", 0, 0, 0}})));
  mzBuildProfileS older = mzBuildProfile();
  older.hostRelease = 2017;
  older.hostMajorVersion = 21;
  older.customDimensions = false;
  dimReaderS before2018(older);
  EXPECT_FALSE(before2018.registered);
  build(before2018, tree, p.doc);  // the set is skipped like any node without a handler
  EXPECT_EQ(p.def.WorkPoints().Count(), 1);
  EXPECT_TRUE(savedDimensions(fx, p.doc, "Older.ipt").empty());

  dimReaderS current;  // the build's own release, 2021
  EXPECT_TRUE(current.registered);
  build(current, tree, p.doc);
  EXPECT_EQ(savedDimensions(fx, p.doc, "Current.ipt").size(), 1u);
}

TEST_F(CustomDims, BadInputGivesClearErrorsOrNothing) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  dimReaderS reader;
  // Another key in the set is passed over; a dimension without reference points or views is
  // measured from the origin to the origin and has no view, so it makes its two points only.
  treeC odd(partText("ANNOTATIONTEXT { FACD { \"x\" } } ANNOCUSTDIMP2P { }"));
  build(reader, odd, p.doc);
  EXPECT_EQ(p.def.WorkPoints().Count(), 3);
  EXPECT_EQ(p.def.ModelAnnotations().ModelDimensions().LinearModelDimensions().Count(), 0);

  // No document: the host pointer error, nothing built.
  treeC one(partText(dimension("", {{0, "12", 0, 0, 0}})));
  try {
    build(reader, one, hostPtrC());
    ADD_FAILURE() << "built without a document";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  // A drawing has no model dimensions: nothing.
  DocumentPtr drawing = fx.application().Documents().Add(12292, u"", true);
  EXPECT_NO_THROW(build(reader, one, drawing));
}

TEST_F(CustomDims, AHostFailureLeavesTheHandlerAndKeepsTheDimensionsMadeBefore) {
  hostFixtureC fx;
  hostPartKit::partS p(fx);
  treeC tree(partText(dimension("", {{0, "1", 0, 0, 0}}) + " " + dimension("", {{0, "2", 0, 0, 0}}) + " " +
                      dimension("", {{0, "3", 0, 0, 0}})));
  ASSERT_TRUE(fx.host().faults().add("LinearModelDimensions.Add#2=E_FAIL \"refused\""));
  dimReaderS reader;
  EXPECT_THROW(build(reader, tree, p.doc), _com_error);
  EXPECT_EQ(savedDimensions(fx, p.doc, "Failed.ipt").size(), 1u);
}

}  // namespace
