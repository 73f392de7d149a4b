#pragma once
// The spreadsheet stand-in: an automation server answering by name, as the add-in and the host's
// table factory call it.
//
//   Application  Workbooks, ActiveWorkbook, Visible, Quit
//   Workbooks    Count, Item (1-based or by name), Add, Open (a CSV file)
//   Workbook     Worksheets, Save, SaveAs, Close, FullName, Name, Saved
//   Worksheets   Count, Item (1-based or by name), Add
//   Worksheet    Cells(row, column) -> Range, Name
//   Range        Value (any plain VARIANT), Text, Row, Column
// Every object also answers Application and Parent. Members are found by name ignoring case
// (GetIDsOfNames) and called by our ids (0x7E0E....; Item is DISPID 0). Invoke follows the host's
// rules: rgvarg[cArgs-1] is the first parameter, a property put takes the one named argument
// DISPID_PROPERTYPUT, too many arguments give DISP_E_BADPARAMCOUNT, a missing one
// DISP_E_PARAMNOTFOUND, one that does not convert DISP_E_TYPEMISMATCH (with its rgvarg index), and
// a failing member DISP_E_EXCEPTION with EXCEPINFO and the thread's error object.
//
// A workbook is a list of sheets, a sheet a sparse map (row, column) -> VARIANT. Save writes each
// sheet as UTF-8 CSV (RFC 4180: a field holding a comma, quote, CR or LF is quoted, quotes doubled;
// lines end with CRLF) of the cells' texts, rows 1..last used, columns 1..last used: sheet 1 at the
// workbook's FullName, sheet k > 1 at "<FullName>.<sheet name>.csv". Open reads sheet 1 back, every
// field as text.
//
// "Excel.Application" is a ProgID of the process's COM runtime once excelInstall() ran: a
// CoCreateInstance (CLSCTX_LOCAL_SERVER) makes a new instance, counted as started; GetActiveObject
// finds an instance only after registerRunning(). Quit ends an instance: its workbooks are dropped
// unsaved, its running registration revoked, and every later call on any of its objects answers
// RPC_E_DISCONNECTED. Without excelInstall() CLSIDFromProgID fails ("not installed").
//
// Objects of an instance are handles over its data: every Parent, Item or Cells call makes a new
// handle, and data lives as long as some handle (or the host's code) holds it. Single-threaded,
// like the host: a call from another thread than the instance's answers RPC_E_WRONG_THREAD
// (references may be added and released from any thread).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "com/ole.h"

// The class the ProgID names (ours).
inline constexpr CLSID CLSID_excelApplication = korvGuid("{4B4F5256-0000-4000-8000-457863656C41}");
class excelObjectC;
// Our own interface: gives the stand-in object behind an interface pointer.
KORV_DEFINE_IID(excelObjectC, "4B4F5256-0000-0000-8000-657863656C6F");

// One sheet: its name and cells (1-based row and column).
struct excelSheetS {
  std::u16string name;
  std::map<std::pair<int32_t, int32_t>, _variant_t> cells;

  // The cell's value; VT_EMPTY when unset.
  _variant_t value(int32_t row, int32_t column) const;
  // The cell's text as the sheet shows it ("" when unset; TRUE/FALSE for booleans).
  std::u16string text(int32_t row, int32_t column) const;
  // The last row and column holding a value (0 when the sheet is empty).
  std::pair<int32_t, int32_t> usedExtent() const;
};

// One workbook. `commits` counts the saves and closes: a reader of the book (the host's table)
// re-reads `committed`, sheet 1 as it was at the last commit, when the count moved on.
struct excelBookS {
  std::filesystem::path fullName;  // empty until saved or opened
  std::u16string name;             // "Book<n>" until it has a file
  std::vector<std::shared_ptr<excelSheetS>> sheets;
  bool open = true;
  bool saved = true;
  int saves = 0;
  int closes = 0;
  uint64_t commits = 0;
  excelSheetS committed;
};

// What a test reads of an instance.
struct excelCountsS {
  int starts = 0;  // 1 when CoCreateInstance made it
  int quits = 0;
  int saves = 0;   // workbook Save and SaveAs calls that wrote
  int closes = 0;  // workbook Close calls
};

// The RFC 4180 text of a sheet (CRLF line ends, a CRLF after the last row).
std::string excelCsvOf(const excelSheetS& sheet);
// The fields of a CSV text, line by line; false (with `error`) for a quote left open.
bool excelParseCsv(const std::string& text, std::vector<std::vector<std::u16string>>& rows, std::string& error);

class excelApplicationC;

