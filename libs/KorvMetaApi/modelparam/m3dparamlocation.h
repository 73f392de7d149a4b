#pragma once
// Locations "PLOC" of a parametric document: the placement of a feature instance (or of another
// entity) in its model. A location stores its kind "TYPE" (an integer) and the numbers "PLOCVALS"
// whose meaning depends on the kind:
//   0  position (V0, V1, V2) and angles (V3, V4, V5)
//   1  position (V0, V1, V2) and direction (V3, V4, V5)
//   2  position (V0, V1, V2)
//   3  direction (V0, V1, V2)
//   4  angles (V0, V1, V2)
// Angles are yaw, pitch and roll in degrees; directions are kept as stored, not normalised, so
// their length shows in the z and y columns of the placement. Any other kind places nothing: its
// matrix is all zeros. Missing values read as 0.
//
// The rotation helpers below are shared with the placement code.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

// ---- rotation helpers (angles in degrees) --------------------------------------------------------

// Rx(ax) · Ry(ay) · Rz(az) for column vectors, written into m (translation zero, m15 = 1).
matrixC4x4<double>& rotationMatrixFromAngles(matrixC4x4<double>& m, double ax, double ay, double az);
matrixC4x4<double> rotationMatrixFromAngles(double ax, double ay, double az);
// Rz(yaw) · Ry(pitch) · Rx(roll).
matrixC4x4<double> anglesToMatrix(double yaw, double pitch, double roll);
// A unit vector perpendicular to the direction: (y, -x, 0) normalised when x is not negligible,
// else (0, z, -y) normalised when y is not, else (0, -sign(z), 0). A zero direction has no
// perpendicular; it gives (0, -1, 0), as a direction along +z does, so that placements built from
// it stay finite.
vectorC3d<double> perpendicularAxis(const vectorC3d<double>& direction);
// The angles of a rotation Rz(yaw) · Ry(pitch) · Rx(roll): pitch in [-90, 90], yaw and roll in
// (-180, 180]; at pitch ±90 the yaw is 0 and folded into the roll.
double yawFromMatrix(const matrixC4x4<double>& m);
double pitchFromMatrix(const matrixC4x4<double>& m);
double rollFromMatrix(const matrixC4x4<double>& m);

// ---- the location ------------------------------------------------------------------------------

// "PLOCVALS": the location's numbers, one double value node each.
class m3dParamLocationValuesC : public metaObjListValContainerT<double> {
 public:
  using metaObjListValContainerT<double>::metaObjListValContainerT;
  m3dParamLocationValuesC(const m3dParamLocationValuesC& other)
      : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  m3dParamLocationValuesC& operator=(const m3dParamLocationValuesC& other) = default;
  ~m3dParamLocationValuesC() override = default;
  static mzComStringC keyName() { return mzComStringC("PLOCVALS", -1); }
};

class m3dParamLocationC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamLocationC)
  META_VIEW_FORMS(m3dParamLocationC, m3dParamEntityC)
  ~m3dParamLocationC() override = default;

  // Multiplies the position (values 0 to 2) of kinds 0, 1 and 2 by the factor, writing only value
  // nodes that exist; directions and angles stay, other kinds are left alone. 1.
  int32_t scale(double factor) override;
  // Places the location by M · placement and writes the result back in the location's own kind:
  // position from the translation, angles re-derived from the rotation, direction from the z
  // column. Only value nodes that exist are written, so a kind without angles keeps none of the
  // rotation and a location with fewer values keeps fewer. Other kinds are left alone. 1.
  int32_t transform(const matrixC4x4<double>& m) override;

  // "PLOCVALS", created when missing.
  m3dParamLocationValuesC getValues();
  int32_t getValueCount();
  // The index-th value; 0 when there is none.
  double getValue(int32_t index);
  // Appends a value. 1.
  int32_t addValue(double value);

  // "TYPE" (created when missing); 0 when it holds no value.
  int32_t getType();
  bool isPositionAngles() { return getType() == 0; }
  bool isPositionDirection() { return getType() == 1; }
  bool isPosition() { return getType() == 2; }
  bool isDirection() { return getType() == 3; }
  bool isAngles() { return getType() == 4; }

  // The placement of the location's kind; the zero matrix for an unknown kind.
  matrixC4x4<double> getMatrix();
  matrixC4x4<double> buildPositionAnglesMatrix();
  matrixC4x4<double> buildPositionDirectionMatrix();
  matrixC4x4<double> buildPositionMatrix();
  matrixC4x4<double> buildDirectionMatrix();
  matrixC4x4<double> buildAnglesMatrix();

  // Values 0, 1, 2 for the kinds that start with a position (0, 1, 2); 0 for the others.
  double getX();
  double getY();
  double getZ();
  // Yaw, pitch and roll of the placement in degrees, in [0, 360).
  double getYaw();
  double getPitch();
  double getAngle();

  // The document's feature instances placed by this location, in document order.
  pageMemC<m3dParamFeatureInstanceC> getFeatureInstances();

 private:
  double positionValue(int32_t index);
  // Writes the value into the index-th value node when there is one.
  void storeValue(m3dParamLocationValuesC& values, int32_t index, double value);
};
