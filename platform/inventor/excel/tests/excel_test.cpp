// The spreadsheet stand-in, called by name as the add-in's spreadsheet writer calls it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/inventor/excel/excel.h"
#include "platform/inventor/testing/excel_kit.h"
#include "platform/inventor/testing/host_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace excelKit;

// A get that also checks the call went through.
_variant_t got(IDispatch* object, const char16_t* name, std::vector<_variant_t> list = {}) {
  // Both flags go out together, so the one helper serves plain properties and members that take
  // arguments. `list` is in rgvarg order, last parameter first. A failed call is recorded against
  // the member's name but does not stop the test.
  _variant_t r;
  EXPECT_EQ(byName(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(list), &r), S_OK) << hostUtf8(name);
  return r;
}

// Binary mode keeps each CRLF as two characters, so the tests can compare exact line ends. A file
// that cannot be opened gives "", which fails any comparison with expected text.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The writer, checking its closing calls.
struct attachS : writerS {
  // The qualified call reaches the base's close; unqualified it would call itself.
  void close(IDispatch* sheet) { EXPECT_TRUE(writerS::close(sheet)); }
};

class ExcelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_FALSE (already initialized on this thread) counts as success too and needs its own
    // CoUninitialize; a failed call must not be balanced. m_com carries that difference to
    // TearDown.
    m_com = SUCCEEDED(CoInitialize(nullptr));
    ASSERT_EQ(excelInstall(), S_OK);
    m_dir = hostMakeTempDir("korvexcel-test-");
  }
  void TearDown() override {
    // Runs while COM is still initialized. Being idempotent, it also suits a test that has already
    // uninstalled.
    excelUninstall();
    // With an error_code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
    if (m_com) CoUninitialize();
  }
  // A sheet of a new book saved as `name` in the test folder, in a started instance.
  IDispatchPtr newSheet(IDispatch* app, const std::string& name) {
    IDispatchPtr book = object(object(app, u"Workbooks"), u"Add");
    // SaveAs gives the book its FullName, without which a later plain Save fails. It also adds one
    // to the instance's save count.
    EXPECT_EQ(byName(book, u"SaveAs", DISPATCH_METHOD, {_variant_t(path(name).u16string().c_str())}), S_OK);
    return object(object(book, u"Worksheets"), u"Item", {_variant_t(1L)});
  }
  fs::path path(const std::string& name) const { return m_dir / name; }

  bool m_com = false;
  fs::path m_dir;
};

TEST_F(ExcelTest, CellsTakesTheLastListedArgumentAsTheRow) {
  attachS excel;
  ASSERT_TRUE(excel.app);
  IDispatchPtr sheet = newSheet(excel.app, "pin.csv");
  // cellAt takes column, then row, the order in which the arguments stand in rgvarg. The last one
  // listed is the first parameter, so 3, 7 means row 7, column 3.
  IDispatchPtr cell = cellAt(sheet, 3, 7);
  EXPECT_EQ(got(cell, u"Row").lVal, 7);
  EXPECT_EQ(got(cell, u"Column").lVal, 3);
  ASSERT_EQ(putValue(cell, _variant_t(u"x")), S_OK);
  // Read back in parameter order: row 7, column 3.
  IDispatchPtr same = object(sheet, u"Cells", {intArg(3), intArg(7)});
  EXPECT_EQ(std::u16string(got(same, u"Text").bstrVal), u"x");
  // Swapped, the arguments name row 3, column 7. That cell was never set, so its value is
  // VT_EMPTY.
  IDispatchPtr other = object(sheet, u"Cells", {intArg(7), intArg(3)});
  EXPECT_EQ(got(other, u"Value").vt, VT_EMPTY);
  excel.close(sheet);
}

