// Placement on the host stand-in, driven by the strategies as the dialog drives them, with the
// scripted user's picks:
// - BM_FillPattern/N: a bolt placed by the cylinder strategy into a plate whose N holes are one
//   rectangular hole pattern (10 a row), every hole picked, the pattern filled: one occurrence at
//   the seed hole and a feature-based component pattern. The seed hole of a picked instance is
//   searched once per pattern and face, so the host calls per pick stay flat as N grows.
// - BM_NegativeCuts/N: a negative part cut into a plate N times by the surface strategy, one pick
//   each (a grid 10 a row): each pick builds from its own copy of the placed model.
//
// Counters (process CPU time): us_per_pick and host_calls_per_pick (dispatch calls into the host,
// the picks' own events included). Compare /20 with /100. The strategies' own calls per pick are
// flat; the negative build itself reads every work plane of the target part before it builds, and
// each build leaves one more (its sketch's plane), so its calls per pick grow with the cuts made.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "bench/cpu_time.h"
#include "platform/inventor/model/scripteduser.h"
#include "platform/inventor/testing/part_kit.h"
#include "placement/invstrategies.h"

namespace {

using namespace inventor;
using namespace script_fixture;
using namespace PlacementStrategies;

void useEngine() {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
}

// The place-manager dialog of the engine behind a scripting root, the placed file and model, and a
// request with the bolt's connection parameters.
struct dialogS {
  mzIDispatchC dialog, request, meta;
  metaTreePtrT model = nullptr;
  mzComObjPtrT<invPlacementManager> manager;

  dialogS(const std::string& file, const std::string& modelText, int negative) {
    api().reset();
    dialog = mzIDispatchC::createObject("korv.placemanagerdialog");
    korvScriptClassH options = api().defineClass("Bench.Options");
    addValue(options, "GetStringOption", korvSCRIPT_CALL, 2, mzComVariantC("1"));
    korvScriptClassH root = api().defineClass("Bench.Root");
    addValue(root, "GetCommandManager", korvSCRIPT_CALL, 0, mzComVariantC(dialog.get()));
    addValue(root, "GetOptionManager", korvSCRIPT_CALL, 0, mzComVariantC(newObject(options).get()));
    manager = invPlacementManager::InitInstance(KorvCadProxies::wrapDispatchAsCadScriptingRoot(newObject(root)));
    model = metaTreeFromString(mzComStringC(modelText.c_str()));
    meta = KorvCadXchg::getDispatchFromMetaObject(model, 1);
    answer("GetPlaceManagerPlacedDocument", "CadDocumentFileName", mzComVariantC(file.c_str()));
    answer("GetPlaceManagerPlacedDocument", "MetaDocument", mzComVariantC(meta.get()));
    answer("DisplayChoiceDialog2", "Option", mzComVariantC("Yes"));
    korvScriptClassH placement = api().defineClass("Bench.Placement");
    addValue(placement, "GetType", korvSCRIPT_CALL, 0, mzComVariantC("BRX_CP_PLACE_PA"));
    addValue(placement, "GetCountComponentPathEntries", korvSCRIPT_CALL, 0, mzComVariantC(0));
    const std::pair<const char*, mzComVariantC> values[] = {{"PointName", mzComVariantC("CP1")},
                                                           {"DirectionName", mzComVariantC("Z")},
                                                           {"DirectionNegative", mzComVariantC(negative)}};
    std::vector<std::pair<std::string, mzComVariantC>> table(std::begin(values), std::end(values));
    addFunction(placement, "GetParameterByName", korvSCRIPT_CALL, 1, [table](korvScriptCallS& c) {
      mzComStringC name;
      (*c.arguments)[0].toString(name);
      for (const auto& [key, value] : table)
        if (name.toStdString() == key) {
          korvScriptClassH p = api().defineClass(("Bench.Parameter." + key).c_str());
          addValue(p, "GetValue", korvSCRIPT_CALL, 0, value);
          *c.result = mzComVariantC(newObject(p).get());
        }
      return 0u;
    });
    request = newObject(placement);
  }
  ~dialogS() {
    manager = mzComObjPtrT<invPlacementManager>();
    invPlacementManager::Teardown();
    meta = mzIDispatchC();
    metaTreeReleaseNode(model);
    api().reset();
  }
  void answer(const char* command, const char* result, const mzComVariantC& value) {
    mzComVariantArrayC args;
    args.append(mzComVariantC(command));
    args.append(mzComVariantC(result));
    args.append(value);
    mzComVariantC ignored;
    mzComInvokeByName(dialog, mzComStringC("SetAnswer"), 1, args, ignored);
  }
  KorvCadXchg::cadPlacementC placement() const { return KorvCadXchg::cadPlacementC(request); }
};

void pick(hostFixtureC& fx, const std::string& entity, double x, double y, double z) {
  std::string message;
  hostUserPick(fx.host(), {entity, std::to_string(x), std::to_string(y), std::to_string(z)}, message);
}

void BM_FillPattern(benchmark::State& state) {
  useEngine();
  const int holes = static_cast<int>(state.range(0));
  const int columns = 10, rows = holes / columns;
  double seconds = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    hostFixtureC fx;
    ApplicationPtr app = fx.application();
    const std::filesystem::path boltFile = fx.target("Bolt.ipt"), plateFile = fx.target("Plate.ipt");
    hostPartKit::partS bolt(fx);
    bolt.extrude(bolt.circle(bolt.plane(3), 0, 0, 0.9), 12.0);
    bolt.def.WorkPlanes().AddByPlaneAndOffset(bolt.plane(3), 0.0).putName(u"CP1_XY");
    bolt.def.WorkAxes().AddFixed(bolt.tg.CreatePoint(0, 0, 0), bolt.tg.CreateUnitVector(0, 0, 1)).putName(u"CP1_Z");
    bolt.doc.SaveAs(boltFile.u16string(), false);
    hostPartKit::partS plate(fx);
    plate.extrude(plate.rectangle(plate.plane(3), 0, 0, 10.0 * columns + 10, 8.0 * rows + 10), 10.0);
    PartFeaturePtr hole =
        plate.extrude(plate.circle(plate.plane(3), 5, 5, 1), 30.0, hostPartKit::kCut, hostPartKit::kSymmetric);
    ObjectCollectionPtr parents = app.TransientObjects().CreateObjectCollection();
    parents.Add(hole);
    plate.def.Features().RectangularPatternFeatures().Add(
        parents, plate.def.WorkAxes().Item(1), true, columns, 10.0, hostPartKit::kSpacingDefault, hostMissing(),
        plate.def.WorkAxes().Item(2), true, rows, 8.0, hostPartKit::kSpacingDefault, hostMissing(),
        hostPartKit::kComputeOptimized, hostPartKit::kOrientationIdentical);
    plate.doc.SaveAs(plateFile.u16string(), false);
    // The top circle of every hole, by its centre.
    std::vector<std::pair<int, std::array<double, 2>>> circles;
    EdgesPtr edges = SurfaceBodyPtr(plate.def.SurfaceBodies().Item(1)).Edges();
    for (int32_t i = 1; i <= edges.Count(); ++i) {
      EdgePtr e(edges.Item(i));
      if (e.CurveType() != 5124) continue;
      PointPtr c = CirclePtr(e.Geometry()).Center();
      if (std::fabs(c.Z() - 10.0) < 1e-9) circles.push_back({i, {c.X(), c.Y()}});
    }
    AssemblyDocumentPtr doc(app.Documents().Add(12291, u"", true));
    doc.ComponentDefinition().Occurrences().Add(plateFile.u16string(), app.TransientGeometry().CreateMatrix())
        .putGrounded(true);
    {
      dialogS dialog(boltFile.string(), "PART { }", 1);
      mzComObjPtrT<ConstrainByCylinderStrategy> strategy(new ConstrainByCylinderStrategy());
      const uint64_t callsBefore = fx.host().callLog().total();
      const double t0 = cpuSeconds();
      int ignored = 0;
      strategy->GetDoExecuteImmediate(ignored);
      for (const auto& [index, at] : circles) pick(fx, "Plate:1/edge:" + std::to_string(index), at[0], at[1], 10.0);
      mzComStringC errors;
      const uint32_t status = strategy->Execute(dialog.placement(), errors);
      strategy->EndExecute();
      seconds += cpuSeconds() - t0;
      calls += fx.host().callLog().total() - callsBefore;
      if (status != 0 || static_cast<int>(circles.size()) != holes ||
          doc.ComponentDefinition().Occurrences().Count() != holes + 1)
        state.SkipWithError("the pattern was not filled");
    }
  }
  const double picks = static_cast<double>(state.iterations()) * holes;
  state.counters["us_per_pick"] = seconds * 1e6 / picks;
  state.counters["host_calls_per_pick"] = static_cast<double>(calls) / picks;
}
BENCHMARK(BM_FillPattern)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// The negative part, in millimetres: a 20 x 20 square cut 50 both ways, 30 mm along the frame.
const char* kNegative =
    "PART { MTYP { NEG } ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
    "LOOP { LINE { POINT { 30 0 } POINT { 50 0 } } LINE { POINT { 50 0 } POINT { 50 20 } } "
    "LINE { POINT { 50 20 } POINT { 30 20 } } LINE { POINT { 30 20 } POINT { 30 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 50 0 1 } } } }";

