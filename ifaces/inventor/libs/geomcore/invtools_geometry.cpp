// Geometry helpers and face and edge geometry queries of the host tools (see invtools.h).
#include <cmath>

#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;
using namespace invtoolsValues;

namespace {

// Converts points, vectors and matrices between the host's objects and the plain types used here,
// and answers questions about faces and edges. Host collections are walked from 1 to their count.
// The ray search passes its hits through findFaceContainingPoint, which keeps a face only if
// isPointOnEntity accepts the point strictly. Points and normals on a face come from sampling its
// parameter range until a pair lies on the trimmed face. Searches report a miss by an empty
// pointer, false or 0, while evaluatorPointAndNormal turns a miss into an error.
constexpr int32_t kFaceType = 0x04002930;
constexpr int32_t kEdgeType = 0x04002C30;
constexpr int32_t kBodyType = 0x04002D30;
constexpr int32_t kPlanarSurface = 5890;
constexpr int32_t kCylindricalSurface = 5891;
constexpr double kRaySearchRadius = 0.1;
// Starting value for the smallest distance; an edge at this distance or farther is not reported.
constexpr double kNearestStart = 1e10;
// Tries along the parameter range's diagonal, then cell centres of a grid over it.
constexpr int kDiagonalTries = 10;
constexpr int kGridCells = 10;

// Gets the geometry factory from the object's own application, so callers need not carry an
// application pointer.
TransientGeometryPtr transientGeometryOf(const hostPtrC& object) {
  requireObject(object);
  return ObjectPtr(object).Application().TransientGeometry();
}

}  // namespace

// ---- geometry helpers ----

int getHostObjectType(const hostPtrC& object) {
  // 2 stands for every failure: an empty pointer, an object without the property, or a value that
  // is no number. It equals none of the type constants compared in these tools, so callers can
  // compare without a separate check.
  if (!object) return 2;
  KorvCadWin::invokeHelperC helper;
  _bstr_t name(u"Type");
  if (FAILED(helper.invoke(object.GetInterfacePtr(), name, DISPATCH_PROPERTYGET))) return 2;
  _variant_t value(helper.result());
  try {
    return static_cast<LONG>(value);
  } catch (const _com_error&) {
    return 2;
  }
}

// Stricter than getHostObjectType: an empty pointer or a failed read raises, and only an object
// that does not know the member gives 0.
int queryHostObjectType(const hostPtrC& object) {
  requireObject(object);
  IDispatch* d = object.GetInterfacePtr();
  _bstr_t name(u"type");
  BSTR names[] = {name.GetBSTR()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(d->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id)) || id == DISPID_UNKNOWN) return 0;
  // A property read without an index passes no arguments, hence the empty parameter block.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  _variant_t result;
  EXCEPINFO info{};
  const HRESULT hr = d->Invoke(id, IID_NULL, 0x800, DISPATCH_PROPERTYGET, &none, &result, &info, nullptr);
  if (FAILED(hr)) _com_issue_error(hr);
  if (result.vt == VT_I4) return result.lVal;
  return static_cast<LONG>(result);  // a failed conversion raises
}

// Returns 0 for success and 1 for failure; out is written only on success.
int readIntProperty(KorvCadWin::invokeHelperC& helper, const hostPtrC& object, const mzComStringC& name, int& out) {
  // The helper is shared between calls, so arguments left from an earlier one would otherwise go
  // along with this read.
  helper.clearArguments();
  _bstr_t member = name.toBstr();
  if (FAILED(helper.invoke(object.GetInterfacePtr(), member, DISPATCH_PROPERTYGET))) return 1;
  try {
    out = static_cast<LONG>(_variant_t(helper.result()));
  } catch (const _com_error&) {
    return 1;
  }
  return 0;
}

MatrixPtr matrixToHostMatrix(const matrixC4x4<double>& m, const TransientGeometryPtr& tg) {
  requireObject(tg);
  // Elements 12 to 14 hold the translation, and the axes start at 0, 4 and 8. Elements 3, 7, 11
  // and 15 are not carried over to the host.
  PointPtr origin = tg.CreatePoint(m[12], m[13], m[14]);
  VectorPtr x = tg.CreateVector(m[0], m[1], m[2]);
  VectorPtr y = tg.CreateVector(m[4], m[5], m[6]);
  VectorPtr z = tg.CreateVector(m[8], m[9], m[10]);
  MatrixPtr out = tg.CreateMatrix();
  out.raw_SetCoordinateSystem(nullptr, origin, x, y, z);  // the host's answer is not evaluated
  return out;
}

