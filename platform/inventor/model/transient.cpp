// Transient geometry and objects, the software version and the error report.
#include "platform/inventor/model/transient.h"

#include <cmath>

#include "platform/inventor/model/application.h"

// Makes and works on small value objects: matrices, points and vectors, and beside them name-value
// maps, collections and a few holders of plain settings. The factory methods read the call's
// arguments, build a new object and hand it to the call as its result. Geometry passes through the
// helpers at the top: arguments come in through vec3Of and matrixArg, results of transformations
// go through finiteResult before they are stored, and directions that must have length 1 go
// through hostUnit. The version and error report objects hold nothing themselves and read the
// application.
extern const hostClassS kHostClass_TransientGeometry;
extern const hostClassS kHostClass_Matrix;
extern const hostClassS kHostClass_Point;
extern const hostClassS kHostClass_Point2d;
extern const hostClassS kHostClass_Vector;
extern const hostClassS kHostClass_UnitVector;
extern const hostClassS kHostClass_UnitVector2d;
extern const hostClassS kHostClass_TransientObjects;
extern const hostClassS kHostClass_TranslationContext;
extern const hostClassS kHostClass_DataMedium;
extern const hostClassS kHostClass_NameValueMap;
extern const hostClassS kHostClass_ObjectCollection;
extern const hostClassS kHostClass_EdgeCollection;
extern const hostClassS kHostClass_SoftwareVersion;
extern const hostClassS kHostClass_ErrorManager;

namespace {

using matrixT = std::array<std::array<double, 4>, 4>;

matrixT identity() {
  matrixT m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

// Points are columns, so a * b applies b first and then a. With a moving x by 5 and b doubling it,
// x = 1 becomes 2 and then 7.
matrixT multiply(const matrixT& a, const matrixT& b) {
  // The product is built apart from both inputs, so a matrix may be transformed by itself.
  matrixT r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Gauss-Jordan with partial pivoting; false for a singular matrix.
bool invert(const matrixT& in, matrixT& out) {
  matrixT a = in;
  out = identity();
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    // Rows above c already hold their pivots and must not be swapped again. With 0, 2, -5, 1 in
    // the first column, the row of -5 is taken.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // The limit is absolute, not relative to the size of the entries, so a matrix scaled down to
    // 1e-15 counts as singular as well.
    if (std::fabs(a[pivot][c]) < 1e-14) return false;
    // Each row step is done on both matrices; when `a` has become the identity, `out` holds the
    // inverse.
    std::swap(a[c], a[pivot]);
    std::swap(out[c], out[pivot]);
    // Copied first, because the loop overwrites a[c][c] with 1 and the later columns still need
    // the old value.
    const double d = a[c][c];
    for (int k = 0; k < 4; ++k) {
      a[c][k] /= d;
      out[c][k] /= d;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      // Copied for the same reason: a[r][c] turns 0 within the loop.
      const double f = a[r][c];
      for (int k = 0; k < 4; ++k) {
        a[r][k] -= f * a[c][k];
        out[r][k] -= f * out[c][k];
      }
    }
  }
  return true;
}

// With w = 1 the translation column counts, with w = 0 it drops out. For a move by (5, 0, 0), (1,
// 2, 3) gives (6, 2, 3) as a point and stays (1, 2, 3) as a vector. The fourth row of the matrix
// is not used.
hostVec3S apply(const matrixT& m, hostVec3S p, double w) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3] * w,
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3] * w,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3] * w};
}

// A transformed value beyond the range of doubles is refused, so that no geometry value the kernel
// reads is NaN or infinite (the arguments that make them are checked where calls are dispatched).
hostVec3S finiteResult(hostVec3S v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    throw hostErrorC(E_INVALIDARG, "The result is not a finite number");
  return v;
}
// Returns its own argument, so a caller passing a temporary must copy the result within the same
// statement, as TransformBy does.
const matrixT& finiteResult(const matrixT& m) {
  for (const auto& row : m)
    for (double x : row)
      if (!std::isfinite(x)) throw hostErrorC(E_INVALIDARG, "The result is not a finite number");
  return m;
}

