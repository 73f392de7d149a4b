// The placement geometry helpers: connection names from the request, the inserted file of a family
// member, and the hole patterns behind picked edges.
#include <list>

#include "platform/inventor/testing/excel_kit.h"
#include "placement/tests/placement_kit.h"

namespace placementKit {
namespace {

using namespace PlacementStrategies;

using Helpers = PlacementHost;

// The axis name is the text after the last comma plus the direction, and the plane name uses the
// other two letters: "Bolt,CP2" with Z gives CP2_Z and CP2_XY. A missing value or a lower-case
// direction returns 1.
TEST_F(Helpers, ConnectionNamesComeFromThePointNameAfterItsLastComma) {
  struct caseS {
    const char* point;      // nullptr: no parameter
    const char* direction;  // nullptr: no parameter
    // Kept as text so that nullptr can stand for a missing parameter; it is turned into a number
    // when the request is filled.
    const char* negative;   // nullptr: no parameter
    uint32_t status;
    const char* axis;
    const char* plane;
    int flag;
    // Empty except for Y, the one direction whose plane may carry a second spelling.
    const char* alias = "";
  } cases[] = {
      // Normal to Y the part builder's name, and the other spelling a saved part may carry.
      {"A,B,CP1", "Y", "0", 0, "CP1_Y", "CP1_ZX", 0, "CP1_XZ"},
      {"CP1", "X", "1", 0, "CP1_X", "CP1_YZ", 1},
      {"Bolt,CP2", "Z", "1", 0, "CP2_Z", "CP2_XY", 1},
      {"CP1", "x", "0", 1, "", "", 0},
      {nullptr, "Z", "0", 1, "", "", 0},
      {"CP1", nullptr, "0", 1, "", "", 0},
      {"CP1", "Z", nullptr, 1, "CP1_Z", "CP1_XY", 0},  // the names read so far stay
  };
  for (const caseS& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.point ? c.point : "-") << " " << (c.direction ? c.direction : "-"));
    // Clears what the previous case or the fixture left, so a nullptr row really has no such
    // parameter.
    request->values.clear();
    if (c.point) request->values["PointName"] = mzComVariantC(c.point);
    if (c.direction) request->values["DirectionName"] = mzComVariantC(c.direction);
    if (c.negative) request->values["DirectionNegative"] = mzComVariantC(std::atoi(c.negative));
    // New for each case: the empty names expected after a failure then show that nothing was
    // written, not that an old value was removed.
    connectionNamesS names;
    EXPECT_EQ(InventorPlacementStrategyBaseC::readConnectionNames(request->placement(), names), c.status);
    EXPECT_EQ(names.axis.toStdString(), c.axis);
    EXPECT_EQ(names.plane.toStdString(), c.plane);
    EXPECT_EQ(names.planeAlias.toStdString(), c.alias);
    EXPECT_EQ(names.negative, c.flag);
  }
}

TEST_F(Helpers, TheConnectionPlaneNormalToYIsFoundInEitherSpelling) {
  request->connection("Y");
  connectionNamesS names;
  ASSERT_EQ(InventorPlacementStrategyBaseC::readConnectionNames(request->placement(), names), 0u);
  // CP1_ZX matches the plane name and CP1_XZ its alias. CP1_YX is neither, and the search must
  // then give a null pointer instead of some other plane.
  for (const char16_t* saved : {u"CP1_ZX", u"CP1_XZ", u"CP1_YX"}) {
    SCOPED_TRACE(mzComStringC(saved).toStdString());
    // A new part for each spelling, so a plane named in an earlier pass cannot be the one that is
    // found.
    partS part(*fx);
    part.def.WorkPlanes().AddByPlaneAndOffset(part.plane(2), 0.0).putName(saved);
    WorkPlanePtr found = InventorPlacementStrategyBaseC::findConnectionPlane(DocumentPtr(part.doc), names);
    EXPECT_EQ(static_cast<bool>(found), std::u16string(saved) != u"CP1_YX");
  }
}

