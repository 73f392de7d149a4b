// The spreadsheet stand-in's objects, its CSV files and its class registration.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/inventor/excel/dispatch.h"
#include "win/unicode.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxRow = 1048576;
constexpr int32_t kMaxColumn = 16384;

// Folds only A to Z, so accented letters still differ by case. The sizes are compared first
// because std::equal would otherwise read past the end of a shorter `b`.
bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return low(x) == low(y); });
}

std::string utf8(std::u16string_view text) { return korvUtf16ToUtf8(text); }

[[noreturn]] void closedBook() { throw excelErrorC(E_FAIL, "The workbook has been closed"); }

// An index argument of Item: a 1-based number or a name.
template <class T, class N>
size_t indexOf(const _variant_t& index, const std::vector<T>& items, N nameOf, const char* what) {
  // Text is always taken as a name: Item("2") looks for something called "2", not for the second
  // entry.
  if (index.vt == VT_BSTR) {
    const std::u16string name(index.bstrVal ? index.bstrVal : u"", SysStringLen(index.bstrVal));
    for (size_t i = 0; i < items.size(); ++i)
      if (equalNoCase(nameOf(items[i]), name)) return i;
    throw excelErrorC(E_INVALIDARG, std::string("No ") + what + " is called \"" + utf8(name) + "\"");
  }
  // Other types are converted to a number, so 2.0 selects the second entry, while an empty value
  // becomes 0 and fails the range check.
  _variant_t n;
  if (FAILED(VariantChangeType(&n, &index, 0, VT_I4))) throw excelErrorC(E_INVALIDARG, "Subscript out of range");
  // The test for values below 1 comes first, so the cast to size_t never sees a negative number.
  if (n.lVal < 1 || static_cast<size_t>(n.lVal) > items.size())
    throw excelErrorC(E_INVALIDARG, "Subscript out of range: " + std::to_string(n.lVal));
  return static_cast<size_t>(n.lVal - 1);
}

// ---- objects over the data ----

class excelWorkbooksC final : public excelObjectC {
 public:
  const char* className() const override { return "ExcelWorkbooks"; }
  // Keeps no list of its own. Calls read the application's open books at that moment, so a
  // collection obtained earlier also shows books added or closed later.
  explicit excelWorkbooksC(excelApplicationC& app) : excelObjectC(&app) {}
  void getCount(callS& call) { call.result = _variant_t(static_cast<LONG>(instance().books().size())); }
  void getItem(callS& call) {
    const auto& books = instance().books();
    const size_t i = indexOf(call.args[0], books, [](const auto& b) { return b->name; }, "workbook");
    // Makes a new wrapper on each call. Two wrappers of one book share its data but are different
    // COM objects, so comparing their pointers does not tell whether the book is the same.
    call.setObject(instance().bookObject(books[i]));
  }
  void Add(callS& call) { call.setObject(instance().bookObject(instance().addBook())); }
  void Open(callS& call) {
    const std::u16string file = call.text(0);
    if (file.empty()) throw excelErrorC(E_INVALIDARG, "A file name is needed");
    call.setObject(instance().bookObject(instance().openBook(fs::path(file))));
  }

 protected:
  const memberS* members() const override {
    // Built once and shared by all instances; findById and findByName rely on the closing
    // EXCEL_END row.
    static const memberS rows[] = {
        EXCEL_GET(excelWorkbooksC, Count, excelid::Count, ""),
        EXCEL_GET(excelWorkbooksC, Item, excelid::Item, "v"),
        EXCEL_METHOD(excelWorkbooksC, Add, excelid::Add, "V"),
        EXCEL_METHOD(excelWorkbooksC, Open, excelid::Open, "s"),
        EXCEL_END,
    };
    return rows;
  }
  IDispatch* parent() override {
    // The caller of parent() takes over a reference, so one is added before the pointer is
    // returned.
    instance().AddRef();
    return &instance();
  }
};

