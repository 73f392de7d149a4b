// Revolution of a profile about an axis: full, or by an angle in one direction or both.
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Standard_Failure.hxx>

#include <cmath>
#include <numbers>

#include "platform/inventor/geom/occt.h"
#include "platform/inventor/geom/sweepnames.h"

// Turns a feature's profile faces into the solid swept about its axis and names the faces of that
// solid. A missing profile, an axis without direction and an OCCT exception all come back as a
// failed result, so no Standard_Failure leaves the function.
hostResultT<hostToolS> hostBuildRevolveTool(const hostResolvedFeatureS& f) {
  using resultT = hostResultT<hostToolS>;
  auto faces = hostBuildProfileFaces(f.profile);
  if (!faces) return resultT::failure(faces.status, faces.message);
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
        // MakeRevol sweeps one way from the section, so the section first goes back by half: 90°
        // runs from -45° to +45°.
        back.SetRotation(axis, -angle / 2);
        section = hostMade(BRepBuilderAPI_Transform(section, back, true), "the profile cannot be turned");
      }
    }
    BRepPrimAPI_MakeRevol revol(section, axis, angle);
    if (!revol.IsDone() || revol.Shape().IsNull()) return resultT::failure(hostStatusE::failed, "the revolution failed");
    hostToolS tool;
    tool.shape = revol.Shape();
    // Uses the turned section, whose faces the sweep's history knows; a full turn closes on itself
    // and has no caps.
    hostNameSweepFaces(revol, section, !f.fullRevolution, tool);
    return resultT::success(std::move(tool));
  } catch (const Standard_Failure& e) {
    return resultT::failure(hostStatusE::failed, std::string("the revolution failed: ") + e.GetMessageString());
  }
}