// The x, y, z of a Point, Vector or UnitVector argument.
hostVec3S vec3Of(hostCallC& call, size_t i) {
  // The class descriptor is compared by address before each cast, so 2D points and 2D unit vectors
  // end in the error at the bottom.
  hostObjectC* o = call.object<hostObjectC>(i);
  if (!o) throw hostErrorC(E_INVALIDARG, "A point or vector is needed");
  if (&o->hostClass() == &kHostClass_Point) return static_cast<hostPointC*>(o)->p;
  if (&o->hostClass() == &kHostClass_Vector) return static_cast<hostVectorC*>(o)->v;
  if (&o->hostClass() == &kHostClass_UnitVector) return static_cast<hostUnitVectorC*>(o)->v;
  throw hostErrorC(E_INVALIDARG, "A point or vector is needed");
}

// The reference points into the argument object and may be the very matrix the method is called
// on.
const hostMatrixC& matrixArg(hostCallC& call, size_t i) {
  hostMatrixC* m = call.object<hostMatrixC>(i);
  if (!m) throw hostErrorC(E_INVALIDARG, "A matrix is needed");
  return *m;
}

}  // namespace

// Divides by the length: (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
hostVec3S hostUnit(hostVec3S v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negation so that NaN is refused too. Squares can leave the range of doubles
  // before the length does: components of 1e200 give infinity and 1e-200 gives 0, and both end
  // here.
  if (!(n > 1e-300) || !std::isfinite(n)) throw hostErrorC(E_INVALIDARG, "A unit vector cannot be of length 0");
  return {v.x / n, v.y / n, v.z / n};
}

// ---- transient geometry ----

hostTransientGeometryC::hostTransientGeometryC(hostApplicationC& app) : hostObjectC(kHostClass_TransientGeometry, &app) {}

void hostTransientGeometryC::CreateMatrix(hostCallC& call) { call.setResultObject(new hostMatrixC(app())); }
void hostTransientGeometryC::CreatePoint(hostCallC& call) {
  call.setResultObject(new hostPointC(app(), {call.r8(0), call.r8(1), call.r8(2)}));
}
void hostTransientGeometryC::CreatePoint2d(hostCallC& call) {
  call.setResultObject(new hostPoint2dC(app(), call.r8(0), call.r8(1)));
}
void hostTransientGeometryC::CreateVector(hostCallC& call) {
  call.setResultObject(new hostVectorC(app(), {call.r8(0), call.r8(1), call.r8(2)}));
}
void hostTransientGeometryC::CreateUnitVector(hostCallC& call) {
  // Normalised here because the constructor stores what it is given.
  call.setResultObject(new hostUnitVectorC(app(), hostUnit({call.r8(0), call.r8(1), call.r8(2)})));
}
void hostTransientGeometryC::CreateUnitVector2d(hostCallC& call) {
  // A z of 0 adds nothing to the length, so the 3D routine serves for two dimensions.
  const hostVec3S u = hostUnit({call.r8(0), call.r8(1), 0});
  call.setResultObject(new hostUnitVector2dC(app(), u.x, u.y));
}

// ---- matrix ----

hostMatrixC::hostMatrixC(hostApplicationC& app) : hostObjectC(kHostClass_Matrix, &app), m(identity()) {}

// Output 0 is the origin, from column 3; outputs 1 to 3 are the axes, from columns 0 to 2. They
// are new objects, so changing them later leaves the matrix alone.
void hostMatrixC::GetCoordinateSystem(hostCallC& call) {
  call.setOutObject(0, new hostPointC(app(), {m[0][3], m[1][3], m[2][3]}));
  for (int c = 0; c < 3; ++c) call.setOutObject(1 + c, new hostVectorC(app(), {m[0][c], m[1][c], m[2][c]}));
}

