#pragma once
// Writes text values into a spreadsheet worksheet through the spreadsheet application's automation
// interface, all calls late-bound by member name. Attaches to a running "Excel.Application" or
// starts one; closing saves and closes the worksheet's workbook and quits the application only
// when this wrapper started it.
//
// Cell addressing: the argument list goes to Invoke in list order and the last entry is the first
// parameter, so "Cells" listed as (a, b) addresses row b, column a. Each writer takes its value
// list over and empties it when done.
#include "KorvCadWin/invokehelper.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "com/comutil.h"

class excelWrapperC {
 public:
  // Takes one reference on `worksheet`; attaches to or starts the application (state -1 when
  // neither works: writes then fail call by call, closing still saves through the worksheet).
  explicit excelWrapperC(IDispatch* worksheet);
  ~excelWrapperC();
  excelWrapperC(const excelWrapperC&) = delete;
  excelWrapperC& operator=(const excelWrapperC&) = delete;

  // Saves and closes the workbook ("Parent", "Save", "Close"; a failed step skips the later ones);
  // quits the application when started here. A second close does nothing.
  void close();

  // Value i into row b + i, column a; a cell that cannot be obtained is skipped.
  void writeCells(pageMemC<_bstr_t>& values, int a, int b);
  // Column 1 (member names), from row 2.
  void setFirstColumn(pageMemC<_bstr_t>& values) { writeCells(values, 1, 2); }
  // Column 2 (part numbers), from row 2.
  void setSecondColumn(pageMemC<_bstr_t>& values) { writeCells(values, 2, 2); }
  // The next free column (3 for the first list), from row 1.
  void appendColumn(pageMemC<_bstr_t>& values);
  // Sets the cell's "Value" to the text and releases the cell; true when the put succeeded.
  bool setCellValue(IDispatch* cell, const _bstr_t& value);

  // -1: no application object; 0: attached to a running one; 1: started by this wrapper.
  int state() const noexcept { return m_state; }
  int nextColumn() const noexcept { return m_nextColumn; }

 private:
  // Calls `name` on `object` with the current argument list.
  HRESULT call(IDispatch* object, const char16_t* name, int flags);
  // The last result as a dispatch pointer (a new reference) or null; a failed conversion other
  // than E_NOINTERFACE is thrown.
  IDispatch* resultObject();
  void release(IDispatch*& object) noexcept;

  int m_state = -1;
  IDispatch* m_application = nullptr;
  IDispatch* m_workbook = nullptr;
  IDispatch* m_worksheet = nullptr;
  KorvCadWin::invokeHelperC m_call;
  int m_nextColumn = 3;
  bool m_oleInitialised = false;
};