// Four entries go in, and only the two hole edges give records. The straight edge and the
// occurrence are passed over without failing the call.
TEST_F(Helpers, PickedHolesOfOnePatternGiveOneRecordEachForThatPattern) {
  plateS plate(*fx);
  targetS target(*fx, plate.file);
  pageMemC<hostPtrC> edges;
  // Turns an edge number of the plate part into the edge as picked in the assembly. The returned
  // pointer takes over the reference that the host put into made.
  const auto proxyOf = [&](int edge) {
    VARIANT made;
    VariantInit(&made);
    target.plate.CreateGeometryProxy(SurfaceBodyPtr(plate.part.def.SurfaceBodies().Item(1)).Edges().Item(edge), &made);
    return hostPtrC(_variant_t(made, false));
  };
  edges.add(proxyOf(plate.circleAt(5, 5, 10)));    // the seed
  edges.add(proxyOf(plate.circleAt(15, 13, 10)));  // an instance
  EdgesPtr all = SurfaceBodyPtr(plate.part.def.SurfaceBodies().Item(1)).Edges();
  for (int32_t i = 1; i <= all.Count(); ++i)
    if (EdgePtr(all.Item(i)).CurveType() != 5124) {
      edges.add(proxyOf(i));  // a straight edge: no pattern
      break;
    }
  edges.add(target.plate);  // no edge at all: skipped
  std::list<patternRecordS> records;
  ASSERT_EQ(InventorPlacementStrategyBaseC::collectPatternEdges(edges, records), 2);
  // The records keep the order of the edges, so the seed comes first and the instance last.
  const patternRecordS& seed = records.front();
  const patternRecordS& instance = records.back();
  EXPECT_EQ(mzComStringC(seed.pattern.Name()).toStdString(), "Rectangular Pattern1");
  EXPECT_TRUE(seed.pattern == instance.pattern);
  // The index is the position in the list of picked edges, counted from 0, not the number of the
  // edge in the body.
  EXPECT_EQ(seed.edgeIndex, 0);
  EXPECT_EQ(instance.edgeIndex, 1);
  EXPECT_FALSE(seed.seedEdge) << "the picked hole is the seed itself";
  ASSERT_TRUE(instance.seedEdge);
  PointPtr centre = CirclePtr(instance.seedEdge.Geometry()).Center();
  EXPECT_NEAR(centre.X(), 5.0, 1e-9) << "the instance leads to the seed hole, on the same face";
  EXPECT_NEAR(centre.Y(), 5.0, 1e-9);
  EXPECT_NEAR(centre.Z(), 10.0, 1e-9);
}

// A family of two cylinders ("Pin-10", "Pin-20") whose table the spreadsheet fills.
struct familyS {
  partS part;
  std::filesystem::path file;
  explicit familyS(const hostFixtureC& fx) : part(fx), file(fx.target("Pin family.ipt")) {
    PartFeaturePtr extrusion = part.extrude(part.circle(part.plane(3), 0, 0, 0.5), _variant_t(2.0));
    // The name of the extrusion's first parameter, its length, becomes the heading of the table
    // column that sets the length of each member.
    const std::u16string height(ParameterPtr(extrusion.Parameters().Item(1)).Name().view());
    iPartFactoryPtr factory = part.def.CreateFactory();
    IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
    excelKit::writerS writer;
    // The arguments are the column, the first row and the values. The names start at row 2 under
    // the heading row, while the length column starts at row 1 because it brings its own heading.
    // Row 3 thus holds "Pin-20" and 20 mm.
    EXPECT_TRUE(writer.writeColumn(sheet, 1, 2, {u"Pin-10", u"Pin-20"}));
    EXPECT_TRUE(writer.writeColumn(sheet, 2, 2, {u"Pin-10", u"Pin-20"}));
    EXPECT_TRUE(writer.writeColumn(sheet, 3, 1, {height, u"10 mm", u"20 mm"}));
    // The sheet is closed before the part is saved, so that the saved family contains the filled
    // table.
    EXPECT_TRUE(writer.close(sheet));
    part.doc.SaveAs(file.u16string(), false);
  }
};

