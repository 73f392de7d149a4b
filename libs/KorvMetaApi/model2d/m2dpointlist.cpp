/*
 * Reads, writes and changes points stored as child nodes of a list node. The list functions walk
 * the siblings in order and use the key tests to pass over children of other kinds, so points may
 * be mixed with other data. Single points go through the readers and writers, which wrap a node in
 * a temporary view. A null list counts as an empty one throughout.
 */
#include "KorvMetaApi/model2d/m2dpointlist.h"

#include <cmath>

namespace {

// Absolute and applied to each coordinate separately, so it does not follow the size of the
// drawing: a gap of 1e-9 counts as closed, but after scaling by 1000 it is 1e-6 and counts as
// open.
constexpr double kClosedTolerance = 1e-8;

// The key is built once, on the first call, and shared by reference, which spares the list walks a
// new string for every node.
const mzComStringC& pointKey() {
  static const mzComStringC key("POINT", -1);
  return key;
}

const mzComStringC& point3dKey() {
  static const mzComStringC key("POINT3D", -1);
  return key;
}

bool hasKey(metaTreePtrT node, const mzComStringC& key) {
  // The order matters: the node must exist and have a name before the name is read and compared.
  return node && metaTreeHasName(node) && metaTreeReadName(node) == key;
}

}  // namespace

// ---- keyed point views ---------------------------------------------------------------------------

vectorC2d mObjPoint2dC::getPoint(int32_t& ok) const { return readPoint2d(getNode(), ok); }

vectorC2d mObjPoint2dC::getPoint() const {
  // The status is dropped here; callers that must tell a failed read from a real point need the
  // overload with ok.
  int32_t ok = 0;
  return readPoint2d(getNode(), ok);
}

void mObjPoint2dC::setPoint(const vectorC2d& p) { writePoint2d(getNode(), p); }

void mObjPoint2dC::transform(const double m[9]) {
  // Stops before reading, since a view without a node has no point to transform.
  if (!getNode()) return;
  setPoint(transformPoint2d(getPoint(), m));
}

// ---- readers and writers -------------------------------------------------------------------------

vectorC2d readPoint2d(metaTreePtrT node, int32_t& ok) {
  vectorC2d p;
  metaObjPoint2dC(node, 0).getPoint(p.x, p.y, ok);
  return p;
}

vectorC3d<double> readPoint3d(metaTreePtrT node, int32_t& ok) {
  vectorC3d<double> p;
  metaObjPoint3dC(node, 0).getPoint(p, ok);
  return p;
}

matrixC4x4<double> readMatrix4x4(metaTreePtrT node, int32_t& ok) {
  matrixC4x4<double> m;
  metaObjMatrix4x4C(node, 0).getMatrix(m, ok);
  return m;
}

void writePoint2d(metaTreePtrT node, const vectorC2d& p) {
  if (node) metaObjPoint2dC(node, 0).setPoint(p.x, p.y);
}

vectorC2d transformPoint2d(const vectorC2d& p, const double m[9]) {
  // Both results are computed from the old p. With m0 = 0, m1 = 1, m3 = -1, m4 = 0, m6 = 10 and m7
  // = 0 (a quarter turn, then a shift), the point (2, 3) becomes (-3 + 10, 2 + 0) = (7, 2).
  return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

// ---- key tests -----------------------------------------------------------------------------------

bool isPointNode(metaTreePtrT node) { return hasKey(node, pointKey()); }
bool isPointNode(const metaObjectC& view) { return isPointNode(view.getNodeOfBase()); }
bool isPoint3dNode(metaTreePtrT node) { return hasKey(node, point3dKey()); }
bool isPoint3dNode(const metaObjectC& view) { return isPoint3dNode(view.getNodeOfBase()); }

// ---- point lists ---------------------------------------------------------------------------------

mObjPoint2dC getPointChild(metaTreePtrT list, int32_t index) {
  // A negative index or a null list gives a view without a node and leaves the tree untouched.
  if (!list || index < 0) return mObjPoint2dC();
  metaObjKeyContainerC container(list, 0);
  // The index is looked up under the point key, and a missing point is created, so this call can
  // change the list even when the caller only wants to read.
  return mObjPoint2dC(container.getOrCreate(pointKey(), index), 0);
}

// Appends to out without clearing it, and returns only the number added by this call. The read
// status is not looked at, so each point node yields one entry and the entries stay in step with
// the nodes.
int32_t collectPoints2d(metaTreePtrT list, pageMemC<vectorC2d>& out) {
  int32_t added = 0;
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node)) {
    if (!isPointNode(node)) continue;
    int32_t ok = 0;
    out.add(readPoint2d(node, ok));
    ++added;
  }
  return added;
}