TEST_F(ExcelTest, StartsWhenNoneIsRunningAndQuitsItOnce) {
  attachS excel;
  ASSERT_TRUE(excel.started);
  ASSERT_EQ(excelStartedInstances().size(), 1u);
  // A plain pointer without a reference of its own. It is read after the writer has quit the
  // instance, which `sheet` still keeps alive through its handle.
  excelApplicationC* instance = excelStartedInstances()[0];
  IDispatchPtr sheet = newSheet(excel.app, "started.csv");
  ASSERT_EQ(putValue(cellAt(sheet, 1, 2), _variant_t(u"A-01")), S_OK);
  excel.close(sheet);
  EXPECT_EQ(instance->counts().starts, 1);
  EXPECT_EQ(instance->counts().quits, 1);
  EXPECT_EQ(instance->counts().saves, 2);  // SaveAs, then the writer's Save
  EXPECT_EQ(instance->counts().closes, 1);
  // The value is in row 2, column 1, so the used extent is 2 by 1. Row 1 is written as a single
  // empty field, which leaves just its CRLF.
  EXPECT_EQ(fileText(path("started.csv")), "\r\nA-01\r\n");
}

TEST_F(ExcelTest, AttachesToTheRunningInstanceAndLeavesItRunning) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_excelApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IDispatchPtr users(unknown);
  // The smart pointer queried for IDispatch and holds its own reference, so the one from
  // CoCreateInstance is given back here.
  unknown->Release();
  excelApplicationC* instance = excelStartedInstances().at(0);
  // Must come before the writer is constructed: GetActiveObject finds only a registered instance,
  // and otherwise the writer would start a second one.
  ASSERT_EQ(instance->registerRunning(), S_OK);
  IDispatchPtr sheet = newSheet(users, "running.csv");

  attachS excel;
  EXPECT_FALSE(excel.started);
  EXPECT_EQ(excelStartedInstances().size(), 1u);
  ASSERT_EQ(putValue(cellAt(sheet, 2, 1), _variant_t(u"d0")), S_OK);
  // Saves and closes the book but sends no Quit, because the writer did not start this instance.
  excel.close(sheet);
  EXPECT_EQ(instance->counts().quits, 0);
  EXPECT_EQ(instance->counts().closes, 1);
  EXPECT_EQ(got(object(excel.app, u"Workbooks"), u"Count").lVal, 0);
  // Column 2 of row 1 is the only cell set; the unset column 1 still gives an empty field before
  // the comma.
  EXPECT_EQ(fileText(path("running.csv")), ",d0\r\n");
  // No Quit has revoked the registration, so it is withdrawn by hand before the test ends.
  instance->revokeRunning();
}

