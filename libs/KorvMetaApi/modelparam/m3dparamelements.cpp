/*
 * Reads, writes and appends the typed elements of a feature vector straight on the metadata tree;
 * nothing is cached between calls. Each read turns away a negative position, fetches the child
 * node and converts it, and falls back to the kind's default when a step fails. Number appends
 * build a free node and then link it, while points are created as keyed children and filled
 * afterwards. Point access uses a temporary view over the child, so a value set through it lands
 * in the tree.
 */
#include "KorvMetaApi/modelparam/m3dparamelements.h"

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// The containers' own get treats -1 as the last child; an element position never does.
template <class List>
metaTreePtrT elementNode(const List& list, int32_t index) {
  return index < 0 ? nullptr : list.getNodeAt(index);
}

// The qualified call rules out virtual dispatch, so the container base delivers the child node
// itself, whatever a derived list offers as get.
metaTreePtrT valueNode(const metaObjListContainerC& list, int32_t index) {
  return index < 0 ? nullptr : list.metaObjListContainerC::get(index);
}

// A missing node and one without a number both give 0.0, so callers cannot tell either from a
// stored zero.
double numberOf(metaTreePtrT node) { return node && metaTreeHoldsNumber(node) ? metaTreeReadNumber(node) : 0.0; }

// Appends a free value node as the list's last child; the node is released when the list has no
// node to take it.
void appendValueNode(metaObjectC& list, metaTreePtrT value) {
  if (!value) return;
  // Until the link succeeds nothing else holds the value node, so both failures must release it;
  // after success the tree has it and releasing it here would break the list.
  if (!list.isValid() || !list.appendChild(value, 0)) metaTreeReleaseNode(value);
}

}  // namespace

// ---- longs -------------------------------------------------------------------------------------

m3dParamFeatureVectorLongElementsC& m3dParamFeatureVectorLongElementsC::append(int32_t value) {
  // Tested first so that no node is built for a list that cannot take it.
  if (isValid()) appendValueNode(*this, metaTreeNewIntNode(value));
  return *this;
}

int32_t m3dParamFeatureVectorLongElementsC::getAt(int32_t index) const {
  int32_t ok = 0;
  // A number holding 3.7 gives 3. When the conversion reports failure through ok, its value is
  // dropped and 0 returned.
  const int32_t value = metaNumberToInt32(numberOf(valueNode(*this, index)), ok);
  return ok ? value : 0;
}

// ---- doubles -----------------------------------------------------------------------------------

m3dParamFeatureVectorDoubleElementsC& m3dParamFeatureVectorDoubleElementsC::append(double value) {
  if (isValid()) appendValueNode(*this, metaTreeNewDoubleNode(value));
  return *this;
}

double m3dParamFeatureVectorDoubleElementsC::getAt(int32_t index) const { return numberOf(valueNode(*this, index)); }

bool m3dParamFeatureVectorDoubleElementsC::setAt(int32_t index, double value) {
  const metaTreePtrT node = valueNode(*this, index);
  // Reading such a child with getAt gives 0.0, so a zero read there does not mean that setAt will
  // succeed.
  if (!node || !metaTreeHoldsNumber(node)) return false;
  metaTreeSetDouble(node, value);
  return true;
}

// ---- strings -----------------------------------------------------------------------------------

m3dParamFeatureVectorStringElementsC& m3dParamFeatureVectorStringElementsC::append(const mzComStringC& text) {
  if (isValid()) appendString(text);
  return *this;
}

mzComStringC m3dParamFeatureVectorStringElementsC::getAt(int32_t index) const {
  // Without the check, -1 would reach the container's get and return the last string.
  return index < 0 ? mzComStringC() : metaObjListStrContainerC::get(index);
}

// ---- 2D vectors --------------------------------------------------------------------------------

mObjPoint2dC m3dParamFeatureVectorVector2dElementsC::createPoint() {
  return isValid() ? mObjPoint2dC(createChild(mObjPoint2dC::keyName()), 0) : mObjPoint2dC();
}

mObjPoint2dC m3dParamFeatureVectorVector2dElementsC::appendPoint(const double* xy) {
  mObjPoint2dC point = createPoint();
  // With a null xy the new point stays in the list and takes up a position; only its values are
  // not set.
  if (point.isValid() && xy) point.setValues(xy, 2);
  return point;
}

// Pass ok where a real (0, 0) must be told from a missing or malformed point, since both return
// the same coordinates.
vectorC2d m3dParamFeatureVectorVector2dElementsC::getAt(int32_t index, bool* ok) const {
  double x = 0.0;
  double y = 0.0;
  int32_t has = 0;
  if (const metaTreePtrT node = elementNode(*this, index)) metaObjPoint2dC(node, 0).getPoint(x, y, has);
  if (ok) *ok = has != 0;
  return has ? vectorC2d{x, y} : vectorC2d{0.0, 0.0};
}

bool m3dParamFeatureVectorVector2dElementsC::setPoint(int32_t index, double x, double y) {
  const metaTreePtrT node = elementNode(*this, index);
  if (!node) return false;
  metaObjPoint2dC(node, 0).setPoint(x, y);
  return true;
}

// ---- 3D vectors --------------------------------------------------------------------------------

mObjPoint3dC m3dParamFeatureVectorVector3dElementsC::createPoint() {
  return isValid() ? mObjPoint3dC(createChild(mObjPoint3dC::keyName()), 0) : mObjPoint3dC();
}

mObjPoint3dC m3dParamFeatureVectorVector3dElementsC::appendPoint(const double* xyz) {
  mObjPoint3dC point = createPoint();
  // Reads xyz[0] to xyz[2], so a caller's array needs at least three doubles.
  if (point.isValid() && xyz) point.setValues(xyz, 3);
  return point;
}

vectorC3d<double> m3dParamFeatureVectorVector3dElementsC::getAt(int32_t index, bool* ok) const {
  vectorC3d<double> point{};
  int32_t has = 0;
  if (const metaTreePtrT node = elementNode(*this, index)) metaObjPoint3dC(node, 0).getPoint(point, has);
  if (ok) *ok = has != 0;
  return has ? point : vectorC3d<double>{};
}

bool m3dParamFeatureVectorVector3dElementsC::setPoint(int32_t index, const vectorC3d<double>& point) {
  const metaTreePtrT node = elementNode(*this, index);
  // Setting never extends the list: with two points, index 2 is refused and appendPoint has to add
  // the third.
  if (!node) return false;
  metaObjPoint3dC(node, 0).setPoint(point);
  return true;
}
