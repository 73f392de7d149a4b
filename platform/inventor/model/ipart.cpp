// Table-driven parts: factory, table rows and cells, members, and the table's save form.
#include "platform/inventor/model/ipart.h"

#include "platform/inventor/model/assembly.h"

#include <stdlib.h>

#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/excel/excel.h"
#include "platform/inventor/model/application.h"

// Keeps the variants of a part as a grid of texts and builds a member document from a row on
// request. Factory, row and cell objects hold a document and indexes, not data: they go through
// tableOf, which refuses a closed document and first reads back what the workbook has committed.
// getExcelWorkSheet copies the grid into a workbook, putValue writes to both, and refresh carries
// committed changes the other way. CreateMember applies a row to a copy of the factory's model,
// checks the result and saves it last. hostPartTableXml writes the grid for the save form.
extern const hostClassS kHostClass_iPartFactory;
extern const hostClassS kHostClass_iPartTableRow;
extern const hostClassS kHostClass_iPartTableCell;
extern const hostClassS kHostClass_Collection;

namespace fs = std::filesystem;

namespace {

// The leading blank belongs to the suffix: "Finish [Custom]" gives the property name "Finish".
constexpr const char16_t* kCustomSuffix = u" [Custom]";
// Internal name of the property set in which CreateMember looks for the part number.
constexpr const char16_t* kDesignTracking = u"{32853F0F-3444-11D1-9E93-0060B03C1CA6}";
// Internal name of the property set that takes the custom columns.
constexpr const char16_t* kUserDefined = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
constexpr int32_t kPartNumberId = 5;

// The way to the table for factory, row and cell objects. Since refresh may replace the whole
// grid, a reference into the grid must not be kept across another call of this function.
hostPartTableS& tableOf(hostDocumentC& doc) {
  hostPartS* part = doc.closed() ? nullptr : doc.partState();
  if (!part) throw hostErrorC(E_FAIL, kHostDeletedText);
  if (!part->table) throw hostErrorC(E_FAIL, "The part is not a table-driven part");
  part->table->refresh();
  return *part->table;
}

std::string quoted(const std::u16string& text) { return "\"" + hostUtf8(text) + "\""; }

bool endsWith(std::u16string_view text, std::u16string_view tail) {
  // The size test comes first because the subtraction is unsigned and would wrap around for a text
  // shorter than the tail.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The rows of a sheet: row 1 the headers, every row as long as the widest.
std::vector<std::vector<std::u16string>> gridOf(const excelSheetS& sheet) {
  const auto [rows, columns] = sheet.usedExtent();
  std::vector<std::vector<std::u16string>> grid;
  // At least one row and two columns come out even for an empty sheet, so grid[0] and the part
  // number in values[1] exist. Such a grid has a row count of 0.
  for (int32_t r = 1; r <= std::max(rows, 1); ++r) {
    std::vector<std::u16string> row;
    for (int32_t c = 1; c <= std::max(columns, 2); ++c) row.push_back(sheet.text(r, c));
    grid.push_back(std::move(row));
  }
  return grid;
}

// The folder the members and the workbook go into while the part has no file of its own.
const fs::path& scratchOf(hostPartTableS& table) {
  // Made on first need and then reused; the table's destructor removes it with its contents.
  if (table.scratch.empty()) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "korvhost-members-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw hostErrorC(E_FAIL, "Cannot make a folder for the members");
    table.scratch = pattern;
  }
  return table.scratch;
}

// A member or file name that stays inside the cache folder.
void checkFileName(const std::u16string& name, int32_t row) {
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "Row " + std::to_string(row) + " of the table has no member name");
  // With a separator, a name such as "a/b" would lead into another folder; "." and ".." are
  // folders themselves.
  if (name == u"." || name == u".." || name.find_first_of(u"/\\") != std::u16string::npos)
    throw hostErrorC(E_INVALIDARG, "The member name " + quoted(name) + " cannot name a file");
}

hostPropertyS* propertyById(hostPropertySetS& set, int32_t id) {
  for (hostPropertyS& p : set.properties)
    if (p.id == id) return &p;
  return nullptr;
}

