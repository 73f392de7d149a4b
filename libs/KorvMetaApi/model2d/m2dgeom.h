#pragma once
// Small vector and matrix helpers of the 2D model, on plain double arrays.
//
// 2D transformations are 3x3 column-major matrices: (x, y) -> (m0 x + m3 y + m6, m1 x + m4 y + m7).
// 3D transformations are 4x4 column-major matrices with the translation in m12, m13, m14.

// v := (0, 0) / (0, 0, 0, 0).
void m2dZero2d(double v[2]);
void m2dZero4d(double v[4]);
void m2dSet2d(double v[2], double x, double y);
void m2dSet4d(double v[4], double a, double b, double c, double d);
// out := v * f; v := v * f.
void m2dScale2d(const double v[2], double f, double out[2]);
void m2dScale2d(double v[2], double f);
// out := a - b.
void m2dSub2d(const double a[2], const double b[2], double out[2]);
void m2dSub3d(const double a[3], const double b[3], double out[3]);
double m2dLength2d(const double v[2]);
double m2dDot2d(const double a[2], const double b[2]);
// v := v * len / |v|; a zero vector stays zero (it has no direction to keep).
void m2dSetLength2d(double v[2], double len);
// out := (-y, x).
void m2dPerp2d(const double v[2], double out[2]);
// out := M p for a 2D point (with the translation) / M v for a 3-vector (M as 3x3).
void m2dApply3x3ToPoint2d(const double m[9], const double p[2], double out[2]);
void m2dApply3x3ToVec3d(const double m[9], const double v[3], double out[3]);
// out := M (p, 1) without its fourth component / M v for a 4-vector.
void m2dApply4x4ToPoint3d(const double m[16], const double p[3], double out[3]);
void m2dApply4x4ToVec4d(const double m[16], const double v[4], double out[4]);
// out := (m12, m13, m14).
void m2dTranslation4x4(const double m[16], double out[3]);
void m2dIdentity4x4(double m[16]);
// Copies the first min(count, 2) / min(count, 3) values of src to dst.
void m2dCopy2d(double dst[2], const double* src, int count);
void m2dCopy3d(double dst[3], const double* src, int count);
