// The catalogue samples converted as the add-in converts them: each meta file through the
// conversion entry into the host stand-in (the request dictionary, the reader and its handlers, the
// host's documents, features and saves), with the STEP file of each saved document and without it.
// With the STEP files the assembly's negative member is then cut into its plate, as a placement
// does. The family is timed alone and with its three members made from its table. Every conversion
// is held once against the sample's expectations before it is timed.
//
// The floor, timed in turns with the conversion in the same iteration: the same solids built
// straight on the geometry library by this program (the sketches' faces extruded and revolved,
// the holes' cylinders, the booleans one feature at a time, the fillet and the chamfer, the volume
// of each saved document, optionally its STEP file), its volumes checked against the
// expectations, so that it builds the same geometry.
//
// Counters (process CPU time): ms, floor_ms, x_floor (conversion over floor; goal at most 1.2),
// host_calls_per_feature (dispatch calls into the host over the features the expectations list),
// byname_calls_per_feature (calls by name the engine's objects answered, the request dictionary's
// included). The drawing has no floor (a sketched symbol is no solid): its time and calls per
// shape of the symbol.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KorvCadWin/scriptingproxy.h"
#include "bench/cpu_time.h"
#include "ifaces/inventor/libs/geomcore/tests/samples/samples_kit.h"
#include "korvcore/engine.h"
#include "platform/inventor/model/part.h"

namespace {

namespace fs = std::filesystem;
using samplesKit::conversionC;

constexpr double kPi = 3.141592653589793;

// ---- counters -----------------------------------------------------------------------------------

// Calls by name answered by the engine's objects so far (the engine library the loader mapped).
int64_t engineCallsByName() {
  static const auto stats = [] {
    void* module = dlopen(KORV_TEST_ENGINE_DIR "/KorvCore.so", RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<void (*)(korvEngineStatsS*)>(dlsym(module, "korvEngineGetStats")) : nullptr;
  }();
  korvEngineStatsS s{};
  if (stats) stats(&s);
  return s.callsByName;
}

// The features of the documents the expectations list; without the cuts, those of the conversion's
// own documents only.
int featuresListed(const korvSamples::sampleExpectS& e, bool cuts) {
  int n = 0;
  for (const auto& d : e.documents) {
    const bool cutResult =
        std::any_of(e.cuts.begin(), e.cuts.end(), [&](const auto& c) { return c.result == d.file; });
    if (cuts || !cutResult)
      for (const auto& [kind, count] : d.features) n += count;
  }
  return n;
}

int shapesListed(const korvSamples::sampleExpectS& e) {
  int n = 0;
  for (const auto& d : e.documents)
    for (const auto& [kind, count] : d.shapes) n += count;
  return n;
}

// ---- the floor: the samples' solids on the geometry library, lengths in cm ------------------------

// A closed polygon's face, extruded along z by `height` (negative: downwards).
TopoDS_Shape prism(const std::vector<gp_Pnt>& corners, double height) {
  BRepBuilderAPI_MakePolygon polygon;
  for (const gp_Pnt& p : corners) polygon.Add(p);
  polygon.Close();
  return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire()).Face(), gp_Vec(0, 0, height)).Shape();
}

TopoDS_Shape box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return prism({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, z1 - z0);
}

// A circle's face at height z extruded by `height`.
TopoDS_Shape disc(double x, double y, double z, double r, double height) {
  const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(x, y, z), gp::DZ()), r)).Edge();
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(edge).Wire()).Face();
  return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, height)).Shape();
}

// A hole's cylinder, radius r, from the top z down `depth`.
TopoDS_Shape drill(double x, double y, double top, double r, double depth) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, top - depth), gp::DZ()), r, depth).Shape();
}

TopoDS_Shape cut(const TopoDS_Shape& a, const TopoDS_Shape& b) { return BRepAlgoAPI_Cut(a, b).Shape(); }
TopoDS_Shape fuse(const TopoDS_Shape& a, const TopoDS_Shape& b) { return BRepAlgoAPI_Fuse(a, b).Shape(); }

// The straight edge of `shape` through the point (its middle within 1e-6).
TopoDS_Edge edgeThrough(const TopoDS_Shape& shape, const gp_Pnt& middle) {
  for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
    const BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
    if (c.Value(0.5 * (c.FirstParameter() + c.LastParameter())).Distance(middle) < 1e-6)
      return TopoDS::Edge(e.Current());
  }
  return TopoDS_Edge();
}