hostPropertySetS* setByInternalName(hostDocModelS& model, std::u16string_view name) {
  for (hostPropertySetS& s : model.sets)
    if (s.internalName == name) return &s;
  return nullptr;
}

// Writes property `name` of `set` (a new one when missing).
void setProperty(hostDocumentC& doc, hostPropertySetS& set, const std::u16string& name, const std::u16string& value) {
  // The name must match exactly. An existing property keeps its key and id and gets a new value,
  // so of two columns with the same name the later one wins.
  for (hostPropertyS& p : set.properties)
    if (p.name == name) {
      p.value = _variant_t(value.c_str());
      return;
    }
  hostPropertyS p;
  p.key = doc.newKey();
  p.name = name;
  // The id counts within the set, while the key comes from the document.
  p.id = set.nextId++;
  p.value = _variant_t(value.c_str());
  set.properties.push_back(std::move(p));
}

}  // namespace

void hostRouteSpreadsheetCalls(hostApplicationC* app) {
  if (!app) {
    // An empty hook ends the routing. This has to happen before the application goes, because the
    // hook below holds a bare pointer to it.
    excelSetCallHook({});
    return;
  }
  excelSetCallHook([app](const char* cls, const char* member, DISPID id, WORD flags) -> std::optional<excelFaultS> {
    // Stays empty unless a rule of the fail kind matches; an empty answer lets the call proceed.
    std::optional<excelFaultS> fault;
    if (!app->faults().empty())
      if (auto action = app->faults().check({hostFaultSiteS::kindE::call, {cls}, member, id}))
        if (action->kind == hostFaultActionS::kindE::fail)
          fault = excelFaultS{action->hr, action->text.empty() ? std::string(cls) + "." + member + " failed" : action->text};
    // Failed and passed calls are both logged. S_OK here says that no rule failed the call.
    app->callLog().add({0, std::this_thread::get_id(), cls, id, member, flags, "", fault ? fault->hr : S_OK});
    return fault;
  });
}

// ---- the table ----

hostPartTableS::~hostPartTableS() {
  if (excel) {
    // An instance that holds other workbooks (another part's table) is left running.
    bool others = false;
    // While the table has no workbook, book is null and any workbook in the instance counts as
    // another's.
    for (const auto& b : excel->books()) others = others || b != book;
    // An instance that was found running is released but not quit. Quit must precede Release,
    // which may drop the last reference.
    if (startedExcel && !others) excel->quit();
    excel->Release();
  }
  if (!scratch.empty()) {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do; a folder that cannot be removed stays behind.
    std::error_code ec;
    fs::remove_all(scratch, ec);
  }
}

void hostPartTableS::refresh() {
  // Compares counters, so several commits since the last read cost one re-read, and a table
  // without a workbook returns at once.
  if (!book || book->commits == commitsRead) return;
  commitsRead = book->commits;
  // Reads the committed copy and not the live sheet, so edits that were not saved stay out of the
  // grid.
  grid = gridOf(book->committed);
  // Finds the default row again by name. With rows A, B, C and default C in row 3, deleting A
  // moves the default to row 2; deleting C makes it row 1. Of equal names the first counts.
  defaultRow = 1;
  for (int32_t r = 1; r <= rowCount(); ++r)
    if (!defaultMember.empty() && grid[static_cast<size_t>(r)][0] == defaultMember) {
      defaultRow = r;
      break;
    }
  // Takes over the name of the row chosen, so after a fallback to row 1 the next re-read follows
  // that row's name.
  defaultMember = rowCount() ? grid[static_cast<size_t>(defaultRow)][0] : std::u16string();
}