matrixC4x4<double> hostMatrixToMatrix(const MatrixPtr& m) {
  outValueC origin, x, y, z;
  // One call fills all four results. The axes arrive as vector objects but the origin as a point
  // object, which is why the translation is converted separately below.
  m.GetCoordinateSystem(&origin, &x, &y, &z);
  matrixC4x4<double> out;
  auto vectorOf = [](const outValueC& v) -> vectorC3d<double> {
    VectorPtr p(v.object());
    return {p.X(), p.Y(), p.Z()};
  };
  out.setXAxis(vectorOf(x));
  out.setYAxis(vectorOf(y));
  out.setZAxis(vectorOf(z));
  out.setTranslation(vec3Of(PointPtr(origin.object())));
  return out;
}

Point2dPtr addHostPoint(const PlanarSketchPtr& sketch, double x, double y, double z, const TransientGeometryPtr& tg) {
  // The coordinates are in model space; the sketch turns them into its own two-dimensional system.
  return sketch.ModelToSketchSpace(makeHostPoint(x, y, z, tg));
}

PointPtr makeHostPoint(double x, double y, double z, const TransientGeometryPtr& tg) { return tg.CreatePoint(x, y, z); }

void addSketchLine(const PlanarSketchPtr& sketch, const Point2dPtr& a, const Point2dPtr& b) {
  SketchPointsPtr points = sketch.SketchPoints();
  // Both points are created first and the line is tied to them. False makes them ordinary sketch
  // points, not hole centres.
  SketchPointPtr pa = points.Add(a, false);
  SketchPointPtr pb = points.Add(b, false);
  sketch.SketchLines().AddByTwoPoints(pa, pb);
}

mzComStringC sanitizeName(const mzComStringC& text) {
  std::u16string out = text.toStdWString();
  // Each character outside 0-9, A-Z and a-z becomes one underscore, so the length stays the same.
  // Different names can end up equal: "a-b" and "a b" both give "a_b".
  for (char16_t& c : out) {
    const bool keep = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!keep) c = u'_';
  }
  return mzComStringC(out.c_str(), static_cast<int>(out.size()));
}

// ---- face and edge geometry queries ----

int isPointOnEntity(const vectorC3d<double>& p, const FacePtr& face, int strict) {
  requireObject(face);
  TransientGeometryPtr tg = transientGeometryOf(face);
  const vectorC3d<double> closest = vec3Of(face.GetClosestPointTo(tg.CreatePoint(p.x, p.y, p.z)));
  // The trimmed face itself decides first, and for a strict query this is the only test.
  if ((closest - p).length() < kOnFaceTolerance) return 1;
  if (strict != 0) return 0;
  // The loose query also accepts a point in an opening of a planar face. For a point amid a hole
  // of radius 5 the closest face point is 5 away, yet it lies in the range box and in the face's
  // plane, so the answer is 1.
  SurfaceEvaluatorPtr evaluator = face.Evaluator();
  BoxPtr box = evaluator.RangeBox();
  const vectorC3d<double> lo = vec3Of(box.MinPoint());
  const vectorC3d<double> hi = vec3Of(box.MaxPoint());
  const bool inside = lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
  if (!inside) return 0;
  vectorC3d<double> onFace, n;
  evaluatorPointAndNormal(evaluator, onFace, n);
  // The plane through a point of the face itself: the range box's corner lies off a slanted face.
  const double d = n.dot(p - onFace);
  return (n * d).length() < kOnFaceTolerance ? 1 : 0;
}

bool findEvaluatorPointAndNormal(const SurfaceEvaluatorPtr& evaluator, vectorC3d<double>& point,
                                 vectorC3d<double>& normal) {
  requireObject(evaluator);
  Box2dPtr range = evaluator.ParamRangeRect();
  // The rectangle covers the untrimmed surface, so even its corners may lie outside the face and
  // each pair has to be tested.
  Point2dPtr lo = range.MinPoint();
  Point2dPtr hi = range.MaxPoint();
  const double umin = lo.X(), vmin = lo.Y(), umax = hi.X(), vmax = hi.Y();
  const double du = umax - umin, dv = vmax - vmin;
  auto onFace = [&](double u, double v) { return evaluator.IsParamOnFace(doubleArray({u, v})); };
  // Steps of a tenth of the range's own width stay inside it wherever the range lies.
  bool found = false;
  // Declared outside the loops because the pair that was accepted is evaluated after them.
  double u = umin, v = vmin;
  // Starts at the lower corner and ends at nine tenths: a range from 2 to 4 is tried at 2.0, 2.2
  // and so on up to 3.8.
  for (int i = 0; i < kDiagonalTries && !found; ++i) {
    u = umin + du * i / kDiagonalTries;
    v = vmin + dv * i / kDiagonalTries;
    found = onFace(u, v);
  }
  // Reached when the diagonal misses, as it may on a ring-shaped face. Up to 100 cell centres
  // follow; for the range 2 to 4 they are 2.1, 2.3 up to 3.9. Both loops test found, so u and v
  // keep the accepted pair.
  for (int i = 0; i < kGridCells && !found; ++i)
    for (int j = 0; j < kGridCells && !found; ++j) {
      u = umin + du * (i + 0.5) / kGridCells;
      v = vmin + dv * (j + 0.5) / kGridCells;
      found = onFace(u, v);
    }
  if (!found) return false;  // a point off the face would place work geometry wrongly
  outValueC normals, points;
  // The outputs are written only from here on, so a failed search leaves the caller's point and
  // normal as they were.
  evaluator.GetNormal(doubleArray({u, v}), &normals);
  evaluator.GetPointAtParam(doubleArray({u, v}), &points);
  normal = vec3Of(normals.doubles());
  point = vec3Of(points.doubles());
  return true;
}