double volumeOf(const TopoDS_Shape& s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return g.Mass();
}

void writeStep(const TopoDS_Shape& s, const std::string& file) {
  STEPControl_Writer w;
  w.Transfer(s, STEPControl_AsIs);
  w.Write(file.c_str());
}

// One document's solid: its volume, and its STEP file when `step` names one.
double finish(const TopoDS_Shape& s, const std::string& step) {
  if (!step.empty()) writeStep(s, step);
  return volumeOf(s);
}

// The flange: the block and the revolved boss, the bore, the drilling and its 2 x 2 pattern, the
// counterbored and the tapped hole (the tap drill's diameter), the round and the chamfer along the
// top's front and back edges; the holes' bottoms flat.
std::vector<double> flangeFloor(const std::string& step) {
  TopoDS_Shape s = box(0, 0, 0, 12, 8, 4);
  BRepBuilderAPI_MakePolygon section;  // the 1.5 x 2 rectangle on its edge, the axis (6, 4)
  for (const gp_Pnt& p : {gp_Pnt(6, 4, 4), gp_Pnt(7.5, 4, 4), gp_Pnt(7.5, 4, 6), gp_Pnt(6, 4, 6)}) section.Add(p);
  section.Close();
  const TopoDS_Face sectionFace = BRepBuilderAPI_MakeFace(section.Wire()).Face();
  s = fuse(s, BRepPrimAPI_MakeRevol(sectionFace, gp_Ax1(gp_Pnt(6, 4, 0), gp::DZ())).Shape());
  s = cut(s, disc(1.5, 6.5, 0, 0.25, 4));
  s = cut(s, drill(1.5, 1.5, 4, 0.4, 2));
  for (const gp_Pnt& p : {gp_Pnt(3.5, 1.5, 4), gp_Pnt(1.5, 3.5, 4), gp_Pnt(3.5, 3.5, 4)})
    s = cut(s, drill(p.X(), p.Y(), 4, 0.4, 2));
  s = cut(s, fuse(drill(10.5, 1.5, 4, 0.3, 3), drill(10.5, 1.5, 4, 0.6, 0.5)));
  s = cut(s, drill(10.5, 6.5, 4, 0.25, 2));
  BRepFilletAPI_MakeFillet round(s);
  round.Add(0.5, edgeThrough(s, gp_Pnt(6, 0, 4)));
  s = round.Shape();
  BRepFilletAPI_MakeChamfer chamfer(s);
  chamfer.Add(0.5, edgeThrough(s, gp_Pnt(6, 8, 4)));
  s = chamfer.Shape();
  return {finish(s, step)};
}

TopoDS_Shape placed(const TopoDS_Shape& s, double x, double y, double z) {
  gp_Trsf t;
  t.SetTranslation(gp_Vec(x, y, z));
  return s.Moved(TopLoc_Location(t));
}

// The rack: the plate and the block (built once), the assembly of the plate and the block placed
// twice, then the slot (a 2 x 2 square on z = 1, 5 both ways) at (1, 1, 0) cut into the plate.
// Volumes: plate, block, assembly, slotted plate.
std::vector<double> rackFloor(const std::string& step, bool cuts) {
  const TopoDS_Shape plate = box(0, 0, 0, 10, 10, 2);
  const TopoDS_Shape block = box(-2, -2, 0, 2, 2, 2);
  TopoDS_Compound rack;
  BRep_Builder b;
  b.MakeCompound(rack);
  b.Add(rack, plate);
  b.Add(rack, placed(block, 5, 5, 2));
  b.Add(rack, placed(block, 5, 5, 4));
  const auto file = [&](const char* name) { return step.empty() ? step : step + name; };
  std::vector<double> v{finish(plate, file("plate.stp")), finish(block, file("block.stp")),
                        finish(rack, file("rack.stp"))};
  if (cuts) {
    const TopoDS_Shape slot = placed(prism({{0, 0, -4}, {2, 0, -4}, {2, 2, -4}, {0, 2, -4}}, 10), 1, 1, 0);
    v.push_back(finish(cut(plate, slot), file("slotted.stp")));
  }
  return v;
}

// One row of the pin block: the cuboid W x 20 x 10 centred in x and y, the pin of radius R and 30
// high on it (mm in the document, cm here).
TopoDS_Shape pinblock(double width, double radius) {
  const double w = width / 20;
  return fuse(box(-w, -1, 0, w, 1, 1), disc(0, 0, 1, radius / 10, 3));
}