// The base of the stand-in's automation objects.
class excelObjectC : public IDispatch {
 public:
  excelObjectC(const excelObjectC&) = delete;
  excelObjectC& operator=(const excelObjectC&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  // The class name fault rules and the call log know the object by ("ExcelWorksheet").
  virtual const char* className() const = 0;
  // The stand-in object behind an interface pointer (no reference added), or null.
  static excelObjectC* fromUnknown(IUnknown* object) noexcept;
  // The instance this object belongs to.
  excelApplicationC& instance() const noexcept;

  struct callS;
  struct memberS;
  // Handlers every object has.
  void getApplication(callS& call);
  void getParent(callS& call);

 protected:
  explicit excelObjectC(excelApplicationC* instance);
  virtual ~excelObjectC();
  // The members of the object's class, ending with a null name.
  virtual const memberS* members() const = 0;
  // The object Parent answers (a new reference).
  virtual IDispatch* parent() = 0;

 private:
  excelApplicationC* m_instance;  // a reference, except for the application itself
  std::atomic<ULONG> m_refs{1};
};

class excelApplicationC final : public excelObjectC {
 public:
  // A new instance (one reference, the caller's); `started` counts it as started.
  static excelApplicationC* create(bool started);

  // Registers the instance as the running one of its class (GetActiveObject finds it); S_OK, or
  // the running object table's failure. Revoked by Quit or revokeRunning().
  HRESULT registerRunning();
  void revokeRunning();
  bool running() const noexcept { return m_rotCookie != 0; }
  // Quit: drops the workbooks unsaved, revokes the registration; later calls are disconnected.
  void quit();
  bool ended() const noexcept { return m_ended; }
  // The thread that made the instance: the only one its objects answer.
  std::thread::id threadId() const noexcept { return m_thread; }

  const excelCountsS& counts() const noexcept { return m_counts; }
  excelCountsS& counts() noexcept { return m_counts; }
  bool visible() const noexcept { return m_visible; }
  const char* className() const override { return "ExcelApplication"; }

  // Open workbooks in opening order.
  const std::vector<std::shared_ptr<excelBookS>>& books() const noexcept { return m_books; }
  // A new workbook with one sheet "Sheet1"; `file` (when not empty) is its FullName.
  std::shared_ptr<excelBookS> addBook(const std::filesystem::path& file = {});
  // Opens a CSV file as a workbook (the open one of that name when there is one). Throws
  // std::runtime_error with the reason when the file cannot be read.
  std::shared_ptr<excelBookS> openBook(const std::filesystem::path& file);
  // Saves `book` at `file` (its FullName when empty); throws std::runtime_error when it cannot.
  void saveBook(excelBookS& book, const std::filesystem::path& file = {});
  // Closes `book` (its data stays with whoever holds it).
  void closeBook(excelBookS& book);

  // Automation objects over the data (new references).
  IDispatch* bookObject(const std::shared_ptr<excelBookS>& book);
  IDispatch* sheetObject(const std::shared_ptr<excelBookS>& book, const std::shared_ptr<excelSheetS>& sheet);

  // Member handlers.
  void getWorkbooks(callS& call);
  void getActiveWorkbook(callS& call);
  void getVisible(callS& call);
  void putVisible(callS& call);
  void Quit(callS& call);

 protected:
  const memberS* members() const override;
  IDispatch* parent() override;

 private:
  explicit excelApplicationC(bool started);
  ~excelApplicationC() override;

  std::vector<std::shared_ptr<excelBookS>> m_books;
  excelCountsS m_counts;
  std::thread::id m_thread = std::this_thread::get_id();
  bool m_visible = false;
  bool m_ended = false;
  DWORD m_rotCookie = 0;
  int m_bookSerial = 0;
};

// A check every member call passes before it runs (the host routes it through its fault rules and
// its call log): the failure to answer instead (DISP_E_EXCEPTION with `hr` and `text`), or none.
// One per process; none by default.
struct excelFaultS {
  HRESULT hr = 0;
  std::string text;
};
using excelCallHookT = std::function<std::optional<excelFaultS>(const char* cls, const char* member, DISPID id, WORD flags)>;
void excelSetCallHook(excelCallHookT hook);

// Registers "Excel.Application" and its class object (idempotent); S_OK or the runtime's failure.
HRESULT excelInstall();
// Takes the ProgID and the class object back and forgets the instances made (idempotent).
void excelUninstall();
bool excelInstalled();
// The instances CoCreateInstance made since excelInstall(), oldest first.
std::vector<excelApplicationC*> excelStartedInstances();
// The running instance of the stand-in (a new reference), or null when none is registered or the
// running object is not ours.
excelApplicationC* excelRunningInstance();
