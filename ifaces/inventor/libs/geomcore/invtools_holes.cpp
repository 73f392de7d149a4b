// Hole features: a drilling of the catalogue as a host hole on the planar face it starts on.
#include <cmath>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"
#include "KorvCore/loader/mzlog.h"
#include "ifaces/inventor/libs/geomcore/invthread.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using namespace invtoolsValues;

namespace {

// Turns each catalogue drilling into a host hole feature. A drilling is first classified, then a
// ray from its start point must meet a planar face exactly there, and a sketch with one hole
// centre is placed on that face. In an assembly the face is traced back to the part of its
// occurrence, and the hole is built in that part's own coordinates. Refusals come back as an empty
// feature, and createHoleFeatures shows a warning for those that also set a failure text.
constexpr double kDegree = 3.141592653589793 / 180.0;
constexpr int32_t kAssemblyDocument = 12291;
constexpr int32_t kTypeFace = 0x04002930;
constexpr int32_t kTypeFaceProxy = 0x040029A0;
constexpr int32_t kSurfacePlane = 5890;
constexpr int32_t kExtentPositive = 20993;

void trace(const char* text) { MZ_LOG(mzComLogLevel, mzLOG_TRACE, text); }

mzComStringC translated(const char* key) {
  return KorvCadComm::translateResourceText(mzComStringC(key), KorvCadComm::getContextName());
}

double dot(const vectorC3d<double>& a, const vectorC3d<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Builds the kind as a base plus a bit: 0 plain, 2 counterbored, 4 countersunk, plus 1 for a
// pointed bottom. A counterbore with a tip angle of 118 gives 3. createHoleFeature relies on even
// kinds being flat.
int32_t drillingHoleKind(m3dFeatDrillingC& drilling) {
  int32_t found = 0;
  const double tip = getSinkAngle(drilling, found);
  const double sink = drilling.getCountersinkDepth();
  const double bore = drilling.getCounterboreDepth();
  // Shapes that the three host hole calls used here do not cover: a treated far end, a conic hole,
  // or a bore and a sink together.
  if (drilling.getEndCounterboreDiameter() > 0 || drilling.getEndCountersinkDepth() > 0 ||
      getConicFlag(drilling, found) != 0 || (sink != 0 && bore != 0))
    return -1;
  const int32_t pointed = tip > 0 ? 1 : 0;
  if (bore != 0) return 2 + pointed;
  if (sink != 0) return 4 + pointed;
  return pointed;
}

// An empty result has two meanings: with a failure text the caller warns, without one the drilling
// is passed over silently.
PartFeaturePtr createHoleFeature(const ApplicationPtr& app, const DocumentPtr& document, m3dFeatDrillingC& drilling,
                                 mDocumentCreationOptionsC& options, double unitBase, mzComStringC& failure) {
  requireObject(app);
  requireObject(document);
  int32_t found = 0;
  const vectorC3d<double> start = drilling.getStartPoint();
  const vectorC3d<double> direction = drilling.getDirection();
  const double d = drilling.getDiameter();
  // Not constant, since a pointed hole is shortened below by the height of its cone. Diameter 10
  // with a tip of 118 degrees takes off 5 x sin 31 / sin 59, about 3.0, so a depth of 30 becomes
  // 27.0.
  double depth = drilling.getDepth();
  const double tip = getSinkAngle(drilling, found);
  const double sinkDepth = drilling.getCountersinkDepth();
  const double sinkAngle = drilling.getCountersinkAngle();
  const double boreDepth = drilling.getCounterboreDepth();
  const double boreDiameter = drilling.getCounterboreDiameter();
  // The catalogue's depth reaches the drill point's tip; the host's ends where the cone begins.
  if (tip > 0) depth -= d * 0.5 * std::sin((90.0 - tip * 0.5) * kDegree) / std::sin(tip * 0.5 * kDegree);
  const int32_t kind = drillingHoleKind(drilling);
  if (kind < 0) {
    trace("Drilling is not constructable in inventor.");
    failure = translated("Msg_3dExport_002").arg(mzComStringC("Inventor"));
    return PartFeaturePtr();
  }

  TransientGeometryPtr tg = app.TransientGeometry();
  requireObject(tg);
  ObjectCollectionPtr placement = app.TransientObjects().CreateObjectCollection(hostMissing());
  PointPtr from = tg.CreatePoint(start.x, start.y, start.z);
  UnitVectorPtr along = tg.CreateUnitVector(direction.x, direction.y, direction.z);

  // No planar face where the drilling starts: the caller warns with the failure text.
  auto noStartFace = [&failure] {
    trace("Planar sketch for hole feature was not found.");
    failure = translated("Msg_3dExport_003");
    return PartFeaturePtr();
  };
  outValueC hitsOut, pointsOut;
  PartComponentDefinitionPtr definition;
  // Only a part supplies its definition here. For an assembly it stays empty until an occurrence
  // has been found.
  if (document.DocumentType() == kAssemblyDocument) {
    AssemblyComponentDefinitionPtr assembly = AssemblyDocumentPtr(document).ComponentDefinition();
    requireObject(assembly);
    // True limits the answer to the first hit, which is the only one looked at below.
    assembly.FindUsingRay(from, along, 1e-6, &hitsOut, &pointsOut, true);
  } else {
    PartDocumentPtr part(document);
    requireObject(part);
    definition = part.ComponentDefinition();
    requireObject(definition);
    definition.FindUsingRay(from, along, 1e-6, &hitsOut, &pointsOut, true);
  }
  ObjectCollectionPtr hits(hitsOut.object());
  if (!hits || hits.Count() == 0) {
    return noStartFace();
  }
  hostPtrC hit = hits.Item(1);
  FacePtr face;
  ComponentOccurrencePtr occurrence;
  const int type = getHostObjectType(hit);
  if (type == kTypeFace) {
    face = FacePtr(hit);
  } else if (type == kTypeFaceProxy) {
    // A proxy is the face as seen in the assembly. The native face belongs to the part, and the
    // occurrence supplies the transformation between the two.
    FaceProxyPtr proxy(hit);
    face = proxy.NativeObject();
    occurrence = proxy.ContainingOccurrence();
  } else {
    // A hit the host does not type as a face (or does not type at all) has no plane to start on.
    return noStartFace();
  }
  // The ray may meet a face farther along, which is not where the drilling starts. The distance is
  // taken to the hit and not to the native face, because the start point is in the coordinates of
  // the document.
  if (app.MeasureTools().GetMinimumDistance(ObjectPtr(hit), from, 24833, 24835, hostMissing()) > 1e-6) {
    return noStartFace();
  }
  // Leaves the failure text empty, so a curved start face causes no warning.
  if (face.SurfaceType() != kSurfacePlane) return PartFeaturePtr();
  vectorC3d<double> facePoint, normal;
  facePointAndNormal(face, facePoint, normal);
  vectorC3d<double> centre = start;
  if (!occurrence) {
    // The outward normal and the drilling direction agree to within about 0.8 degrees, so the hole
    // would lead away from the material. This too is passed over without a text. The normal of a
    // proxy's native face is in part coordinates and is not compared with the direction.
    if (dot(normal, direction) >= 0.9999) return PartFeaturePtr();
  } else {
    // From here on the work is done in the occurrence's part, not in the assembly.
    definition = PartComponentDefinitionPtr(occurrence.Definition());
    requireObject(definition);
    matrixC4x4<double> inverse;
    hostMatrixToMatrix(occurrence.Transformation()).invertRigid(inverse);
    // Brings the start point into the part: with an occurrence shifted by (100,0,0), the point
    // (110,5,0) becomes (10,5,0).
    centre = inverse.mapPoint(start);
  }
  // An assembly face that is not seen through an occurrence has no part to sketch in.
  if (!definition) {
    trace("Inventor refused to create a sketch on this face");
    failure = translated("Msg_3dExport_001");
    return PartFeaturePtr();
  }

  HoleTapInfoPtr tap;
  m3dAnnotationSetThreadC threads = drilling.getThreadAnnotationSet();
  if (threads.count() > 0) {
    invThreadFeatureC builder(app, options.getSettings());
    // Depth already taken up by the bore or sink, handed to the thread builder. A counterbore 5
    // deep gives 5, a plain hole 0.
    const double offset = kind == 2 || kind == 3 ? boreDepth : kind == 4 || kind == 5 ? sinkDepth : 0.0;
    tap = builder.createTappedHoleInfo(definition.Features().HoleFeatures(), unitBase, threads, offset);
  }
  // The host takes either a number or a tap description in the same argument, so a threaded hole
  // passes the tap object in place of its diameter.
  const _variant_t diameter = tap ? _variant_t(static_cast<IDispatch*>(tap.GetInterfacePtr())) : _variant_t(d);

  PlanarSketchPtr sketch;
  try {
    sketch = definition.Sketches().Add(face, true);
  } catch (const _com_error&) {
    trace("Inventor refused to create a sketch on this face");
    failure = translated("Msg_3dExport_001");
    return PartFeaturePtr();
  }
  Point2dPtr at = addHostPoint(sketch, centre.x, centre.y, centre.z, tg);
  // True marks the sketch point as a hole centre, which the placement collection needs.
  placement.Add(sketch.SketchPoints().Add(at, true));

  const bool flat = kind % 2 == 0;
  // The host expects radians, so 118 degrees is passed as about 2.06. A flat bottom has no angle,
  // and the optional argument is passed as missing.
  const _variant_t tipAngle = flat ? _variant_t(hostMissing()) : _variant_t(tip * kDegree);
  try {
    HoleFeaturesPtr holes = definition.Features().HoleFeatures();
    switch (kind) {
      case 0:
      case 1:
        return holes.AddDrilledByDistanceExtent(placement, diameter, depth, kExtentPositive, flat, tipAngle);
      case 2:
      case 3:
        return holes.AddCBoreByDistanceExtent(placement, diameter, depth, kExtentPositive, boreDiameter, boreDepth,
                                              flat, tipAngle);
      default: {
        const double a = sinkAngle;
        // The sink widens the hole by its depth times the tangent of half the angle on each side;
        // the sine quotient is that tangent. Diameter 10, depth 2 and angle 90 give 10 + 2 x 2 x 1
        // = 14.
        const double sinkDiameter =
            d + 2.0 * sinkDepth * std::sin(a * 0.5 * kDegree) / std::sin((90.0 - a * 0.5) * kDegree);
        return holes.AddCSinkByDistanceExtent(placement, diameter, depth, kExtentPositive, sinkDiameter, a * kDegree,
                                              flat, tipAngle);
      }
    }
  } catch (const _com_error&) {
    trace("Inventor refused to create the holefeature");
    failure = translated("Msg_3dExport_001");
    // Removes the sketch made for the refused hole so that it does not stay behind in the part. A
    // failing removal is swallowed, because the text of the refused hole is what the caller needs.
    try {
      SketchPtr(sketch).Delete();
    } catch (const _com_error&) {
    }
    return PartFeaturePtr();
  }
}

void createHoleFeatures(const ApplicationPtr& app, const DocumentPtr& document, pageMemC<negMemberS>& members,
                        matrixC4x4<double> placement, mzComStringC& failure) {
  // Clears rounding noise, such as 1e-17 from a turn by 90 degrees. The matrix is passed by value,
  // so the caller's copy keeps its numbers.
  for (std::size_t i = 0; i < 16; ++i)
    if (std::fabs(placement[i]) < 1e-5) placement[i] = 0;
  for (int32_t m = 0; m < members.count(); ++m) {
    negMemberS& member = members[m];
    metaTreePtrT partNode = metaObjectC(member.document.getNode(), 0).findChild(mzComStringC("PART"));
    invPartC part(partNode);
    // Done before the drilling is looked up, so that its start and direction are read in the
    // coordinates of the document.
    part.transform(placement * member.matrix);
    m3dFeatGenC feature = part.getItems().findFeatureByName("DRILLING");
    // A member without a drilling raises and ends the whole run; the members after it are not
    // processed.
    if (!feature.getNode() || metaObjectC(feature.getNode(), 0).getKeyName() != mzComStringC("DRILLING"))
      throw errorC(translated("Msg_placement_027").arg(mzComStringC("Inventor")));
    m3dFeatDrillingC drilling(feature.getNode(), 0);
    drilling.setName(member.name);
    const double unitBase = metaObjDoubleC(part.getPartPrefs().getOrCreateChild("UNITBASE"), 0).get();
    // Runs before CREAOPTS is read from the same node.
    KorvCadXchg::setupMetaCreationOptions(partNode);
    mDocumentCreationOptionsC options(metaObjectC(partNode, 0).getOrCreateChild("CREAOPTS"), 0);
    // Each member's own reason: a text left by an earlier member is not reported again.
    mzComStringC reason;
    // The returned feature is not used; whether the member is reported depends on the reason
    // alone.
    createHoleFeature(app, document, drilling, options, unitBase, reason);
    if (!reason.isEmpty()) {
      KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnSevere, mzComStringC("Create hole feature"), reason,
                                           KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
      // With several refused members the last reason remains, while each one has had its own
      // warning. If none is refused, the caller's text stays unchanged.
      failure = reason;
    }
  }
}