constexpr double kRows[3][2] = {{40, 5}, {50, 6}, {60, 7}};

// A row's volume as derived: W/10 x 2 x 1 and pi R/10 R/10 3, cm3.
double rowVolume(size_t r) { return kRows[r][0] / 10 * 2 + kPi * (kRows[r][1] / 10) * (kRows[r][1] / 10) * 3; }

// The family's part (the first row's solid), and with `members` the three rows' solids.
std::vector<double> pinblockFloor(bool members, const std::string& step) {
  const auto file = [&](const std::string& name) { return step.empty() ? step : step + name + ".stp"; };
  std::vector<double> v{finish(pinblock(kRows[0][0], kRows[0][1]), file("pinblock"))};
  if (members)
    for (size_t r = 0; r < 3; ++r)
      v.push_back(finish(pinblock(kRows[r][0], kRows[r][1]), file("row" + std::to_string(r))));
  return v;
}

// ---- the runs -------------------------------------------------------------------------------------

struct sampleS {
  const char* name;
  const char* command;
  bool members = false;  // the family's three members made after the conversion
};

// The sample's meta file with a "DocAfterSave" callback, written beside the fixture's target folder.
std::string withMembersCallback(conversionC& c, const sampleS& s) {
  const fs::path file = c.fx().targetDir().parent_path() / (std::string(s.name) + "-members.meta");
  if (fs::exists(file)) return file.string();
  metaObjectC root = metaObjectC::loadFromFile(mzComStringC(samplesKit::sampleFile(s.name).c_str()), 1);
  mDocumentCreationOptionsC options(root.getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  options.getSetting(mzComStringC("DocAfterSave"), true).setValue(mzComStringC("Members"));
  root.saveToFile(mzComStringC(file.string().c_str()));
  return file.string();
}

// An exchange service whose "DocAfterSave" callback makes the three members of the part it is
// handed (its system object), their volumes to `memberVolumes` when given.
void makeMembersAfterSave(std::vector<double>* memberVolumes) {
  using namespace script_fixture;
  static std::vector<double>* volumes = nullptr;
  volumes = memberVolumes;
  static const bool defined = [] {
    korvScriptClassH exchange = api().defineClass("iface.xchgservice");
    api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
    addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [](korvScriptCallS& call) -> uint32_t {
      mzComVariantArrayC key;
      key.append(mzComVariantC("sysobj"));
      mzComVariantC value;
      mzComCallByName(mzComVariantGetDispatch((*call.arguments)[1]), mzComStringC("Item"), key, value);
      IDispatch* document = nullptr;
      if (!KorvCadWin::resolveScriptingProxy(mzComVariantGetDispatch(value), document) || !document) return 1;
      inventor::PartDocumentPtr part{inventor::DocumentPtr(document)};
      document->Release();
      try {
        inventor::iPartFactoryPtr factory = part.ComponentDefinition().iPartFactory();
        for (long row = 1; row <= 3; ++row) {
          inventor::PartDocumentPtr member(factory.CreateMember(_variant_t(row)));
          if (volumes) volumes->push_back(member.ComponentDefinition().MassProperties().Volume());
          inventor::DocumentPtr(member).Close(true);
        }
      } catch (const _com_error&) {
        return 1;
      }
      return 0;
    });
    return true;
  }();
  (void)defined;
}