std::string hostPartTableXml(const hostDocumentC& doc) {
  hostPartS* part = doc.partState();
  if (!part || !part->table) return {};
  hostPartTableS& table = *part->table;
  // Brings in commits made since the factory's last call, which would otherwise be absent from the
  // saved text.
  table.refresh();
  pugi::xml_document xml;
  pugi::xml_node t = xml.append_child("ipartTable");
  t.append_attribute("defaultRow") = table.defaultRow;
  for (const auto& row : table.grid) {
    pugi::xml_node r = t.append_child("row");
    for (const std::u16string& cell : row) r.append_child("cell").append_attribute("text") = hostUtf8(cell).c_str();
  }
  std::ostringstream out;
  // The element is written without indentation or XML declaration.
  xml.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// ---- component definition ----

hostObjectC* hostCreateFactory(hostDocumentC& doc, hostPartS& part) {
  // A second call leaves the existing table and the document's changed state alone and just makes
  // another factory object for it.
  if (!part.table) {
    part.table = std::make_shared<hostPartTableS>();
    // Headers alone make a row count of 0, so CreateMember and getDefaultRow fail until the table
    // has a row.
    part.table->grid = {{u"Member", u"Part Number"}};
    doc.markDirty();
  }
  return new hostiPartFactoryC(doc);
}

void hostPartComponentDefinitionC::CreateFactory(hostCallC& call) { call.setResultObject(hostCreateFactory(doc(), part())); }

void hostPartComponentDefinitionC::getiPartFactory(hostCallC& call) {
  // Unlike CreateFactory, asking for the factory does not make a table.
  if (!part().table) throw hostErrorC(E_FAIL, "The part is not a table-driven part");
  call.setResultObject(new hostiPartFactoryC(doc()));
}

void hostPartComponentDefinitionC::getIsiPartFactory(hostCallC& call) { call.setResult(part().table != nullptr); }

// ---- factory ----

hostiPartFactoryC::hostiPartFactoryC(hostDocumentC& doc) : hostPartObjectC(kHostClass_iPartFactory, doc) {}

hostPartTableS& hostiPartFactoryC::table() const { return tableOf(doc()); }

// For a part saved as "parts/bolt.ipt" the folder is "parts/bolt". A part without a file gets the
// temporary folder, which is created even when `make` is false.
fs::path hostiPartFactoryC::cacheDir(bool make) const {
  hostPartTableS& t = table();
  fs::path dir;
  if (doc().fullFileName().empty()) {
    dir = scratchOf(t);
  } else {
    dir = doc().fullFileName().parent_path() / doc().fullFileName().stem();
    std::error_code ec;
    // The error code form keeps the file system from throwing its own exception, so the caller
    // gets a host error with the system's message.
    if (make && !fs::is_directory(dir, ec) && !fs::create_directories(dir, ec))
      throw hostErrorC(E_FAIL, "Cannot make the member folder " + dir.string() + ": " + ec.message());
  }
  return dir;
}

void hostiPartFactoryC::getMemberCacheDir(hostCallC& call) { call.setResult(cacheDir(false).u16string()); }

// Finds or starts the spreadsheet instance, makes a workbook from the grid if none is open, and
// returns its first sheet. A later call returns the same sheet while instance and workbook stay
// open.
void hostiPartFactoryC::getExcelWorkSheet(hostCallC& call) {
  hostPartTableS& t = table();
  // The instance may have ended since the last call. Clearing the flag too matters: the next
  // instance may be one found running, which the destructor must not quit.
  if (t.excel && t.excel->ended()) {
    t.excel->Release();
    t.excel = nullptr;
    t.startedExcel = false;
  }
  if (!t.excel) {
    // A running instance is preferred, and startedExcel then stays false.
    t.excel = excelRunningInstance();
    if (!t.excel) {
      CLSID clsid;
      if (FAILED(CLSIDFromProgID(u"Excel.Application", &clsid)))
        throw hostErrorC(E_FAIL, "The table needs the spreadsheet application, which is not installed");
      IUnknown* unknown = nullptr;
      const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
      // Gives null when the server's object is not of the expected implementation; the unknown is
      // then released before the throw.
      excelObjectC* o = SUCCEEDED(hr) ? excelObjectC::fromUnknown(unknown) : nullptr;
      if (!o) {
        if (unknown) unknown->Release();
        throw hostErrorC(E_FAIL, "The spreadsheet application cannot be started");
      }
      t.excel = &o->instance();
      // The table takes its own reference before the creation reference is released, so the
      // instance stays alive in between.
      t.excel->AddRef();
      unknown->Release();
      t.startedExcel = true;
      // Registered so that other tables find this instance through excelRunningInstance and do not
      // start their own.
      t.excel->registerRunning();
    }
  }
  // A closed workbook is replaced by a new one. Its last commit is not lost, because table() above
  // has already read it into the grid.
  if (!t.book || !t.book->open) {
    const std::u16string stem = doc().fullFileName().empty() ? doc().displayName() : doc().fullFileName().stem().u16string();
    t.book = t.excel->addBook(cacheDir(true) / (stem + u" table.csv"));
    excelSheetS& sheet = *t.book->sheets.front();
    // The sheet counts rows and columns from 1, so grid[0][1] goes to cell (1, 2). Empty texts get
    // no cell.
    for (size_t r = 0; r < t.grid.size(); ++r)
      for (size_t c = 0; c < t.grid[r].size(); ++c)
        if (!t.grid[r][c].empty())
          sheet.cells[{static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)}] = _variant_t(t.grid[r][c].c_str());
    // The new workbook matches the grid already. Without this line the next refresh could replace
    // the grid with the workbook's committed copy, which the loop above does not fill.
    t.commitsRead = t.book->commits;
  }
  // The false makes the variant take over the sheet's reference without adding one.
  call.setResult(_variant_t(t.excel->sheetObject(t.book, t.book->sheets.front()), false));
}

