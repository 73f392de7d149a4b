/*
 * Turns a location's stored numbers into a 4x4 placement and, after a transform, turns the new
 * placement back into numbers of the same kind. The kind decides which build method getMatrix
 * calls, and transform mirrors that choice when it picks what to store, so a change to one kind
 * has to be made in both switches. Matrices hold their columns one after another: elements 0 to 2
 * are the x axis, 4 to 6 y, 8 to 10 z and 12 to 14 the translation.
 */
#include "KorvMetaApi/modelparam/m3dparamlocation.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelparam/m3dparamcollections.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"

namespace {

using vec3 = vectorC3d<double>;
using mat4 = matrixC4x4<double>;

// Serves two units: degrees around a pitch of ±90, and an absolute size for direction components,
// which are not compared relative to the direction's length.
constexpr double kTolerance = 1e-8;

double toRadians(double degrees) { return degrees * 3.141592653589793 / 180.0; }
double toDegrees(double radians) { return radians * 57.29577951308232; }

bool isPitchUp(double pitch) { return std::fabs(pitch - 90.0) < kTolerance; }
bool isPitchDown(double pitch) { return std::fabs(pitch + 90.0) < kTolerance; }

// One added turn is enough because the inputs come from atan2 and do not fall below -180: -90
// becomes 270.
double positiveDegrees(double degrees) { return degrees < 0.0 ? degrees + 360.0 : degrees; }

// The frame of a direction d: x the perpendicular axis p, z the direction as stored, y = d × p.
mat4 directionFrame(const vec3& d, const vec3& origin) {
  // p has length 1 while d keeps its own, so y and z are both |d| long. For d = (0, 0, 2), p is
  // (0, -1, 0) and y is (2, 0, 0).
  const vec3 p = perpendicularAxis(d);
  mat4 m;
  m.setXAxis(p);
  m.setYAxis(d.cross(p));
  m.setZAxis(d);
  m.setTranslation(origin);
  return m;
}

}  // namespace

// ---- rotation helpers --------------------------------------------------------------------------

mat4& rotationMatrixFromAngles(mat4& m, double ax, double ay, double az) {
  const double a = toRadians(ax), b = toRadians(ay), c = toRadians(az);
  const double sa = std::sin(a), ca = std::cos(a);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sc = std::sin(c), cc = std::cos(c);
  // m may arrive with old contents, and the formulas below leave elements 3, 7, 11 and 12 to 14
  // unset.
  m.setZero();
  m[0] = cc * cb;
  m[1] = sc * ca + sb * sa * cc;
  m[2] = sc * sa - ca * sb * cc;
  m[4] = -(sc * cb);
  m[5] = ca * cc - sc * sb * sa;
  m[6] = ca * sb * sc + sa * cc;
  m[8] = sb;
  m[9] = -(sa * cb);
  m[10] = ca * cb;
  m[15] = 1.0;
  return m;
}

mat4 rotationMatrixFromAngles(double ax, double ay, double az) {
  mat4 m;
  return rotationMatrixFromAngles(m, ax, ay, az);
}

mat4 anglesToMatrix(double yaw, double pitch, double roll) {
  // The helper combines its angles as x · y · z, the reverse of the order needed here, so each
  // call gets a single angle and the product is formed step by step.
  const mat4 rz = rotationMatrixFromAngles(0.0, 0.0, yaw);
  const mat4 ry = rotationMatrixFromAngles(0.0, pitch, 0.0);
  const mat4 rx = rotationMatrixFromAngles(roll, 0.0, 0.0);
  mat4 zy(false);
  mat4::multiply(rz, ry, zy);
  mat4 r(false);
  mat4::multiply(zy, rx, r);
  return r;
}

