/*
 * Plain arithmetic on caller-owned double arrays, with no state and no allocation. Results go to
 * an out array or back into the input. The functions that mix components read their inputs into
 * locals or build the result aside first, so out may be the input array itself. Nothing checks
 * pointers or array lengths.
 */
#include "KorvMetaApi/model2d/m2dgeom.h"

#include <algorithm>
#include <cmath>

void m2dZero2d(double v[2]) { v[0] = v[1] = 0.0; }
void m2dZero4d(double v[4]) { v[0] = v[1] = v[2] = v[3] = 0.0; }

void m2dSet2d(double v[2], double x, double y) {
  v[0] = x;
  v[1] = y;
}

void m2dSet4d(double v[4], double a, double b, double c, double d) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

void m2dScale2d(const double v[2], double f, double out[2]) {
  out[0] = v[0] * f;
  out[1] = v[1] * f;
}

void m2dScale2d(double v[2], double f) {
  v[0] *= f;
  v[1] *= f;
}

void m2dSub2d(const double a[2], const double b[2], double out[2]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
}

void m2dSub3d(const double a[3], const double b[3], double out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

double m2dLength2d(const double v[2]) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

double m2dDot2d(const double a[2], const double b[2]) { return a[0] * b[0] + a[1] * b[1]; }

// Multiplies before dividing: (3, 4) with len 10 has l = 5 and becomes (6, 8). A negative len
// reverses the direction.
void m2dSetLength2d(double v[2], double len) {
  const double l = m2dLength2d(v);
  // Only an exact zero is caught; it would otherwise divide by zero and leave NaN in v.
  if (l == 0.0) return;
  v[0] = v[0] * len / l;
  v[1] = v[1] * len / l;
}

void m2dPerp2d(const double v[2], double out[2]) {
  // Saved first because out[0] may overwrite v[0] when both are the same array.
  const double x = v[0];
  out[0] = -v[1];
  out[1] = x;
}

void m2dApply3x3ToPoint2d(const double m[9], const double p[2], double out[2]) {
  const double x = p[0], y = p[1];
  out[0] = m[0] * x + m[3] * y + m[6];
  out[1] = m[1] * x + m[4] * y + m[7];
}

void m2dApply3x3ToVec3d(const double m[9], const double v[3], double out[3]) {
  const double x = v[0], y = v[1], z = v[2];
  out[0] = m[0] * x + m[3] * y + m[6] * z;
  out[1] = m[1] * x + m[4] * y + m[7] * z;
  out[2] = m[2] * x + m[5] * y + m[8] * z;
}

void m2dApply4x4ToPoint3d(const double m[16], const double p[3], double out[3]) {
  const double x = p[0], y = p[1], z = p[2];
  out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
  out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
  out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void m2dApply4x4ToVec4d(const double m[16], const double v[4], double out[4]) {
  double r[4];
  for (int row = 0; row < 4; ++row)
    r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  std::copy(r, r + 4, out);
}

void m2dTranslation4x4(const double m[16], double out[3]) {
  out[0] = m[12];
  out[1] = m[13];
  out[2] = m[14];
}

void m2dIdentity4x4(double m[16]) {
  // The diagonal of a 4x4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void m2dCopy2d(double dst[2], const double* src, int count) {
  // Components beyond count keep their old values in dst; a count of zero or less copies nothing.
  for (int i = 0; i < std::min(count, 2); ++i) dst[i] = src[i];
}

void m2dCopy3d(double dst[3], const double* src, int count) {
  for (int i = 0; i < std::min(count, 3); ++i) dst[i] = src[i];
}