void hostMatrixC::SetCoordinateSystem(hostCallC& call) {
  const hostVec3S o = vec3Of(call, 0);
  // Filled apart from m, so that an unsuitable argument throws with the matrix unchanged. Starting
  // from the identity also resets the fourth row to 0, 0, 0, 1. The axes are taken as given,
  // neither normalised nor made perpendicular.
  matrixT r = identity();
  for (int c = 0; c < 3; ++c) {
    const hostVec3S a = vec3Of(call, 1 + c);
    r[0][c] = a.x;
    r[1][c] = a.y;
    r[2][c] = a.z;
  }
  r[0][3] = o.x;
  r[1][3] = o.y;
  r[2][3] = o.z;
  m = r;
}

void hostMatrixC::SetToIdentity(hostCallC&) { m = identity(); }

// m is assigned after both checks, so a refused inversion leaves it as it was. A matrix that
// doubles x and then adds 4 becomes one that halves x and then subtracts 2.
void hostMatrixC::Invert(hostCallC&) {
  matrixT out;
  if (!invert(m, out)) throw hostErrorC(E_FAIL, "The matrix cannot be inverted");
  m = finiteResult(out);
}

// This matrix becomes other * this (the transformation `other` applied after this one).
void hostMatrixC::TransformBy(hostCallC& call) { m = finiteResult(multiply(matrixArg(call, 0).m, m)); }

// Callers count from 1, the array from 0: cell (1, 4) is m[0][3], the x translation.
void hostMatrixC::getCell(hostCallC& call) {
  const int32_t r = call.i4(0), c = call.i4(1);
  if (r < 1 || r > 4 || c < 1 || c > 4) throw hostErrorC(E_INVALIDARG, "Row and column are 1 to 4");
  call.setResult(m[r - 1][c - 1]);
}

// Sets one cell with no look at the rest, so the matrix need not be a rotation, or invertible,
// between calls.
void hostMatrixC::SetCell(hostCallC& call) {
  const int32_t r = call.i4(0), c = call.i4(1);
  if (r < 1 || r > 4 || c < 1 || c > 4) throw hostErrorC(E_INVALIDARG, "Row and column are 1 to 4");
  m[r - 1][c - 1] = call.r8(2);
}

void hostMatrixC::getIsIdentity(hostCallC& call) {
  const matrixT id = identity();
  bool same = true;
  // Compared with a tolerance, so that rounding left over from, say, a transformation and its
  // inverse still counts as the identity.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) same = same && std::fabs(m[i][j] - id[i][j]) < 1e-12;
  call.setResult(same);
}

// ---- points and vectors ----

template <class D>
void hostDirectionT<D>::DotProduct(hostCallC& call) {
  // vec3Of takes a point as the other operand too. Between two unit vectors the result is the
  // cosine of the angle.
  const hostVec3S a = this->self().xyz(), o = vec3Of(call, 0);
  call.setResult(a.x * o.x + a.y * o.y + a.z * o.z);
}
// The body of DotProduct is in this source file, so each class built on hostDirectionT needs its
// instantiation here, or calls to it fail to link.
template class hostDirectionT<hostVectorC>;
template class hostDirectionT<hostUnitVectorC>;

hostPointC::hostPointC(hostApplicationC& app, hostVec3S value) : hostXyzT(kHostClass_Point, &app), p(value) {}
void hostPointC::DistanceTo(hostCallC& call) {
  const hostVec3S q = vec3Of(call, 0);
  call.setResult(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z)));
}
// A point takes the translation, hence the 1; the vector's TransformBy passes 0 and is only turned
// and scaled.
void hostPointC::TransformBy(hostCallC& call) { p = finiteResult(apply(matrixArg(call, 0).m, p, 1)); }