TEST_F(Helpers, AFamilyMemberIsMadeInTheCacheAndTheUsersDocumentStaysOpen) {
  familyS family(*fx);
  ApplicationPtr app = fx->application();
  // Taken while the family is open. The same count after each call shows that the lookup leaves no
  // extra document open and closes none of the user's.
  const int open = app.Documents().Count();
  const _bstr_t member = InventorPlacementStrategyBaseC::getFamilyMemberFile(
      app, _bstr_t(family.file.u16string().c_str()), mzComStringC("Pin-20"));
  ASSERT_GT(member.length(), 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(std::u16string(member.view()))));
  EXPECT_NE(std::u16string(member.view()).find(u"Pin-20"), std::u16string::npos);
  EXPECT_EQ(app.Documents().Count(), open) << "the family the user had open is not closed";
  EXPECT_TRUE(family.part.doc.FullFileName().length() > 0);

  // A name without a row is no error: the result is an empty string and nothing is thrown.
  EXPECT_EQ(InventorPlacementStrategyBaseC::getFamilyMemberFile(app, _bstr_t(family.file.u16string().c_str()),
                                                                mzComStringC("Pin-99"))
                .length(),
            0u)
      << "no row matches";
  EXPECT_EQ(app.Documents().Count(), open);
}

TEST_F(Helpers, AMemberCacheThatCannotBeReadIsAnErrorNotTheFamilysFile) {
  familyS family(*fx);
  ApplicationPtr app = fx->application();
  const int open = app.Documents().Count();
  // From here on, reading the cache folder fails. That must come out as an exception, because an
  // empty result already means that no row matches.
  ASSERT_TRUE(fx->host().faults().add("iPartFactory.MemberCacheDir#*=E_FAIL \"no cache\""));
  EXPECT_THROW(InventorPlacementStrategyBaseC::getFamilyMemberFile(app, _bstr_t(family.file.u16string().c_str()),
                                                                   mzComStringC("Pin-20")),
               _com_error);
  EXPECT_EQ(app.Documents().Count(), open);
  // Placing it fails as a whole: the family's own file is not inserted in the member's place.
  placed(family.file);
  // getInsertFileName looks up the member when this value is present, so the same host error must
  // pass through it to the caller.
  request->values["FamilyInstanceName"] = mzComVariantC("Pin-20");
  EXPECT_THROW(InventorPlacementStrategyBaseC::getInsertFileName(request->placement()), _com_error);
}

TEST_F(Helpers, APartThatIsNoFamilyGivesNoMemberAndIsClosedAgain) {
  const std::filesystem::path bolt = makeBolt(*fx);
  ApplicationPtr app = fx->application();
  // makeBolt leaves its part open. Closing it makes the lookup open the file itself, which is the
  // case where it also has to close it again.
  app.ActiveDocument().Close(true);
  const int open = app.Documents().Count();
  EXPECT_EQ(InventorPlacementStrategyBaseC::getFamilyMemberFile(app, _bstr_t(bolt.u16string().c_str()),
                                                                mzComStringC("Pin-10"))
                .length(),
            0u);
  EXPECT_EQ(app.Documents().Count(), open) << "opened here, closed here";
}

// With a member name in the request the result is the member's own file; once the name is erased,
// the same request gives the family file as it was placed.
TEST_F(Helpers, TheInsertedFileIsTheRequestedFamilyMember) {
  familyS family(*fx);
  placed(family.file);
  request->values["FamilyInstanceName"] = mzComVariantC("Pin-10");
  const std::u16string file(InventorPlacementStrategyBaseC::getInsertFileName(request->placement()).view());
  EXPECT_NE(file.find(u"Pin-10"), std::u16string::npos);
  EXPECT_NE(file, family.file.u16string());
  request->values.erase("FamilyInstanceName");
  EXPECT_EQ(std::u16string(InventorPlacementStrategyBaseC::getInsertFileName(request->placement()).view()),
            family.file.u16string());
}

}  // namespace
}  // namespace placementKit
