// Assembly documents: occurrences, sub-occurrences, proxies, the ray search, mass and the save of
// the placed bodies.
#include "platform/inventor/model/assembly.h"
#include "platform/inventor/model/assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/model/application.h"
#include "platform/inventor/model/ipart.h"
#include "platform/inventor/model/occpatterns.h"  // occurrence patterns
#include "platform/inventor/model/partdata.h"
#include "platform/inventor/store/saveform.h"

// The class descriptors are defined elsewhere. The collections and proxies made here pass them to
// their base constructors, while openDefinition uses the one for Documents to look up the member
// "Open" by name.
extern const hostClassS kHostClass_AssemblyComponentDefinition;
extern const hostClassS kHostClass_ComponentOccurrences;
extern const hostClassS kHostClass_ComponentOccurrence;
extern const hostClassS kHostClass_FaceProxy;
extern const hostClassS kHostClass_EdgeProxy;
extern const hostClassS kHostClass_WorkPlaneProxy;
extern const hostClassS kHostClass_WorkAxisProxy;
extern const hostClassS kHostClass_WorkPointProxy;
extern const hostClassS kHostClass_SketchPointProxy;
extern const hostClassS kHostClass_Faces;
extern const hostClassS kHostClass_Edges;
extern const hostClassS kHostClass_Documents;
extern const hostClassS kHostClass_ObjectCollection;

namespace fs = std::filesystem;

namespace {

// Matrices are indexed [row][column] and act on column vectors, so the translation sits in column
// 3 and the last row is 0 0 0 1. The identity is the placement of the top assembly itself, from
// which the products along a path start.
constexpr hostMatrixT kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Seventeen significant digits bring a double back to the same value when it is read again, so a
// matrix does not drift over repeated saves. The longest output, such as -1.2345678901234567e-308,
// takes 24 characters and fits the buffer.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Gives a reference into the document's state and throws for a closed document or one that is not
// an assembly. Callers can therefore use the result without a null check.
hostAssemblyS& assemblyOf(hostDocumentC& doc) {
  if (doc.closed() || !doc.assemblyState()) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *doc.assemblyState();
}

// The definition object of a part or assembly document.
hostObjectC* definitionObject(hostDocumentC& doc) {
  // The assembly state is tested first because an assembly document has a part state as well:
  // hostAssemblyDefinitionObject dereferences it. A test of partState() could not tell the two
  // kinds apart.
  if (doc.assemblyState()) return hostAssemblyDefinitionObject(doc);
  return hostLiveObject(*doc.partState(), 1, [&] { return new hostPartComponentDefinitionC(doc); });
}

// The document of a file, shared when it is open already; otherwise opened (hidden). A saved part
// opened here gets its solids back from the STEP file beside it, so its occurrences have geometry.
hostRefT<hostDocumentC> openDefinition(hostApplicationC& app, const std::u16string& name) {
  // An empty name has to be refused here, because making it absolute could turn it into the path
  // of the working directory.
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A component file name is needed");
  std::error_code ec;
  const fs::path full = fs::absolute(fs::path(name), ec);
  // An open document is matched by its full path before the file is looked at, so it is used as it
  // stands in memory, unsaved changes included. Occurrences of one file thus share one definition,
  // which the per-definition caches in this code build on.
  for (const auto& d : app.documents())
    if (!d->closed() && d->fullFileName() == full) return d;
  // With the error code form a path that cannot be examined gives false instead of an exception
  // from the filesystem library, so it is reported like a missing file.
  if (!fs::is_regular_file(full, ec)) throw hostErrorC(E_INVALIDARG, "The component file " + full.string() + " does not exist");
  std::string error;
  // The saved form is read before the document is opened, for its type and for the name of its
  // STEP file. A file of the wrong type is then refused before it joins the open documents.
  const auto saved = hostReadSavedDocument(full, &error);
  if (!saved) throw hostErrorC(E_INVALIDARG, "The component file cannot be opened: " + error);
  const int32_t type = hostDocumentTypeOf(saved->type);
  if (type != kDocumentTypePart && type != kDocumentTypeAssembly)
    throw hostErrorC(E_INVALIDARG, "Only parts and assemblies can be placed: " + full.filename().string());
  // The document is opened through the same handler that serves Documents.Open, with a call put
  // together by hand: the full path, then false to keep the document hidden. The collection object
  // is needed just for this call and goes with its reference.
  auto docs = hostRefT<hostDocumentsC>::adopt(new hostDocumentsC(app));
  const hostMemberS* open = hostFindMemberByName(kHostClass_Documents, u"Open");
  std::vector<_variant_t> args{_variant_t(full.u16string().c_str()), _variant_t(false)};
  hostCallC call(*docs, *open, args);
  docs->Open(call);
  // The call still owns its result, so this takes a reference of its own instead of adopting one.
  // The cast is unchecked and relies on Open answering with a document.
  hostRefT<hostDocumentC> doc(static_cast<hostDocumentC*>(hostObjectC::fromUnknown(call.result().pdispVal)));
  hostPartS* part = doc->partState();
  // Solids are read from STEP only for a part whose kernel has geometry, whose model has no
  // feature yet and whose saved form names a STEP file. The check for features keeps a part that
  // already has its model from getting a second body.
  if (!doc->assemblyState() && part && part->kernel->hasGeometry() && part->model.features().empty() && !saved->stepName.empty()) {
    const auto shapes = hostReadShapes((full.parent_path() / saved->stepName).string());
    if (!shapes) throw hostErrorC(E_FAIL, shapes.message);
    // The shapes come in as one base feature, so the part's mass, boxes and faces are then found
    // through the kernel as for a modelled part.
    hostAddFeatureChecked(*part, [&](hostPartModelC& m) { return m.addBaseFeature(shapes.value, 0); });
    doc->setOpened(full);
  }
  return doc;
}

// Cuts at the last dot, so "Plate.v2.ipt" gives "Plate.v2". A name whose only dot is its first
// character is kept whole, since cutting it would leave an empty base name.
std::u16string baseNameOf(const hostDocumentC& def) {
  std::u16string n = def.displayName();
  const size_t dot = n.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) n.resize(dot);
  return n;
}

// Checks a matrix argument and returns its value, so a later change to the caller's matrix object
// does not move the occurrence. Rigidity is required because hostRigidInverse and the moving of
// axes and normals hold for rigid motions alone.
hostMatrixT matrixArg(hostCallC& call, size_t i) {
  auto* m = call.object<hostMatrixC>(i);
  if (!m) throw hostErrorC(E_INVALIDARG, "A matrix is needed");
  if (!hostIsRigid(m->m))
    throw hostErrorC(E_INVALIDARG, "The matrix is not a rigid motion: its columns must be orthonormal");
  return m->m;
}

// Hands out a copy with one reference for the caller. Editing that matrix object moves nothing
// until it is assigned back to the occurrence.
hostObjectC* newMatrix(hostApplicationC& app, const hostMatrixT& m) {
  auto* o = new hostMatrixC(app);
  o->m = m;
  return o;
}

// Moves all eight corners and boxes them again, as a rotation can make any corner the extreme one.
// Turned 90 degrees about z, the box x 0..2, y 0..1 becomes x -1..0, y 0..2. At slanted angles the
// result encloses the body but can be larger than its tightest box.
hostBoxS transformBox(const hostMatrixT& m, const hostBoxS& b) {
  // The box starts inside out, so the first corner replaces both limits whatever its coordinates
  // are.
  hostBoxS out{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the maximum or minimum of x, y and z: i = 5 is binary 101 and
    // gives max x, min y, max z.
    const hostVec3 c{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
    const hostVec3 p = hostApplyPoint(m, c);
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
  }
  return out;
}

// Whether the ray (origin o, direction d, w >= 0) passes within `r` of the box.
bool rayMeetsBox(const hostVec3& o, const hostVec3& d, const hostBoxS& b, double r) {
  // Clips the ray against the pair of planes of each axis and keeps the range t0..t1 that lies
  // inside all of them. From the origin along +x, a box x 2..3, y -1..1, z -1..1 leaves t0 = 2 and
  // t1 = 3, a hit. Copying into arrays lets one loop serve the three axes.
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const double lo[3] = {b.min.x - r, b.min.y - r, b.min.z - r}, hi[3] = {b.max.x + r, b.max.y + r, b.max.z + r};
  // Starting t0 at zero leaves out boxes that lie wholly behind the origin: their far plane gives
  // a negative t1, so t0 > t1.
  double t0 = 0.0, t1 = 1e300;
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this pair of planes does not cross them, and dividing by its zero
    // component would give infinities or NaN. It passes just when its origin already lies between
    // the planes, and then the axis puts no limit on the range.
    if (std::fabs(ds[k]) < 1e-300) {
      if (os[k] < lo[k] || os[k] > hi[k]) return false;
      continue;
    }
    double a = (lo[k] - os[k]) / ds[k], c = (hi[k] - os[k]) / ds[k];
    // With a negative direction component the upper plane is met first, so the two parameters are
    // put in order before they narrow the range.
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return false;
  }
  return true;
}

// The origin moves as a point, while the axes are only rotated. The other fields stay as they are,
// which is right for a rigid motion because it keeps lengths and angles.
hostSurfaceS moved(const hostMatrixT& m, hostSurfaceS s) {
  s.origin = hostApplyPoint(m, s.origin);
  s.axis = hostApplyVector(m, s.axis);
  s.xAxis = hostApplyVector(m, s.xAxis);
  return s;
}