hostPoint2dC::hostPoint2dC(hostApplicationC& app, double px, double py) : hostXyT(kHostClass_Point2d, &app), x(px), y(py) {}

hostVectorC::hostVectorC(hostApplicationC& app, hostVec3S value) : hostDirectionT(kHostClass_Vector, &app), v(value) {}
void hostVectorC::getLength(hostCallC& call) { call.setResult(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }
void hostVectorC::TransformBy(hostCallC& call) { v = finiteResult(apply(matrixArg(call, 0).m, v, 0)); }

// Stores the value unchecked: the caller passes one already of length 1, as CreateUnitVector does.
hostUnitVectorC::hostUnitVectorC(hostApplicationC& app, hostVec3S value)
    : hostDirectionT(kHostClass_UnitVector, &app), v(value) {}

hostUnitVector2dC::hostUnitVector2dC(hostApplicationC& app, double px, double py)
    : hostXyT(kHostClass_UnitVector2d, &app), x(px), y(py) {}
// Called by the base class on each put, with both coordinates. From (0.6, 0.8), putting X to 0
// gives (0, 0.8) and then (0, 1). From (1, 0) the same put throws, before either member is
// written.
hostVec2S hostUnitVector2dC::fix(hostVec2S v) {
  const hostVec3S u = hostUnit({v.x, v.y, 0});
  return {u.x, u.y};
}

// ---- transient objects ----

hostTransientObjectsC::hostTransientObjectsC(hostApplicationC& app) : hostObjectC(kHostClass_TransientObjects, &app) {}

void hostTransientObjectsC::CreateTranslationContext(hostCallC& call) {
  call.setResultObject(new hostTranslationContextC(app()));
}
void hostTransientObjectsC::CreateDataMedium(hostCallC& call) { call.setResultObject(new hostDataMediumC(app())); }
void hostTransientObjectsC::CreateNameValueMap(hostCallC& call) { call.setResultObject(new hostNameValueMapC(app())); }

// Optional argument: an object collection whose items the new one starts with.
static void fillFrom(hostCallC& call, hostObjectCollectionC& target) {
  // An argument left out, or one that is not an object, gives an empty collection and no error.
  if (call.isMissing(0) || call.arg(0).vt != VT_DISPATCH) return;
  hostObjectC* o = hostObjectC::fromUnknown(call.arg(0).pdispVal);
  if (!o || !hostIsA(o->hostClass(), kHostClass_ObjectCollection))
    throw hostErrorC(E_INVALIDARG, "An object collection is needed");
  auto& source = static_cast<hostObjectCollectionC&>(*o);
  for (int32_t i = 1; i <= source.itemCount(); ++i) {
    // itemAt hands out a reference of its own; adopt takes it over, so it is released at the end
    // of each turn.
    hostRefT<hostObjectC> item = hostRefT<hostObjectC>::adopt(source.itemAt(i));
    // The target judges each item before it is appended. A refusal throws and ends the copying.
    target.checkItem(*item);
    target.append(item.get());
  }
}

void hostTransientObjectsC::CreateObjectCollection(hostCallC& call) {
  auto* c = new hostObjectCollectionC(kHostClass_ObjectCollection, &app());
  // Handed to the call before it is filled, so the new collection already has an owner if fillFrom
  // throws.
  call.setResultObject(c);
  fillFrom(call, *c);
}

void hostTransientObjectsC::CreateEdgeCollection(hostCallC& call) {
  // The same C++ class as an object collection; the class descriptor passed here tells them apart.
  auto* c = new hostObjectCollectionC(kHostClass_EdgeCollection, &app());
  call.setResultObject(c);
  fillFrom(call, *c);
}

hostTranslationContextC::hostTranslationContextC(hostApplicationC& app)
    : hostObjectC(kHostClass_TranslationContext, &app) {}
void hostTranslationContextC::getType(hostCallC& call) { call.setResult(type); }
void hostTranslationContextC::putType(hostCallC& call) { type = call.i4(0); }

hostDataMediumC::hostDataMediumC(hostApplicationC& app) : hostObjectC(kHostClass_DataMedium, &app) {}
void hostDataMediumC::getFileName(hostCallC& call) { call.setResult(fileName); }
void hostDataMediumC::putFileName(hostCallC& call) { fileName = call.text(0); }

hostNameValueMapC::hostNameValueMapC(hostApplicationC& app) : hostObjectC(kHostClass_NameValueMap, &app) {}

// Names are compared exactly, case included. A replaced value keeps its place, so indexes already
// known to a caller stay right.
void hostNameValueMapC::set(const std::u16string& name, _variant_t value) {
  for (auto& e : entries)
    if (e.first == name) {
      e.second = std::move(value);
      return;
    }
  entries.emplace_back(name, std::move(value));
}

// The empty name is refused here and not in set(), which stores any name it is given.
void hostNameValueMapC::Add(hostCallC& call) {
  const std::u16string name = call.text(0);
  if (name.empty()) throw hostErrorC(E_INVALIDARG, "A name is needed");
  set(name, _variant_t(call.arg(1)));
}

// Turns a name or an index counted from 1 into a position counted from 0; getItem, getValue,
// getName and Remove share it.
size_t hostNameValueMapC::indexOf(hostCallC& call, size_t arg) const {
  // A string is taken as a name even when it looks like a number: "2" seeks an entry named 2, not
  // the second entry.
  if (call.arg(arg).vt == VT_BSTR) {
    const std::u16string name = call.text(arg);
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == name) return i;
    throw hostErrorC(E_INVALIDARG, "No value named \"" + hostUtf8(name) + "\"");
  }
  const int32_t i = call.i4(arg);
  // The test for less than 1 comes first, so the cast to an unsigned type never sees a negative
  // number.
  if (i < 1 || static_cast<size_t>(i) > entries.size())
    throw hostErrorC(E_INVALIDARG, "Index " + std::to_string(i) + " is out of range");
  return static_cast<size_t>(i - 1);
}