void hostiPartFactoryC::getTableRows(hostCallC& call) {
  // Called for its checks: a closed document or one without a table fails here, before a rows
  // object is made.
  table();
  call.setResultObject(new hostiPartTableRowsC(doc()));
}

void hostiPartFactoryC::getDefaultRow(hostCallC& call) {
  hostPartTableS& t = table();
  if (t.rowCount() == 0) throw hostErrorC(E_FAIL, "The table has no rows");
  call.setResultObject(new hostiPartTableRowC(doc(), t.defaultRow));
}

void hostiPartFactoryC::putDefaultRow(hostCallC& call) {
  hostPartTableS& t = table();
  auto* row = call.object<hostiPartTableRowC>(0);
  // A row object can outlive its row when a re-read shortens the table, hence the test against the
  // current count.
  if (!row || &row->doc() != &doc() || row->row() > t.rowCount())
    throw hostErrorC(E_INVALIDARG, "The default row must be a row of this table");
  t.defaultRow = row->row();
  // Number and name are set together, because refresh looks for the default row by name.
  t.defaultMember = t.grid[static_cast<size_t>(t.defaultRow)][0];
  doc().markDirty();
}

// Picks the row, applies its values to a copy of the model, builds that copy in a new document,
// sets the properties and saves. Nothing is written to the member's file until the row has passed
// the checks.
void hostiPartFactoryC::CreateMember(hostCallC& call) {
  hostPartTableS& t = table();
  if (t.rowCount() == 0) throw hostErrorC(E_FAIL, "The table has no rows");
  int32_t r = t.defaultRow;  // when the row is left out
  // The row may be given as a row object, a member name or a number. Text is taken as a name, so
  // "3" means a member called 3, not row 3.
  const VARIANT& which = call.arg(0);
  if (which.vt == VT_DISPATCH) {
    auto* row = dynamic_cast<hostiPartTableRowC*>(hostObjectC::fromUnknown(which.pdispVal));
    if (!row || &row->doc() != &doc()) throw hostErrorC(E_INVALIDARG, "The row must be a row of this table");
    r = row->row();
  } else if (which.vt == VT_BSTR) {
    const std::u16string name = call.text(0);
    r = 0;
    // Ends at the first match, so of rows with the same name the topmost is made.
    for (int32_t i = 1; i <= t.rowCount() && !r; ++i)
      if (t.grid[static_cast<size_t>(i)][0] == name) r = i;
    if (!r) throw hostErrorC(E_INVALIDARG, "No row of the table is the member " + quoted(name));
  } else if (!call.isMissing(0)) {
    _variant_t n;
    if (FAILED(VariantChangeType(&n, &which, 0, VT_I4))) throw hostErrorC(E_INVALIDARG, "The row is a row, its number or its member name");
    r = n.lVal;
  }
  // Catches numbers outside the table as well as row objects whose row has gone: with three rows,
  // 0 and 4 are both refused.
  if (r < 1 || r > t.rowCount()) throw hostErrorC(E_INVALIDARG, "The table has no row " + std::to_string(r));

  // Copies, not references: cacheDir below goes through table(), which may re-read the workbook
  // and replace the grid.
  const std::vector<std::u16string> headers = t.grid[0];
  const std::vector<std::u16string> values = t.grid[static_cast<size_t>(r)];
  const std::u16string member = values[0];
  checkFileName(member, r);
  const std::string where = "Row " + std::to_string(r) + " (" + hostUtf8(member) + ")";

  // The member's part model: the factory's with the row's values.
  hostPartModelC model = part().model;
  std::vector<std::pair<std::u16string, std::u16string>> custom;
  // Columns 0 and 1 hold the member name and the part number, so values start at index 2.
  for (size_t c = 2; c < headers.size(); ++c) {
    const std::u16string& header = headers[c];
    const std::u16string& value = values[c];
    if (header.empty()) continue;
    // Custom columns are kept for later, since the member's property sets do not exist yet. An
    // empty custom cell is written as empty text, whereas an empty parameter cell keeps the
    // factory's value.
    if (endsWith(header, kCustomSuffix)) {
      custom.emplace_back(header.substr(0, header.size() - std::char_traits<char16_t>::length(kCustomSuffix)), value);
      continue;
    }
    // Looked up before the empty cell test, so an unknown header fails the row even where its cell
    // is empty.
    const hostParameterS* p = model.parameterByName(hostUtf8(header));
    if (!p)
      throw hostErrorC(E_INVALIDARG, "The table's column " + std::to_string(c + 1) + " " + quoted(header) +
                                         " names no parameter of the part");
    if (value.empty()) continue;
    const hostStatusT set = model.setParameterExpression(p->id, hostUtf8(value));
    if (!set.ok())
      throw hostErrorC(E_INVALIDARG, where + ": the value " + quoted(value) + " of " + quoted(header) +
                                         " does not evaluate: " + set.message);
  }

  // Starts from a copy of the factory's document data. The holder drops the document, unsaved, if
  // a step below throws.
  auto memberDoc = hostRefT<hostDocumentC>::adopt(new hostDocumentC(app(), doc().type(), doc().model()));
  hostCopyOccurrences(doc(), *memberDoc);  // a table-driven assembly's members place what it places
  hostPartS& memberPart = *memberDoc->partState();
  memberPart.model = model;
  // A feature the factory builds but these values break fails the member.
  memberPart.kernel->evaluate();
  // The copied model keeps the feature ids, so the two kernels can be compared feature by feature.
  // One that already fails in the factory does not fail the member.
  for (hostIdT f : model.features())
    if (memberPart.kernel->featureHealth(f) == hostHealthError && kernel().featureHealth(f) != hostHealthError)
      throw hostErrorC(E_FAIL, where + ": the feature " + quoted(hostUtf16(model.feature(f)->name)) +
                                   " cannot be built with the row's values");
  // If the set or the property is missing, the member is made without the part number. Custom
  // columns are stricter: without their set the call fails.
  if (hostPropertySetS* tracking = setByInternalName(memberDoc->model(), kDesignTracking))
    if (hostPropertyS* number = propertyById(*tracking, kPartNumberId)) number->value = _variant_t(values[1].c_str());
  if (!custom.empty()) {
    hostPropertySetS* user = setByInternalName(memberDoc->model(), kUserDefined);
    if (!user) throw hostErrorC(E_FAIL, "The part has no set of custom properties");
    for (const auto& [name, value] : custom) setProperty(*memberDoc, *user, name, value);
  }
  memberDoc->saveTo(cacheDir(true) / (member + (doc().assemblyState() ? u".iam" : u".ipt")), false);
  call.setResultObject(memberDoc.detach());
}

