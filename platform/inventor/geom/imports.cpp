// Shapes outside a part: STEP, IGES and BRep files read into solids, rigid motions, summaries,
// writers, and the base feature's tool.
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/inventor/geom/occtfix.h"
#include "platform/inventor/geom/occtkernel.h"
#include "platform/inventor/geom/shapeimpl.h"

namespace {

// The exchange translators' settings are process-wide: one lock around each transfer.
std::mutex& igesLock() {
  static std::mutex m;
  return m;
}

// Call with igesLock held: Interface_Static is one table for the whole process. The controller's
// Init comes first because it registers the IGES parameters, and SetCVal has no effect on a name
// not yet registered. Both units are set again before each transfer, so a value left by other code
// does not carry over.
void setIgesUnits() {
  IGESControl_Controller::Init();
  Interface_Static::SetCVal("xstep.cascade.unit", "CM");
  Interface_Static::SetCVal("write.iges.unit", "MM");
}

// Gives a null shape when the file cannot be parsed, which hostReadShapes turns into its message.
// The lock covers the whole function because the cascade unit is consulted while the entities are
// translated, not just when it is set.
TopoDS_Shape readIgesCm(const std::string& path) {
  const std::lock_guard<std::mutex> lock(igesLock());
  setIgesUnits();
  IGESControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return {};
  reader.TransferRoots();
  // Several translated roots come back as one compound, a single root as itself, and none as a
  // null shape.
  return reader.OneShape();
}

// The BRep format carries no unit, so the numbers are taken as centimetres; hostWriteShapes
// likewise writes them unscaled.
TopoDS_Shape readBRep(const std::string& path) {
  BRep_Builder builder;
  TopoDS_Shape shape;
  if (!BRepTools::Read(shape, path.c_str(), builder)) return {};
  return shape;
}

// The volume is signed: a solid whose faces point inward gives a negative value, which solidsOf
// relies on.
double volumeOf(const TopoDS_Shape& s) {
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  return g.Mass();
}

// The solids of a shape; faces and shells without a solid are sewn, and every closed shell becomes
// a solid (oriented outward).
std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Shape> solids;
  for (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More(); ex.Next()) solids.push_back(ex.Current());
  // Sewing is only for shapes without a single solid; when there is one, loose faces beside it are
  // left out.
  if (!solids.empty()) return solids;
  // Face borders up to 1e-4 cm (0.001 mm) apart are joined into shared edges.
  BRepBuilderAPI_Sewing sewing(1e-4);
  bool any = false;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    sewing.Add(ex.Current());
    any = true;
  }
  if (!any) return solids;
  hostKernelBoundC bound;
  sewing.Perform(bound.range());
  // When the time bound runs out the list is empty, so the caller reports a file without a solid.
  if (bound.expired()) return solids;
  for (TopExp_Explorer ex(sewing.SewedShape(), TopAbs_SHELL); ex.More(); ex.Next()) {
    const TopoDS_Shell& shell = TopoDS::Shell(ex.Current());
    // An open shell encloses no volume and cannot bound a solid.
    if (!BRep_Tool::IsClosed(shell)) continue;
    ShapeFix_Solid fix;
    const TopoDS_Solid solid = fix.SolidFromShell(shell);
    // The sign test keeps out flat results with no volume and any solid still oriented inward.
    if (!solid.IsNull() && volumeOf(solid) > 0.0) solids.push_back(solid);
  }
  return solids;
}

// Null entries are skipped. An empty list gives an empty compound, not a null shape, so the
// writers still receive a valid object.
TopoDS_Shape compoundOf(const std::vector<hostShapeT>& shapes) {
  BRep_Builder b;
  TopoDS_Compound c;
  b.MakeCompound(c);
  for (const hostShapeT& s : shapes)
    if (s) b.Add(c, s->shape);
  return c;
}

}  // namespace

// Each call takes a new serial, even for the same TopoDS shape. The counter is atomic, so
// concurrent calls get different numbers, and it is raised before use, so the first serial is 1.
hostShapeT hostMakeShape(const TopoDS_Shape& shape) {
  static std::atomic<uint64_t> serials{0};
  auto s = std::make_shared<hostShapeS>();
  s->shape = shape;
  s->serial = ++serials;
  return s;
}