class excelWorkbookC final : public excelObjectC {
 public:
  const char* className() const override { return "ExcelWorkbook"; }
  // Shares ownership of the book's data, so the data outlives closing. A later call through this
  // wrapper then finds `open` false and throws instead of reaching freed memory.
  excelWorkbookC(excelApplicationC& app, std::shared_ptr<excelBookS> book) : excelObjectC(&app), m_book(std::move(book)) {}

  // The gate to the data: members that go through it fail with an error once the book is closed.
  // New members should use it rather than m_book directly.
  excelBookS& book() const {
    if (!m_book->open) closedBook();
    return *m_book;
  }
  void getWorksheets(callS& call);
  void Save(callS&) {
    // A book made by Add has no path until its first save, so there is nowhere to write it yet.
    if (book().fullName.empty()) throw excelErrorC(E_FAIL, "The workbook has no file name yet: use SaveAs");
    instance().saveBook(book());
  }
  void SaveAs(callS& call) {
    const std::u16string file = call.text(0);
    if (file.empty()) throw excelErrorC(E_INVALIDARG, "A file name is needed");
    instance().saveBook(book(), fs::path(file));
  }
  // Close([SaveChanges], [Filename]): saves first only when asked to.
  void Close(callS& call) {
    excelBookS& b = book();
    if (!call.missing(0)) {
      _variant_t save;
      // The row's letter is 'V', so any plain value can arrive and the conversion to Boolean
      // happens here. The number 1 counts as true, for example.
      if (FAILED(VariantChangeType(&save, &call.args[0], 0, VT_BOOL))) throw excelErrorC(E_INVALIDARG, "SaveChanges is a Boolean");
      if (save.boolVal) {
        const std::u16string file = call.text(1);
        // An empty name is an error only if the book has no path either, because saveBook falls
        // back on fullName when given an empty path.
        if (file.empty() && b.fullName.empty()) throw excelErrorC(E_FAIL, "The workbook has no file name yet: use SaveAs");
        instance().saveBook(b, fs::path(file));
      }
    }
    // Reached only if no save was asked for or the save succeeded. A failed save throws first and
    // leaves the book open with its contents.
    instance().closeBook(b);
  }
  void getFullName(callS& call) {
    const excelBookS& b = book();
    // Answers the plain name, such as "Book1", until the book has a path. The temporary string
    // lives to the end of the statement, long enough for _variant_t to copy its text.
    call.result = _variant_t(b.fullName.empty() ? b.name.c_str() : b.fullName.u16string().c_str());
  }
  void getName(callS& call) { call.result = _variant_t(book().name.c_str()); }
  void getSaved(callS& call) { call.result = _variant_t(book().saved); }
  // Changes the flag alone; no file is written. Setting it to false also costs nothing beyond what
  // Saved then answers.
  void putSaved(callS& call) { book().saved = call.flag(0); }

 protected:
  const memberS* members() const override {
    static const memberS rows[] = {
        EXCEL_GET(excelWorkbookC, Worksheets, excelid::Worksheets, ""),
        EXCEL_METHOD(excelWorkbookC, Save, excelid::Save, ""),
        EXCEL_METHOD(excelWorkbookC, SaveAs, excelid::SaveAs, "s"),
        EXCEL_METHOD(excelWorkbookC, Close, excelid::Close, "VV"),
        EXCEL_GET(excelWorkbookC, FullName, excelid::FullName, ""),
        EXCEL_GET(excelWorkbookC, Name, excelid::Name, ""),
        EXCEL_PROP(excelWorkbookC, Saved, excelid::Saved, "b"),
        EXCEL_END,
    };
    return rows;
  }
  IDispatch* parent() override {
    instance().AddRef();
    return &instance();
  }

 private:
  std::shared_ptr<excelBookS> m_book;
};