// Both descriptions of a curve are moved, origin with direction and start with end, because
// getGeometry builds lines from the first pair and segments from the second.
hostCurveS moved(const hostMatrixT& m, hostCurveS c) {
  c.origin = hostApplyPoint(m, c.origin);
  c.direction = hostApplyVector(m, c.direction);
  c.start = hostApplyPoint(m, c.start);
  c.end = hostApplyPoint(m, c.end);
  return c;
}

// Whether `doc` places `target` at some depth.
bool places(hostDocumentC& doc, const hostDocumentC& target, int depth) {
  // The depth limit ends the recursion even if definitions were to contain each other. Suppressed
  // occurrences count too, since unsuppressing one later would otherwise close a loop.
  if (depth > 64 || !doc.assemblyState()) return false;
  for (const hostOccurrenceS& o : doc.assemblyState()->occurrences)
    if (o.definition.get() == &target || places(*o.definition, target, depth + 1)) return true;
  return false;
}

// Paths run from the outermost occurrence to the innermost, so the outer part has to be the first
// argument: {3} joined with {7} gives {3, 7}.
hostOccPathT joined(hostOccPathT a, const hostOccPathT& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// ---- matrices ----

bool hostIsRigid(const hostMatrixT& m) {
  // A rigid motion has columns of length one that are perpendicular to each other, within this
  // tolerance. A matrix that scales by 2 fails on the column length.
  constexpr double tol = 1e-6;
  hostVec3 c[3];
  for (int k = 0; k < 3; ++k) c[k] = {m[0][k], m[1][k], m[2][k]};
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(c[k].length() - 1.0) > tol) return false;
    for (int j = k + 1; j < 3; ++j)
      if (std::fabs(c[k].dot(c[j])) > tol) return false;
  }
  // The triple product of the columns is the determinant of the rotation part. A mirror such as
  // diag(1, 1, -1) has orthonormal columns but gives -1 here and is refused.
  if (c[0].cross(c[1]).dot(c[2]) <= 0) return false;
  return std::fabs(m[3][0]) <= tol && std::fabs(m[3][1]) <= tol && std::fabs(m[3][2]) <= tol && std::fabs(m[3][3] - 1.0) <= tol;
}

