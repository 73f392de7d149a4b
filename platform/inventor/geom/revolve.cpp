// Revolution of a profile about an axis: full, or by an angle in one direction or both.
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Standard_Failure.hxx>

#include <cmath>
#include <numbers>

#include "platform/inventor/geom/occt.h"

hostResultT<TopoDS_Shape> hostBuildRevolveTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<TopoDS_Shape>;
  auto faces = hostBuildProfileFaces(f.profile);
  if (!faces) return faces;
  if (f.axisDirection.length() < 0.5) return resultT::failure(hostStatusE::invalidArgument, "the axis has no direction");
  try {
    gp_Ax1 axis(hostToPnt(f.axisOrigin), gp_Dir(hostToVec(f.axisDirection)));
    TopoDS_Shape section = faces.value;
    double angle = 2 * std::numbers::pi;
    if (!f.fullRevolution) {
      angle = f.angle;
      if (f.direction == hostDirectionNegative) axis.Reverse();
      if (f.direction == hostDirectionSymmetric) {
        gp_Trsf back;
        back.SetRotation(axis, -angle / 2);
        section = BRepBuilderAPI_Transform(section, back, true).Shape();
      }
    }
    BRepPrimAPI_MakeRevol revol(section, axis, angle, true);
    if (!revol.IsDone()) return resultT::failure(hostStatusE::failed, "the revolution failed");
    return resultT::success(revol.Shape());
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the revolution failed: ") + e.GetMessageString());
  }
}
