// The spreadsheet writer against the spreadsheet stand-in: attaching or starting, the cells it
// addresses, and what a close leaves saved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ifaces/inventor/libs/geomcore/excelwrapper.h"
#include "platform/inventor/excel/excel.h"
#include "platform/inventor/testing/excel_kit.h"
#include "platform/inventor/testing/host_fixture.h"

namespace fs = std::filesystem;
using namespace excelKit;

namespace {

pageMemC<_bstr_t> texts(std::initializer_list<const char16_t*> values) {
  pageMemC<_bstr_t> list;
  for (const char16_t* v : values) list.add(_bstr_t(v));
  return list;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExcelWrapperTest : public ::testing::Test {
 protected:
  // A sheet of a new workbook saved as `name` in the target folder, in `app`.
  IDispatchPtr newSheet(IDispatch* app, const std::string& name) {
    IDispatchPtr book = object(object(app, u"Workbooks"), u"Add");
    EXPECT_EQ(byName(book, u"SaveAs", DISPATCH_METHOD, {_variant_t(m_host.target(name).u16string().c_str())}), S_OK);
    return object(object(book, u"Worksheets"), u"Item", {_variant_t(1L)});
  }
  // A running instance as the user's (or the host's table) would have it.
  excelApplicationC* runningInstance() {
    excelApplicationC* app = excelApplicationC::create(false);
    EXPECT_EQ(app->registerRunning(), S_OK);
    return app;
  }
  excelSheetS& sheetData(IDispatch* sheet) {
    auto* object = excelObjectC::fromUnknown(sheet);
    auto& app = object->instance();
    return *app.books().back()->sheets.front();
  }

  hostFixtureC m_host;
};

// The writer's addressing: (a, b) reaches row b, column a; the first two columns start in row 2,
// appended lists go to the next columns from row 1; the saved CSV holds exactly those cells.
TEST_F(ExcelWrapperTest, WritesTheColumnsOfAVariantTableAndSavesThemOnClose) {
  excelApplicationC* user = runningInstance();
  IDispatchPtr sheet = newSheet(user, "table.csv");
  {
    excelWrapperC table(sheet);
    ASSERT_EQ(table.state(), 0);  // attached, not started
    auto members = texts({u"A-01", u"B", u"C"});
    auto numbers = texts({u"A-01", u"B", u"C"});
    auto width = texts({u"Width", u"2", u"3", u"4"});
    auto depth = texts({u"Depth", u"10 mm", u"11 mm", u"12 mm"});
    table.setFirstColumn(members);
    table.setSecondColumn(numbers);
    table.appendColumn(width);
    table.appendColumn(depth);
    EXPECT_TRUE(members.isEmpty() && width.isEmpty());  // taken over and destroyed
    EXPECT_EQ(table.nextColumn(), 5);

    const excelSheetS& cells = sheetData(sheet);
    EXPECT_EQ(cells.text(2, 1), u"A-01");
    EXPECT_EQ(cells.text(4, 1), u"C");
    EXPECT_EQ(cells.text(3, 2), u"B");
    EXPECT_EQ(cells.text(1, 3), u"Width");
    EXPECT_EQ(cells.text(4, 3), u"4");
    EXPECT_EQ(cells.text(1, 4), u"Depth");
    EXPECT_EQ(cells.text(2, 4), u"10 mm");
    EXPECT_EQ(cells.text(1, 1), u"");  // row 1 of the name columns is the table's
    EXPECT_EQ(cells.usedExtent(), std::make_pair(4, 4));

    // An empty list writes nothing and leaves the next column unused.
    pageMemC<_bstr_t> none;
    table.writeCells(none, 9, 9);
    EXPECT_EQ(cells.usedExtent(), std::make_pair(4, 4));
  }  // the destructor closes
  EXPECT_EQ(user->counts().saves, 2);  // the SaveAs that made the file, then the close
  EXPECT_EQ(user->counts().closes, 1);
  EXPECT_EQ(user->counts().quits, 0);  // the user's instance keeps running
  EXPECT_FALSE(user->ended());
  EXPECT_EQ(fileText(m_host.target("table.csv")),
            ",,Width,Depth\r\n"
            "A-01,A-01,2,10 mm\r\n"
            "B,B,3,11 mm\r\n"
            "C,C,4,12 mm\r\n");
  user->quit();
  user->Release();
}

// Without a running instance the writer starts one and quits only that one; a second close does
// nothing.
TEST_F(ExcelWrapperTest, QuitsOnlyTheInstanceItStarted) {
  excelApplicationC* user = excelApplicationC::create(false);  // not registered: not found running
  IDispatchPtr sheet = newSheet(user, "started.csv");
  excelWrapperC table(sheet);
  ASSERT_EQ(table.state(), 1);
  auto values = texts({u"H"});
  table.appendColumn(values);
  table.close();
  table.close();
  const auto started = excelStartedInstances();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]->counts().quits, 1);
  EXPECT_EQ(user->counts().saves, 2);  // the SaveAs that made the file, then the close
  EXPECT_EQ(user->counts().closes, 1);
  EXPECT_FALSE(user->ended());
  EXPECT_EQ(fileText(m_host.target("started.csv")), ",,H\r\n");
  user->quit();
  user->Release();
}

// Without the application the writer has no application object, yet it still writes through the
// worksheet it was given and saves on close.
TEST_F(ExcelWrapperTest, WithoutTheApplicationItStillWritesAndSavesThroughTheWorksheet) {
  excelApplicationC* user = excelApplicationC::create(false);
  IDispatchPtr sheet = newSheet(user, "absent.csv");
  excelUninstall();
  {
    excelWrapperC table(sheet);
    EXPECT_EQ(table.state(), -1);
    auto values = texts({u"x"});
    table.setFirstColumn(values);
  }
  EXPECT_EQ(user->counts().saves, 2);  // the SaveAs that made the file, then the close
  EXPECT_EQ(fileText(m_host.target("absent.csv")), "\r\nx\r\n");
  user->quit();
  user->Release();
}

// A failing Save skips the Close; the writer releases the sheet all the same.
TEST_F(ExcelWrapperTest, AFailedSaveSkipsTheClose) {
  excelApplicationC* user = runningInstance();
  IDispatchPtr sheet = newSheet(user, "locked.csv");
  excelSetCallHook([](const char*, const char* member, DISPID, WORD) -> std::optional<excelFaultS> {
    if (std::string(member) == "Save") return excelFaultS{E_ACCESSDENIED, "locked"};
    return std::nullopt;
  });
  {
    excelWrapperC table(sheet);
    table.close();
  }
  excelSetCallHook({});
  EXPECT_EQ(user->counts().saves, 1);  // only the SaveAs that made the file
  EXPECT_EQ(user->counts().closes, 0);
  EXPECT_EQ(user->counts().quits, 0);
  user->quit();
  user->Release();
}

}  // namespace
