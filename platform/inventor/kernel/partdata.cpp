// Part data: placements of coordinate systems, and the model operations on coordinate systems,
// iMates, annotations and assets.
#include "platform/inventor/kernel/partdata.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/inventor/kernel/partmodel.h"

namespace {

using vec = vectorC3d<double>;

// Turns coordinate-system placements into six numbers and back, and carries out the part model's
// edits of coordinate systems, iMates, annotations and assets. A coordinate system stores no
// frame: its position and angles live in six parameters, so a placement is split into values on
// the way in and rebuilt from the evaluated parameters on the way out, and its planes, axes and
// point take their frames from that result. Reads go through data(), changes through editData().
// Operations that can be refused check their input before storing a record, or work on a copy and
// put it in place at the end.
template <class R>
const R* byId(const std::vector<R>& list, hostIdT id) noexcept {
  // Id 0 means "none", so it finds nothing even if a record still carries the default 0.
  for (const R& r : list)
    if (id != 0 && r.id == id) return &r;
  return nullptr;
}

}  // namespace

// ---- placements ----

hostPlacementS hostPlacementOf(const double v[6]) {
  // v holds x, y, z in cm, then the angles a, b, c in radians about X, Y and Z. The turns act
  // about the fixed axes, X first and Z last. With only c = 90 deg, xAxis becomes (0, 1, 0), yAxis
  // (-1, 0, 0) and zAxis stays (0, 0, 1).
  const double ca = std::cos(v[3]), sa = std::sin(v[3]);
  const double cb = std::cos(v[4]), sb = std::sin(v[4]);
  const double cc = std::cos(v[5]), sc = std::sin(v[5]);
  // Columns of Rz(c) · Ry(b) · Rx(a).
  hostPlacementS p;
  p.origin = {v[0], v[1], v[2]};
  p.xAxis = {cc * cb, sc * cb, -sb};
  p.yAxis = {cc * sb * sa - sc * ca, sc * sb * sa + cc * ca, cb * sa};
  p.zAxis = {cc * sb * ca + sc * sa, sc * sb * ca - cc * sa, cb * ca};
  return p;
}

// Inverse of hostPlacementOf for orthonormal, right-handed axes. The angles may differ from the
// ones a placement was built with, but they rebuild the same axes up to rounding.
void hostPlacementValues(const hostPlacementS& p, double v[6]) {
  v[0] = p.origin.x;
  v[1] = p.origin.y;
  v[2] = p.origin.z;
  // R[2][0] = -sin b; R[2][1] = cos b sin a; R[2][2] = cos b cos a; R[1][0] = sin c cos b; R[0][0] = cos c cos b.
  const double s = std::clamp(-p.xAxis.z, -1.0, 1.0);
  // At b = ±90 deg, cos b vanishes and the atan2 calls below would get only zeros or rounding
  // noise. Only a combination of a and c is then defined, so a is fixed at 0 and c carries the
  // whole turn: a = 30, b = 90, c = 0 deg comes back as a = 0, b = 90, c = -30 deg, which gives
  // the same axes.
  if (std::fabs(s) > 1.0 - 1e-12) {
    v[3] = 0.0;
    v[4] = s > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    // With a = 0 the y column is (-sin c, cos c, 0).
    v[5] = std::atan2(-p.yAxis.x, p.yAxis.y);
  } else {
    // asin keeps b within ±90 deg, so cos b is positive here and cancels out of both atan2
    // quotients without changing a quadrant.
    v[3] = std::atan2(p.yAxis.z, p.zAxis.z);
    v[4] = std::asin(s);
    v[5] = std::atan2(p.xAxis.y, p.xAxis.x);
  }
}