int32_t collectPoints3d(metaTreePtrT list, pageMemC<vectorC3d<double>>& out) {
  int32_t added = 0;
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node)) {
    if (!isPoint3dNode(node)) continue;
    int32_t ok = 0;
    out.add(readPoint3d(node, ok));
    ++added;
  }
  return added;
}

void scalePoints2d(metaTreePtrT list, double factor) {
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node))
    if (isPointNode(node)) metaObjPoint2dC(node, 0).scaleValues(factor);
}

void scalePoints3d(metaTreePtrT list, double factor) {
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node))
    if (isPoint3dNode(node)) metaObjPoint3dC(node, 0).scaleValues(factor);
}

void transformPoints2d(metaTreePtrT list, const double m[9]) {
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node))
    if (isPointNode(node)) mObjPoint2dC(node, 0).transform(m);
}

void transformPoints3d(metaTreePtrT list, const double m[16]) {
  matrixC4x4<double> matrix;
  // Copied element by element, keeping the column-major order, and only once for the whole list
  // because the point view takes the matrix type instead of a plain array.
  for (int i = 0; i < 16; ++i) matrix[static_cast<std::size_t>(i)] = m[i];
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node))
    if (isPoint3dNode(node)) metaObjPoint3dC(node, 0).transform(matrix);
}

void appendPoint2d(metaTreePtrT list, const vectorC2d& p) {
  if (!list) return;
  metaObjectC view(list, 0);
  writePoint2d(view.createChild(pointKey()), p);
}

// Builds the new nodes as a chain of siblings outside the tree and attaches the chain in one step
// at the end. Points already under the parent are not removed, so a caller that wants to replace
// them must clear them first.
void setPoints3d(const metaObjectC& view, const vectorC3d<double>* points, int32_t count) {
  const metaTreePtrT parent = view.getNodeOfBase();
  if (!parent || !points || count <= 0) return;
  metaTreePtrT first = nullptr;
  metaTreePtrT previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    metaTreePtrT node = metaTreeNewElementNode(point3dKey());
    // A node that cannot be created is left out and the chain goes on: if the second of three
    // fails, the third is linked behind the first.
    if (!node) continue;
    metaObjPoint3dC(node, 0).setPoint(points[i]);
    if (previous) metaTreeLinkAfter(node, previous);
    else first = node;
    previous = node;
  }
  // Appending the first node brings the chain behind it along.
  if (first) metaTreeAppend(first, parent);
}

void setPoints3d(const metaObjectC& view, const pageMemC<vectorC3d<double>>& points) {
  if (!view.getNodeOfBase() || points.isEmpty()) return;
  // The paged array is not contiguous: pass it on as a flat copy.
  const int32_t n = points.count();
  // The flat array is needed only during the call, since the other overload writes each value into
  // a node; it is released right after.
  vectorC3d<double>* flat = new vectorC3d<double>[static_cast<std::size_t>(n)];
  for (int32_t i = 0; i < n; ++i) flat[i] = points[i];
  setPoints3d(view, flat, n);
  delete[] flat;
}

// Finds the first and last point in one walk and compares just these two; the points between them
// play no part.
bool isClosedPoints2d(metaTreePtrT list) {
  metaTreePtrT first = nullptr;
  metaTreePtrT last = nullptr;
  int32_t n = 0;
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node)) {
    if (!isPointNode(node)) continue;
    if (!first) first = node;
    last = node;
    ++n;
  }
  // A single point would match itself and pass as closed, so at least two are required. Two
  // coinciding points do count as closed.
  if (n <= 1) return false;
  int32_t ok = 0;
  const vectorC2d a = readPoint2d(first, ok);
  const vectorC2d b = readPoint2d(last, ok);
  return std::fabs(a.x - b.x) <= kClosedTolerance && std::fabs(a.y - b.y) <= kClosedTolerance;
}

// The 3D counterpart of isClosedPoints2d, with the same rules, but it looks at the 3D point nodes
// only and z must agree as well.
bool isClosedPoints3d(const metaObjectC& view) {
  const metaTreePtrT list = view.getNodeOfBase();
  metaTreePtrT first = nullptr;
  metaTreePtrT last = nullptr;
  int32_t n = 0;
  for (metaTreePtrT node = list ? metaTreeGetFirstChild(list) : nullptr; node; node = metaTreeGetNextSibling(node)) {
    if (!isPoint3dNode(node)) continue;
    if (!first) first = node;
    last = node;
    ++n;
  }
  if (n <= 1) return false;
  int32_t ok = 0;
  const vectorC3d<double> a = readPoint3d(first, ok);
  const vectorC3d<double> b = readPoint3d(last, ok);
  return std::fabs(a.x - b.x) <= kClosedTolerance && std::fabs(a.y - b.y) <= kClosedTolerance &&
         std::fabs(a.z - b.z) <= kClosedTolerance;
}