vec3 perpendicularAxis(const vec3& d) {
  // Each branch swaps two components and negates one, which makes the dot product with d zero: (3,
  // 4, 0) gives (0.8, -0.6, 0). The test also keeps the length away from zero before the division.
  if (std::fabs(d.x) >= kTolerance) {
    const double len = std::sqrt(d.x * d.x + d.y * d.y);
    return {d.y / len, -d.x / len, 0.0};
  }
  if (std::fabs(d.y) >= kTolerance) {
    const double len = std::sqrt(d.y * d.y + d.z * d.z);
    return {0.0, d.z / len, -d.y / len};
  }
  // Catches zero before the next line would divide 0 by 0.
  if (d.z == 0.0) return {0.0, -1.0, 0.0};
  return {0.0, -d.z / std::fabs(d.z), 0.0};
}

// The first column is (cos yaw · cos pitch, sin yaw · cos pitch, -sin pitch). The root is not
// negative, which limits the result to [-90, 90], and a positive scale of the column cancels in
// atan2.
double pitchFromMatrix(const mat4& m) { return toDegrees(std::atan2(-m[2], std::sqrt(m[0] * m[0] + m[1] * m[1]))); }

double yawFromMatrix(const mat4& m) {
  const double pitch = pitchFromMatrix(m);
  if (isPitchUp(pitch) || isPitchDown(pitch)) return 0.0;
  return toDegrees(std::atan2(m[1], m[0]));
}

double rollFromMatrix(const mat4& m) {
  const double pitch = pitchFromMatrix(m);
  // At pitch 90 only roll - yaw can be recovered, at -90 only roll + yaw: (30, 90, 50) reads back
  // as yaw 0 and roll 20, (30, -90, 50) as yaw 0 and roll 80. yawFromMatrix must use the same two
  // tests, or yaw would be lost or counted twice.
  if (isPitchUp(pitch)) return toDegrees(std::atan2(m[4], m[5]));
  if (isPitchDown(pitch)) return -toDegrees(std::atan2(m[4], m[5]));
  return toDegrees(std::atan2(m[6], m[10]));
}

// ---- values and kind ---------------------------------------------------------------------------

m3dParamLocationValuesC m3dParamLocationC::getValues() {
  return m3dParamLocationValuesC(getOrCreateChild(m3dParamLocationValuesC::keyName()), 0);
}

int32_t m3dParamLocationC::getValueCount() { return getValues().count(); }

double m3dParamLocationC::getValue(int32_t index) {
  if (index < 0) return 0.0;
  const m3dParamLocationValuesC values = getValues();
  return metaObjDoubleNodeC(values.get(index), 0).get();
}

int32_t m3dParamLocationC::addValue(double value) {
  m3dParamLocationValuesC values = getValues();
  // A view without node has no list to append to; the result is 1 in that case too.
  if (values.isValid()) values.appendValues(&value, 1);
  return 1;
}

int32_t m3dParamLocationC::getType() { return metaObjIntC(getOrCreateChild("TYPE"), 0).get(); }

void m3dParamLocationC::storeValue(m3dParamLocationValuesC& values, int32_t index, double value) {
  const metaTreePtrT node = values.get(index);
  if (node) metaTreeSetDouble(node, value);
}

double m3dParamLocationC::positionValue(int32_t index) {
  // The unsigned cast turns negative kinds into large numbers, so one comparison checks both ends
  // of the range: -1 becomes 4294967295.
  return static_cast<uint32_t>(getType()) <= 2 ? getValue(index) : 0.0;
}

double m3dParamLocationC::getX() { return positionValue(0); }
double m3dParamLocationC::getY() { return positionValue(1); }
double m3dParamLocationC::getZ() { return positionValue(2); }

// The angles are read from the placement, so kinds that store a direction have them too. Their y
// and z columns are equally long, and that length cancels in the roll.
double m3dParamLocationC::getYaw() { return positiveDegrees(yawFromMatrix(getMatrix())); }
double m3dParamLocationC::getPitch() { return positiveDegrees(pitchFromMatrix(getMatrix())); }
double m3dParamLocationC::getAngle() { return positiveDegrees(rollFromMatrix(getMatrix())); }

// ---- placement ---------------------------------------------------------------------------------