// The matrix is read as m[row][column], with the axes in the columns and the translation in the
// last one. Scale and skew are dropped: x = (2, 0, 0) and y = (1, 1, 0) give the axes (1, 0, 0)
// and (0, 1, 0). The third column and the bottom row are not read.
std::optional<hostPlacementS> hostPlacementFromMatrix(const double m[4][4]) {
  const vec x{m[0][0], m[1][0], m[2][0]};
  const vec y{m[0][1], m[1][1], m[2][1]};
  // Written as a negated "greater than" so that NaN is refused too.
  if (!(x.length() > 1e-12) || !std::isfinite(x.length())) return std::nullopt;
  hostPlacementS p;
  p.origin = {m[0][3], m[1][3], m[2][3]};
  p.xAxis = x.normalized();
  // Removes the part of y that lies along x; what is left must be clearly nonzero, or y is
  // parallel to x and sets no plane.
  const vec yPerp = y - p.xAxis * y.dot(p.xAxis);
  if (!(yPerp.length() > 1e-9 * std::max(1.0, y.length()))) return std::nullopt;
  p.yAxis = yPerp.normalized();
  // Taken from the cross product, so the result is right-handed even for a mirroring matrix.
  p.zAxis = p.xAxis.cross(p.yAxis);
  return p;
}

// ---- records ----

const hostAssetValueS* hostAssetS::value(std::string_view n) const noexcept {
  for (const hostAssetValueS& v : values)
    if (v.name == n) return &v;
  return nullptr;
}

const hostAssetS* hostPartDataS::asset(hostIdT id) const noexcept { return byId(assets, id); }

const hostAssetS* hostPartDataS::assetByName(std::string_view n) const noexcept {
  for (const hostAssetS& a : assets)
    if (a.name == n) return &a;
  return nullptr;
}

// ---- coordinate systems ----

hostResultT<hostIdT> hostPartModelC::addUcs(const hostPlacementS& placement) {
  double values[6];
  hostPlacementValues(placement, values);
  hostUcsS u;
  u.id = nextId();
  // The counter only grows and deleteUcs does not lower it, so a deleted system's default name is
  // not handed out again.
  u.name = "UCS" + std::to_string(data().ucsNames + 1);
  for (int i = 0; i < 6; ++i) {
    const hostUnitKindE kind = i < 3 ? hostUnitKindE::length : hostUnitKindE::angle;
    // Each value becomes an expression in document units, owned by the system: an x of 1 cm is
    // stored as "10 mm" in a millimetre document.
    u.parameters[i] = addParameter(hostFormatExpression(values[i], kind, units()), kind, u.id).value;
  }
  static const char* const kPlanes[3] = {"XY Plane", "XZ Plane", "YZ Plane"};
  static const char* const kAxes[3] = {"X Axis", "Y Axis", "Z Axis"};
  // The index i is kept as the element number that ucsWorkFrame uses to pick the axes, so the
  // order of both name tables must match its tables.
  for (int i = 0; i < 3; ++i) u.planes[i] = addUcsWork(hostWorkKindE::plane, u.id, i, u.name + ": " + kPlanes[i]);
  for (int i = 0; i < 3; ++i) u.axes[i] = addUcsWork(hostWorkKindE::axis, u.id, i, u.name + ": " + kAxes[i]);
  u.point = addUcsWork(hostWorkKindE::point, u.id, 0, u.name + ": Center Point");
  hostPartDataS& d = editData();
  ++d.ucsNames;
  d.ucs.push_back(u);
  return hostResultT<hostIdT>::success(u.id);
}

const hostUcsS* hostPartModelC::ucs(hostIdT id) const noexcept { return byId(data().ucs, id); }

// Evaluates the six parameters on each call, so an edited expression moves the system without
// further bookkeeping. A parameter that does not evaluate fails the whole placement and passes on
// its message.
hostResultT<hostPlacementS> hostPartModelC::ucsPlacement(hostIdT id) const {
  const hostUcsS* u = ucs(id);
  if (!u) return hostResultT<hostPlacementS>::failure(hostStatusE::deleted);
  double values[6];
  for (int i = 0; i < 6; ++i) {
    const auto v = parameterValue(u->parameters[i]);
    if (!v) return hostResultT<hostPlacementS>::failure(hostStatusE::invalidArgument, v.message);
    values[i] = v.value;
  }
  return hostResultT<hostPlacementS>::success(hostPlacementOf(values));
}

