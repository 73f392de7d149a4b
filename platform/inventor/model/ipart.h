#pragma once
// Table-driven parts: the factory of a part document, its table (read from a sheet of the
// spreadsheet stand-in), rows, cells, default row and members.
//
// The table is a grid of texts: row 1 the headers (column 1 "Member", column 2 "Part Number", then
// one column per parameter, named by the parameter's name, or per custom property, named
// "<name> [Custom]"); each later row one member: its name, its part number and its values
// (parameter expressions such as "30 mm"; an empty cell keeps the part's value).
//
// The worksheet is sheet 1 of a workbook ("<part> table.csv" in the member cache folder) of the
// running spreadsheet instance; the factory starts one (and registers it as running) when none is,
// and quits the instance it started when the part goes, unless another workbook is open in it.
// The workbook holds the table as it stands; after each Save or Close of the workbook the factory
// reads the table back from the sheet (re-reading happens at the factory's next call). The default
// row stays with its member name across a re-read (row 1 when that name is gone).
//
// A member is a part document made from the factory part with the row's values, its part number
// and custom properties, saved as "<member name>.ipt" in the member cache folder: the folder named
// after the part beside its file, or, while the part has no file, a temporary folder that goes
// with the part. A row whose header names no parameter, or whose value does not evaluate, fails
// with E_INVALIDARG and writes nothing.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/inventor/model/part.h"

struct excelBookS;
class excelApplicationC;

// What a part's factory keeps (hostPartS::table).
struct hostPartTableS {
  hostPartTableS() = default;
  hostPartTableS(const hostPartTableS&) = delete;
  hostPartTableS& operator=(const hostPartTableS&) = delete;
  // Quits the spreadsheet instance the factory started (unless other workbooks are open in it);
  // removes the temporary folder.
  ~hostPartTableS();

  std::vector<std::vector<std::u16string>> grid;  // grid[0] the headers; every row as long as the headers
  int32_t defaultRow = 1;                         // 1-based member row
  std::u16string defaultMember;                   // its name, to find it again after a re-read

  std::shared_ptr<excelBookS> book;  // the worksheet's workbook, once the sheet was asked for
  uint64_t commitsRead = 0;          // the book's commits reflected in `grid`
  excelApplicationC* excel = nullptr;  // a reference
  bool startedExcel = false;
  std::filesystem::path scratch;  // temporary folder, while the part has no file

  int32_t rowCount() const noexcept { return grid.empty() ? 0 : static_cast<int32_t>(grid.size()) - 1; }
  // Reads the table back when the workbook was saved or closed since the last read.
  void refresh();
};

// Routes every call of the spreadsheet stand-in through the application's fault rules (classes
// "ExcelApplication", "ExcelWorkbooks", "ExcelWorkbook", "ExcelWorksheets", "ExcelWorksheet",
// "ExcelRange"; a failing rule answers its HRESULT, other actions are ignored) and into its call
// log. Null: no longer. The host fixture and korvhost route them for the application's life.
void hostRouteSpreadsheetCalls(hostApplicationC* app);

// The document's table factory, made with the headers "Member" and "Part Number" when it has none
// (parts and assemblies alike); a new reference.
hostObjectC* hostCreateFactory(hostDocumentC& doc, hostPartS& part);

// The <ipartTable> element of the save form; empty for a part without a factory.
std::string hostPartTableXml(const hostDocumentC& doc);

class hostiPartFactoryC final : public hostPartObjectC {
 public:
  explicit hostiPartFactoryC(hostDocumentC& doc);
  void getDefaultRow(hostCallC& call);
  void putDefaultRow(hostCallC& call);
  void getTableRows(hostCallC& call);
  void getExcelWorkSheet(hostCallC& call);
  void getMemberCacheDir(hostCallC& call);
  void CreateMember(hostCallC& call);

  // The table, read back if the workbook changed.
  hostPartTableS& table() const;
  // The folder members are saved in (made when missing and `make`).
  std::filesystem::path cacheDir(bool make) const;
};

// The factory's rows: Count, Item (1-based or by member name).
class hostiPartTableRowsC final : public hostCollectionC {
 public:
  explicit hostiPartTableRowsC(hostDocumentC& doc);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
};

// A member row: its cells (Count, Item by column or header), MemberName, MemberFileName.
class hostiPartTableRowC final : public hostCollectionC {
 public:
  hostiPartTableRowC(hostDocumentC& doc, int32_t row);
  void getMemberName(hostCallC& call);
  void getMemberFileName(hostCallC& call);
  int32_t itemCount() const override;
  hostObjectC* itemAt(int32_t index) override;
  hostObjectC* itemByName(const std::u16string& name) override;
  hostDocumentC& doc() const noexcept { return *m_doc; }
  int32_t row() const noexcept { return m_row; }

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
  int32_t m_row;
};

class hostiPartTableCellC final : public hostObjectC {
 public:
  hostiPartTableCellC(hostiPartTableRowC& row, int32_t column);
  void getValue(hostCallC& call);
  void putValue(hostCallC& call);

 protected:
  void checkAlive() const override;

 private:
  hostRefT<hostDocumentC> m_doc;
  int32_t m_row, m_column;
};
