// The host test fixture and the saved-document reader for tests.
#include "platform/inventor/testing/host_fixture.h"

#include <stdlib.h>

#include <algorithm>

#include "platform/inventor/excel/excel.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/ipart.h"

namespace fs = std::filesystem;

fs::path hostMakeTempDir(const char* prefix) {
  // mkdtemp overwrites the six X in place, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

hostFixtureC::hostFixtureC(hostOptionsS options) {
  // An S_FALSE answer, COM already initialised on this thread, also counts as success and also
  // needs its CoUninitialize.
  m_comInit = SUCCEEDED(CoInitialize(nullptr));
  m_root = hostMakeTempDir("korvhost-test-");
  m_templates = m_root / "templates";
  m_target = m_root / "target";
  fs::create_directories(m_templates);
  fs::create_directories(m_target);
  hostWriteTemplate(m_templates / "Standard.ipt", kDocumentTypePart, options.release);
  hostWriteTemplate(m_templates / "Standard.iam", kDocumentTypeAssembly, options.release);
  hostWriteTemplate(m_templates / "Standard.idw", kDocumentTypeDrawing, options.release);
  if (options.templatesDir.empty()) options.templatesDir = m_templates;
  excelInstall();
  m_app = hostApplicationC::create(options);
  hostRouteSpreadsheetCalls(m_app.get());
}

hostFixtureC::~hostFixtureC() {
  if (m_app) m_app->shutdown();
  // The routing was given a raw pointer, so it is cleared before the application reference is
  // dropped.
  hostRouteSpreadsheetCalls(nullptr);
  m_app = {};
  excelUninstall();
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(m_root, ec);
  if (m_comInit) CoUninitialize();
}

inventor::ApplicationPtr hostFixtureC::application() const { return inventor::ApplicationPtr(m_app->dispatch(), false); }

std::vector<std::string> hostFixtureC::targetFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(m_target, ec)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

savedDocC::savedDocC(const fs::path& file) : m_file(file) { m_doc = hostReadSavedDocument(file, &m_error); }

std::optional<hostSolidSummaryS> savedDocC::geometry() const {
  return m_doc ? hostParseGeometrySummary(m_doc->geometryXml) : std::nullopt;
}

hostResultT<hostSolidSummaryS> savedDocC::stepSummary() const {
  if (!m_doc || m_doc->stepName.empty()) return hostResultT<hostSolidSummaryS>::failure(hostStatusE::deleted, "no STEP file");
  // The kernel is built on a model, so an empty one serves for this call.
  hostPartModelC scratch;
  return hostMakeOcctKernel(scratch)->readStepSummary((m_file.parent_path() / m_doc->stepName).string());
}

std::optional<hostSavedPartDataS> savedDocC::partData() const {
  return m_doc ? hostParsePartData(m_doc->partDataXml) : std::nullopt;
}

_variant_t savedDocC::property(std::u16string_view set, std::u16string_view name) const {
  if (!m_doc) return {};
  // Either name of a set matches. If a matching set lacks the property, the search goes on through
  // later sets.
  for (const hostPropertySetS& s : m_doc->sets)
    if (s.name == set || s.internalName == set)
      for (const hostPropertyS& p : s.properties)
        if (p.name == name) return p.value;
  return {};
}