hostStatusT hostPartModelC::setUcsPlacement(hostIdT id, const hostPlacementS& placement) {
  const hostUcsS* u = ucs(id);
  if (!u) return hostFail(hostStatusE::deleted);
  double values[6];
  hostPlacementValues(placement, values);
  // All six values are set or none: a refusal part way, say at the fourth, restores this copy.
  const hostPartModelC before = *this;
  // The loop changes the model that u points into, so the parameter ids are read from a copy.
  const hostUcsS copy = *u;
  for (int i = 0; i < 6; ++i) {
    const hostStatusT s = setParameterValue(copy.parameters[i], values[i]);
    if (!s.ok()) {
      *this = before;
      return s;
    }
  }
  return hostOk();
}

hostStatusT hostPartModelC::setUcsVisible(hostIdT id, bool visible) {
  if (!ucs(id)) return hostFail(hostStatusE::deleted);
  hostPartDataS& d = editData();
  for (hostUcsS& u : d.ucs)
    if (u.id == id) u.visible = visible;
  return hostOk();
}

hostStatusT hostPartModelC::deleteUcs(hostIdT id) {
  const hostUcsS* found = ucs(id);
  if (!found) return hostFail(hostStatusE::deleted);
  // Copied because the record is still needed while its elements are being erased.
  const hostUcsS u = *found;
  std::vector<hostIdT> elements(u.planes, u.planes + 3);
  elements.insert(elements.end(), u.axes, u.axes + 3);
  elements.push_back(u.point);
  // Both checks run before anything is erased, so a refused deletion leaves the model as it was.
  for (hostIdT e : elements)
    if (isUsed(e)) return hostFail(hostStatusE::invalidArgument, "its geometry is in use");
  // Another parameter reading one of its parameters keeps it.
  for (hostIdT pid : parameters()) {
    const hostParameterS* p = parameter(pid);
    // The system's own parameters go with it, so references among them do not block the deletion.
    // An outside parameter "d0 * 2" does, when d0 is one of the six.
    if (p->owner == id) continue;
    for (const std::string& n : hostExpressionNames(p->expression))
      for (hostIdT q : u.parameters)
        if (parameter(q) && parameter(q)->name == n)
          return hostFail(hostStatusE::invalidArgument, "parameter '" + p->name + "' reads its parameters");
  }
  eraseUcsElements(u);
  hostPartDataS& d = editData();
  d.ucs.erase(std::remove_if(d.ucs.begin(), d.ucs.end(), [id](const hostUcsS& x) { return x.id == id; }), d.ucs.end());
  return hostOk();
}

hostResultT<hostFrameS> hostPartModelC::ucsWorkFrame(const hostWorkFeatureS& w) const {
  const auto p = ucsPlacement(w.ucs);
  if (!p) return hostResultT<hostFrameS>::failure(hostStatusE::invalidArgument, "its coordinate system is gone");
  const hostPlacementS& q = p.value;
  const vec axes[3] = {q.xAxis, q.yAxis, q.zAxis};
  // Keeps a stored element number outside 0 to 2 from reading past the tables.
  const int e = std::clamp(w.ucsElement, 0, 2);
  hostFrameS f;
  f.origin = q.origin;
  if (w.kind == hostWorkKindE::plane) {
    // As the part's own planes: XY spans x, y; XZ spans z, x; YZ spans y, z.
    static const int kSpans[3][2] = {{0, 1}, {2, 0}, {1, 2}};
    // These orders make each normal, x cross y, point along the positive third axis: for XZ, z
    // cross x gives +y.
    f.xAxis = axes[kSpans[e][0]];
    f.yAxis = axes[kSpans[e][1]];
  } else if (w.kind == hostWorkKindE::axis) {
    // The frame's x runs along the axis; the next axis in the cycle serves as y, so Z (2) is
    // paired with X (0). A point sets only the origin.
    f.xAxis = axes[e];
    f.yAxis = axes[(e + 1) % 3];
  }
  return hostResultT<hostFrameS>::success(f);
}