void BM_NegativeCuts(benchmark::State& state) {
  useEngine();
  const int cuts = static_cast<int>(state.range(0));
  const int columns = 10, rows = cuts / columns;
  double seconds = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    hostFixtureC fx;
    hostPartKit::partS plate(fx);
    plate.extrude(plate.rectangle(plate.plane(3), 0, 0, 10.0 * columns, 10.0 * rows), 2.0);
    const double before = plate.volume();
    FacePtr top = plate.faceBelow(1, 1, 10);
    FacesPtr faces = SurfaceBodyPtr(plate.def.SurfaceBodies().Item(1)).Faces();
    int topIndex = 0;
    for (int32_t i = 1; i <= faces.Count(); ++i)
      if (FacePtr(faces.Item(i)) == top) topIndex = i;
    {
      dialogS dialog(fx.target("Fitting.ipt").string(), kNegative, 1);
      mzComObjPtrT<NegOnSurfaceStrategy> strategy(new NegOnSurfaceStrategy());
      const uint64_t callsBefore = fx.host().callLog().total();
      const double t0 = cpuSeconds();
      int ignored = 0;
      strategy->GetDoExecuteImmediate(ignored);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) pick(fx, "face:" + std::to_string(topIndex), 10.0 * c + 1, 10.0 * r + 6, 2.0);
      mzComStringC errors;
      const uint32_t status = strategy->Execute(dialog.placement(), errors);
      strategy->EndExecute();
      seconds += cpuSeconds() - t0;
      calls += fx.host().callLog().total() - callsBefore;
      if (status != 0 || std::fabs(before - plate.volume() - 8.0 * cuts) > 1e-6)
        state.SkipWithError("the cuts were not made");
    }
  }
  const double picks = static_cast<double>(state.iterations()) * cuts;
  state.counters["us_per_pick"] = seconds * 1e6 / picks;
  state.counters["host_calls_per_pick"] = static_cast<double>(calls) / picks;
}
BENCHMARK(BM_NegativeCuts)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