// The product a * b applies b first and then a, so an outer placement goes on the left. The result
// has to start zeroed because the loop adds into it.
hostMatrixT hostMultiply(const hostMatrixT& a, const hostMatrixT& b) {
  hostMatrixT r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Treats the point as having a fourth coordinate of 1, so the translation is added. The last row
// is not read, which fits the rigid matrices checked by hostIsRigid.
hostVec3 hostApplyPoint(const hostMatrixT& m, const hostVec3& p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3], m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// Rotates without translating, for directions, axes and normals. Used on a position it would lose
// the placement's offset.
hostVec3 hostApplyVector(const hostMatrixT& m, const hostVec3& v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// For a rigid motion the inverse rotation is the transpose, and the inverse translation is minus
// the transpose applied to the old one. A 90 degree turn about z with translation (1, 2, 0) has
// the inverse translation (-2, 1, 0), which takes (1, 2, 0) back to the origin.
hostMatrixT hostRigidInverse(const hostMatrixT& m) {
  hostMatrixT r = kIdentity;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  // Reads the rotation already transposed in r, so it has to follow the loop above.
  for (int i = 0; i < 3; ++i) r[i][3] = -(r[i][0] * m[0][3] + r[i][1] * m[1][3] + r[i][2] * m[2][3]);
  return r;
}

// ---- the model ----

hostOccurrenceS* hostAssemblyS::find(uint64_t key) {
  // Searches by key, because positions shift when an occurrence is deleted and names can be
  // changed. The pointer goes into the vector and must not be kept across an insertion or removal.
  for (hostOccurrenceS& o : occurrences)
    if (o.key == key) return &o;
  return nullptr;
}

// Follows the keys one level at a time: for {3, 7} it finds key 3 in the top assembly, then key 7
// in the definition of that occurrence. It gives null for an empty path, an unknown key or a
// closed level, and callers turn that into the deleted error. The occurrence found belongs to the
// level's own document, so each placement of that sub-assembly shares it.
hostOccurrenceS* hostFindOccurrence(hostDocumentC& top, const hostOccPathT& path) {
  hostDocumentC* level = &top;
  hostOccurrenceS* o = nullptr;
  for (uint64_t key : path) {
    if (!level || level->closed() || !level->assemblyState()) return nullptr;
    o = level->assemblyState()->find(key);
    if (!o) return nullptr;
    level = o->definition.get();
  }
  return o;
}

// Multiplies the matrices from the outermost occurrence inwards, so the innermost one acts first
// on a point. Translations of (10, 0, 0) and (0, 5, 0) along a path give (10, 5, 0). An empty path
// gives the identity, and a path that no longer resolves throws.
hostMatrixT hostOccurrenceTransform(hostDocumentC& top, const hostOccPathT& path) {
  hostMatrixT m = kIdentity;
  for (size_t n = 1; n <= path.size(); ++n) {
    const hostOccurrenceS* o = hostFindOccurrence(top, hostOccPathT(path.begin(), path.begin() + static_cast<long>(n)));
    if (!o) throw hostErrorC(E_FAIL, kHostDeletedText);
    m = hostMultiply(m, o->matrix);
  }
  return m;
}

// Takes the placement in the space of the top assembly, while each occurrence stores its matrix
// relative to the assembly that holds it. Because a nested occurrence is stored in its
// sub-assembly, a change there shows in every placement of that sub-assembly.
void hostSetOccurrenceTransform(hostDocumentC& top, const hostOccPathT& path, const hostMatrixT& m) {
  if (!hostIsRigid(m)) throw hostErrorC(E_INVALIDARG, "The matrix is not a rigid motion: its columns must be orthonormal");
  hostOccurrenceS* o = hostFindOccurrence(top, path);
  if (!o) throw hostErrorC(E_FAIL, kHostDeletedText);
  // The path cannot be empty here, since hostFindOccurrence gives null for an empty one, so
  // dropping its last key is valid.
  const hostMatrixT parent = hostOccurrenceTransform(top, hostOccPathT(path.begin(), path.end() - 1));
  // Solves parent * local = m for the local matrix. With the parent moved by (10, 0, 0) and a
  // wanted position of (12, 0, 0), the stored translation is (2, 0, 0).
  o->matrix = hostMultiply(hostRigidInverse(parent), m);
  top.markDirty();
}

// Flattens the tree of occurrences into its parts, depth first in list order, with the path and
// the matrix up to the top assembly. A part placed twice gives two entries with the same document.
// A document without assembly state gives an empty list.
std::vector<hostPlacedPartS> hostPlacedParts(hostDocumentC& top) {
  std::vector<hostPlacedPartS> out;
  // A local struct serves as the recursive walk because a lambda has no name by which to call
  // itself.
  struct walkS {
    std::vector<hostPlacedPartS>& out;
    void operator()(hostDocumentC& level, const hostOccPathT& path, const hostMatrixT& m, int depth) {
      if (depth > 64 || !level.assemblyState()) return;
      for (const hostOccurrenceS& o : level.assemblyState()->occurrences) {
        // Skipping a suppressed sub-assembly leaves out everything below it as well, since the
        // walk does not go down into it.
        if (o.suppressed || o.definition->closed()) continue;
        hostOccPathT p = path;
        p.push_back(o.key);
        const hostMatrixT placed = hostMultiply(m, o.matrix);
        // The assembly test comes first because an assembly also has a part state; in the other
        // order a sub-assembly would be listed as a single part.
        if (o.definition->assemblyState()) (*this)(*o.definition, p, placed, depth + 1);
        else if (o.definition->partState()) out.push_back({p, o.definition.get(), placed});
      }
    }
  } walk{out};
  walk(top, {}, kIdentity, 0);
  return out;
}

// Adds up the parts and finds the centre as the mean of their centres weighted by mass. Masses of
// 2 at x = 0 and 1 at x = 3 put it at x = 1.
hostMassS hostAssemblyMass(hostDocumentC& top) {
  hostMassS total;
  hostVec3 weighted{};
  for (const hostPlacedPartS& p : hostPlacedParts(top)) {
    hostPartS& part = *p.part->partState();
    const auto r = part.kernel->massProperties(part.model.materialDensity());
    if (!r.ok()) {
      if (r.status == hostStatusE::deleted) continue;  // a part without a solid weighs nothing
      hostThrowStatus(r.status, r.message);
    }
    total.volume += r.value.volume;
    total.mass += r.value.mass;
    total.area += r.value.area;
    // The kernel gives the centre in the part's own space, so it is placed before it is weighted.
    // Volume, mass and area need no such step because a rigid motion does not change them.
    weighted = weighted + hostApplyPoint(p.matrix, r.value.centre) * r.value.mass;
  }
  // With a total mass of zero the centre keeps its initial value, which avoids a division by zero.
  if (total.mass > 0) total.centre = weighted * (1.0 / total.mass);
  return total;
}

// ---- save ----

namespace {

// A part's product name in an assembly's STEP file: its document's file name without the
// extension, or its display name while it has no file.
std::string hostDocumentProduct(const hostDocumentC& doc) {
  if (!doc.fullFileName().empty()) return doc.fullFileName().stem().string();
  return fs::path(hostUtf8(doc.displayName())).stem().string();
}

}  // namespace

// Returning true with summaryXml untouched means there is nothing to write, as in a host without
// geometry or an assembly without solids. False comes with a text in `error`.
bool hostWriteAssemblyGeometry(hostDocumentC& doc, const fs::path& stepPath, std::string& summaryXml, std::string& error) {
  if (!doc.partState() || !doc.partState()->kernel->hasGeometry()) return true;
  try {
    // The body is fetched once for each definition however often it is placed. A part without a
    // solid is kept as an empty shape, so it is not asked for again and the check after the lookup
    // passes over it.
    std::map<hostDocumentC*, hostShapeT> shapes;  // one per definition
    std::vector<hostStepPartS> placed;
    hostSolidSummaryS sum;
    bool anyBox = false;
    for (const hostPlacedPartS& p : hostPlacedParts(doc)) {
      auto it = shapes.find(p.part);
      if (it == shapes.end()) {
        auto s = p.part->partState()->kernel->bodyShape();
        // The status `deleted` stands for a part without a solid, which is no reason to fail the
        // save. Any other failure ends it.
        if (!s.ok() && s.status != hostStatusE::deleted) {
          error = s.message;
          return false;
        }
        it = shapes.emplace(p.part, s.ok() ? s.value : hostShapeT()).first;
      }
      if (!it->second) continue;
      // The summary is taken from the moved shape and not from the cached one, because the box has
      // to be in assembly space.
      auto moved = hostTransformShape(it->second, p.matrix);
      if (!moved.ok()) {
        error = moved.message;
        return false;
      }
      const auto s = hostShapeSummary(moved.value);
      if (!s.ok()) {
        error = s.message;
        return false;
      }
      sum.solids += s.value.solids;
      sum.faces += s.value.faces;
      sum.edges += s.value.edges;
      sum.volume += s.value.volume;
      sum.area += s.value.area;
      for (const auto& [type, count] : s.value.facesByType) sum.facesByType[type] += count;
      // The first box replaces the initial one. Otherwise the initial limits would take part in
      // the minimum and maximum below.
      if (!anyBox) sum.box = s.value.box;
      sum.box.min = {std::min(sum.box.min.x, s.value.box.min.x), std::min(sum.box.min.y, s.value.box.min.y),
                     std::min(sum.box.min.z, s.value.box.min.z)};
      sum.box.max = {std::max(sum.box.max.x, s.value.box.max.x), std::max(sum.box.max.y, s.value.box.max.y),
                     std::max(sum.box.max.z, s.value.box.max.z)};
      anyBox = true;
      hostPartS& part = *p.part->partState();
      // There is one entry for each placement, so a part used several times appears several times
      // under the same product name, each with its own moved shape.
      placed.push_back({moved.value, hostDocumentProduct(*p.part), hostPartStepLook(part, {}).color});
    }
    if (placed.empty()) return true;  // nothing placed: no solid, no STEP file
    std::ostringstream out;
    out << "<geometry solids=\"" << sum.solids << "\" faces=\"" << sum.faces << "\" edges=\"" << sum.edges << "\" volume=\""
        << number(sum.volume) << "\" area=\"" << number(sum.area) << "\" min=\"" << number(sum.box.min.x) << " "
        << number(sum.box.min.y) << " " << number(sum.box.min.z) << "\" max=\"" << number(sum.box.max.x) << " "
        << number(sum.box.max.y) << " " << number(sum.box.max.z) << "\">";
    for (const auto& [type, count] : sum.facesByType) out << "<faceType code=\"" << type << "\" count=\"" << count << "\"/>";
    out << "</geometry>";
    // The summary is set before the STEP file is written, so after a failed write it is filled
    // although the function returns false. The return value decides, not the text.
    summaryXml = out.str();
    const auto w = hostWriteStepAssembly(hostStepProductName(stepPath), placed, stepPath.string());
    if (!w.ok()) {
      // An empty message is replaced so that a failure comes with a text.
      error = w.message.empty() ? "The STEP file cannot be written" : w.message;
      return false;
    }
    return true;
  } catch (const hostErrorC& e) {
    // Errors thrown by the helpers are turned into the same false and text as the failures checked
    // above, so the caller has one way of failing to handle for host errors.
    error = e.what();
    return false;
  }
}

// Writes this document's own list and does not go down into sub-assemblies, whose content is named
// here by file. hostRestoreOccurrences is the way back.
std::string hostAssemblyOccurrencesXml(hostDocumentC& doc) {
  if (!doc.assemblyState()) return {};
  pugi::xml_document xml;
  pugi::xml_node list = xml.append_child("occurrences");
  for (const hostOccurrenceS& o : doc.assemblyState()->occurrences) {
    pugi::xml_node e = list.append_child("occurrence");
    // The converted string is a temporary, which is enough because pugixml copies the value into
    // the document.
    e.append_attribute("name") = hostUtf8(o.name).c_str();
    e.append_attribute("file") = hostUtf8(o.definition->fullFileName().u16string()).c_str();
    // The sixteen numbers are written row by row with single spaces between them. The test for an
    // empty string keeps a space from leading the list.
    std::string m;
    for (const auto& row : o.matrix)
      for (double x : row) m += (m.empty() ? "" : " ") + number(x);
    e.append_attribute("matrix") = m.c_str();
    e.append_attribute("grounded") = o.grounded;
    e.append_attribute("adjustable") = o.adjustable;
    e.append_attribute("suppressed") = o.suppressed;
  }
  std::ostringstream out;
  // The result is a fragment, not a complete document: the patterns are appended as text behind
  // the closed occurrences element. Raw format adds no indentation or line breaks.
  list.print(out, "", pugi::format_raw);
  out << hostOccurrencePatternsXml(doc);  // occurrence patterns: saved after the occurrences they name
  return out.str();
}

// Rebuilds the occurrences in their saved order, which keeps the item order callers see. An
// exception ends the loop and leaves those already added in the list.
void hostRestoreOccurrences(hostDocumentC& doc, const std::vector<hostSavedOccurrenceS>& saved) {
  hostAssemblyS& a = assemblyOf(doc);
  for (const hostSavedOccurrenceS& s : saved) {
    if (!hostIsRigid(s.matrix)) throw hostErrorC(E_FAIL, "The occurrence " + hostUtf8(s.name) + " has a matrix that is not rigid");
    hostOccurrenceS o;
    // Keys are not part of the saved form, so each occurrence gets a new one. Nothing may rely on
    // a key being the same after a document is reopened.
    o.key = ++a.lastKey;
    o.name = s.name;
    o.definition = openDefinition(doc.app(), s.file);
    o.matrix = s.matrix;
    o.grounded = s.grounded;
    o.adjustable = s.adjustable;
    o.suppressed = s.suppressed;
    // Later occurrences continue the numbering of their base name.
    const size_t colon = s.name.rfind(u':');
    if (colon != std::u16string::npos) {
      // After "Bolt:3" and "Bolt:7" the last number of "Bolt" is 7, so the next one placed by Add
      // is "Bolt:8". Text behind the colon that is not a number reads as 0 and leaves the highest
      // number as it was.
      const int n = std::atoi(hostUtf8(s.name.substr(colon + 1)).c_str());
      int& last = a.lastNumber[s.name.substr(0, colon)];
      last = std::max(last, n);
    }
    a.occurrences.push_back(std::move(o));
  }
}

// ---- measure ----

namespace {

// An operand placed: an entity of a part's body with its transformation, or (part null) a point,
// plane or axis in assembly space.
struct placedRefS {
  hostGeomRefS ref;
  hostDocumentC* part = nullptr;
  hostMatrixT m = kIdentity;
};

// Moves the analytic form of a reference: a point, or the point and direction of a plane or axis.
// Face, edge and body handles are not touched; their placement travels beside them in placedRefS.
hostGeomRefS movedRef(const hostMatrixT& m, hostGeomRefS r) {
  r.point = hostApplyPoint(m, r.point);
  r.direction = hostApplyVector(m, r.direction);
  return r;
}

// Sorts an operand into one of three cases: a proxy, a whole occurrence, or an object of a
// document itself, which is not moved. `inference` goes both ways: it is reset to none once the
// wanted axis or point has been worked out here, so that the kernel does not infer a second time.
placedRefS placedOf(hostObjectC* o, int32_t& inference) {
  if (!o) throw hostErrorC(E_INVALIDARG, "An entity to measure is needed");
  hostDocumentC* top = nullptr;
  hostOccPathT path;
  hostObjectC* nativeRaw = nullptr;
  // A proxy is also an object of its native class, so this test has to come before the plain one
  // at the end, or the placement would be lost.
  if (hostProxyOf(o, &top, &path, &nativeRaw)) {
    // hostProxyOf hands over a reference to the native object, which this releases on each way
    // out.
    hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(nativeRaw);
    hostDocumentC* def = nullptr;
    const hostGeomRefS r = hostGeomRefOf(native.get(), &def);
    const hostMatrixT m = hostOccurrenceTransform(*top, path);
    // A point, plane or axis needs no body once it is in assembly space, so no part or matrix is
    // kept with it.
    if (r.kind == hostGeomRefS::kindE::point || r.kind == hostGeomRefS::kindE::plane || r.kind == hostGeomRefS::kindE::axis)
      return {movedRef(m, r), nullptr, kIdentity};
    hostKernelC& k = *def->partState()->kernel;
    if (r.kind == hostGeomRefS::kindE::face && inference != hostInferenceNone) {
      const hostSurfaceS s = hostCheck(k.faceGeometry(r.face));
      // For a cylinder or cone inferred as a line, the axis is measured, and for a sphere inferred
      // as a point, its centre. For other surfaces the face stays the operand and the inference is
      // left for the caller to pass on.
      if (inference == hostInferenceLine && (s.type == hostSurfaceCylinder || s.type == hostSurfaceCone)) {
        inference = hostInferenceNone;
        return {hostGeomRefS::ofAxis(hostApplyPoint(m, s.origin), hostApplyVector(m, s.axis)), nullptr, kIdentity};
      }
      if (inference == hostInferencePoint && s.type == hostSurfaceSphere) {
        inference = hostInferenceNone;
        return {hostGeomRefS::ofPoint(hostApplyPoint(m, s.origin)), nullptr, kIdentity};
      }
    }
    if (r.kind == hostGeomRefS::kindE::edge && inference == hostInferencePoint) {
      // A circular edge inferred as a point is measured from the centre of its circle. Other edges
      // are passed on as they are.
      const hostCurveS c = hostCheck(k.edgeGeometry(r.edge));
      if (c.type == hostCurveCircle || c.type == hostCurveCircularArc) {
        inference = hostInferenceNone;
        return {hostGeomRefS::ofPoint(hostApplyPoint(m, c.origin)), nullptr, kIdentity};
      }
    }
    return {r, def, m};
  }
  if (hostOccurrenceOf(o, &top, &path)) {
    hostOccurrenceS* occ = hostFindOccurrence(*top, path);
    if (!occ) throw hostErrorC(E_FAIL, kHostDeletedText);
    // Both tests are needed: a sub-assembly has a part state too, so the first alone would let it
    // through.
    if (!occ->definition->partState() || occ->definition->assemblyState())
      throw hostErrorC(E_INVALIDARG, "Only an occurrence of a part can be measured");
    const auto bodies = hostCheck(occ->definition->partState()->kernel->bodies());
    if (bodies.empty()) throw hostErrorC(E_FAIL, "The occurrence has no solid to measure");
    // The operand is now the whole body, the first one of the part, and no inference applies to
    // it.
    inference = hostInferenceNone;
    return {hostGeomRefS::ofBody(bodies.front()), occ->definition.get(), hostOccurrenceTransform(*top, path)};
  }
  hostDocumentC* d = nullptr;
  const hostGeomRefS r = hostGeomRefOf(o, &d);
  if (r.kind == hostGeomRefS::kindE::point || r.kind == hostGeomRefS::kindE::plane || r.kind == hostGeomRefS::kindE::axis)
    return {r, nullptr, kIdentity};
  return {r, d, kIdentity};
}

// The tolerance is far tighter than that of hostIsRigid. It is meant to recognise one and the same
// placement; positions that are merely close are measured as separate shapes.
bool sameMatrix(const hostMatrixT& a, const hostMatrixT& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a[i][j] - b[i][j]) > 1e-12) return false;
  return true;
}

// Two analytic operands belong to no part, so any open document with geometry can do the
// calculation. The last call does not return, which is why no value follows it.
hostKernelC& anyKernel(hostApplicationC& app) {
  for (const auto& d : app.documents())
    if (!d->closed() && d->partState() && d->partState()->kernel->hasGeometry()) return *d->partState()->kernel;
  hostThrowStatus(hostStatusE::notImplemented, "no geometry in this host");
}

}  // namespace