// ---- iMates and annotations ----

hostResultT<hostIdT> hostPartModelC::addImate(hostImateS imate) {
  using resultT = hostResultT<hostIdT>;
  if (imate.entity.kind != hostEntityRefS::kindE::face && imate.entity.kind != hostEntityRefS::kindE::edge)
    return resultT::failure(hostStatusE::invalidArgument, "an iMate needs a face or an edge");
  if (!std::isfinite(imate.offset)) return resultT::failure(hostStatusE::invalidArgument, "the offset is not finite");
  // Names and counters are tried on a copy, so a refused name leaves the stored data unchanged.
  hostPartDataS probe = data();
  uint32_t& counter = imate.kind == hostImateKindE::mate ? probe.mateNames : probe.insertNames;
  if (imate.name.empty()) {
    auto taken = [&](const std::string& n) {
      return std::any_of(probe.imates.begin(), probe.imates.end(), [&](const hostImateS& m) { return m.name == n; });
    };
    // Numbers already taken by hand-given names are skipped: with the counter at 0 and a "Mate:1"
    // present, the new name is "Mate:2" and the counter ends at 2.
    do imate.name = (imate.kind == hostImateKindE::mate ? "Mate:" : "Insert:") + std::to_string(++counter);
    while (taken(imate.name));
  } else {
    for (const hostImateS& m : probe.imates)
      if (m.name == imate.name)
        return resultT::failure(hostStatusE::invalidArgument, "an iMate named \"" + imate.name + "\" already exists");
  }
  imate.id = nextId();
  probe.imates.push_back(imate);
  editData() = std::move(probe);
  return resultT::success(imate.id);
}

hostResultT<hostIdT> hostPartModelC::addModelDimension(hostModelDimensionS dimension) {
  // The frame is only a test that the id names a plane that can be placed; the dimension keeps the
  // id.
  const auto plane = workPlaneFrame(dimension.plane);
  if (!plane) return hostResultT<hostIdT>::failure(hostStatusE::invalidArgument, "the annotation plane is not a work plane");
  hostPartDataS& d = editData();
  dimension.id = nextId();
  // Replaces whatever name the caller passed in.
  dimension.name = "Linear Dimension " + std::to_string(++d.dimensionNames);
  d.dimensions.push_back(std::move(dimension));
  return hostResultT<hostIdT>::success(d.dimensions.back().id);
}

hostResultT<hostIdT> hostPartModelC::addLeaderNote(hostLeaderNoteS note) {
  using resultT = hostResultT<hostIdT>;
  if (note.points.empty()) return resultT::failure(hostStatusE::invalidArgument, "a leader note needs at least one point");
  if (!workPlaneFrame(note.plane)) return resultT::failure(hostStatusE::invalidArgument, "the annotation plane is not a work plane");
  hostPartDataS& d = editData();
  note.id = nextId();
  note.name = "Leader Note " + std::to_string(++d.noteNames);
  d.leaderNotes.push_back(std::move(note));
  return resultT::success(d.leaderNotes.back().id);
}

// ---- assets ----

void hostPartModelC::addDefaultAssets() {
  hostAssetS look;
  look.kind = kHostAssetAppearance;
  look.name = look.displayName = kHostDefaultAppearance;
  look.category = "Generic";
  look.values = {{"generic_diffuse", true, {204, 204, 204, 1.0}, 0.0}, {"generic_transparency", false, {}, 0.0}};
  // The appearance goes in before the material that refers to it, by name rather than by id.
  addAsset(look);
  hostAssetS material;
  material.kind = kHostAssetMaterial;
  material.name = material.displayName = kHostDefaultMaterial;
  material.category = "Generic";
  material.density = 1.0;
  material.appearance = kHostDefaultAppearance;
  editData().material = addAsset(material).value;
}