class excelWorksheetsC final : public excelObjectC {
 public:
  const char* className() const override { return "ExcelWorksheets"; }
  // Reads the sheet list from the shared book on each call, so sheets added through another
  // wrapper of the same book appear here too.
  excelWorksheetsC(excelApplicationC& app, std::shared_ptr<excelBookS> book) : excelObjectC(&app), m_book(std::move(book)) {}
  excelBookS& book() const {
    if (!m_book->open) closedBook();
    return *m_book;
  }
  void getCount(callS& call) { call.result = _variant_t(static_cast<LONG>(book().sheets.size())); }
  void getItem(callS& call) {
    const auto& sheets = book().sheets;
    const size_t i = indexOf(call.args[0], sheets, [](const auto& s) { return s->name; }, "sheet");
    call.setObject(instance().sheetObject(m_book, sheets[i]));
  }
  // Add(): a new sheet "Sheet<n>" at the end.
  void Add(callS& call) {
    excelBookS& b = book();
    auto sheet = std::make_shared<excelSheetS>();
    // Starts at the sheet count plus one and climbs to the first free name. With "Sheet1" and
    // "Sheet3" present the count is 2, so it tries "Sheet3", finds it taken and settles on
    // "Sheet4".
    for (size_t n = b.sheets.size() + 1;; ++n) {
      sheet->name = u"Sheet" + korvUtf8ToUtf16(std::to_string(n));
      if (std::none_of(b.sheets.begin(), b.sheets.end(), [&](const auto& s) { return equalNoCase(s->name, sheet->name); }))
        break;
    }
    b.sheets.push_back(sheet);
    b.saved = false;
    // The book and this new object share the same sheet, so edits made through the object show in
    // the book at once.
    call.setObject(instance().sheetObject(m_book, sheet));
  }

 protected:
  const memberS* members() const override {
    static const memberS rows[] = {
        EXCEL_GET(excelWorksheetsC, Count, excelid::Count, ""),
        EXCEL_GET(excelWorksheetsC, Item, excelid::Item, "v"),
        EXCEL_METHOD(excelWorksheetsC, Add, excelid::Add, "VVVV"),
        EXCEL_END,
    };
    return rows;
  }
  IDispatch* parent() override { return instance().bookObject(m_book); }

 private:
  std::shared_ptr<excelBookS> m_book;
};

class excelRangeC final : public excelObjectC {
 public:
  const char* className() const override { return "ExcelRange"; }
  // Stands for one cell, by position rather than by content, so it is valid for a cell that holds
  // nothing yet. The book is held beside the sheet because the `open` flag lives on the book.
  excelRangeC(excelApplicationC& app, std::shared_ptr<excelBookS> book, std::shared_ptr<excelSheetS> sheet, int32_t row,
              int32_t column)
      : excelObjectC(&app), m_book(std::move(book)), m_sheet(std::move(sheet)), m_row(row), m_column(column) {}

  excelSheetS& sheet() const {
    if (!m_book->open) closedBook();
    return *m_sheet;
  }
  void getValue(callS& call) { call.result = sheet().value(m_row, m_column); }
  void putValue(callS& call) {
    excelSheetS& s = sheet();
    // Putting an empty value removes the cell instead of storing an empty one. A stored empty cell
    // would still count in usedExtent and widen the CSV file with blank fields.
    if (call.args[0].vt == VT_EMPTY)
      s.cells.erase({m_row, m_column});
    else
      s.cells[{m_row, m_column}] = call.args[0];
    m_book->saved = false;
  }
  void getText(callS& call) { call.result = _variant_t(sheet().text(m_row, m_column).c_str()); }
  // Row and Column answer from the stored position without going through sheet(), so they still
  // work after the book is closed.
  void getRow(callS& call) { call.result = _variant_t(static_cast<LONG>(m_row)); }
  void getColumn(callS& call) { call.result = _variant_t(static_cast<LONG>(m_column)); }

