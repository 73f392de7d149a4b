// Table-driven parts: the table written through the spreadsheet as the parametric builder writes
// it, read back after the workbook closes, the default row, members and the save form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/inventor/testing/excel_kit.h"
#include "platform/inventor/testing/part_kit.h"

namespace fs = std::filesystem;
using namespace hostPartKit;
using namespace excelKit;

namespace {

// A cylinder of radius 0.5 cm on the XY plane extruded 2 cm, with a diameter dimension on its circle.
struct cylinderS {
  // Declared first, so it is built before the constructor body uses it and destroyed after the
  // extrusion pointer is released.
  partS p;
  PartFeaturePtr extrusion;
  // The names the part gave its two parameters; the tests use them as column headers, which is how
  // a column finds its parameter.
  std::u16string heightName, radiusName;
  explicit cylinderS(const hostFixtureC& fx) : p(fx) {
    PlanarSketchPtr s = p.sketch(p.plane(3));
    SketchCirclePtr circle = s.SketchCircles().AddByCenterRadius(p.tg.CreatePoint2d(0, 0), 0.5);
    // The entity dimension holds the circle's radius; the sketch follows a change of it.
    radiusName = str(s.DimensionConstraints().AddDiameter(circle, p.tg.CreatePoint2d(1, 1)).Parameter().Name());
    extrusion = p.extrude(s.Profiles().AddForSolid(), _variant_t(2.0));
    // The extrusion's first parameter is its distance, 2 cm here, so a table column under this
    // name changes the cylinder's height.
    ParameterPtr height(extrusion.Parameters().Item(1));
    heightName = str(height.Name());
  }
  // The factory's worksheet, filled as the parametric builder fills it: names in columns 1 and 2 from
  // row 2, then one column per parameter with its name in row 1; then saved and closed.
  iPartFactoryPtr table(const std::vector<std::u16string>& names, const std::vector<std::vector<std::u16string>>& columns) {
    iPartFactoryPtr factory = p.def.CreateFactory();
    IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
    writerS writer;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return the factory. The same names fill both the Member and the Part Number column.
    EXPECT_TRUE(writer.writeColumn(sheet, 1, 2, names));
    EXPECT_TRUE(writer.writeColumn(sheet, 2, 2, names));
    int column = 3;
    // Each column starts at row 1 with its header, so its second element lands in row 2 beside the
    // first name: {height, 20 mm, 30 mm} gives the first member 20 mm.
    for (const auto& c : columns) EXPECT_TRUE(writer.writeColumn(sheet, column++, 1, c));
    EXPECT_FALSE(writer.started) << "the factory's instance is running";
    // The factory takes its rows from the saved workbook, so without this step the table would
    // stay empty.
    EXPECT_TRUE(writer.close(sheet));
    return factory;
  }
};

// The first row whose first cell reads `selected` becomes the default row.
void selectDefault(const iPartFactoryPtr& factory, const std::u16string& selected) {
  // Rows count from 1 and leave out the header, so table row 1 is sheet row 2. If no name matches,
  // the default row stays as it was.
  CollectionPtr rows = factory.TableRows();
  for (int32_t i = 1; i <= rows.Count(); ++i) {
    iPartTableRowPtr row(rows.Item(i));
    if (str(iPartTableCellPtr(row.Item(1)).Value()) == selected) {
      factory.putDefaultRow(row);
      return;
    }
  }
}

TEST(TablePart, ThreeVariantsOfACylinderFromTheWorksheet) {
  hostFixtureC fx;
  {
    cylinderS cyl(fx);
    // The first two columns drive the model; the [Custom] column matches no model parameter and
    // ends up as a user-defined property of each member.
    iPartFactoryPtr factory = cyl.table({u"Cyl-01", u"Cyl-B", u"Cyl-C"}, {{cyl.heightName, u"20 mm", u"30 mm", u"4 cm"},
                                                                           {cyl.radiusName, u"5 mm", u"6 mm", u"8 mm"},
                                                                           {u"Material [Custom]", u"steel", u"brass", u"steel"}});
    ASSERT_EQ(excelStartedInstances().size(), 1u);
    excelApplicationC* excel = excelStartedInstances()[0];
    EXPECT_EQ(excel->counts().starts, 1);
    EXPECT_EQ(excel->counts().saves, 1);
    EXPECT_EQ(excel->counts().closes, 1);
    // Closing the workbook leaves the spreadsheet program running; it quits only once the part is
    // gone, as checked at the end.
    EXPECT_EQ(excel->counts().quits, 0);

    ASSERT_EQ(factory.TableRows().Count(), 3);
    iPartTableRowPtr first(factory.TableRows().Item(1));
    EXPECT_EQ(str(first.MemberName()), u"Cyl-01");
    // The cell keeps the text as typed, unit included, not a value converted to cm.
    EXPECT_EQ(str(iPartTableCellPtr(first.Item(3)).Value()), u"20 mm");
    EXPECT_EQ(str(factory.DefaultRow().MemberName()), u"Cyl-01") << "row 1 until one is chosen";
    selectDefault(factory, u"Cyl-B");
    EXPECT_EQ(str(factory.DefaultRow().MemberName()), u"Cyl-B");

    cyl.p.doc.SaveAs(fx.target("Cyl.ipt").u16string(), false);
    savedDocC saved(fx.target("Cyl.ipt"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The default row is counted from 1 without the header, while tableRows below holds the header
    // at index 0: four entries for three members, with Cyl-C at index 3.
    EXPECT_EQ(saved.doc().tableDefaultRow, 2);
    ASSERT_EQ(saved.doc().tableRows.size(), 4u);
    EXPECT_EQ(saved.doc().tableRows[0],
              (std::vector<std::u16string>{u"Member", u"Part Number", cyl.heightName, cyl.radiusName, u"Material [Custom]"}));
    EXPECT_EQ(saved.doc().tableRows[3], (std::vector<std::u16string>{u"Cyl-C", u"Cyl-C", u"4 cm", u"8 mm", u"steel"}));

    // Each member is the cylinder of its row's radius and height: V = pi r^2 h.
    const fs::path cache = fx.target("Cyl");
    // The member folder is the saved part's path without its extension: Cyl.ipt gives Cyl.
    EXPECT_EQ(fs::path(str(factory.MemberCacheDir())), cache);
    const struct {
      const char* what;
      // A row can be chosen in three ways: left out for the default row, by number, or by member
      // name.
      _variant_t row;
      const char16_t* member;
      // In cm, while the table is in mm and cm: Cyl-B's 6 mm and 30 mm become 0.6 and 3.0, a
      // volume of pi * 0.36 * 3 = 3.39 cm3.
      double radius, height;
      const char16_t* material;
    } members[] = {
        {"the default row", korvMissingArgument(), u"Cyl-B", 0.6, 3.0, u"brass"},
        {"row 1 by number", _variant_t(1L), u"Cyl-01", 0.5, 2.0, u"steel"},
        {"by member name", _variant_t(u"Cyl-C"), u"Cyl-C", 0.8, 4.0, u"steel"},
    };
    for (const auto& m : members) {
      PartDocumentPtr member(factory.CreateMember(m.row));
      const fs::path file = cache / (std::u16string(m.member) + u".ipt");
      EXPECT_EQ(fs::path(str(member.FullFileName())), file) << m.what;
      savedDocC made(file);
      ASSERT_TRUE(made.ok()) << m.what << ": " << made.error();
      ASSERT_TRUE(made.geometry()) << m.what;
      EXPECT_TRUE(nearRel(made.geometry()->volume, std::numbers::pi * m.radius * m.radius * m.height, 1e-9))
          << m.what << ": " << made.geometry()->volume;
      EXPECT_EQ(std::u16string(_bstr_t(made.property(u"Design Tracking Properties", u"Part Number"))), m.member) << m.what;
      EXPECT_EQ(std::u16string(_bstr_t(made.property(u"User Defined Properties", u"Material"))), m.material) << m.what;
    }
    EXPECT_TRUE(nearRel(cyl.p.volume(), std::numbers::pi * 0.25 * 2.0, 1e-9)) << "the factory part keeps its own values";
    cyl.p.doc.Close();
  }
  // The instance the factory started goes with the part.
  EXPECT_EQ(excelStartedInstances()[0]->counts().quits, 1);
  IUnknown* running = nullptr;
  // No instance may stay registered as the active object, or a later writer could attach to it.
  EXPECT_EQ(GetActiveObject(CLSID_excelApplication, nullptr, &running), MK_E_UNAVAILABLE);
}

TEST(TablePart, TheTableFollowsEachSaveOfTheWorkbook) {
  hostFixtureC fx;
  cylinderS cyl(fx);
  iPartFactoryPtr factory = cyl.table({u"A", u"B"}, {{cyl.heightName, u"1 cm", u"2 cm"}});
  selectDefault(factory, u"B");
  // A second edit: the sheet holds the table as it stands; a row is added and the workbook saved.
  IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
  // Reopening the sheet brings back the earlier table: header in row 1, A in row 2, B in row 3.
  EXPECT_EQ(text(cellAt(sheet, 1, 3), u"Text"), u"B");
  writerS writer;
  ASSERT_TRUE(writer.writeColumn(sheet, 1, 4, {u"C"}));
  EXPECT_EQ(factory.TableRows().Count(), 2) << "not before the workbook is saved";
  // Saves through the sheet's parent workbook without closing it, so the same sheet can be edited
  // again below.
  ASSERT_EQ(byName(object(sheet, u"Parent"), u"Save", DISPATCH_METHOD, {}), S_OK);
  EXPECT_EQ(factory.TableRows().Count(), 3);
  EXPECT_EQ(str(factory.DefaultRow().MemberName()), u"B") << "the default row keeps its member";
  // Rows swapped in the sheet: the default follows the member, not the position.
  ASSERT_TRUE(writer.writeColumn(sheet, 1, 2, {u"B", u"A"}));
  ASSERT_TRUE(writer.close(sheet));
  // B now stands in row 1; a default kept by position, row 2, would have turned into A.
  EXPECT_EQ(str(factory.DefaultRow().MemberName()), u"B");
  EXPECT_EQ(str(iPartTableRowPtr(factory.TableRows().Item(1)).MemberName()), u"B");
}

TEST(TablePart, BadRowsFailTheMemberAndWriteNothing) {
  hostFixtureC fx;
  cylinderS cyl(fx);
  const struct {
    const char* what;
    std::vector<std::u16string> column;
    // The first three cases are refused as bad arguments; 0 mm is a valid length that fails only
    // when the extrusion is rebuilt, hence the different code.
    HRESULT scode;
  } cases[] = {
      {"a header naming no parameter", {u"nosuch", u"2 cm"}, E_INVALIDARG},
      {"a value that does not evaluate", {cyl.heightName, u"abc"}, E_INVALIDARG},
      {"a value of another kind", {cyl.heightName, u"90 deg"}, E_INVALIDARG},
      {"a height the extrusion cannot take", {cyl.heightName, u"0 mm"}, E_FAIL},
  };
  iPartFactoryPtr factory = cyl.p.def.CreateFactory();
  for (const auto& c : cases) {
    IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
    writerS writer;
    ASSERT_TRUE(writer.writeColumn(sheet, 1, 2, {u"M"}));
    // Each case overwrites the same cells, so the table always has one member, M, and one
    // parameter column.
    ASSERT_TRUE(writer.writeColumn(sheet, 3, 1, c.column));
    ASSERT_TRUE(writer.close(sheet));
    VARIANT r;
    VariantInit(&r);
    // The raw call returns the HRESULT instead of throwing. The caller sees only the general
    // exception code; the specific one is read from the host below.
    EXPECT_EQ(factory.raw_CreateMember(&r, 1), DISP_E_EXCEPTION) << c.what;
    VariantClear(&r);
    IErrorInfo* info = nullptr;
    // Fetching the error object also clears it for this thread, so each case has to produce its
    // own; the reference obtained is released here.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << c.what;
    _bstr_t description;
    info->GetDescription(description.GetAddress());
    info->Release();
    EXPECT_GT(description.length(), 0u) << c.what;
    EXPECT_EQ(fx.host().lastErrorHr(), c.scode) << c.what << ": " << hostUtf8(description.view());
    EXPECT_FALSE(fs::exists(fs::path(str(factory.MemberCacheDir())) / "M.ipt")) << c.what;
  }
  // Even the failed rebuild at 0 mm leaves the factory part at its own 2 cm height.
  EXPECT_TRUE(nearRel(cyl.p.volume(), std::numbers::pi * 0.25 * 2.0, 1e-9));
}

TEST(TablePart, SpreadsheetCallsFollowTheHostsFaultRules) {
  hostFixtureC fx;
  cylinderS cyl(fx);
  iPartFactoryPtr factory = cyl.p.def.CreateFactory();
  IDispatchPtr sheet(factory.ExcelWorkSheet().GetInterfacePtr());
  writerS writer;
  ASSERT_TRUE(writer.writeColumn(sheet, 1, 2, {u"A"}));
  // The rule covers the first Save only, which is why the second close further down succeeds.
  ASSERT_TRUE(fx.host().faults().add("ExcelWorkbook.Save#1=E_FAIL \"disk full\""));
  EXPECT_FALSE(writer.close(sheet)) << "the writer stops at the failed Save";
  const auto& log = fx.host().callLog().entries();
  ASSERT_FALSE(log.empty());
  // Save being the last logged call shows that the writer did not go on to close the workbook with
  // unsaved rows.
  EXPECT_EQ(log.back().cls, "ExcelWorkbook");
  EXPECT_EQ(log.back().member, "Save");
  EXPECT_EQ(log.back().hr, E_FAIL);
  EXPECT_EQ(factory.TableRows().Count(), 0) << "nothing saved, nothing closed";
  EXPECT_TRUE(writer.close(sheet));
  // The row written before the failure was still in the open sheet, so the retry saves it without
  // writing it again.
  EXPECT_EQ(factory.TableRows().Count(), 1);
}

TEST(TablePart, WithoutTheSpreadsheetTheWorksheetFails) {
  hostFixtureC fx;
  excelUninstall();
  cylinderS cyl(fx);
  iPartFactoryPtr factory = cyl.p.def.CreateFactory();
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(factory.raw_ExcelWorkSheet(&r), DISP_E_EXCEPTION);
  EXPECT_EQ(fx.host().lastErrorHr(), E_FAIL);
  EXPECT_EQ(factory.TableRows().Count(), 0);
  // Creating the factory does not need the spreadsheet; only asking for the worksheet fails, and
  // the part remains a factory with no rows.
  EXPECT_TRUE(cyl.p.def.IsiPartFactory());
}

}  // namespace