hostResultT<hostIdT> hostPartModelC::addAsset(hostAssetS asset) {
  using resultT = hostResultT<hostIdT>;
  if (asset.name.empty()) return resultT::failure(hostStatusE::invalidArgument, "an asset needs a name");
  if (asset.kind != kHostAssetAppearance && asset.kind != kHostAssetMaterial)
    return resultT::failure(hostStatusE::invalidArgument, "unknown asset kind " + std::to_string(asset.kind));
  // Names are unique across both kinds, so a material and an appearance cannot share one.
  if (data().assetByName(asset.name))
    return resultT::failure(hostStatusE::invalidArgument, "an asset named \"" + asset.name + "\" already exists");
  if (asset.displayName.empty()) asset.displayName = asset.name;
  asset.id = nextId();
  hostPartDataS& d = editData();
  d.assets.push_back(std::move(asset));
  return resultT::success(d.assets.back().id);
}

hostStatusT hostPartModelC::replaceAsset(const hostAssetS& asset) {
  const hostAssetS* old = data().asset(asset.id);
  if (!old) return hostFail(hostStatusE::deleted);
  const hostAssetS* named = data().assetByName(asset.name);
  // Finding the asset's own record under the name is allowed, so it can be replaced without
  // renaming.
  if (asset.name.empty() || (named && named->id != asset.id))
    return hostFail(hostStatusE::invalidArgument, "the asset name is empty or taken");
  // The part, its faces and its features refer to assets by id and expect a certain kind; a fixed
  // kind keeps those references valid.
  if (asset.kind != old->kind) return hostFail(hostStatusE::invalidArgument, "an asset keeps its kind");
  for (hostAssetS& a : editData().assets)
    if (a.id == asset.id) a = asset;
  return hostOk();
}

hostStatusT hostPartModelC::setMaterial(hostIdT id) {
  const hostAssetS* a = data().asset(id);
  if (!a || a->kind != kHostAssetMaterial) return hostFail(hostStatusE::invalidArgument, "not a material of this part");
  editData().material = id;
  return hostOk();
}

hostStatusT hostPartModelC::setPartAppearance(hostIdT id) {
  const hostAssetS* a = data().asset(id);
  // Id 0 clears the part's own appearance; the face and feature setters refuse 0.
  if (id != 0 && (!a || a->kind != kHostAssetAppearance))
    return hostFail(hostStatusE::invalidArgument, "not an appearance of this part");
  editData().appearance = id;
  return hostOk();
}

hostStatusT hostPartModelC::setFaceAppearance(uint32_t faceKey, hostIdT id) {
  const hostAssetS* a = data().asset(id);
  if (!a || a->kind != kHostAssetAppearance) return hostFail(hostStatusE::invalidArgument, "not an appearance of this part");
  // Key 0 is the empty face handle. Other keys are stored without asking whether the body has such
  // a face, and a second call for the same key replaces the first.
  if (faceKey == 0) return hostFail(hostStatusE::invalidArgument, "no face");
  editData().faceAppearances[faceKey] = id;
  return hostOk();
}

hostStatusT hostPartModelC::setFeatureAppearance(hostIdT feature, hostIdT id) {
  const hostAssetS* a = data().asset(id);
  if (!a || a->kind != kHostAssetAppearance) return hostFail(hostStatusE::invalidArgument, "not an appearance of this part");
  // The parameter hides the method of the same name, hence this->.
  if (!this->feature(feature)) return hostFail(hostStatusE::deleted);
  editData().featureAppearances[feature] = id;
  return hostOk();
}

double hostPartModelC::materialDensity() const noexcept {
  const hostAssetS* m = data().asset(data().material);
  // In g/cm³; without a material it falls back to 1.0, the same default massProperties uses.
  return m ? m->density : 1.0;
}