// The conversion of one sample in a host of its own; the drawing into a new active drawing, which
// is then saved, as the user does. False with `error` when it fails.
// With the family's members, their volumes go to `memberVolumes` when it is given.
bool convertSteps(conversionC& c, const sampleS& s, const korvSamples::sampleExpectS& e, std::string& error,
                  bool cuts, std::vector<double>* memberVolumes) {
  const bool drawing = std::string(s.command) == "META2DV2";
  if (drawing) c.fx().application().Documents().Add(12292, u"", true);
  // The build saves and closes the family's part; its members are made while it is open, by its
  // "DocAfterSave" callback, as a catalogue script would.
  if (s.members) makeMembersAfterSave(memberVolumes);
  const samplesKit::outcomeS o = c.convert(s.members ? withMembersCallback(c, s) : samplesKit::sampleFile(s.name),
                                           s.command);
  if (o.threw || o.result != 1) {
    error = o.threw ? o.thrown : o.errorMessage;
    return false;
  }
  if (drawing)
    inventor::DocumentPtr(c.fx().application().ActiveDocument())
        .SaveAs(c.fx().target(e.documents[0].file).u16string(), false);
  for (const korvSamples::cutS& cut : cuts ? e.cuts : std::vector<korvSamples::cutS>{}) {
    // The negative member cut into the saved plate at its placement (the plate's occurrence is at
    // the origin), the part saved under the result's name.
    m3dDocumentC document(
        metaObjectC::loadFromFile(mzComStringC(samplesKit::sampleFile(s.name).c_str()), 0).getNode(), 1);
    pageMemC<negMemberS> negatives;
    if (!document.getNode() || getNegativeMembers(m3dAsmC(document.getNode(), 0), negatives) != 1) {
      error = "the assembly has no negative member";
      return false;
    }
    const inventor::ApplicationPtr app = c.fx().application();
    inventor::DocumentPtr part = app.Documents().Open(c.fx().target(cut.target).u16string(), true);
    invCreation3dS ctx = invCreation3dS::createForLocal(120);
    ctx.application = app;
    const metaTreePtrT node = metaObjectC(negatives[0].document.getNode(), 0).findChild(mzComStringC("PART"));
    if (buildNegativ3d(ctx, m3dPartC(node, 0), part, negatives[0].matrix) != 1) {
      error = "the negative member was not cut";
      return false;
    }
    part.SaveAs(c.fx().target(cut.result).u16string(), false);
    part.Close(true);
  }
  return true;
}

bool convert(conversionC& c, const sampleS& s, const korvSamples::sampleExpectS& e, std::string& error, bool cuts,
             std::vector<double>* memberVolumes = nullptr) {
  try {
    return convertSteps(c, s, e, error, cuts, memberVolumes);
  } catch (const _com_error& x) {
    const _bstr_t text = x.Description();
    error = "host error " + std::to_string(x.Error()) + ": " +
            mzComStringC(text.view().data(), static_cast<int>(text.view().size())).toStdString();
    return false;
  }
}

// The saved documents against the expectations; the family's members against their rows.
bool matches(conversionC& c, const sampleS& s, const korvSamples::sampleExpectS& e,
             const std::vector<double>& memberVolumes, std::string& error) {
  for (const auto& d : e.documents)
    for (const std::string& wrong : korvSamples::mismatchesOf(d, c.fx().target(d.file)))
      error += d.file + ": " + wrong + "; ";
  if (s.members) {
    if (memberVolumes.size() != 3) error += "not three members; ";
    for (size_t r = 0; r < memberVolumes.size() && r < 3; ++r)
      if (!korvSamples::nearRel(memberVolumes[r], rowVolume(r), 1e-9))
        error += "member " + std::to_string(r + 1) + ": volume " + korvSamples::text(memberVolumes[r]) + "; ";
  }
  return error.empty();
}

// The floor's volumes against the expectations' in document order (the family's members by rows).
bool floorMatches(const std::vector<double>& volumes, const sampleS& s, const korvSamples::sampleExpectS& e,
                  std::string& error) {
  std::vector<double> expected;
  std::vector<double> tolerance;
  for (const auto& d : e.documents)
    if (d.volume) expected.push_back(*d.volume), tolerance.push_back(std::max(d.volumeTolerance, 1e-9));
  if (s.members)
    for (size_t r = 0; r < 3; ++r) expected.push_back(rowVolume(r)), tolerance.push_back(1e-9);
  if (volumes.size() != expected.size()) {
    error = "the floor built " + std::to_string(volumes.size()) + " solids for " + std::to_string(expected.size());
    return false;
  }
  for (size_t i = 0; i < volumes.size(); ++i)
    if (!korvSamples::nearRel(volumes[i], expected[i], tolerance[i]))
      error += "solid " + std::to_string(i + 1) + ": volume " + korvSamples::text(volumes[i]) + ", expected " +
               korvSamples::text(expected[i]) + "; ";
  return error.empty();
}

std::vector<double> floorOf(const sampleS& s, const std::string& step, bool cuts) {
  const std::string name = s.name;
  if (name == "flange") return flangeFloor(step.empty() ? step : step + "flange.stp");
  if (name == "rack") return rackFloor(step, cuts);
  return pinblockFloor(s.members, step);
}