TEST_F(ExcelTest, SavedFilesHoldTheCellsQuotedAsRfc4180) {
  attachS excel;
  IDispatchPtr sheet = newSheet(excel.app, "table.csv");
  const struct {
    int column, row;
    _variant_t value;
  } cells[] = {
      {1, 1, _variant_t(u"plain")},          {2, 1, _variant_t(u"a,b")},  {3, 1, _variant_t(u"say \"hi\"")},
      {1, 2, _variant_t(u"two\nlines")},     {2, 2, _variant_t(2.5)},     {3, 3, _variant_t(true)},
      {1, 3, _variant_t(u"Gr\u00f6\u00dfe")},
  };
  for (const auto& c : cells) ASSERT_EQ(putValue(cellAt(sheet, c.column, c.row), c.value), S_OK);
  IDispatchPtr book = object(sheet, u"Parent");
  IDispatchPtr second = object(object(book, u"Worksheets"), u"Add");
  ASSERT_EQ(putValue(cellAt(second, 1, 1), _variant_t(u"more")), S_OK);
  ASSERT_EQ(byName(book, u"Save", DISPATCH_METHOD, {}), S_OK);
  EXPECT_TRUE(got(book, u"Saved").boolVal);

  // The used extent is 3 by 3, so unset cells show as empty fields: row 2 ends in a comma and row
  // 3 has two commas together. The literal is split before "e" because the \x9f escape would
  // otherwise take in that letter as another hex digit.
  EXPECT_EQ(fileText(path("table.csv")),
            "plain,\"a,b\",\"say \"\"hi\"\"\"\r\n"
            "\"two\nlines\",2.5,\r\n"
            "Gr\xc3\xb6\xc3\x9f" "e,,TRUE\r\n");
  // Sheets after the first go to files of their own, named from the FullName and the sheet name.
  EXPECT_EQ(fileText(path("table.csv.Sheet2.csv")), "more\r\n");

  // Opened again, every field comes back as the text that was saved.
  IDispatchPtr opened = object(object(excel.app, u"Workbooks"), u"Open", {_variant_t(path("table.csv").u16string().c_str())});
  EXPECT_EQ(std::u16string(got(opened, u"FullName").bstrVal), path("table.csv").u16string()) << "the open book is found";
  // While the book is open, Open hands back that same book. Only after this Close does the next
  // Open read the file.
  ASSERT_EQ(byName(book, u"Close", DISPATCH_METHOD, {}), S_OK);
  IDispatchPtr reread = object(object(object(excel.app, u"Workbooks"), u"Open", {_variant_t(path("table.csv").u16string().c_str())}),
                               u"Worksheets");
  IDispatchPtr back = object(reread, u"Item", {_variant_t(1L)});
  for (const auto& c : cells) {
    _variant_t expected;
    // Converts from c.value into `expected`, leaving the table entry as it was; 2.5 becomes the
    // text "2.5". Booleans are spelled out below, since the sheet shows them as TRUE.
    expected.ChangeType(VT_BSTR, &c.value);
    const std::u16string want = c.value.vt == VT_BOOL ? u"TRUE" : std::u16string(expected.bstrVal);
    EXPECT_EQ(std::u16string(got(cellAt(back, c.column, c.row), u"Text").bstrVal), want) << c.row << "," << c.column;
  }
  // The reread book is still open; Quit drops it unsaved.
  ASSERT_EQ(byName(excel.app, u"Quit", DISPATCH_METHOD, {}), S_OK);
}

TEST_F(ExcelTest, CallsAfterQuitAreDisconnected) {
  attachS excel;
  IDispatchPtr sheet = newSheet(excel.app, "quit.csv");
  IDispatchPtr cell = cellAt(sheet, 1, 1);
  IDispatchPtr book = object(sheet, u"Parent");
  ASSERT_EQ(byName(excel.app, u"Quit", DISPATCH_METHOD, {}), S_OK);
  // One handle of each level, all obtained before Quit, to show that existing handles are cut off
  // too.
  for (IDispatch* o : {excel.app.GetInterfacePtr(), book.GetInterfacePtr(), sheet.GetInterfacePtr(), cell.GetInterfacePtr()}) {
    DISPID id;
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"Parent")};
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, name, 1, 0, &id), RPC_E_DISCONNECTED);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT r;
    VariantInit(&r);
    // The id is given as a number because GetIDsOfNames no longer resolves names after Quit.
    EXPECT_EQ(o->Invoke(0x7E0E0002, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), RPC_E_DISCONNECTED);
  }
  // A quit instance is no longer the running one.
  IUnknown* running = nullptr;
  EXPECT_EQ(GetActiveObject(CLSID_excelApplication, nullptr, &running), MK_E_UNAVAILABLE);
}

TEST_F(ExcelTest, NotInstalledMeansNoClass) {
  // Undoes SetUp's install, so the writer can neither find a running instance nor create one, and
  // its `app` stays null.
  excelUninstall();
  CLSID clsid;
  EXPECT_TRUE(FAILED(CLSIDFromProgID(u"Excel.Application", &clsid)));
  attachS excel;
  EXPECT_FALSE(excel.app);
}