// ---- rows ----

hostiPartTableRowsC::hostiPartTableRowsC(hostDocumentC& doc)
    : hostCollectionC(kHostClass_Collection, &doc.app(), &doc), m_doc(&doc) {}

// Called for its exceptions alone; the rows object stays valid while its document is open and has
// a table.
void hostiPartTableRowsC::checkAlive() const { tableOf(*m_doc); }

int32_t hostiPartTableRowsC::itemCount() const { return tableOf(*m_doc).rowCount(); }

// Rows count from 1 and grid[0] holds the headers, so the item number is the grid index unchanged.
hostObjectC* hostiPartTableRowsC::itemAt(int32_t index) { return new hostiPartTableRowC(*m_doc, index); }

hostObjectC* hostiPartTableRowsC::itemByName(const std::u16string& name) {
  const hostPartTableS& t = tableOf(*m_doc);
  for (int32_t r = 1; r <= t.rowCount(); ++r)
    if (t.grid[static_cast<size_t>(r)][0] == name) return new hostiPartTableRowC(*m_doc, r);
  return nullptr;
}

hostiPartTableRowC::hostiPartTableRowC(hostDocumentC& doc, int32_t row)
    : hostCollectionC(kHostClass_iPartTableRow, &doc.app(), &doc), m_doc(&doc), m_row(row) {}