// Returns false without setting a result when neither object is a proxy or an occurrence, which
// leaves the measurement to the caller. Otherwise the distance is set as the result, or an
// exception is thrown.
bool hostAssemblyMinimumDistance(hostCallC& call) {
  hostObjectC* objects[2] = {call.object<hostObjectC>(0), call.object<hostObjectC>(1)};
  auto placedKind = [](hostObjectC* o) {
    hostDocumentC* t = nullptr;
    hostOccPathT p;
    hostObjectC* n = nullptr;
    if (hostProxyOf(o, &t, &p, &n)) {
      // Only the kind of the object matters here, so the reference that hostProxyOf hands over is
      // given back at once.
      n->Release();
      return true;
    }
    return hostOccurrenceOf(o, &t, &p);
  };
  if (!placedKind(objects[0]) && !placedKind(objects[1])) return false;
  int32_t infA = call.i4(2), infB = call.i4(3);
  placedRefS a = placedOf(objects[0], infA);
  placedRefS b = placedOf(objects[1], infB);
  // If just one operand belongs to a part, it becomes `a`, which leaves three cases below: no
  // part, `a` alone, or both. Each inference has to change places with its operand.
  if (!a.part && b.part) {
    std::swap(a, b);
    std::swap(infA, infB);
  }
  double d = 0.0;
  if (!a.part) {
    // Both operands are already in assembly space, so whose kernel does the measuring makes no
    // difference.
    d = hostCheck(anyKernel(call.app()).minimumDistance(a.ref, b.ref)).distance;
  } else if (!b.part) {
    // The analytic operand moved into the entity's part space.
    const hostGeomRefS local = movedRef(hostRigidInverse(a.m), b.ref);
    // A rigid motion keeps distances, so the value found in part space holds in the assembly. The
    // second inference is none because that operand is already a point, plane or axis.
    d = hostCheck(a.part->partState()->kernel->minimumDistance(a.ref, local, infA, hostInferenceNone)).distance;
  } else if (a.part == b.part && sameMatrix(a.m, b.m)) {
    // Both entities are in the same placement of the same part, so their matrices cancel out and
    // the kernel can measure them unmoved.
    d = hostCheck(a.part->partState()->kernel->minimumDistance(a.ref, b.ref, infA, infB)).distance;
  } else {
    // Entities of different placements have no common part space. Their shapes are copied into
    // assembly space and measured against each other there.
    auto shapeOf = [](const placedRefS& p) {
      const hostShapeT s = hostCheck(p.part->partState()->kernel->entityShape(p.ref));
      return hostCheck(hostTransformShape(s, p.m));
    };
    d = hostCheck(hostShapeDistance(shapeOf(a), shapeOf(b))).distance;
  }
  call.setResult(d);
  return true;
}

// ---- definition ----

void hostCopyOccurrences(hostDocumentC& from, hostDocumentC& to) {
  // Does nothing unless both documents are assemblies. Occurrences are copied together with their
  // references, so both documents place the same definitions.
  if (!from.assemblyState() || !to.assemblyState()) return;
  hostAssemblyS& a = *to.assemblyState();
  // The tables of live occurrence and proxy objects are not copied: those objects belong to the
  // source document and enter themselves there.
  a.occurrences = from.assemblyState()->occurrences;
  // The counters have to come along with the keys and names. With a lower counter the next Add
  // would hand out a key or a name that a copied occurrence already has.
  a.lastKey = from.assemblyState()->lastKey;
  a.lastNumber = from.assemblyState()->lastNumber;
  a.virtualMaterial = from.assemblyState()->virtualMaterial;
  // Constraints: the same occurrence keys, so the same paths.
  a.constraints = from.assemblyState()->constraints;
  a.constraintPaths = from.assemblyState()->constraintPaths;
  // occurrence patterns: the keys they name are copied as they are
  a.patterns = from.assemblyState()->patterns;
  a.lastPatternKey = from.assemblyState()->lastPatternKey;
  a.lastPatternNumber = from.assemblyState()->lastPatternNumber;
}

void hostAssemblyComponentDefinitionC::CreateFactory(hostCallC& call) { call.setResultObject(hostCreateFactory(doc(), part())); }

void hostAssemblyComponentDefinitionC::getiAssemblyFactory(hostCallC& call) {
  // The table decides whether the assembly has a factory, and IsiAssemblyFactory tests the same
  // pointer, so a caller can ask there first and avoid this error.
  if (!part().table) throw hostErrorC(E_FAIL, "The assembly is not a table-driven assembly");
  call.setResultObject(new hostiPartFactoryC(doc()));
}

void hostAssemblyComponentDefinitionC::getIsiAssemblyFactory(hostCallC& call) { call.setResult(part().table != nullptr); }

// Needs a document with a part state, where the object is registered under 1, the same number that
// the constructor passes to its base.
hostObjectC* hostAssemblyDefinitionObject(hostDocumentC& doc) {
  return hostLiveObject(*doc.partState(), 1, [&] { return new hostAssemblyComponentDefinitionC(doc); });
}

hostAssemblyComponentDefinitionC::hostAssemblyComponentDefinitionC(hostDocumentC& doc)
    : hostComponentDefinitionC(kHostClass_AssemblyComponentDefinition, doc, 1) {}

// This belongs to the common base class, so a part's definition answers too. Its collection has no
// assembly state behind it and counts zero items.
void hostComponentDefinitionC::getOccurrences(hostCallC& call) {
  call.setResultObject(new hostComponentOccurrencesC(doc(), {}));
}

void hostAssemblyComponentDefinitionC::getMassProperties(hostCallC& call) { call.setResultObject(new hostMassPropertiesC(doc())); }
void hostAssemblyComponentDefinitionC::getWorkPlanes(hostCallC& call) { call.setResultObject(new hostWorkPlanesC(doc())); }
void hostAssemblyComponentDefinitionC::getWorkAxes(hostCallC& call) { call.setResultObject(new hostWorkAxesC(doc())); }
void hostAssemblyComponentDefinitionC::getWorkPoints(hostCallC& call) { call.setResultObject(new hostWorkPointsC(doc())); }
void hostAssemblyComponentDefinitionC::getiMateDefinitions(hostCallC& call) { call.setResultObject(new hostiMateDefinitionsC(doc())); }
void hostAssemblyComponentDefinitionC::getModelAnnotations(hostCallC& call) { call.setResultObject(new hostModelAnnotationsC(doc())); }