TEST_F(ExcelTest, BadCallsAnswerTheDispatchRules) {
  attachS excel;
  IDispatchPtr sheet = newSheet(excel.app, "rules.csv");
  // Never saved, so it has no FullName for the "save without a file" case.
  IDispatchPtr unsaved = object(object(excel.app, u"Workbooks"), u"Add");
  const struct {
    const char* what;
    IDispatchPtr object;
    const char16_t* name;
    WORD flags;
    std::vector<_variant_t> list;
    HRESULT hr, scode;
    // The expected rgvarg index, or 99 where the call must leave the caller's value alone. In "row
    // not a number" the row is listed second, hence index 1; the put of an object has a single
    // argument, hence index 0.
    UINT argError;
  } cases[] = {
      {"unknown name", sheet, u"Range", DISPATCH_PROPERTYGET, {}, DISP_E_UNKNOWNNAME, S_OK, 99},
      {"too many", sheet, u"Cells", DISPATCH_PROPERTYGET, {intArg(1), intArg(1), intArg(1)}, DISP_E_BADPARAMCOUNT, S_OK, 99},
      {"too few", sheet, u"Cells", DISPATCH_PROPERTYGET, {intArg(1)}, DISP_E_PARAMNOTFOUND, S_OK, 99},
      {"row not a number", sheet, u"Cells", DISPATCH_PROPERTYGET, {intArg(1), _variant_t(u"x")}, DISP_E_TYPEMISMATCH, S_OK, 1},
      {"row 0", sheet, u"Cells", DISPATCH_PROPERTYGET, {intArg(1), intArg(0)}, DISP_E_EXCEPTION, E_INVALIDARG, 99},
      {"get as method only", sheet, u"Name", DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, S_OK, 99},
      {"put of a get", sheet, u"Parent", DISPATCH_PROPERTYPUT, {_variant_t(1L)}, DISP_E_MEMBERNOTFOUND, S_OK, 99},
      {"bad sheet name", sheet, u"Name", DISPATCH_PROPERTYPUT, {_variant_t(u"a/b")}, DISP_E_EXCEPTION, E_INVALIDARG, 99},
      {"save without a file", unsaved, u"Save", DISPATCH_METHOD, {}, DISP_E_EXCEPTION, E_FAIL, 99},
      {"open of a missing file", object(excel.app, u"Workbooks"), u"Open", DISPATCH_METHOD, {_variant_t(u"/no/such.csv")},
       DISP_E_EXCEPTION, E_FAIL, 99},
      {"object as a value", cellAt(sheet, 1, 1), u"Value", DISPATCH_PROPERTYPUT, {_variant_t(static_cast<IDispatch*>(sheet))},
       DISP_E_TYPEMISMATCH, S_OK, 0},
  };
  for (const auto& c : cases) {
    // Zeroed for each case, so scode reads S_OK unless the call filled it in; only
    // DISP_E_EXCEPTION is expected to.
    EXCEPINFO ex{};
    UINT argError = 99;
    EXPECT_EQ(byName(c.object, c.name, c.flags, c.list, nullptr, &ex, &argError), c.hr) << c.what;
    EXPECT_EQ(ex.scode, c.scode) << c.what;
    if (c.hr == DISP_E_EXCEPTION) {
      EXPECT_GT(SysStringLen(ex.bstrDescription), 0u) << c.what;
    }
    EXPECT_EQ(argError, c.argError) << c.what;
    // The strings in EXCEPINFO belong to the caller. SysFreeString accepts null, so cases that set
    // none need no check.
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
  }
  HRESULT elsewhere = S_OK;
  // join() returns only after the call has finished, so `elsewhere` can be read right away. It
  // starts as S_OK, which the check below would reject.
  std::thread([&] { elsewhere = byName(sheet, u"Name", DISPATCH_PROPERTYGET, {}); }).join();
  EXPECT_EQ(elsewhere, RPC_E_WRONG_THREAD) << "a call from another thread";
  ASSERT_EQ(byName(excel.app, u"Quit", DISPATCH_METHOD, {}), S_OK);
}

}  // namespace