// Reads by format into one shape, then splits it into solids, each wrapped with its own serial. A
// file that yields no solid is a failure, so a successful result has at least one entry.
hostResultT<std::vector<hostShapeT>> hostReadShapes(const std::string& path) {
  using resultT = hostResultT<std::vector<hostShapeT>>;
  const std::string name = std::filesystem::path(path).filename().string();
  auto fail = [&](const std::string& why) { return resultT::failure(hostStatusE::failed, "cannot read " + name + ": " + why); };
  std::error_code ec;
  // The error_code overload reports trouble through its result instead of throwing; a directory or
  // an unreachable path also ends here.
  if (!std::filesystem::is_regular_file(path, ec)) return fail("the file does not exist");
  const hostShapeFormatE format = hostShapeFormatOf(path);
  TopoDS_Shape shape;
  try {
    switch (format) {
      case hostShapeFormatE::step: shape = hostReadStepCm(path); break;
      case hostShapeFormatE::iges: shape = readIgesCm(path); break;
      case hostShapeFormatE::brep: shape = readBRep(path); break;
      case hostShapeFormatE::acis: return fail("ACIS bodies cannot be read by this host");
      case hostShapeFormatE::dwg: return fail("DWG bodies cannot be read by this host");
      default: return fail("not a STEP, IGES or BRep file");
    }
  } catch (const Standard_Failure& e) {
    return fail(std::string("the ") + hostShapeFormatName(format) + " file is damaged (" + e.GetMessageString() + ")");
  }
  if (shape.IsNull()) return fail(std::string("the ") + hostShapeFormatName(format) + " file cannot be read");
  std::vector<hostShapeT> out;
  // A separate try from the reading above, so that a failure while sewing is reported as bad faces
  // and not as a damaged file.
  try {
    for (const TopoDS_Shape& s : solidsOf(shape)) out.push_back(hostMakeShape(s));
  } catch (const Standard_Failure& e) {
    return fail(std::string("its faces do not make a solid (") + e.GetMessageString() + ")");
  }
  if (out.empty()) return fail("the file holds no solid");
  return resultT::success(std::move(out));
}

// The matrix is indexed m[row][column], with the translation in column 3. Only rotations with
// translations are accepted; the input shape is left as it is and the result gets a new serial.
hostResultT<hostShapeT> hostTransformShape(const hostShapeT& shape, const hostMatrixT& m) {
  using resultT = hostResultT<hostShapeT>;
  if (!shape) return resultT::failure(hostStatusE::invalidArgument, "no shape");
  // This check must come first: comparisons with NaN are false, so a NaN entry would slip through
  // the tests below, which reject only when a difference is too large.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(m[i][j])) return resultT::failure(hostStatusE::invalidArgument, "the matrix is not finite");
  // Orthonormal columns, determinant +1, last row 0 0 0 1.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double dot = 0;
      for (int r = 0; r < 3; ++r) dot += m[r][a] * m[r][b];
      // Each column must have length 1 and be perpendicular to the others. A scale by 2, for
      // example, gives 4 for a column with itself, 3 away from the required 1.
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-6)
        return resultT::failure(hostStatusE::invalidArgument, "the matrix is not a rigid motion");
    }
  // Orthonormal columns leave a determinant of +1 or -1. A mirror such as diag(1, 1, -1) passes
  // the test above and is caught here by its -1.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det < 0 || std::fabs(m[3][0]) + std::fabs(m[3][1]) + std::fabs(m[3][2]) > 1e-12 || std::fabs(m[3][3] - 1.0) > 1e-12)
    return resultT::failure(hostStatusE::invalidArgument, "the matrix is not a rigid motion");
  try {
    gp_Trsf t;
    t.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3]);
    // The last argument asks for copied geometry, so the moved body does not share its surfaces
    // and curves with the original.
    BRepBuilderAPI_Transform moved(shape->shape, t, true);
    if (!moved.IsDone()) return resultT::failure(hostStatusE::failed, "the body cannot be moved");
    return resultT::success(hostMakeShape(moved.Shape()));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the body cannot be moved: ") + e.GetMessageString());
  }
}

hostResultT<hostSolidSummaryS> hostShapeSummary(const hostShapeT& shape) {
  if (!shape) return hostResultT<hostSolidSummaryS>::failure(hostStatusE::invalidArgument, "no shape");
  return hostResultT<hostSolidSummaryS>::success(hostSummarise(shape->shape));
}

