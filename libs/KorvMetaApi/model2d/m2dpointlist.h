#pragma once
// Points and matrices stored as value lists, and the operations on the point children of a node.
//
// A "POINT" node holds two doubles (x, y), a "POINT3D" node three, a matrix node sixteen
// (column-major, translation in elements 12 to 14). A reader gives the value with ok 1 when the
// node holds exactly that many values; otherwise (no node included) (0, 0), (0, 0, 0) or the
// identity with ok 0. Point lists are nodes whose point children carry the key "POINT" or
// "POINT3D"; children of other keys may be mixed in and are skipped.
//
// 2D transformations are 3x3 column-major matrices: T(x, y) = (x m0 + y m3 + m6, x m1 + y m4 + m7).
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/metaread/pagemem.h"
// The keyed 3D point view mObjPoint3dC (header only).
#include "KorvMetaApi/model3d/mobjpoints3d.h"

// ---- keyed point views ---------------------------------------------------------------------------

// A "POINT" node: a list of two doubles.
class mObjPoint2dC : public metaObjPoint2dC {
 public:
  using metaObjPoint2dC::metaObjPoint2dC;
  mObjPoint2dC(const mObjPoint2dC& other) : metaObjectVirtualDataBaseC(), metaObjPoint2dC(other) {}
  mObjPoint2dC& operator=(const mObjPoint2dC& other) = default;

  static mzComStringC keyName() { return mzComStringC("POINT", -1); }
  using metaObjPoint2dC::getPoint;
  using metaObjPoint2dC::setPoint;
  vectorC2d getPoint(int32_t& ok) const;
  vectorC2d getPoint() const;
  // Writes exactly two values: in place when the node holds two, else replacing its values.
  void setPoint(const vectorC2d& p);
  // The point becomes T(point); a view without a node writes nothing.
  void transform(const double m[9]);
};

// ---- value readers and writers on node handles ---------------------------------------------------

vectorC2d readPoint2d(metaTreePtrT node, int32_t& ok);
vectorC3d<double> readPoint3d(metaTreePtrT node, int32_t& ok);
matrixC4x4<double> readMatrix4x4(metaTreePtrT node, int32_t& ok);
// Exactly two values: overwritten in place when the node holds two, else replaced. Null: nothing.
void writePoint2d(metaTreePtrT node, const vectorC2d& p);

// T(p) for a column-major 3x3 matrix.
vectorC2d transformPoint2d(const vectorC2d& p, const double m[9]);

// ---- key tests -----------------------------------------------------------------------------------

bool isPointNode(metaTreePtrT node);
bool isPointNode(const metaObjectC& view);
bool isPoint3dNode(metaTreePtrT node);
bool isPoint3dNode(const metaObjectC& view);

// ---- point lists ---------------------------------------------------------------------------------

// The index-th "POINT" child of the node; missing "POINT" children up to it are created empty.
mObjPoint2dC getPointChild(metaTreePtrT list, int32_t index);
// Appends the value of every "POINT" (respectively "POINT3D") child in child order; a malformed
// point contributes (0, 0) / (0, 0, 0). Returns the number appended.
int32_t collectPoints2d(metaTreePtrT list, pageMemC<vectorC2d>& out);
int32_t collectPoints3d(metaTreePtrT list, pageMemC<vectorC3d<double>>& out);
// Multiplies every value of every point child by the factor.
void scalePoints2d(metaTreePtrT list, double factor);
void scalePoints3d(metaTreePtrT list, double factor);
// Applies the transformation to every point child (written back as exactly two / three values).
void transformPoints2d(metaTreePtrT list, const double m[9]);
void transformPoints3d(metaTreePtrT list, const double m[16]);
// Appends a new "POINT" child holding the point.
void appendPoint2d(metaTreePtrT list, const vectorC2d& p);
// Appends one "POINT3D" child per point, in order, behind the existing children. Nothing for a
// view without a node or an empty list.
void setPoints3d(const metaObjectC& view, const pageMemC<vectorC3d<double>>& points);
void setPoints3d(const metaObjectC& view, const vectorC3d<double>* points, int32_t count);
// False with at most one point child; else true when the first and last point child agree within
// 1e-8 in every coordinate.
bool isClosedPoints2d(metaTreePtrT list);
bool isClosedPoints3d(const metaObjectC& view);