void hostNameValueMapC::getCount(hostCallC& call) { call.setResult(static_cast<int32_t>(entries.size())); }
void hostNameValueMapC::getItem(hostCallC& call) { call.setResult(entries[indexOf(call, 0)].second); }
void hostNameValueMapC::getName(hostCallC& call) { call.setResult(entries[indexOf(call, 0)].first); }
// Later entries move down by one: after removing index 2, the former third entry has index 2.
void hostNameValueMapC::Remove(hostCallC& call) { entries.erase(entries.begin() + static_cast<long>(indexOf(call, 0))); }
void hostNameValueMapC::Clear(hostCallC&) { entries.clear(); }
void hostNameValueMapC::getValue(hostCallC& call) { call.setResult(entries[indexOf(call, 0)].second); }

// ---- version, error report ----

hostSoftwareVersionC::hostSoftwareVersionC(hostApplicationC& app) : hostObjectC(kHostClass_SoftwareVersion, &app) {}
void hostSoftwareVersionC::getMajor(hostCallC& call) { call.setResult(static_cast<int32_t>(app().majorVersion())); }
void hostSoftwareVersionC::getMinor(hostCallC& call) { call.setResult(static_cast<int32_t>(0)); }
void hostSoftwareVersionC::getDisplayVersion(hostCallC& call) {
  call.setResult(hostUtf16(std::to_string(app().release())));
}

hostErrorManagerC::hostErrorManagerC(hostApplicationC& app) : hostObjectC(kHostClass_ErrorManager, &app) {}
// The text lives in the application, so what one error manager object puts, another one reads.
void hostErrorManagerC::getLastMessage(hostCallC& call) { call.setResult(app().errorReport()); }
void hostErrorManagerC::putLastMessage(hostCallC& call) { app().errorReport() = call.text(0); }
