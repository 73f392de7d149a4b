// The variant table of a parametric part: N variants (N = 10, 100, 1000) by 10 columns, each column
// one feature's value in every variant, written cell by cell into a worksheet of the spreadsheet
// stand-in as the parametric builder writes it (indexing the variants once, then one look-up per
// cell). The second benchmark finds each cell's instance as a plain reading would: the model's
// instance by position and its feature instance by name, a search per cell.
//
// Counters: cells (written, headers included), us_per_cell (process CPU time); us_per_cell must
// stay flat from N = 10 to 1000 (linear in variants times columns).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "KorvMetaApi/metaread/metatree.h"
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"
#include "platform/inventor/excel/excel.h"
#include "platform/inventor/testing/excel_kit.h"

namespace {

constexpr int kColumns = 10;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// N variants of a model of 10 features "F0".."F9", feature k of variant i with Width = i + k.
std::string documentText(int n) {
  std::string features, featis, vecs, instances;
  for (int k = 0; k < kColumns; ++k) {
    features += "PFEAT { NAME { \"F" + std::to_string(k) + "\" } TYPE { \"Cuboid\" } PFEATIREFS { ";
    for (int i = 0; i < n; ++i) features += std::to_string(k * n + i) + " ";
    features += "} } ";
  }
  for (int k = 0; k < kColumns; ++k)
    for (int i = 0; i < n; ++i) {
      featis += "PFEATI { PFEATUREREF { " + std::to_string(k) + " } PLOCATIONREF { 0 } PFEATUREVECTORREF { " +
                std::to_string(k * n + i) + " } } ";
      vecs += "PFEATVEC { TYPE { \"V\" } PDELS { " + std::to_string(i + k) + " } } ";
    }
  for (int i = 0; i < n; ++i) {
    instances += "PPARTI { NAME { \"M" + std::to_string(i) + "\" } PFEATIREFS { ";
    for (int k = 0; k < kColumns; ++k) instances += std::to_string(k * n + i) + " ";
    instances += "} } ";
  }
  std::string model = "PPART { NAME { \"Block\" } PMODELIREFS { ";
  for (int i = 0; i < n; ++i) model += std::to_string(i) + " ";
  model += "} PFEATREFS { 0 1 2 3 4 5 6 7 8 9 } } ";
  return "PDOC { PMODELS { " + model + "} PMODELIS { " + instances + "} PFEATS { " + features + "} PFEATIS { " + featis +
         "} PFEATVECDESCS { PFEATVECDESC { TYPE { \"V\" } PFEATELDESCSD { PFEATVECDDESC { NAME { \"Width\" } } } } } "
         "PFEATVECS { " + vecs + "} PLOCS { PLOC { TYPE { 2 } PLOCVALS { 0 0 0 } } } "
         "PDOCPREFS { ROOTMODEL { \"Block\" } } }";
}

// A spreadsheet instance with one sheet, for the time of a benchmark.
struct sheetS {
  sheetS() {
    CoInitialize(nullptr);
    excelInstall();
    app = excelApplicationC::create(false);
    app->registerRunning();
    sheet = excelKit::object(excelKit::object(excelKit::object(app, u"Workbooks"), u"Add"), u"Worksheets");
    sheet = excelKit::object(sheet, u"Item", {_variant_t(1L)});
  }
  ~sheetS() {
    sheet = nullptr;
    app->quit();
    app->Release();
    excelUninstall();
    CoUninitialize();
  }
  size_t cells() const { return excelObjectC::fromUnknown(sheet)->instance().books().back()->sheets.front()->cells.size(); }
  excelApplicationC* app = nullptr;
  IDispatchPtr sheet;
};

template <class ColumnF>
void run(benchmark::State& state, ColumnF column) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const int n = static_cast<int>(state.range(0));
  const metaTreePtrT root = metaTreeFromString(mzComStringC(documentText(n).c_str()));
  m3dParamDocumentC doc(root, 0);
  sheetS sheet;
  size_t cells = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = cpuSeconds();
    {
      excelWrapperC table(sheet.sheet);
      m3dParamModelC model = doc.getRootModel();
      column(doc, model, table);
      cells = sheet.cells();
    }
    cpu += cpuSeconds() - t0;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["us_per_cell"] = cpu * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(cells);
  metaTreeReleaseNode(root);
}

void BM_VariantTableIndexed(benchmark::State& state) {
  run(state, [](m3dParamDocumentC&, m3dParamModelC& model, excelWrapperC& table) {
    InvParametric::variantIndexC variants(model);
    for (int k = 0; k < kColumns; ++k) {
      m3dParamFeatureC feature = model.getFeature(k);
      auto column = InvParametric::parameterColumn(variants, feature, _bstr_t(u"d"), mzComStringC("Width"),
                                                   mzComStringC("mm"), 1.0);
      table.appendColumn(column);
    }
  });
}

void BM_VariantTableSearchPerCell(benchmark::State& state) {
  run(state, [](m3dParamDocumentC& doc, m3dParamModelC& model, excelWrapperC& table) {
    for (int k = 0; k < kColumns; ++k) {
      const mzComStringC name = model.getFeature(k).getName();
      InvParametric::variantColumnC column;
      column.add(_bstr_t(u"d"));
      for (int32_t i = 0; i < model.getInstanceCount(); ++i) {
        m3dParamModelInstanceC mi = model.getInstance(i);
        m3dParamFeatureVectorC v = doc.getFeatureInstanceByName(mi, name).getFeatureVectorByRef();
        column.add(static_cast<_bstr_t>(_variant_t(v.getDouble(mzComStringC("Width")))) + _bstr_t(u" mm"));
      }
      table.appendColumn(column);
    }
  });
}

}  // namespace

BENCHMARK(BM_VariantTableIndexed)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariantTableSearchPerCell)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
