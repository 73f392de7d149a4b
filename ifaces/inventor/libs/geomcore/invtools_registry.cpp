// The part builder's registries of work planes, sketches and features, and the catalogue name.
#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "ifaces/inventor/libs/geomcore/invpart3d.h"

using namespace inventor;

namespace {

// Keeps the part builder's planes, sketches and features in lists, with maps from lower-cased name
// to list position, so names match regardless of case. Because the maps hold positions, an entry
// must keep its place once added. Planes enter either by name or by position, marked by
// placedByMatrix, and each kind is found only by its own search: findPlaneByName uses the map,
// findPlaneByMatrix scans the geometry. registerWorkPlanes fills the second kind from the host
// through readWorkPlanes.
constexpr double kOriginTolerance = 1e-4;

std::u16string lowered(const mzComStringC& name) { return name.toLower().toStdWString(); }

// Records index as the first entry under key (a later entry of the same name never replaces it).
void indexFirst(std::unordered_map<std::u16string, int32_t>& index, std::u16string key, int32_t at) {
  index.emplace(std::move(key), at);
}

// An item without a name is found by none: an empty name (a reference the catalogue left out)
// would otherwise find whichever unnamed item came first.
int32_t lookup(const std::unordered_map<std::u16string, int32_t>& index, const mzComStringC& name) {
  if (name.isEmpty()) return -1;
  const auto it = index.find(lowered(name));
  return it == index.end() ? -1 : it->second;
}

// v / |v|; false for a zero or non-finite length.
bool normalised(const double v[3], double out[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negation so that a NaN length is rejected too; the second test catches components
  // so large that the squares overflow to infinity.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i] / len;
  return true;
}

}  // namespace

// Leaves normal and origin unset; placedByMatrix 0 keeps findPlaneByMatrix from comparing them.
void invPartC::addNamedPlane(const mzComStringC& name, const WorkPlanePtr& plane) {
  invNamedPlaneS& entry = namedPlanes.next();
  entry.name = name.toLower();
  entry.plane = plane;
  entry.placedByMatrix = 0;
  indexFirst(m_planeIndex, entry.name.toStdWString(), namedPlanes.count() - 1);
}

// The entry gets no name and no place in the name map, so only findPlaneByMatrix can return it.
void invPartC::addPlaneByPosition(const double normal[3], const double origin[3], const WorkPlanePtr& plane) {
  invNamedPlaneS& entry = namedPlanes.next();
  entry.plane = plane;
  for (int i = 0; i < 3; ++i) {
    entry.normal[i] = normal[i];
    entry.origin[i] = origin[i];
  }
  entry.placedByMatrix = 1;
}

void invPartC::addNamedSketch(const PlanarSketchPtr& sketch, const mzComStringC& name) {
  invNamedSketchS& entry = namedSketches.next();
  entry.sketch = sketch;
  entry.name = name.toLower();
  indexFirst(m_sketchIndex, entry.name.toStdWString(), namedSketches.count() - 1);
}

// Returns the stored entry itself, so the caller can complete it after registration.
invNamedFeatureS& invPartC::addNamedFeature(const PartFeaturePtr& feature, const mzComStringC& name) {
  invNamedFeatureS& entry = namedFeatures.next();
  entry.feature = feature;
  entry.name = name.toLower();
  indexFirst(m_featureIndex, entry.name.toStdWString(), namedFeatures.count() - 1);
  return entry;
}

// Appends the planes first to last, both included and counted from 1 as in the host's collection;
// nothing is read when first is greater than last.
void readWorkPlanes(const WorkPlanesPtr& planes, int32_t first, int32_t last, std::vector<invNamedPlaneS>& out) {
  for (int32_t i = first; i <= last; ++i) {
    WorkPlanePtr plane(planes.Item(i));
    _variant_t point, axis1, axis2;
    plane.GetPosition(&point, &axis1, &axis2);
    const PointPtr o{hostPtrC(point)};
    const UnitVectorPtr a{hostPtrC(axis1)}, b{hostPtrC(axis2)};
    const double ax = a.X(), ay = a.Y(), az = a.Z(), bx = b.X(), by = b.Y(), bz = b.Z();
    invNamedPlaneS& entry = out.emplace_back();
    entry.plane = plane;
    // The normal is the cross product axis1 x axis2: (1,0,0) and (0,1,0) give (0,0,1). Its sign
    // follows the order of the axes.
    entry.normal[0] = ay * bz - az * by;
    entry.normal[1] = az * bx - ax * bz;
    entry.normal[2] = ax * by - ay * bx;
    entry.origin[0] = o.X();
    entry.origin[1] = o.Y();
    entry.origin[2] = o.Z();
    entry.placedByMatrix = 1;
  }
}

void invPartC::registerWorkPlanes() {
  // An empty cache makes the overload read every plane of the part.
  invTargetPlanesS once;
  registerWorkPlanes(once);
}

// Reads from the host only the planes the cache lacks: with 3 known and 5 present it fetches 4 and
// 5. This holds only while the planes already read keep their places in the collection.
void invPartC::registerWorkPlanes(invTargetPlanesS& known) {
  WorkPlanesPtr planes = componentDefinition.WorkPlanes();
  const int32_t count = planes.Count();
  // Fewer planes than cached means some were removed, so the cached places no longer fit and all
  // are read again.
  if (static_cast<size_t>(count) < known.planes.size()) known.planes.clear();
  readWorkPlanes(planes, static_cast<int32_t>(known.planes.size()) + 1, count, known.planes);
  // Registers the whole cache, not just the new planes, so a second call on the same part appends
  // the earlier ones again.
  for (const invNamedPlaneS& p : known.planes) addPlaneByPosition(p.normal, p.origin, p.plane);
}

WorkPlanePtr invPartC::findPlaneByName(const mzComStringC& name) const {
  const int32_t at = lookup(m_planeIndex, name);
  return at < 0 ? WorkPlanePtr() : namedPlanes[at].plane;
}

WorkPlanePtr invPartC::findPlaneByMatrix(const matrixC4x4<double>& m) const {
  // Elements 8 to 10 are the matrix's z axis, compared with the plane normal; 12 to 14 are its
  // origin.
  const double axis[3] = {m[8], m[9], m[10]};
  double z[3];
  if (!normalised(axis, z)) return WorkPlanePtr();
  for (int32_t i = 0; i < namedPlanes.count(); ++i) {
    const invNamedPlaneS& entry = namedPlanes[i];
    if (entry.placedByMatrix != 1) continue;
    // Each coordinate is checked by itself: an offset of 0.00005 passes, 0.0002 in any one
    // direction fails.
    if (std::fabs(entry.origin[0] - m[12]) > kOriginTolerance || std::fabs(entry.origin[1] - m[13]) > kOriginTolerance ||
        std::fabs(entry.origin[2] - m[14]) > kOriginTolerance)
      continue;
    double n[3];
    if (!normalised(entry.normal, n)) continue;
    // The absolute value lets a plane facing the opposite way match too, since a dot product of -1
    // becomes 1. The first match in registration order wins.
    if (std::fabs(n[0] * z[0] + n[1] * z[1] + n[2] * z[2]) >= kParallelDot) return entry.plane;
  }
  return WorkPlanePtr();
}

PlanarSketchPtr invPartC::findSketchByName(const mzComStringC& name) const {
  const int32_t at = lookup(m_sketchIndex, name);
  return at < 0 ? PlanarSketchPtr() : namedSketches[at].sketch;
}

// Hands out a copy, so changes to it do not reach the registry; findFeatureEntry gives access to
// the stored entry. On a miss, out is left untouched.
bool invPartC::findFeatureByName(const mzComStringC& name, invNamedFeatureS& out) const {
  const int32_t at = lookup(m_featureIndex, name);
  if (at < 0) return false;
  out = namedFeatures[at];
  return true;
}

invNamedFeatureS* invPartC::findFeatureEntry(const mzComStringC& name) {
  const int32_t at = lookup(m_featureIndex, name);
  return at < 0 ? nullptr : &namedFeatures[at];
}

// Takes the folder name that follows the marker in the ident, in upper case:
// "C:\23d-libs\acme\x.prj" has the marker at 3, the rest from index 12 is "acme\x.prj", and the
// result is "ACME". Without the marker, or without a separator after the name, it stays "UNKNOWN".
mzComStringC invPartC::getCatalogName() {
  mzComStringC result("UNKNOWN");
  const metaTreePtrT identNode = metaObjectC(getNode(), 0).getOrCreateChild("MIDENT");
  const mzComStringC ident = identNode ? metaObjStrC(identNode, 0).get() : mzComStringC();
  const mzComStringC marker("23d-libs");
  const int at = ident.indexOf(marker);
  if (at >= 0) {
    const mzComStringC rest = ident.mid(at + marker.length() + 1);
    const int back = rest.indexOf(mzComStringC("\\"));
    const int slash = rest.indexOf(mzComStringC("/"));
    // The nearer of the two separators, where -1 means absent, so paths with either slash or a mix
    // of both work.
    const int first = back < 0 ? slash : (slash < 0 ? back : (back < slash ? back : slash));
    if (first >= 0) result = rest.left(first);
  }
  return result.toUpper();
}

bool invPartC::hasParameter(const mzComStringC& name) const { return hasUserParameter(componentDefinition, name); }

m3dPartExprC invPartC::getPartExpr() {
  metaObjectC part(getNode(), 0);
  // The leading :: is needed: without it the name would resolve to this member, which takes no
  // argument.
  return ::getPartExpr(part);
}