 protected:
  const memberS* members() const override {
    static const memberS rows[] = {
        EXCEL_PROP(excelRangeC, Value, excelid::Value, "v"),
        EXCEL_GET(excelRangeC, Text, excelid::Text, ""),
        EXCEL_GET(excelRangeC, Row, excelid::Row, ""),
        EXCEL_GET(excelRangeC, Column, excelid::Column, ""),
        EXCEL_END,
    };
    return rows;
  }
  IDispatch* parent() override { return instance().sheetObject(m_book, m_sheet); }

 private:
  std::shared_ptr<excelBookS> m_book;
  std::shared_ptr<excelSheetS> m_sheet;
  int32_t m_row, m_column;
};

class excelWorksheetC final : public excelObjectC {
 public:
  const char* className() const override { return "ExcelWorksheet"; }
  excelWorksheetC(excelApplicationC& app, std::shared_ptr<excelBookS> book, std::shared_ptr<excelSheetS> sheet)
      : excelObjectC(&app), m_book(std::move(book)), m_sheet(std::move(sheet)) {}

  excelSheetS& sheet() const {
    if (!m_book->open) closedBook();
    return *m_sheet;
  }
  // Cells(row, column): rgvarg[cArgs-1] is the row.
  void getCells(callS& call) {
    // Called only for its check that the book is open; the sheet itself is not needed here.
    sheet();
    // Both parameters are required 'i' letters, so Invoke has already converted them to VT_I4, and
    // i4 can read them without looking at the type.
    const int32_t row = call.i4(0), column = call.i4(1);
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
      throw excelErrorC(E_INVALIDARG, "No cell at row " + std::to_string(row) + ", column " + std::to_string(column));
    // setObject takes over the reference the new object starts with, so no AddRef or Release
    // belongs here.
    call.setObject(new excelRangeC(instance(), m_book, m_sheet, row, column));
  }
  void getName(callS& call) { call.result = _variant_t(sheet().name.c_str()); }
  void putName(callS& call) {
    const std::u16string name = call.text(0);
    // The length counts UTF-16 units. Refusing slashes also matters to sheetFile, which puts the
    // names of later sheets into file names, where a slash would point into another folder.
    if (name.empty() || name.size() > 31 || name.find_first_of(u"/\\?*[]:") != std::u16string::npos)
      throw excelErrorC(E_INVALIDARG, "\"" + utf8(name) + "\" cannot name a sheet");
    // The sheet itself is skipped, so "sheet1" can be renamed to "Sheet1", which differs only in
    // case and would otherwise clash with itself.
    for (const auto& s : m_book->sheets)
      if (s != m_sheet && equalNoCase(s->name, name))
        throw excelErrorC(E_INVALIDARG, "A sheet is called \"" + utf8(name) + "\" already");
    // sheet() throws for a closed book before either the name or the saved flag is changed.
    sheet().name = name;
    m_book->saved = false;
  }

 protected:
  const memberS* members() const override {
    static const memberS rows[] = {
        EXCEL_GET(excelWorksheetC, Cells, excelid::Cells, "ii"),
        EXCEL_PROP(excelWorksheetC, Name, excelid::Name, "s"),
        EXCEL_END,
    };
    return rows;
  }
  IDispatch* parent() override { return instance().bookObject(m_book); }

 private:
  std::shared_ptr<excelBookS> m_book;
  std::shared_ptr<excelSheetS> m_sheet;
};

// Defined down here because it creates an excelWorksheetsC, a class that is declared after
// excelWorkbookC. The call to book() is there for its check that the book is open.
void excelWorkbookC::getWorksheets(callS& call) {
  book();
  call.setObject(new excelWorksheetsC(instance(), m_book));
}

// ---- CSV ----