mat4 m3dParamLocationC::getMatrix() {
  switch (getType()) {
    case 0:
      return buildPositionAnglesMatrix();
    case 1:
      return buildPositionDirectionMatrix();
    case 2:
      return buildPositionMatrix();
    case 3:
      return buildDirectionMatrix();
    case 4:
      return buildAnglesMatrix();
    default:
      return mat4(true);
  }
}

mat4 m3dParamLocationC::buildPositionAnglesMatrix() {
  mat4 translation;
  // The translation is the left factor, so the angles do not turn the position itself.
  translation.setTranslation({getValue(0), getValue(1), getValue(2)});
  mat4 r(false);
  mat4::multiply(translation, anglesToMatrix(getValue(3), getValue(4), getValue(5)), r);
  return r;
}

mat4 m3dParamLocationC::buildPositionDirectionMatrix() {
  return directionFrame({getValue(3), getValue(4), getValue(5)}, {getValue(0), getValue(1), getValue(2)});
}

mat4 m3dParamLocationC::buildPositionMatrix() {
  mat4 m;
  return mat4::setFromAxes(m, {getValue(0), getValue(1), getValue(2)}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
}

mat4 m3dParamLocationC::buildDirectionMatrix() {
  return directionFrame({getValue(0), getValue(1), getValue(2)}, {0.0, 0.0, 0.0});
}

mat4 m3dParamLocationC::buildAnglesMatrix() { return anglesToMatrix(getValue(0), getValue(1), getValue(2)); }

// ---- scale and transform -----------------------------------------------------------------------

int32_t m3dParamLocationC::scale(double factor) {
  if (static_cast<uint32_t>(getType()) > 2) return 1;
  m3dParamLocationValuesC values = getValues();
  // Values from index 3 on are not touched: with factor 10, position (1, 2, 3) becomes (10, 20,
  // 30) and the angles or direction behind it stay.
  for (int32_t i = 0; i < 3; ++i) storeValue(values, i, getValue(i) * factor);
  return 1;
}

int32_t m3dParamLocationC::transform(const mat4& m) {
  const int32_t type = getType();
  if (static_cast<uint32_t>(type) > 4) return 1;
  mat4 d(false);
  // Has to come before the first store, because getMatrix reads the same value nodes that are
  // overwritten below.
  mat4::multiply(m, getMatrix(), d);
  m3dParamLocationValuesC values = getValues();
  const auto store = [&](int32_t first, double a, double b, double c) {
    storeValue(values, first, a);
    storeValue(values, first + 1, b);
    storeValue(values, first + 2, c);
  };
  switch (type) {
    case 0:
      store(0, d[12], d[13], d[14]);
      // Stored with their sign, as the helpers return them; a yaw stored as -90 is reported by
      // getYaw as 270.
      store(3, yawFromMatrix(d), pitchFromMatrix(d), rollFromMatrix(d));
      break;
    case 1:
      store(0, d[12], d[13], d[14]);
      // The z column is the stored direction with M applied but not its translation: a quarter
      // turn about z takes (1, 0, 0) to (0, 1, 0). A scale in M changes the stored length.
      store(3, d[8], d[9], d[10]);
      break;
    case 2:
      store(0, d[12], d[13], d[14]);
      break;
    case 3:
      store(0, d[8], d[9], d[10]);
      break;
    case 4:
      store(0, yawFromMatrix(d), pitchFromMatrix(d), rollFromMatrix(d));
      break;
    default:
      break;
  }
  return 1;
}

// ---- users -------------------------------------------------------------------------------------

pageMemC<m3dParamFeatureInstanceC> m3dParamLocationC::getFeatureInstances() {
  pageMemC<m3dParamFeatureInstanceC> out;
  const metaTreePtrT self = getNode();
  // Without this return, a null self would equal the node of each instance whose location does not
  // resolve.
  if (!self) return out;
  m3dParamDocumentC doc = getDocument();
  const int32_t count = doc.getFeatureInstanceCount();
  for (int32_t i = 0; i < count; ++i) {
    m3dParamFeatureInstanceC instance = doc.getFeatureInstance(i);
    if (instance.getLocationByRef().getNode() == self) out.add(instance);
  }
  return out;
}