// Saves without the STEP file: a part's solid is still evaluated and measured (the host's summary),
// as the floor measures its own. A part opened again then has no body (a saved part's body is its
// STEP file), so the assembly's negative member is cut only with the STEP files.
void withoutStep(conversionC& c) {
  c.fx().host().saveHooks().writeGeometry = [](hostDocumentC& doc, const fs::path&, std::string&,
                                               std::string& error) {
    hostPartS* part = doc.partState();
    if (!part || !part->kernel->hasGeometry()) return true;
    const auto summary = part->kernel->summary();
    if (!summary.ok() && summary.status != hostStatusE::deleted) error = summary.message;
    return error.empty();
  };
}

void run(benchmark::State& state, const sampleS& s) {
  setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
  setenv("BRELLIX_NOSTARTENV", "1", 1);
  const bool step = state.range(0) != 0;
  std::string error;
  const std::optional<korvSamples::sampleExpectS> e =
      korvSamples::readExpectations((samplesKit::samplesDir() / (std::string(s.name) + ".expect")).string(), &error);
  if (!e) return state.SkipWithError(error.c_str());
  const bool hasFloor = std::string(s.command) != "META2DV2";
  const std::string floorStep = step ? (fs::temp_directory_path() / "korv_bench_samples_").string() : "";

  // Once untimed, with the host's own saves: the engine started, the conversion and the floor held
  // against the expectations.
  {
    conversionC c;
    std::vector<double> members;
    if (!convert(c, s, *e, error, true, &members))
      return state.SkipWithError(("the conversion failed: " + error).c_str());
    if (!matches(c, s, *e, members, error)) return state.SkipWithError(("the conversion differs: " + error).c_str());
    if (hasFloor && !floorMatches(floorOf(s, floorStep, true), s, *e, error))
      return state.SkipWithError(("the floor differs: " + error).c_str());
  }
  // Without the STEP files the members are still built from the family's features.
  if (!step && s.members) {
    conversionC c;
    withoutStep(c);
    std::vector<double> members;
    bool same = convert(c, s, *e, error, false, &members) && members.size() == 3;
    for (size_t r = 0; same && r < 3; ++r) same = korvSamples::nearRel(members[r], rowVolume(r), 1e-9);
    if (!same) return state.SkipWithError(("the members without STEP differ: " + error).c_str());
  }

  double built = 0, floor = 0;
  uint64_t hostCalls = 0;
  int64_t byName = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    conversionC c;
    if (!step) withoutStep(c);
    state.ResumeTiming();
    const uint64_t callsBefore = c.fx().host().callLog().total();
    const int64_t byNameBefore = engineCallsByName();
    const double t0 = cpuSeconds();
    ok = convert(c, s, *e, error, step) && ok;
    const double t1 = cpuSeconds();
    hostCalls += c.fx().host().callLog().total() - callsBefore;
    byName += engineCallsByName() - byNameBefore;
    if (hasFloor) benchmark::DoNotOptimize(floorOf(s, floorStep, step));
    const double t2 = cpuSeconds();
    built += t1 - t0;
    floor += t2 - t1;
  }
  if (!ok) return state.SkipWithError(("a conversion failed: " + error).c_str());
  const double iterations = static_cast<double>(state.iterations());
  const double units = hasFloor ? featuresListed(*e, step) : shapesListed(*e);
  state.counters["ms"] = built * 1e3 / iterations;
  if (hasFloor) {
    state.counters["floor_ms"] = floor * 1e3 / iterations;
    state.counters["x_floor"] = floor > 0 ? built / floor : 0;
  }
  const std::string per = hasFloor ? "_per_feature" : "_per_shape";
  state.counters["host_calls" + per] = static_cast<double>(hostCalls) / iterations / units;
  state.counters["byname_calls" + per] = static_cast<double>(byName) / iterations / units;
  state.SetLabel(std::string(step ? "with STEP" : "without STEP") + (s.members ? ", the three members made" : ""));
}

void BM_Flange(benchmark::State& state) { run(state, {"flange", "META3DV2"}); }
void BM_Rack(benchmark::State& state) { run(state, {"rack", "META3DV2"}); }
void BM_Pinblock(benchmark::State& state) { run(state, {"pinblock", "M3DPARAM"}); }
void BM_PinblockMembers(benchmark::State& state) { run(state, {"pinblock", "M3DPARAM", true}); }
void BM_Titleplate(benchmark::State& state) { run(state, {"titleplate", "META2DV2"}); }

BENCHMARK(BM_Flange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Rack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Pinblock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PinblockMembers)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Titleplate)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
