/*
 * Scales and moves custom dimensions and turns a view number into a fixed rotation. A dimension
 * holds no coordinates itself: it passes the factor or matrix to the children of its reference
 * point list and its view list, and each view applies it to its text position. The getters used on
 * the way create missing children, so even scaling can add nodes.
 */
#include "KorvMetaApi/model3d/m3dcustomdim.h"

#include "KorvMetaApi/metaread/metaleaf.h"

// Children are scaled and moved through the implementation registered for them, so the cascade
// from a dimension down to its points and texts depends on these entries.
META_REGISTER_HELPER(m3dAnnotationCustomDimP2PC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimRefPointC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimRefPointListC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimViewC, m3dGeomOpBaseC, "m3dGeomOpBaseC")
META_REGISTER_HELPER(m3dAnnotationCustomDimViewListC, m3dGeomOpBaseC, "m3dGeomOpBaseC")

// ---- lists -------------------------------------------------------------------------------------

int32_t m3dAnnotationCustomDimRefPointListC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dAnnotationCustomDimRefPointListC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}

int32_t m3dAnnotationCustomDimViewListC::scale(double factor) {
  scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dAnnotationCustomDimViewListC::transform(const matrixC4x4<double>& m) {
  transformChildren(m, mzComStringC());
  return 1;
}

// ---- views -------------------------------------------------------------------------------------

int32_t m3dAnnotationCustomDimViewC::getViewNumber() { return metaObjIntC(getOrCreateChild("VIEWNR"), 0).get(); }

matrixC4x4<double> m3dAnnotationCustomDimViewC::getViewMatrix() {
  // Rotation part of each view, column by column (images of the x, y and z axes).
  static constexpr double kAxes[6][9] = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},    // 0: as modelled
      {-1, 0, 0, 0, 1, 0, 0, 0, -1},  // 1: half turn about y
      {0, 0, -1, 0, 1, 0, 1, 0, 0},   // 2: +90 degrees about y
      {0, 0, 1, 0, 1, 0, -1, 0, 0},   // 3: -90 degrees about y
      {1, 0, 0, 0, 0, -1, 0, 1, 0},   // 4: -90 degrees about x
      {1, 0, 0, 0, 0, 1, 0, -1, 0},   // 5: +90 degrees about x
  };
  // Only the 3x3 part is filled in below; the translation and the bottom row keep their initial
  // values.
  matrixC4x4<double> m;
  const int32_t view = getViewNumber();
  // Must stay ahead of the table access, since kAxes has rows 0 to 5 only. A view without a stored
  // number reads as 0 and gets the unrotated row.
  if (view < 0 || view > 5) return m;
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) m[column * 4 + row] = kAxes[view][column * 3 + row];
  return m;
}

mObjAnnotationCustomDimViewTextPosC m3dAnnotationCustomDimViewC::getTextPosition() {
  return mObjAnnotationCustomDimViewTextPosC(getOrCreateChild(mObjAnnotationCustomDimViewTextPosC::keyName()), 0);
}

int32_t m3dAnnotationCustomDimViewC::scale(double factor) {
  getTextPosition().scaleValues(factor);
  return 1;
}

int32_t m3dAnnotationCustomDimViewC::transform(const matrixC4x4<double>& m) {
  // The view number is not adjusted to m, so getViewMatrix returns the same rotation before and
  // after the move.
  getTextPosition().transform(m);
  return 1;
}

// ---- the dimension -----------------------------------------------------------------------------

m3dAnnotationCustomDimRefPointListC m3dAnnotationCustomDimBaseC::getRefPoints() {
  return m3dAnnotationCustomDimRefPointListC(getOrCreateChild(m3dAnnotationCustomDimRefPointListC::keyName()), 0);
}

m3dAnnotationCustomDimViewListC m3dAnnotationCustomDimBaseC::getViews() {
  return m3dAnnotationCustomDimViewListC(getOrCreateChild(m3dAnnotationCustomDimViewListC::keyName()), 0);
}

int32_t m3dAnnotationCustomDimBaseC::scale(double factor) {
  // Goes straight to the children, with the same call that the list's own scale makes. A dimension
  // without lists ends up with two empty ones.
  getRefPoints().scaleChildren(factor, mzComStringC());
  getViews().scaleChildren(factor, mzComStringC());
  return 1;
}

int32_t m3dAnnotationCustomDimBaseC::transform(const matrixC4x4<double>& m) {
  getRefPoints().transformChildren(m, mzComStringC());
  getViews().transformChildren(m, mzComStringC());
  return 1;
}