void appendField(std::string& out, const std::string& field) {
  // A field without a comma, quote or line break is written as it is. Others are wrapped in quotes
  // with inner quotes doubled, so a"b becomes "a""b", the form excelParseCsv undoes.
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The first sheet goes into the book's own file and each later one into a file beside it: for
// book.csv, a second sheet called Data is written to book.csv.Data.csv. openBook loads just the
// one file it is given.
fs::path sheetFile(const fs::path& bookFile, const excelSheetS& sheet, size_t index) {
  if (index == 0) return bookFile;
  return fs::path(bookFile.string() + "." + utf8(sheet.name) + ".csv");
}

// ---- registration ----

class excelClassFactoryC final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      // No AddRef is needed, because the factory's counts are constants.
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Static: references do not govern its life.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// A cookie of 0 and a false progId mean "not registered". excelInstall and excelUninstall use
// these two fields to decide what is still to be done or undone.
struct registrationS {
  excelClassFactoryC factory;
  DWORD cookie = 0;
  bool progId = false;
  std::vector<excelApplicationC*> started;  // a reference each
};

registrationS& registration() {
  // Never destroyed, so the factory inside it stays valid for as long as COM may hold a pointer to
  // it, even during process exit.
  static registrationS* const s = new registrationS;
  return *s;
}

HRESULT STDMETHODCALLTYPE excelClassFactoryC::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  excelApplicationC* app = excelApplicationC::create(true);
  const HRESULT hr = app->QueryInterface(riid, object);
  // On success the application has two references: the client's from QueryInterface and the
  // creation reference kept in `started`. The application therefore outlives its client until
  // excelUninstall gives the second one up. On failure the creation reference is the last, and
  // releasing it deletes the application.
  if (SUCCEEDED(hr)) registration().started.push_back(app);  // keeps the creation reference
  else app->Release();
  return hr;
}

}  // namespace

// ---- sheets ----

_variant_t excelSheetS::value(int32_t row, int32_t column) const {
  auto it = cells.find({row, column});
  return it == cells.end() ? _variant_t() : it->second;
}

std::u16string excelSheetS::text(int32_t row, int32_t column) const {
  auto it = cells.find({row, column});
  if (it == cells.end()) return {};
  const VARIANT& v = it->second;
  // Handled apart because the general conversion below would turn a Boolean into a number text
  // such as "-1" rather than a word.
  if (v.vt == VT_BOOL) return v.boolVal ? u"TRUE" : u"FALSE";
  // The length comes from the BSTR, so text with embedded null characters is kept whole. A null
  // BSTR has length 0 and gives an empty string.
  if (v.vt == VT_BSTR) return std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
  _variant_t t;
  if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR)) || !t.bstrVal) return {};
  return std::u16string(t.bstrVal, SysStringLen(t.bstrVal));
}

// Takes the largest row and the largest column separately: cells at (5,1) and (2,3) give {5,3},
// although nothing is stored at (5,3). A sheet without cells gives {0,0}.
std::pair<int32_t, int32_t> excelSheetS::usedExtent() const {
  int32_t rows = 0, columns = 0;
  for (const auto& [at, value] : cells) {
    rows = std::max(rows, at.first);
    columns = std::max(columns, at.second);
  }
  return {rows, columns};
}

std::string excelCsvOf(const excelSheetS& sheet) {
  const auto [rows, columns] = sheet.usedExtent();
  std::string out;
  // Counts from 1 and not from the first used cell, so positions survive a save and reload. A
  // sheet with just "x" at row 1, column 2 is written as ,x and a line break. An empty sheet gives
  // an empty text.
  for (int32_t r = 1; r <= rows; ++r) {
    for (int32_t c = 1; c <= columns; ++c) {
      if (c > 1) out += ',';
      appendField(out, utf8(sheet.text(r, c)));
    }
    out += "\r\n";
  }
  return out;
}