void hostAssemblyComponentDefinitionC::getVirtualComponentMaterial(hostCallC& call) {
  // The stored material is shared, so a reference is added for the one given to the caller. With
  // no material set, the result is a null object.
  hostObjectC* m = assemblyOf(doc()).virtualMaterial.get();
  if (m) m->AddRef();
  call.setResultObject(m);
}

void hostAssemblyComponentDefinitionC::putVirtualComponentMaterial(hostCallC& call) {
  hostObjectC* m = call.object<hostObjectC>(0);
  if (!m) throw hostErrorC(E_INVALIDARG, "A material asset is needed");
  // Takes its own reference, since the argument stays the caller's. The old material is released
  // by the assignment.
  assemblyOf(doc()).virtualMaterial = hostRefT<hostObjectC>(m);
  doc().markDirty();
}

void hostAssemblyComponentDefinitionC::CreateGeometryIntent(hostCallC& call) {
  hostIntentS intent;
  intent.entity = hostEntityRefOf(doc(), call.object<hostObjectC>(0));
  if (intent.entity.kind == hostEntityRefS::kindE::point)
    throw hostErrorC(E_INVALIDARG, "A geometry intent needs an entity of the assembly, not a point");
  // The position is optional and is read only when an object was passed. Otherwise the intent
  // keeps its initial position and refers to the entity alone.
  if (!call.isMissing(1) && call.arg(1).vt == VT_DISPATCH) intent.at = hostPointOf(call, 1);
  call.setResultObject(new hostGeometryIntentC(doc(), intent));
}

// The ray search over the placed bodies: each occurrence whose box the ray passes is searched in
// its part's space; hits come back in assembly space as proxies (bodies as the part's own body).
void hostAssemblyComponentDefinitionC::FindUsingRay(hostCallC& call) {
  const hostVec3 origin = hostPointOf(call, 0);
  const hostVec3 direction = hostDirectionOf(call, 1);
  if (direction.length() == 0) throw hostErrorC(E_INVALIDARG, "The ray needs a direction");
  const double radius = call.r8(2);
  const bool firstOnly = call.flag(5);
  struct hitS {
    hostRayHitS hit;
    size_t placed;
  };
  const std::vector<hostPlacedPartS> placed = hostPlacedParts(doc());
  std::vector<hitS> hits;
  // A part placed many times is asked once for its box. Failed answers are kept as well, so a part
  // without a solid is not asked again.
  std::map<hostDocumentC*, hostResultT<hostBoxS>> boxes;  // one per definition
  for (size_t i = 0; i < placed.size(); ++i) {
    hostKernelC& k = *placed[i].part->partState()->kernel;
    // A kernel without geometry ends the whole search with an error, whereas a part that has no
    // solid is passed over further down.
    if (!k.hasGeometry()) hostThrowStatus(hostStatusE::notImplemented, "no geometry in this host");
    auto known = boxes.find(placed[i].part);
    if (known == boxes.end()) known = boxes.emplace(placed[i].part, k.rangeBox()).first;
    const auto& box = known->second;
    if (!box.ok()) continue;  // no solid
    // The ray is moved into the part instead of the body into the assembly, which spares a copy of
    // the shape. The distances can still be compared between parts because a rigid motion keeps
    // the direction's length.
    const hostMatrixT inv = hostRigidInverse(placed[i].matrix);
    const hostVec3 o = hostApplyPoint(inv, origin), d = hostApplyVector(inv, direction);
    // The box is a quick test ahead of the exact search, so it is widened by the radius and a
    // small margin. A hit just on its border is then not lost, and a negative radius cannot shrink
    // it.
    if (!rayMeetsBox(o, d, box.value, std::max(radius, 0.0) + 1e-7)) continue;
    for (const hostRayHitS& h : hostCheck(k.findUsingRay(o, d, radius, firstOnly))) hits.push_back({h, i});
  }
  // Edges are ranked behind faces and bodies whatever their distance: a face at distance 5 comes
  // before an edge at distance 1.
  auto rank = [](const hitS& h) { return h.hit.kind == hostHitKindE::edge ? 1 : 0; };
  // Hits equal in rank and distance keep the order in which the parts were placed, so the result
  // is the same from call to call.
  std::stable_sort(hits.begin(), hits.end(), [&](const hitS& a, const hitS& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.hit.distance < b.hit.distance;
  });
  // Each part was searched by itself and may have given its own first hit. Which one is first
  // overall is known only after the sort.
  if (firstOnly && hits.size() > 1) hits.resize(1);
  auto* found = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  auto* points = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // Both collections are held from here on, so an exception while the proxies are made frees them.
  hostRefT<hostObjectC> keepFound = hostRefT<hostObjectC>::adopt(found);
  hostRefT<hostObjectC> keepPoints = hostRefT<hostObjectC>::adopt(points);
  for (const hitS& h : hits) {
    const hostPlacedPartS& p = placed[h.placed];
    hostObjectC* o = nullptr;
    if (h.hit.kind == hostHitKindE::body) {
      o = hostBodyObject(*p.part, h.hit.body);
    } else {
      hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(
          h.hit.kind == hostHitKindE::face ? hostFaceObject(*p.part, h.hit.face) : hostEdgeObject(*p.part, h.hit.edge));
      o = hostMakeProxy(doc(), p.path, native.get());
    }
    // The collection keeps its own reference, so the one from making the object is given back. The
    // same holds for the points.
    found->append(o);
    o->Release();
    // The hit point is in part space and is moved back out with the placement. Each pass adds one
    // object and one point, so the two collections match index by index.
    hostObjectC* pt = hostNewPoint(app(), hostApplyPoint(p.matrix, h.hit.point));
    points->append(pt);
    pt->Release();
  }
  // The outputs take over the references, which detach gives up without releasing them.
  call.setOutObject(3, keepFound.detach());
  call.setOutObject(4, keepPoints.detach());
}

// ---- occurrences collection ----

hostComponentOccurrencesC::hostComponentOccurrencesC(hostDocumentC& top, hostOccPathT path)
    : hostCollectionC(kHostClass_ComponentOccurrences, &top.app(), &top), m_top(&top), m_path(std::move(path)) {}