hostStatusT hostWriteStepAssembly(const std::string& product, const std::vector<hostStepPartS>& parts,
                                  const std::string& path) {
  std::vector<hostShapeT> shapes;
  hostStepNamingS naming;
  naming.product = product;
  // Parts without a shape are skipped in the compound and the naming alike. Names and colours are
  // attached to the very TopoDS shapes put into the compound, and a part's colour goes to each of
  // its solids.
  for (const hostStepPartS& part : parts) {
    if (!part.shape) continue;
    shapes.push_back(part.shape);
    naming.components.emplace_back(part.shape->shape, part.product);
    if (part.color)
      for (TopExp_Explorer solid(part.shape->shape, TopAbs_SOLID); solid.More(); solid.Next())
        naming.colors.emplace_back(solid.Current(), hostStepColor(*part.color));
  }
  const TopoDS_Shape all = compoundOf(shapes);
  return hostWriteStepCm(all, path, naming) ? hostOk() : hostFail(hostStatusE::failed, "cannot write " + path);
}

hostStatusT hostWriteShapes(const std::vector<hostShapeT>& shapes, const std::string& path, hostShapeFormatE format) {
  const TopoDS_Shape all = compoundOf(shapes);
  bool ok = false;
  try {
    switch (format) {
      case hostShapeFormatE::step: ok = hostWriteStepCm(all, path); break;
      case hostShapeFormatE::iges: {
        // The IGES writer takes the shape as millimetres whatever the session's unit: scaled here.
        gp_Trsf toMm;
        // Centimetres to millimetres: an edge 2.5 long becomes 25.
        toMm.SetScale(gp_Pnt(0, 0, 0), 10.0);
        const TopoDS_Shape mm = BRepBuilderAPI_Transform(all, toMm, true).Shape();
        // Taken after the scaling, so only the work that depends on the shared settings runs under
        // the lock.
        const std::lock_guard<std::mutex> lock(igesLock());
        setIgesUnits();
        IGESControl_Writer writer("MM", 0);
        // ComputeModel has to finish the model before Write; the comma operator drops its result,
        // and a failed AddShape skips both.
        ok = writer.AddShape(mm) && (writer.ComputeModel(), writer.Write(path.c_str()));
        break;
      }
      case hostShapeFormatE::brep: ok = BRepTools::Write(all, path.c_str()); break;
      default: return hostFail(hostStatusE::invalidArgument, "this host writes STEP, IGES and BRep files only");
    }
  } catch (const Standard_Failure&) {
    ok = false;
  }
  return ok ? hostOk() : hostFail(hostStatusE::failed, "cannot write " + path);
}

// Joins the bodies one after another: A, B and C become (A + B) + C. A single body needs no
// boolean and is returned as a copy. One missing body fails the whole feature instead of being
// skipped.
hostResultT<hostToolS> hostBuildBaseTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<hostToolS>;
  if (f.bodies.empty()) return resultT::failure(hostStatusE::invalidArgument, "the base feature has no bodies");
  try {
    TopoDS_Shape result;
    for (const hostShapeT& body : f.bodies) {
      if (!body) return resultT::failure(hostStatusE::invalidArgument, "a body of the base feature is missing");
      // Geometry is copied and the mesh is not, so the booleans work on data of their own and
      // leave the stored bodies alone.
      const TopoDS_Shape copy = BRepBuilderAPI_Copy(body->shape, true, false).Shape();
      if (result.IsNull()) {
        result = copy;
        continue;
      }
      TopTools_ListOfShape arguments, tools;
      arguments.Append(result);
      tools.Append(copy);
      const hostBooleanS fuse = hostBoolean(hostOperationJoin, arguments, tools, "joining the bodies");
      // A boolean that ran out of time passes on its own reason; other failures get the general
      // text.
      if (!fuse) return resultT::failure(hostStatusE::failed, fuse.gaveUp ? fuse.why : "its bodies cannot be joined");
      result = fuse.op->Shape();
    }
    hostToolS tool;
    tool.shape = result;
    return resultT::success(std::move(tool));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("its bodies cannot be joined: ") + e.GetMessageString());
  }
}