// For callers that cannot go on without a sample: a normal return means that both outputs are set.
void evaluatorPointAndNormal(const SurfaceEvaluatorPtr& evaluator, vectorC3d<double>& point,
                             vectorC3d<double>& normal) {
  if (!findEvaluatorPointAndNormal(evaluator, point, normal)) _com_issue_error(E_FAIL);
}

void facePointAndNormal(const FacePtr& face, vectorC3d<double>& point, vectorC3d<double>& normal) {
  evaluatorPointAndNormal(face.Evaluator(), point, normal);
}

// Takes the hits in their given order and returns the first face that holds the point. An edge or
// a body hit stands for all of its faces.
FacePtr findFaceContainingPoint(const ObjectCollectionPtr& hits, const vectorC3d<double>& p) {
  const int32_t count = hits.Count();
  auto firstOn = [&](const hostPtrC& faces) -> FacePtr {
    FacesPtr list(faces);
    const int32_t n = list.Count();
    for (int32_t k = 1; k <= n; ++k) {
      FacePtr f(list.Item(k));
      if (isPointOnEntity(p, f, 1)) return f;
    }
    return FacePtr();
  };
  for (int32_t i = 1; i <= count; ++i) {
    hostPtrC hit = hits.Item(i);
    const int type = getHostObjectType(hit);
    if (type == kFaceType) {
      FacePtr f(hit);
      if (isPointOnEntity(p, f, 1)) return f;
    } else if (type == kEdgeType) {
      if (FacePtr f = firstOn(EdgePtr(hit).Faces())) return f;
    } else if (type == kBodyType) {
      if (FacePtr f = firstOn(SurfaceBodyPtr(hit).Faces())) return f;
    } else {
      // Another kind of hit ends the whole search; the hits after it are not looked at.
      return FacePtr();
    }
  }
  return FacePtr();
}

int findFaceByRay(const TransientGeometryPtr& tg, const vectorC3d<double>& p, const vectorC3d<double>& d,
                  const PartComponentDefinitionPtr& definition, FacePtr& out) {
  requireObject(tg);
  requireObject(definition);
  PointPtr from = tg.CreatePoint(p.x, p.y, p.z);
  // The ray runs one way only, so the opposite direction is tried when the first finds no face
  // through the point.
  for (double sign : {1.0, -1.0}) {
    UnitVectorPtr direction = tg.CreateUnitVector(sign * d.x, sign * d.y, sign * d.z);
    outValueC objects, points;
    // False asks for all hits instead of just the first, since the filter below may turn down the
    // nearest one.
    definition.FindUsingRay(from, direction, kRaySearchRadius, &objects, &points, false);
    if (FacePtr f = findFaceContainingPoint(ObjectCollectionPtr(objects.object()), p)) {
      out = f;
      return 1;
    }
  }
  return 0;
}

FacePtr pickFaceOfEdge(const EdgePtr& edge) {
  FacesPtr faces = edge.Faces();
  const int32_t n = faces.Count();
  FacePtr result;
  for (int32_t i = 1; i <= n; ++i) {
    FacePtr f(faces.Item(i));
    const int32_t type = f.SurfaceType();
    // A planar face wins at once, wherever it stands in the list.
    if (type == kPlanarSurface) return f;
    // Without a plane the last cylinder is taken, and without a cylinder the first face. For a
    // cone followed by a cylinder the result moves from the cone to the cylinder. An edge without
    // faces gives an empty pointer.
    if (i == 1 || type == kCylindricalSurface) result = f;
  }
  return result;
}