// An empty path stands for the top assembly's own list and lives as long as the document is open.
// A longer path also needs each of its occurrences to exist still.
void hostComponentOccurrencesC::checkAlive() const {
  if (m_top->closed() || (!m_path.empty() && !hostFindOccurrence(*m_top, m_path))) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Looks the list up anew on each use, so the collection follows later changes. Null means that the
// occurrence is gone or places a part, and itemCount reports that as zero.
hostAssemblyS* hostComponentOccurrencesC::level() const {
  if (m_path.empty()) return m_top->assemblyState();
  hostOccurrenceS* o = hostFindOccurrence(*m_top, m_path);
  return o ? o->definition->assemblyState() : nullptr;
}

int32_t hostComponentOccurrencesC::itemCount() const {
  const hostAssemblyS* a = level();
  return a ? static_cast<int32_t>(a->occurrences.size()) : 0;
}

// The index counts from 1 and has to lie within itemCount(), as neither the level nor the range is
// checked here. The object is tied to the key found there, not to the position, so it stays with
// its occurrence when others are deleted.
hostObjectC* hostComponentOccurrencesC::itemAt(int32_t index) {
  hostOccPathT p = m_path;
  p.push_back(level()->occurrences[static_cast<size_t>(index - 1)].key);
  return hostOccurrenceObject(*m_top, p);
}

// Compares names exactly, including case and the number behind the colon. Null tells the caller
// that there is no such item.
hostObjectC* hostComponentOccurrencesC::itemByName(const std::u16string& name) {
  hostAssemblyS* a = level();
  if (!a) return nullptr;
  for (const hostOccurrenceS& o : a->occurrences)
    if (o.name == name) {
      hostOccPathT p = m_path;
      p.push_back(o.key);
      return hostOccurrenceObject(*m_top, p);
    }
  return nullptr;
}

// Places a file's document in the top assembly. All checks come before the first change, so a
// refused call leaves the list, the keys and the numbering as they were.
void hostComponentOccurrencesC::Add(hostCallC& call) {
  if (!m_path.empty() || !m_top->assemblyState())
    throw hostErrorC(E_FAIL, "Components are placed in an assembly, not in an occurrence or a part");
  // The matrix is checked before the file is opened, so a bad one does not leave a newly opened
  // document behind.
  const hostMatrixT m = matrixArg(call, 1);
  hostRefT<hostDocumentC> def = openDefinition(app(), call.text(0));
  if (def.get() == m_top.get()) throw hostErrorC(E_INVALIDARG, "An assembly cannot be placed in itself");
  // Refuses loops through other assemblies: if A already places B, then adding A to B finds B
  // inside A. Without this, walks such as hostPlacedParts would go round until their depth limit.
  if (places(*def, *m_top, 0)) throw hostErrorC(E_INVALIDARG, "An assembly cannot be placed in itself");
  hostAssemblyS& a = *m_top->assemblyState();
  hostOccurrenceS o;
  // Keys count upwards and are not handed out again after a deletion, so an old path cannot come
  // to mean a newer occurrence.
  o.key = ++a.lastKey;
  const std::u16string base = baseNameOf(*def);
  // The first two placements of Bolt.ipt become "Bolt:1" and "Bolt:2". Deleting one does not lower
  // the counter, so the next is "Bolt:3".
  o.name = base + u":" + hostUtf16(std::to_string(++a.lastNumber[base]));
  o.definition = def;
  o.matrix = m;
  a.occurrences.push_back(std::move(o));
  m_top->markDirty();
  // The key is read from the list because `o` has been moved from.
  call.setResultObject(hostOccurrenceObject(*m_top, {a.occurrences.back().key}));
}

// ---- occurrence ----

hostObjectC* hostOccurrenceObject(hostDocumentC& top, const hostOccPathT& path) {
  // Keeps one object for each path, so asking twice gives the same pointer and callers can compare
  // identities. The table holds plain pointers without references; the object takes itself out in
  // its destructor.
  auto& live = assemblyOf(top).occurrenceObjects;
  auto it = live.find(path);
  if (it != live.end()) {
    // The table's pointer does not count as a reference, so the caller needs one of its own. A new
    // object already has it.
    it->second->AddRef();
    return it->second;
  }
  auto* o = new hostComponentOccurrenceC(top, path);
  live[path] = o;
  return o;
}

bool hostOccurrenceOf(hostObjectC* object, hostDocumentC** top, hostOccPathT* path) {
  // Answers false for null and for other classes, leaving the outputs as they were. The document
  // is handed out without a reference and is kept alive by the occurrence object.
  auto* o = dynamic_cast<hostComponentOccurrenceC*>(object);
  if (!o) return false;
  *top = &o->top();
  *path = o->path();
  return true;
}

hostComponentOccurrenceC::hostComponentOccurrenceC(hostDocumentC& top, hostOccPathT path)
    : hostObjectC(kHostClass_ComponentOccurrence, &top.app(), &top), m_top(&top), m_path(std::move(path)) {}

// Removes the table entry, which would otherwise point to freed memory. The entry is erased only
// if it is this object, so another one under the same path is left alone.
hostComponentOccurrenceC::~hostComponentOccurrenceC() {
  if (hostAssemblyS* a = m_top->assemblyState()) {
    auto it = a->occurrenceObjects.find(m_path);
    if (it != a->occurrenceObjects.end() && it->second == this) a->occurrenceObjects.erase(it);
  }
}

void hostComponentOccurrenceC::checkAlive() const {
  if (m_top->closed() || !hostFindOccurrence(*m_top, m_path)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

// Resolves the path on every call instead of keeping a pointer, as the vector can move its
// elements. The reference is good until the next insertion or removal at that level.
hostOccurrenceS& hostComponentOccurrenceC::occurrence() const {
  hostOccurrenceS* o = hostFindOccurrence(*m_top, m_path);
  if (!o) throw hostErrorC(E_FAIL, kHostDeletedText);
  return *o;
}

void hostComponentOccurrenceC::getDefinition(hostCallC& call) { call.setResultObject(definitionObject(*occurrence().definition)); }
// Keeps the same top assembly and passes on the full path, so what is found below still reports
// its transformation in the top assembly's space.
void hostComponentOccurrenceC::getSubOccurrences(hostCallC& call) {
  call.setResultObject(new hostComponentOccurrencesC(*m_top, m_path));
}
// Gives the placement in the top assembly, not the stored matrix, so that reading it and assigning
// it back leaves the occurrence where it is.
void hostComponentOccurrenceC::getTransformation(hostCallC& call) {
  call.setResultObject(newMatrix(app(), hostOccurrenceTransform(*m_top, m_path)));
}
void hostComponentOccurrenceC::putTransformation(hostCallC& call) { hostSetOccurrenceTransform(*m_top, m_path, matrixArg(call, 0)); }
void hostComponentOccurrenceC::SetTransformation(hostCallC& call) { hostSetOccurrenceTransform(*m_top, m_path, matrixArg(call, 0)); }

void hostComponentOccurrenceC::CreateGeometryProxy(hostCallC& call) {
  hostObjectC* native = call.object<hostObjectC>(0);
  if (!native) throw hostErrorC(E_INVALIDARG, "An entity of the occurrence's definition is needed");
  // The proxy goes out through the second argument, not as the call's result.
  call.setOutObject(1, hostMakeProxy(*m_top, m_path, native));
}

void hostComponentOccurrenceC::getName(hostCallC& call) { call.setResult(occurrence().name); }
void hostComponentOccurrenceC::putName(hostCallC& call) {
  const std::u16string name = call.text(0);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "An occurrence needs a name");
  hostOccurrenceS& self = occurrence();
  // Finds the assembly that holds this occurrence: the top one for a path of one key, otherwise
  // the definition one step up. That step exists because occurrence() has just resolved the whole
  // path.
  hostDocumentC* level = m_path.size() == 1 ? m_top.get()
                                            : hostFindOccurrence(*m_top, hostOccPathT(m_path.begin(), m_path.end() - 1))->definition.get();
  // Names have to differ only within one assembly, so the same name may appear at another level.
  // Comparing addresses lets an occurrence be given the name it already has.
  for (const hostOccurrenceS& o : level->assemblyState()->occurrences)
    if (&o != &self && o.name == name) throw hostErrorC(E_INVALIDARG, "Another occurrence is called \"" + hostUtf8(name) + "\"");
  self.name = name;
  // The name is stored in the assembly that holds the occurrence, so that document is the one
  // marked as changed.
  level->markDirty();
}
void hostComponentOccurrenceC::getGrounded(hostCallC& call) { call.setResult(occurrence().grounded); }
void hostComponentOccurrenceC::putGrounded(hostCallC& call) {
  occurrence().grounded = call.flag(0);
  m_top->markDirty();
}
void hostComponentOccurrenceC::getAdjustable(hostCallC& call) { call.setResult(occurrence().adjustable); }
void hostComponentOccurrenceC::putAdjustable(hostCallC& call) {
  hostOccurrenceS& o = occurrence();
  // Switching the flag off is accepted for any occurrence; only switching it on needs an assembly
  // as the definition.
  if (call.flag(0) && !o.definition->assemblyState())
    throw hostErrorC(E_INVALIDARG, "Only an occurrence of an assembly can be made adjustable");
  o.adjustable = call.flag(0);
  m_top->markDirty();
}
void hostComponentOccurrenceC::getSuppressed(hostCallC& call) { call.setResult(occurrence().suppressed); }
void hostComponentOccurrenceC::putSuppressed(hostCallC& call) {
  // The flag takes effect through hostPlacedParts, which leaves the occurrence out of the mass,
  // the ray search and the saved geometry. The occurrence itself stays in the list and can still
  // be reached.
  occurrence().suppressed = call.flag(0);
  m_top->markDirty();
}

// The box is in the top assembly's space. For a sub-assembly it joins the moved boxes of its
// parts, so with slanted placements it can be larger than the bodies need.
void hostComponentOccurrenceC::getRangeBox(hostCallC& call) {
  hostOccurrenceS& o = occurrence();
  const hostMatrixT m = hostOccurrenceTransform(*m_top, m_path);
  hostBoxS box;
  if (o.definition->assemblyState()) {
    bool any = false;
    for (const hostPlacedPartS& p : hostPlacedParts(*o.definition)) {
      const auto b = p.part->partState()->kernel->rangeBox();
      if (!b.ok()) continue;
      // p.matrix leads from the part into the sub-assembly, and m from there to the top, so m goes
      // on the left.
      const hostBoxS t = transformBox(hostMultiply(m, p.matrix), b.value);
      if (!any) box = t;
      box.min = {std::min(box.min.x, t.min.x), std::min(box.min.y, t.min.y), std::min(box.min.z, t.min.z)};
      box.max = {std::max(box.max.x, t.max.x), std::max(box.max.y, t.max.y), std::max(box.max.z, t.max.z)};
      any = true;
    }
    if (!any) throw hostErrorC(E_FAIL, "The occurrence has no solid");
  } else {
    // hostCheck throws if the part has no solid, so this branch does not give out an empty box
    // either.
    box = transformBox(m, hostCheck(o.definition->partState()->kernel->rangeBox()));
  }
  call.setResultObject(hostNewBox(app(), box));
}

void hostComponentOccurrenceC::Delete(hostCallC&) {
  // Called for its check alone: it throws if the path no longer resolves, which the lookups below
  // rely on.
  occurrence();
  hostDocumentC* level = m_path.size() == 1 ? m_top.get()
                                            : hostFindOccurrence(*m_top, hostOccPathT(m_path.begin(), m_path.end() - 1))->definition.get();
  auto& list = level->assemblyState()->occurrences;
  // Erasing moves the later elements, so references into the list end here. Objects and proxies
  // with this path remain in their callers' hands but fail their checkAlive from now on.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const hostOccurrenceS& o) { return o.key == m_path.back(); }), list.end());
  level->markDirty();
}

// Replace(file, all): this occurrence, or every occurrence of the same definition beside it, now
// places the file's document; names and matrices stay.
void hostComponentOccurrenceC::Replace(hostCallC& call) {
  hostOccurrenceS& self = occurrence();
  hostRefT<hostDocumentC> def = openDefinition(app(), call.text(0));
  if (def.get() == m_top.get()) throw hostErrorC(E_INVALIDARG, "An assembly cannot be placed in itself");
  hostDocumentC* level = m_path.size() == 1 ? m_top.get()
                                            : hostFindOccurrence(*m_top, hostOccPathT(m_path.begin(), m_path.end() - 1))->definition.get();
  // The old definition is noted before the loop, because the loop also overwrites this
  // occurrence's own. It is only compared as an address and not used after the change.
  const hostDocumentC* before = self.definition.get();
  if (call.flag(1)) {
    for (hostOccurrenceS& o : level->assemblyState()->occurrences)
      if (o.definition.get() == before) o.definition = def;
  } else {
    self.definition = def;
  }
  level->markDirty();
}

// ---- proxies ----

hostProxyBaseC::hostProxyBaseC(hostDocumentC& top, hostOccPathT path, uint64_t entityKey, const hostObjectC* self)
    : m_top(&top), m_path(std::move(path)), m_entityKey(entityKey), m_self(self) {}

// m_self is the same object seen as a hostObjectC, the type the table stores. It is only compared
// here, since the derived proxy has already been destroyed at this point.
hostProxyBaseC::~hostProxyBaseC() {
  if (hostAssemblyS* a = m_top->assemblyState()) {
    auto it = a->proxyObjects.find({m_path, m_entityKey});
    if (it != a->proxyObjects.end() && it->second == m_self) a->proxyObjects.erase(it);
  }
}

// Worked out anew on each call, so a proxy follows when an occurrence on its path is moved. It
// throws once the path no longer resolves.
hostMatrixT hostProxyBaseC::xf() const { return hostOccurrenceTransform(*m_top, m_path); }

// Checks the occurrence half of a proxy. The derived classes call it next to the check of their
// native entity, as either can disappear without the other.
void hostProxyBaseC::checkPath() const {
  if (m_top->closed() || !hostFindOccurrence(*m_top, m_path)) throw hostErrorC(E_FAIL, kHostDeletedText);
}

bool hostProxyOf(hostObjectC* object, hostDocumentC** top, hostOccPathT* path, hostObjectC** native) {
  // On success the caller owns a reference to the native object and has to release it, even if
  // only the answer was wanted. The document comes without a reference.
  auto* p = dynamic_cast<hostProxyBaseC*>(object);
  if (!p) return false;
  *top = &p->top();
  *path = p->path();
  *native = p->nativeObject();
  return true;
}

// Gives the proxy of an entity seen through the occurrence at `path`, with a reference for the
// caller. The entity must belong to that occurrence's definition, as its key would otherwise be
// looked up in the wrong part.
hostObjectC* hostMakeProxy(hostDocumentC& top, const hostOccPathT& path, hostObjectC* native) {
  hostOccurrenceS* occ = hostFindOccurrence(top, path);
  if (!occ) throw hostErrorC(E_FAIL, kHostDeletedText);
  hostDocumentC& def = *occ->definition;
  // Something already seen through an occurrence of the definition (a sub-assembly): one level more.
  if (auto* p = dynamic_cast<hostProxyBaseC*>(native)) {
    if (&p->top() != &def) throw hostErrorC(E_INVALIDARG, "The entity is not of this occurrence's definition");
    // The nested proxy is taken apart and made again from its native entity with the longer path:
    // one at {7} seen through {3} becomes a proxy at {3, 7}. Proxies are thus not stacked, and one
    // key finds them however they were reached.
    hostRefT<hostObjectC> inner = hostRefT<hostObjectC>::adopt(p->nativeObject());
    return hostMakeProxy(top, joined(path, p->path()), inner.get());
  }
  if (auto* o = dynamic_cast<hostComponentOccurrenceC*>(native)) {
    if (&o->top() != &def) throw hostErrorC(E_INVALIDARG, "The occurrence is not of this occurrence's definition");
    // An occurrence inside a sub-assembly needs no proxy class: the same kind of object with the
    // longer path stands for it in the top assembly.
    return hostOccurrenceObject(top, joined(path, o->path()));
  }
  auto* part = dynamic_cast<hostPartObjectC*>(native);
  if (!part || &part->doc() != &def) throw hostErrorC(E_INVALIDARG, "The entity is not of this occurrence's definition");
  // The key joins a mark for the kind with the entity's number, so a face and an edge with the
  // same number have different entries. It must equal the key that the proxy's constructor passes
  // on, or the destructor would not find its entry.
  uint64_t key = 0;
  // Making the object is put off until the table has been searched, so none is made when a live
  // one exists.
  std::function<hostObjectC*()> make;
  if (auto* f = dynamic_cast<hostFaceC*>(native)) {
    const hostFaceH h = f->handle();
    key = kHostKeyFace | h.key;
    // The handle is captured by value because its block ends before make() is called. The top
    // document, path and definition are captured by reference and last until then.
    make = [&, h] { return new hostFaceProxyC(top, path, def, h); };
  } else if (auto* e = dynamic_cast<hostEdgeC*>(native)) {
    const hostEdgeH h = e->handle();
    key = kHostKeyEdge | h.key;
    make = [&, h] { return new hostEdgeProxyC(top, path, def, h); };
  } else if (auto* w = dynamic_cast<hostWorkPlaneC*>(native)) {
    key = kHostKeyElement | w->id();
    make = [&, id = w->id()] { return new hostWorkPlaneProxyC(top, path, def, id); };
  } else if (auto* w = dynamic_cast<hostWorkAxisC*>(native)) {
    key = kHostKeyElement | w->id();
    make = [&, id = w->id()] { return new hostWorkAxisProxyC(top, path, def, id); };
  } else if (auto* w = dynamic_cast<hostWorkPointC*>(native)) {
    key = kHostKeyElement | w->id();
    make = [&, id = w->id()] { return new hostWorkPointProxyC(top, path, def, id); };
  } else if (auto* sp = dynamic_cast<hostSketchPointC*>(native)) {
    key = kHostKeyElement | sp->entity();
    // A sketch point is found again by its sketch and its entity together, so both go to the
    // proxy.
    make = [&, sketch = sp->sketch(), id = sp->entity()] { return new hostSketchPointProxyC(top, path, def, sketch, id); };
  } else if (auto* feature = dynamic_cast<hostPartFeatureC*>(native)) {
    // occurrence patterns: a feature seen through the occurrence
    key = kHostKeyElement | feature->id();
    make = [&, id = feature->id()] { return hostNewFeatureProxy(top, path, def, id); };
  } else {
    throw hostErrorC(E_INVALIDARG, "This kind of entity cannot be seen through an occurrence");
  }
  // One live proxy for each path and entity, under the same rule as the occurrence objects: plain
  // pointers, which the proxy's destructor removes.
  auto& live = assemblyOf(top).proxyObjects;
  auto it = live.find({path, key});
  if (it != live.end()) {
    it->second->AddRef();
    return it->second;
  }
  // The object is made before the entry, so if making it throws, the table does not keep an empty
  // entry.
  hostObjectC* o = make();
  live[{path, key}] = o;
  return o;
}

// Faces.

hostFaceProxyC::hostFaceProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostFaceH face)
    : hostFaceC(kHostClass_FaceProxy, def, face), hostProxyBaseC(top, std::move(path), kHostKeyFace | face.key, this) {}

// The face has to exist still in the part, and the occurrence in the assembly; a call fails if
// either is gone.
void hostFaceProxyC::checkAlive() const {
  hostFaceC::checkAlive();
  checkPath();
}

// Returns the face in the part's own document with a new reference, for the caller to release.
hostObjectC* hostFaceProxyC::nativeObject() const { return hostFaceObject(doc(), handle()); }
void hostFaceProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostFaceProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }

void hostFaceProxyC::getEdges(hostCallC& call) {
  auto* list = new hostObjectCollectionC(kHostClass_Edges, &app());
  hostRefT<hostObjectC> keep = hostRefT<hostObjectC>::adopt(list);
  for (const hostEdgeH e : hostCheck(kernel().faceEdges(handle()))) {
    hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(hostEdgeObject(doc(), e));
    // Each edge is wrapped with the same path, so going from face to edge stays in assembly space
    // instead of dropping back to the part.
    hostObjectC* o = hostMakeProxy(top(), path(), native.get());
    list->append(o);
    o->Release();
  }
  call.setResultObject(keep.detach());
}

void hostFaceProxyC::getGeometry(hostCallC& call) {
  // The surface is moved before the object is built, so its numbers are in assembly space. For a
  // plane the axis is passed as the normal.
  const hostSurfaceS s = moved(xf(), hostCheck(kernel().faceGeometry(handle())));
  switch (s.type) {
    case hostSurfacePlane: call.setResultObject(new hostPlaneC(app(), s.origin, s.axis)); return;
    case hostSurfaceCylinder: call.setResultObject(new hostCylinderC(app(), s)); return;
    case hostSurfaceCone: call.setResultObject(new hostConeC(app(), s)); return;
    case hostSurfaceSphere: call.setResultObject(new hostSphereC(app(), s)); return;
    default: throw hostErrorC(E_NOTIMPL, "No geometry object for surface type " + std::to_string(s.type));
  }
}

void hostFaceProxyC::getEvaluator(hostCallC& call) {
  checkPath();
  auto* e = new hostSurfaceEvaluatorC(doc(), handle().key);
  // The evaluator can outlive this proxy, so it holds its own reference to the assembly and a copy
  // of the path. The matrix is worked out when it is asked for, so the evaluator follows later
  // moves and throws after the occurrence is deleted.
  e->placement = [top = hostRefT<hostDocumentC>(&top()), path = path()] { return hostOccurrenceTransform(*top, path); };
  call.setResultObject(e);
}

void hostFaceProxyC::getPointOnFace(hostCallC& call) {
  call.setResultObject(hostNewPoint(app(), hostApplyPoint(xf(), hostCheck(kernel().facePointOnFace(handle())))));
}