// Walks the bytes with one flag for being inside quotes. Working on UTF-8 bytes is sound because
// the bytes of a multi-byte character never equal a comma, a quote or a line break. When it
// returns false, `rows` may already hold the lines read before the error.
bool excelParseCsv(const std::string& text, std::vector<std::vector<std::u16string>>& rows, std::string& error) {
  rows.clear();
  std::vector<std::u16string> row;
  std::string field;
  bool quoted = false, any = false;
  auto endField = [&] {
    row.push_back(korvUtf8ToUtf16(field));
    field.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Marks that the current line has at least one character. It lets the end of the text tell an
    // unfinished last line from a text that simply ended with a line break.
    any = true;
    if (quoted) {
      if (c != '"') {
        // Inside quotes commas and line breaks are data, so one field can span several lines of
        // the file.
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        // Skips the second quote of a doubled pair, which would otherwise be taken for the closing
        // quote.
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      // A quote may also open in the middle of a field: ab"c,d" is read as the single field abc,d.
      quoted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      // Takes CR LF as one break; a lone CR or LF also ends the line. A blank line still becomes a
      // row with one empty field, so the rows after it keep their numbers.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endField();
      rows.push_back(std::move(row));
      // Brings the moved-from vector back to a known empty state before the next line is
      // collected.
      row.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (quoted) {
    error = "a quoted field is not closed";
    return false;
  }
  // Adds a last line that has no line break. For "a," it yields two fields, the second one empty.
  if (any) {
    endField();
    rows.push_back(std::move(row));
  }
  return true;
}

// ---- the application ----

excelApplicationC* excelApplicationC::create(bool started) { return new excelApplicationC(started); }

// The null passed to the base marks this object as the application itself, which instance() relies
// on. `starts` is 1 when the class factory made it.
excelApplicationC::excelApplicationC(bool started) : excelObjectC(nullptr) { m_counts.starts = started ? 1 : 0; }

excelApplicationC::~excelApplicationC() = default;

const excelMemberS* excelApplicationC::members() const {
  static const memberS rows[] = {
      EXCEL_GET(excelApplicationC, Workbooks, excelid::Workbooks, ""),
      EXCEL_GET(excelApplicationC, ActiveWorkbook, excelid::ActiveWorkbook, ""),
      EXCEL_PROP(excelApplicationC, Visible, excelid::Visible, "b"),
      EXCEL_METHOD(excelApplicationC, Quit, excelid::Quit, ""),
      EXCEL_END,
  };
  return rows;
}

IDispatch* excelApplicationC::parent() {
  // The application is its own parent, and the caller receives a reference of its own.
  AddRef();
  return this;
}

HRESULT excelApplicationC::registerRunning() {
  if (m_ended) return RPC_E_DISCONNECTED;
  // A cookie other than 0 means the application is already in the running object table, so a
  // repeated call succeeds without a second entry.
  if (m_rotCookie) return S_OK;
  DWORD cookie = 0;
  // ACTIVEOBJECT_STRONG makes the table hold a reference, so a registered application stays alive
  // until revokeRunning, even if no client is left.
  const HRESULT hr = RegisterActiveObject(static_cast<IDispatch*>(this), CLSID_excelApplication, ACTIVEOBJECT_STRONG, &cookie);
  if (SUCCEEDED(hr)) m_rotCookie = cookie;
  return hr;
}

void excelApplicationC::revokeRunning() {
  if (!m_rotCookie) return;
  const DWORD cookie = m_rotCookie;
  // Cleared before the revoke, because no member may be touched once the object could have been
  // destroyed.
  m_rotCookie = 0;
  RevokeActiveObject(cookie, nullptr);  // may drop the last reference but the caller's
}

void excelApplicationC::quit() {
  if (m_ended) return;
  // Holds the object through revokeRunning, which may drop the table's reference. The matching
  // Release comes last, since it may delete this object.
  AddRef();
  ++m_counts.quits;
  m_ended = true;
  // Wrappers still held by clients keep the books' data alive, so the books must be marked closed
  // as well as dropped from the list. Nothing is saved, and `closes` is not counted here.
  for (const auto& b : m_books) b->open = false;
  m_books.clear();
  revokeRunning();
  Release();
}

// Makes a book with one empty sheet. A given path only sets where the book will be saved and what
// it is called; no file is read or created.
std::shared_ptr<excelBookS> excelApplicationC::addBook(const fs::path& file) {
  auto book = std::make_shared<excelBookS>();
  auto sheet = std::make_shared<excelSheetS>();
  sheet->name = u"Sheet1";
  book->sheets.push_back(sheet);
  if (file.empty()) {
    // Closing a book does not lower the serial, so its number is not given out again.
    book->name = u"Book" + korvUtf8ToUtf16(std::to_string(++m_bookSerial));
  } else {
    // Made absolute now, so a later change of the current directory does not move where the book
    // is saved.
    book->fullName = fs::absolute(file);
    book->name = book->fullName.filename().u16string();
  }
  m_books.push_back(book);
  return book;
}

std::shared_ptr<excelBookS> excelApplicationC::openBook(const fs::path& file) {
  const fs::path full = fs::absolute(file);
  // A book that is already open is returned as it stands, with its unsaved changes, instead of
  // being read from disk again.
  for (const auto& b : m_books)
    if (b->fullName == full) return b;
  // Binary mode hands the line breaks to the parser unchanged, including those inside quoted
  // fields.
  std::ifstream in(full, std::ios::binary);
  if (!in) throw excelErrorC(E_FAIL, "\"" + full.string() + "\" cannot be found");
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::vector<std::u16string>> rows;
  std::string error;
  // Thrown before a book is made, so a file that cannot be parsed leaves the list of open books as
  // it was.
  if (!excelParseCsv(text.str(), rows, error)) throw excelErrorC(E_FAIL, "\"" + full.string() + "\" cannot be read: " + error);
  auto book = std::make_shared<excelBookS>();
  auto sheet = std::make_shared<excelSheetS>();
  // Cuts the name to the 31 units that putName also allows.
  sheet->name = full.stem().u16string().substr(0, 31);
  // The parsed rows count from 0 and the cells from 1, so rows[0][2] becomes the cell at row 1,
  // column 3. Empty fields create no cell, and all values are stored as text: a 12 in the file
  // reads back as the string "12".
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty())
        sheet->cells[{static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)}] = _variant_t(rows[r][c].c_str());
  book->sheets.push_back(sheet);
  book->fullName = full;
  book->name = full.filename().u16string();
  m_books.push_back(book);
  return book;
}

void excelApplicationC::saveBook(excelBookS& book, const fs::path& file) {
  // An empty `file` means the book's own path, so callers must make sure that fullName is set in
  // that case, as Save and Close do.
  const fs::path target = fs::absolute(file.empty() ? book.fullName : file);
  // Files are written in sheet order, and an error stops at the failing one. Files before it are
  // then already replaced, while the book's path, name and saved flag are still the old ones.
  for (size_t i = 0; i < book.sheets.size(); ++i) {
    const fs::path path = sheetFile(target, *book.sheets[i], i);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << excelCsvOf(*book.sheets[i]);
    // Flushed before the test so that an error while writing out the buffer is seen here; the
    // destructor would swallow it. A file that could not be opened fails the same test.
    out.flush();
    if (!out) throw excelErrorC(E_FAIL, "Cannot write \"" + path.string() + "\"");
  }
  // Makes the target the book's own path from now on, so a Save after SaveAs writes to the new
  // place.
  book.fullName = target;
  book.name = target.filename().u16string();
  book.saved = true;
  ++book.saves;
  ++m_counts.saves;
  ++book.commits;
  // front() needs at least one sheet; addBook and openBook both put one in before the book is
  // listed.
  book.committed = *book.sheets.front();
}

void excelApplicationC::closeBook(excelBookS& book) {
  // Closing twice does nothing, so the counters rise once per book.
  if (!book.open) return;
  book.open = false;
  ++book.closes;
  ++m_counts.closes;
  ++book.commits;
  // Recorded whether or not the changes were saved. A Close that saves first therefore raises
  // `commits` by two, once in saveBook and once here.
  book.committed = *book.sheets.front();
  // Must stay last: if the list held the final shared_ptr, `book` refers to freed memory after
  // this.
  m_books.erase(std::remove_if(m_books.begin(), m_books.end(), [&](const auto& b) { return b.get() == &book; }),
                m_books.end());
}

// Returns a new wrapper whose first reference belongs to the caller; setObject or the caller of
// parent() takes it over.
IDispatch* excelApplicationC::bookObject(const std::shared_ptr<excelBookS>& book) {
  return new excelWorkbookC(*this, book);
}

IDispatch* excelApplicationC::sheetObject(const std::shared_ptr<excelBookS>& book, const std::shared_ptr<excelSheetS>& sheet) {
  return new excelWorksheetC(*this, book, sheet);
}

void excelApplicationC::getWorkbooks(callS& call) { call.setObject(new excelWorkbooksC(*this)); }

void excelApplicationC::getActiveWorkbook(callS& call) {
  // The active book is the last in the list, that is the one most recently added or loaded.
  // Opening a book that is already open does not move it there. With no books the result is a null
  // object, not an error.
  call.setObject(m_books.empty() ? nullptr : bookObject(m_books.back()));
}

void excelApplicationC::getVisible(callS& call) { call.result = _variant_t(m_visible); }
void excelApplicationC::putVisible(callS& call) { m_visible = call.flag(0); }
void excelApplicationC::Quit(callS&) { quit(); }

// ---- installation ----

HRESULT excelInstall() {
  registrationS& r = registration();
  // The two registrations are remembered separately, so a call after a partial failure repeats
  // only the missing one, and a call when both are in place does nothing.
  if (!r.progId) {
    const HRESULT hr = korvRegisterProgID(u"Excel.Application", CLSID_excelApplication);
    if (FAILED(hr)) return hr;
    r.progId = true;
  }
  if (!r.cookie) {
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets one registration serve any number of activations, but each
    // CreateInstance still makes a new application.
    const HRESULT hr = CoRegisterClassObject(CLSID_excelApplication, &r.factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) return hr;
    r.cookie = cookie;
  }
  return S_OK;
}

void excelUninstall() {
  registrationS& r = registration();
  if (r.progId) korvUnregisterProgID(u"Excel.Application");
  if (r.cookie) CoRevokeClassObject(r.cookie);
  r.progId = false;
  r.cookie = 0;
  std::vector<excelApplicationC*> started;
  // The list is emptied before any application is released, so code that runs during a release
  // does not find pointers that are about to become invalid.
  started.swap(r.started);
  for (excelApplicationC* app : started) {
    // The running object table may hold a strong reference of its own, which would keep the
    // application alive after the Release below.
    app->revokeRunning();
    app->Release();
  }
}

bool excelInstalled() { return registration().progId; }

// The pointers are borrowed: no references are added for the caller, and the ones behind them last
// until excelUninstall.
std::vector<excelApplicationC*> excelStartedInstances() { return registration().started; }

excelApplicationC* excelRunningInstance() {
  IUnknown* running = nullptr;
  if (FAILED(GetActiveObject(CLSID_excelApplication, nullptr, &running)) || !running) return nullptr;
  excelObjectC* o = excelObjectC::fromUnknown(running);
  excelApplicationC* app = o ? &o->instance() : nullptr;
  if (app && app != o) app = nullptr;  // a running object of ours, but not an application
  // The caller's reference is taken before `running` is released, since that could otherwise be
  // the last one. The caller must Release the result.
  if (app) app->AddRef();
  running->Release();
  return app;
}