// Leaves out untouched when nothing is found, for instance in a definition without bodies.
bool findNearestEdge(const ComponentDefinitionPtr& definition, const vectorC3d<double>& p, EdgePtr& out) {
  requireObject(definition);
  TransientGeometryPtr tg = transientGeometryOf(definition);
  PointPtr from = tg.CreatePoint(p.x, p.y, p.z);
  double best = kNearestStart;
  bool found = false;
  SurfaceBodiesPtr bodies = definition.SurfaceBodies();
  const int32_t nb = bodies.Count();
  for (int32_t b = 1; b <= nb; ++b) {
    FacesPtr faces = SurfaceBodyPtr(bodies.Item(b)).Faces();
    const int32_t nf = faces.Count();
    for (int32_t f = 1; f <= nf; ++f) {
      EdgesPtr edges = FacePtr(faces.Item(f)).Edges();
      const int32_t ne = edges.Count();
      for (int32_t e = 1; e <= ne; ++e) {
        EdgePtr edge(edges.Item(e));
        const double d = (vec3Of(edge.GetClosestPointTo(from)) - p).length();
        // An edge shared by two faces is measured twice; the strict comparison keeps the first of
        // equal distances.
        if (d < best) {
          best = d;
          out = edge;
          found = true;
        }
      }
    }
  }
  return found;
}

ObjectCollectionPtr collectFaces(const SurfaceBodyPtr& body) {
  requireObject(body);
  ObjectCollectionPtr out = ObjectPtr(body).Application().TransientObjects().CreateObjectCollection();
  FacesPtr faces = body.Faces();
  const int32_t nf = faces.Count();
  for (int32_t f = 1; f <= nf; ++f) {
    EdgesPtr edges = FacePtr(faces.Item(f)).Edges();
    const int32_t ne = edges.Count();
    for (int32_t e = 1; e <= ne; ++e) {
      // Adds the faces on both sides of each edge, so a face is added repeatedly: a box leads to 6
      // x 4 x 2 = 48 calls of Add. A face without edges, such as a full sphere, contributes
      // nothing.
      FacesPtr sides = EdgePtr(edges.Item(e)).Faces();
      const int32_t ns = sides.Count();
      for (int32_t s = 1; s <= ns; ++s) out.Add(sides.Item(s));
    }
  }
  return out;
}

UnitVectorPtr circularEdgeNormal(const EdgePtr& edge) {
  TransientGeometryPtr tg = transientGeometryOf(edge);
  CurveEvaluatorPtr evaluator = edge.Evaluator();
  outValueC lo, hi;
  evaluator.GetParamExtents(&lo, &hi);
  const double t0 = lo.number(), t1 = hi.number();
  outValueC points;
  // Samples at 0, 1/3 and 2/3 of the range. The end is avoided because on a full circle it
  // coincides with the start, and two equal points span no plane.
  evaluator.GetPointAtParam(doubleArray({t0, t0 + (t1 - t0) / 3, t0 + 2 * (t1 - t0) / 3}), &points);
  const std::vector<double> d = points.doubles();
  if (d.size() < 9) _com_issue_error(E_FAIL);
  const vectorC3d<double> p0{d[0], d[1], d[2]}, p1{d[3], d[4], d[5]}, p2{d[6], d[7], d[8]};
  // The sense of the normal follows the edge's parameter direction by the right-hand rule. The
  // three points must not be in line, so the edge has to be curved.
  const vectorC3d<double> n = (p1 - p0).cross(p2 - p0).normalized();
  return tg.CreateUnitVector(n.x, n.y, n.z);
}

double distanceToEdgeCurve(const EdgePtr& edge, const vectorC3d<double>& p) {
  CurveEvaluatorPtr evaluator = edge.Evaluator();
  outValueC lo, hi;
  evaluator.GetParamExtents(&lo, &hi);
  outValueC guesses, params;
  VARIANT* g = &guesses;
  // The middle of the range serves as the starting guess for the parameter search.
  _variant_t guess = doubleArray({(lo.number() + hi.number()) / 2});
  // VariantCopy gives the in-out argument its own array, so the call cannot alter or release the
  // one held by guess.
  VariantCopy(g, &guess);
  evaluator.GetParamAtPoint(doubleArray({p.x, p.y, p.z}), g, &params);
  const std::vector<double> t = params.doubles();
  if (t.empty()) _com_issue_error(E_FAIL);
  outValueC points;
  // The parameter is turned back into a point on the curve, and the distance is measured to that
  // point.
  evaluator.GetPointAtParam(doubleArray({t[0]}), &points);
  return (vec3Of(points.doubles()) - p).length();
}

vectorC3d<double> transformVector(const matrixC4x4<double>& m, const vectorC3d<double>& v) {
  // Taking the translation off again leaves only the rotation: with a shift of (10,0,0), v =
  // (1,2,3) maps to (11,2,3) and returns as (1,2,3).
  return m.mapPoint(v) - m.getTranslation();
}

vectorC3d<double> transformDirection(const vectorC3d<double>& d, const matrixC4x4<double>& m) {
  // The difference of two mapped points drops the translation, and normalizing removes the factor
  // 5. The result has length 1 whatever the length of d; note that the arguments come in the
  // opposite order to transformVector.
  return (m.mapPoint(d * 5.0) - m.mapPoint({0, 0, 0})).normalized();
}