void hostiPartTableRowC::checkAlive() const {
  // A row object remembers its number and not its name: after a re-read it may show another
  // member, and it counts as deleted once the table is shorter than that.
  if (m_row > tableOf(*m_doc).rowCount()) throw hostErrorC(E_FAIL, kHostDeletedText);
}

void hostiPartTableRowC::getMemberName(hostCallC& call) { call.setResult(tableOf(*m_doc).grid[static_cast<size_t>(m_row)][0]); }

void hostiPartTableRowC::getMemberFileName(hostCallC& call) {
  // A bare file name without folder, with the same choice of extension as CreateMember.
  call.setResult(tableOf(*m_doc).grid[static_cast<size_t>(m_row)][0] + (m_doc->assemblyState() ? u".iam" : u".ipt"));
}

int32_t hostiPartTableRowC::itemCount() const { return static_cast<int32_t>(tableOf(*m_doc).grid[0].size()); }

hostObjectC* hostiPartTableRowC::itemAt(int32_t index) { return new hostiPartTableCellC(*this, index); }

hostObjectC* hostiPartTableRowC::itemByName(const std::u16string& name) {
  // The headers name the cells; of equal headers the first is found, and header index 0 is column
  // 1.
  const auto& headers = tableOf(*m_doc).grid[0];
  for (size_t c = 0; c < headers.size(); ++c)
    if (headers[c] == name) return new hostiPartTableCellC(*this, static_cast<int32_t>(c + 1));
  return nullptr;
}

// ---- cells ----

hostiPartTableCellC::hostiPartTableCellC(hostiPartTableRowC& row, int32_t column)
    : hostObjectC(kHostClass_iPartTableCell, &row.doc().app(), &row), m_doc(&row.doc()), m_row(row.row()), m_column(column) {}

void hostiPartTableCellC::checkAlive() const {
  const hostPartTableS& t = tableOf(*m_doc);
  // A re-read can take away rows or columns, and either makes the cell count as deleted.
  if (m_row > t.rowCount() || m_column > static_cast<int32_t>(t.grid[0].size())) throw hostErrorC(E_FAIL, kHostDeletedText);
}

void hostiPartTableCellC::getValue(hostCallC& call) {
  // Only the column needs shifting: row 2, column 3 is grid[2][2].
  call.setResult(tableOf(*m_doc).grid[static_cast<size_t>(m_row)][static_cast<size_t>(m_column - 1)]);
}

// The table and, while it is open, the worksheet take the new text.
void hostiPartTableCellC::putValue(hostCallC& call) {
  hostPartTableS& t = tableOf(*m_doc);
  const std::u16string text = call.text(0);
  // Column 1 becomes a file name in CreateMember. A bad name is refused before the grid or the
  // sheet changes.
  if (m_column == 1) checkFileName(text, m_row);
  t.grid[static_cast<size_t>(m_row)][static_cast<size_t>(m_column - 1)] = text;
  // Renaming the default member must update the remembered name too, or the next re-read would
  // miss it and fall back to row 1.
  if (m_row == t.defaultRow && m_column == 1) t.defaultMember = text;
  if (t.book && t.book->open) {
    // The sheet has the headers in its first row, so member row 2, column 3 is cell (3, 3). Empty
    // text removes the cell, as getExcelWorkSheet leaves empty texts out.
    auto& cells = t.book->sheets.front()->cells;
    if (text.empty())
      cells.erase({m_row + 1, m_column});
    else
      cells[{m_row + 1, m_column}] = _variant_t(text.c_str());
  }
  m_doc->markDirty();
}
