#pragma once
// Test helpers for tests that run a host in the test process.
//
// hostFixtureC: COM initialised for the calling thread, a fresh host registered as the running
// "Inventor.Application" (so code under test finds it with GetActiveObject, as the add-in does),
// templates (Standard.ipt/.iam/.idw in the save form) and an empty target folder, both temporary
// and removed at the end; "Excel.Application" installed (excel/excel.h) until the end. One fixture
// at a time per process (the running-object entry is global).
//
// savedDocC: reads a saved document (ok() false with error() for anything the reader refuses), its
// geometry summary, and the STEP file beside it read back through the geometry kernel.
#include <filesystem>
#include <string>
#include <vector>

#include "inventor/wrappers.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/store/partdatasave.h"
#include "platform/inventor/store/saveform.h"

class hostFixtureC {
 public:
  // options.templatesDir, when empty, is set to the fixture's template folder.
  explicit hostFixtureC(hostOptionsS options = {});
  ~hostFixtureC();
  hostFixtureC(const hostFixtureC&) = delete;
  hostFixtureC& operator=(const hostFixtureC&) = delete;

  hostApplicationC& host() const { return *m_app; }
  // The application as the add-in sees it.
  inventor::ApplicationPtr application() const;
  const std::filesystem::path& targetDir() const { return m_target; }
  const std::filesystem::path& templatesDir() const { return m_templates; }
  // A file name in the target folder.
  std::filesystem::path target(const std::string& name) const { return m_target / name; }
  // Names of the files in the target folder, sorted (temporary files included).
  std::vector<std::string> targetFiles() const;

 private:
  std::filesystem::path m_root, m_templates, m_target;
  hostRefT<hostApplicationC> m_app;
  bool m_comInit = false;
};

class savedDocC {
 public:
  explicit savedDocC(const std::filesystem::path& file);
  bool ok() const { return m_doc.has_value(); }
  const std::string& error() const { return m_error; }
  const hostSavedDocS& doc() const { return *m_doc; }
  // The value of property `name` in the set named (or internally named) `set`; VT_EMPTY when absent.
  _variant_t property(std::u16string_view set, std::u16string_view name) const;
  // The saved <geometry> summary; none without one.
  std::optional<hostSolidSummaryS> geometry() const;
  // The STEP file beside the document, read back and summarised in database units.
  hostResultT<hostSolidSummaryS> stepSummary() const;
  // The saved <partData> element of a part; none without one.
  std::optional<hostSavedPartDataS> partData() const;

 private:
  std::filesystem::path m_file;
  std::optional<hostSavedDocS> m_doc;
  std::string m_error;
};

// A new empty temporary folder (removed by the caller).
std::filesystem::path hostMakeTempDir(const char* prefix);