void hostFaceProxyC::GetClosestPointTo(hostCallC& call) {
  const hostMatrixT m = xf();
  // The kernel knows the face only in part space, so the point goes in through the inverse and the
  // answer comes out through the matrix. For the plane z = 0 of a part moved by (10, 0, 0), (12,
  // 0, 5) is asked as (2, 0, 5) and answered as (12, 0, 0).
  const hostVec3 p = hostApplyPoint(hostRigidInverse(m), hostPointOf(call, 0));
  call.setResultObject(hostNewPoint(app(), hostApplyPoint(m, hostCheck(kernel().faceClosestPoint(handle(), p)))));
}

void hostFaceProxyC::CalculateFacets(hostCallC& call) {
  hostFacetsS f = hostCheck(kernel().faceFacets(handle(), call.r8(0)));
  const hostMatrixT m = xf();
  // Coordinates lie flat, three to a vertex, so i = 3 starts the second one. The normals run in
  // step with the vertices and are read with the same index.
  for (size_t i = 0; i + 2 < f.vertices.size(); i += 3) {
    const hostVec3 p = hostApplyPoint(m, {f.vertices[i], f.vertices[i + 1], f.vertices[i + 2]});
    // Normals are only rotated. For a rigid motion that keeps them at unit length and
    // perpendicular, so no separate normal matrix is needed.
    const hostVec3 n = hostApplyVector(m, {f.normals[i], f.normals[i + 1], f.normals[i + 2]});
    f.vertices[i] = p.x, f.vertices[i + 1] = p.y, f.vertices[i + 2] = p.z;
    f.normals[i] = n.x, f.normals[i + 1] = n.y, f.normals[i + 2] = n.z;
  }
  call.setOut(1, _variant_t(static_cast<LONG>(f.vertexCount())));
  call.setOut(2, _variant_t(static_cast<LONG>(f.facetCount())));
  call.setOutDoubles(3, f.vertices);
  call.setOutDoubles(4, f.normals);
  // The indices refer to vertices by number and stay valid, since the vertices were changed in
  // place and keep their order.
  call.setOutInts(5, f.indices);
}

// Edges.

hostEdgeProxyC::hostEdgeProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostEdgeH edge)
    : hostEdgeC(kHostClass_EdgeProxy, def, edge), hostProxyBaseC(top, std::move(path), kHostKeyEdge | edge.key, this) {}

// As for faces, the edge is checked in the part and the path in the assembly.
void hostEdgeProxyC::checkAlive() const {
  hostEdgeC::checkAlive();
  checkPath();
}

hostObjectC* hostEdgeProxyC::nativeObject() const { return hostEdgeObject(doc(), handle()); }
void hostEdgeProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostEdgeProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }

// The counterpart of the face proxy's getEdges: the neighbouring faces come back as proxies with
// the same path. The list is held while it is filled, so an exception frees it.
void hostEdgeProxyC::getFaces(hostCallC& call) {
  auto* list = new hostObjectCollectionC(kHostClass_Faces, &app());
  hostRefT<hostObjectC> keep = hostRefT<hostObjectC>::adopt(list);
  for (const hostFaceH f : hostCheck(kernel().edgeFaces(handle()))) {
    hostRefT<hostObjectC> native = hostRefT<hostObjectC>::adopt(hostFaceObject(doc(), f));
    hostObjectC* o = hostMakeProxy(top(), path(), native.get());
    list->append(o);
    o->Release();
  }
  call.setResultObject(keep.detach());
}

void hostEdgeProxyC::getGeometry(hostCallC& call) {
  const hostCurveS c = moved(xf(), hostCheck(kernel().edgeGeometry(handle())));
  // An unbounded line is built from origin and direction, a segment from its two ends, and circles
  // and arcs from the whole moved curve. Other curve types have no object here and throw.
  switch (c.type) {
    case hostCurveLine: call.setResultObject(new hostStraightCurveC(app(), c.origin, c.direction)); return;
    case hostCurveLineSegment: call.setResultObject(new hostLineSegmentC(app(), c.start, c.end)); return;
    case hostCurveCircle: call.setResultObject(new hostCircleC(app(), c)); return;
    case hostCurveCircularArc: call.setResultObject(new hostArcC(app(), c)); return;
    default: throw hostErrorC(E_NOTIMPL, "No geometry object for curve type " + std::to_string(c.type));
  }
}

void hostEdgeProxyC::getEvaluator(hostCallC& call) {
  checkPath();
  auto* e = new hostCurveEvaluatorC(doc(), handle().key);
  // Works as for the face evaluator: an owned assembly, a copied path, and a matrix found at the
  // time of use.
  e->placement = [top = hostRefT<hostDocumentC>(&top()), path = path()] { return hostOccurrenceTransform(*top, path); };
  call.setResultObject(e);
}

void hostEdgeProxyC::getPointOnEdge(hostCallC& call) {
  call.setResultObject(hostNewPoint(app(), hostApplyPoint(xf(), hostCheck(kernel().edgePointOnEdge(handle())))));
}

void hostEdgeProxyC::GetClosestPointTo(hostCallC& call) {
  const hostMatrixT m = xf();
  // The distance to the curve is the same in both spaces, so the closest point found in the part
  // is also the closest in the assembly once it is moved back.
  const hostVec3 p = hostApplyPoint(hostRigidInverse(m), hostPointOf(call, 0));
  call.setResultObject(hostNewPoint(app(), hostApplyPoint(m, hostCheck(kernel().edgeClosestPoint(handle(), p)))));
}

// Work geometry.

hostWorkPlaneProxyC::hostWorkPlaneProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id)
    : hostWorkPlaneC(kHostClass_WorkPlaneProxy, def, id), hostProxyBaseC(top, std::move(path), kHostKeyElement | id, this) {}
void hostWorkPlaneProxyC::checkAlive() const {
  hostWorkPlaneC::checkAlive();
  checkPath();
}
hostObjectC* hostWorkPlaneProxyC::nativeObject() const { return hostWorkFeatureObject(doc(), m_id); }
void hostWorkPlaneProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostWorkPlaneProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }
// The plane is read from the part's model on each call, so it shows changes to the work plane as
// well as moves of the occurrence.
void hostWorkPlaneProxyC::getPlane(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workPlaneFrame(m_id));
  const hostMatrixT m = xf();
  call.setResultObject(new hostPlaneC(app(), hostApplyPoint(m, f.origin), hostApplyVector(m, f.normal())));
}
void hostWorkPlaneProxyC::GetPosition(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workPlaneFrame(m_id));
  const hostMatrixT m = xf();
  // The outputs are the origin and the two in-plane axes. The axes are rotated without the
  // translation and so remain unit vectors.
  call.setOutObject(0, hostNewPoint(app(), hostApplyPoint(m, f.origin)));
  call.setOutObject(1, hostNewUnitVector(app(), hostApplyVector(m, f.xAxis)));
  call.setOutObject(2, hostNewUnitVector(app(), hostApplyVector(m, f.yAxis)));
}

hostWorkAxisProxyC::hostWorkAxisProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id)
    : hostWorkAxisC(kHostClass_WorkAxisProxy, def, id), hostProxyBaseC(top, std::move(path), kHostKeyElement | id, this) {}
void hostWorkAxisProxyC::checkAlive() const {
  hostWorkAxisC::checkAlive();
  checkPath();
}
hostObjectC* hostWorkAxisProxyC::nativeObject() const { return hostWorkFeatureObject(doc(), m_id); }
void hostWorkAxisProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostWorkAxisProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }
void hostWorkAxisProxyC::getLine(hostCallC& call) {
  const hostFrameS f = hostCheck(model().workAxis(m_id));
  const hostMatrixT m = xf();
  // A work axis is kept as a frame whose x axis gives the line's direction.
  call.setResultObject(new hostLineC(app(), hostApplyPoint(m, f.origin), hostApplyVector(m, f.xAxis)));
}

hostWorkPointProxyC::hostWorkPointProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT id)
    : hostWorkPointC(kHostClass_WorkPointProxy, def, id), hostProxyBaseC(top, std::move(path), kHostKeyElement | id, this) {}
void hostWorkPointProxyC::checkAlive() const {
  hostWorkPointC::checkAlive();
  checkPath();
}
hostObjectC* hostWorkPointProxyC::nativeObject() const { return hostWorkFeatureObject(doc(), m_id); }
void hostWorkPointProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostWorkPointProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }
void hostWorkPointProxyC::getPoint(hostCallC& call) {
  // The position is read from the part and then placed, so it follows both a change in the part
  // and a move of the occurrence.
  call.setResultObject(hostNewPoint(app(), hostApplyPoint(xf(), hostCheck(model().workPoint(m_id)))));
}

// Sketch points.

hostSketchPointProxyC::hostSketchPointProxyC(hostDocumentC& top, hostOccPathT path, hostDocumentC& def, hostIdT sketch,
                                             hostIdT entity)
    : hostSketchPointC(kHostClass_SketchPointProxy, def, sketch, entity),
      hostProxyBaseC(top, std::move(path), kHostKeyElement | entity, this) {}
void hostSketchPointProxyC::checkAlive() const {
  hostSketchPointC::checkAlive();
  checkPath();
}
// The native point is found by its sketch and its entity number, which is why the proxy is built
// with both.
hostObjectC* hostSketchPointProxyC::nativeObject() const { return hostSketchEntityObject(doc(), m_sketch, m_entity); }
void hostSketchPointProxyC::getNativeObject(hostCallC& call) { call.setResultObject(nativeObject()); }
void hostSketchPointProxyC::getContainingOccurrence(hostCallC& call) { call.setResultObject(containingOccurrence()); }
