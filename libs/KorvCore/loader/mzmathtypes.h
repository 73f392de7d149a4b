#pragma once
// The model's small geometry values: a 3D vector and a column-major 4x4 matrix, both plain doubles
// in storage order (vector: x, y, z; matrix: column by column, translation in elements 12 to 14).
#include <cmath>
#include <cstddef>

template <class T>
struct vectorC3d {
  T x{};
  T y{};
  T z{};

  friend bool operator==(const vectorC3d&, const vectorC3d&) = default;

  friend constexpr vectorC3d operator+(const vectorC3d& v, const vectorC3d& w) noexcept {
    return {v.x + w.x, v.y + w.y, v.z + w.z};
  }
  friend constexpr vectorC3d operator-(const vectorC3d& v, const vectorC3d& w) noexcept {
    return {v.x - w.x, v.y - w.y, v.z - w.z};
  }
  friend constexpr vectorC3d operator*(const vectorC3d& v, T s) noexcept { return {v.x * s, v.y * s, v.z * s}; }
  friend constexpr vectorC3d operator*(T s, const vectorC3d& v) noexcept { return v * s; }

  constexpr T dot(const vectorC3d& w) const noexcept { return x * w.x + y * w.y + z * w.z; }
  // this × w, right-handed.
  constexpr vectorC3d cross(const vectorC3d& w) const noexcept {
    return {y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x};
  }
  T length() const noexcept { return std::hypot(x, y, z); }
  // The unit vector of the same direction. A zero vector has no direction: it stays the zero vector
  // rather than turning into NaNs that would be written back into documents and never match again.
  vectorC3d normalized() const noexcept {
    const T len = length();
    if (len == T(0)) return {};
    return {x / len, y / len, z / len};
  }
};
static_assert(sizeof(vectorC3d<double>) == 3 * sizeof(double), "three doubles in storage order");

// A 2D point or vector: x, y in storage order.
struct vectorC2d {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const vectorC2d&, const vectorC2d&) = default;
};
static_assert(sizeof(vectorC2d) == 2 * sizeof(double), "two doubles in storage order");

template <class T>
class matrixC4x4 {
 public:
  // The identity.
  constexpr matrixC4x4() noexcept {
    for (std::size_t i = 0; i < 16; ++i) m_values[i] = (i % 5 == 0) ? T(1) : T(0);
  }
  // All zero when `zero` is set; otherwise the elements are left unset and the caller must write all
  // sixteen before reading any.
  constexpr explicit matrixC4x4(bool zero) noexcept {
    if (zero) setZero();
  }

  constexpr matrixC4x4& setZero() noexcept {
    for (std::size_t i = 0; i < 16; ++i) m_values[i] = T(0);
    return *this;
  }

  // r = a × b (a applied after b). r may be a or b: the product is formed apart and then stored.
  static constexpr int multiply(const matrixC4x4& a, const matrixC4x4& b, matrixC4x4& r) noexcept {
    T p[16];
    for (std::size_t c = 0; c < 4; ++c)
      for (std::size_t row = 0; row < 4; ++row)
        p[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                         a[12 + row] * b[4 * c + 3];
    for (std::size_t i = 0; i < 16; ++i) r.m_values[i] = p[i];
    return 1;
  }
  static constexpr matrixC4x4& product(const matrixC4x4& a, const matrixC4x4& b, matrixC4x4& r) noexcept {
    multiply(a, b, r);
    return r;
  }
  friend constexpr matrixC4x4 operator*(const matrixC4x4& a, const matrixC4x4& b) noexcept {
    matrixC4x4 r(false);
    multiply(a, b, r);
    return r;
  }

  // The inverse of a rigid placement: the rotation transposed, the translation carried back through
  // it. For a 3x3 part that is no rotation this is the transpose-based result, not the inverse.
  // Elements 3, 7, 11 and 15 are copied. `result` may be this matrix.
  constexpr matrixC4x4& invertRigid(matrixC4x4& result) const noexcept {
    matrixC4x4 r(false);
    transposeRotation(r);
    const T t0 = m_values[12], t1 = m_values[13], t2 = m_values[14];
    for (std::size_t j = 0; j < 3; ++j) r[12 + j] = -(r[j] * t0 + r[4 + j] * t1 + r[8 + j] * t2);
    result = r;
    return result;
  }

  // A copy with the 3x3 part transposed; translation and last row unchanged. `result` may be this.
  constexpr matrixC4x4& transposeRotation(matrixC4x4& result) const noexcept {
    matrixC4x4 r = *this;
    swapElements(r, 1, 4);
    swapElements(r, 2, 8);
    swapElements(r, 6, 9);
    result = r;
    return result;
  }

  // The frame with origin o, x axis X, y axis Y and z axis X × Y. The axes are taken as they are:
  // neither normalised nor made perpendicular.
  static constexpr matrixC4x4& setFromAxes(matrixC4x4& result, const vectorC3d<T>& origin, const vectorC3d<T>& x,
                                           const vectorC3d<T>& y) noexcept {
    result = matrixC4x4();
    result.setXAxis(x);
    result.setYAxis(y);
    result.setZAxis(x.cross(y));
    result.setTranslation(origin);
    return result;
  }

  // Columns of the 3x3 part and the translation.
  constexpr vectorC3d<T> getXAxis() const noexcept { return column(0); }
  constexpr vectorC3d<T> getYAxis() const noexcept { return column(4); }
  constexpr vectorC3d<T> getZAxis() const noexcept { return column(8); }
  constexpr vectorC3d<T> getTranslation() const noexcept { return column(12); }
  constexpr matrixC4x4& setXAxis(const vectorC3d<T>& v) noexcept { return setColumn(0, v); }
  constexpr matrixC4x4& setYAxis(const vectorC3d<T>& v) noexcept { return setColumn(4, v); }
  constexpr matrixC4x4& setZAxis(const vectorC3d<T>& v) noexcept { return setColumn(8, v); }
  constexpr matrixC4x4& setTranslation(const vectorC3d<T>& p) noexcept { return setColumn(12, p); }
  constexpr matrixC4x4& scaleTranslation(T factor) noexcept {
    for (std::size_t i = 12; i < 15; ++i) m_values[i] *= factor;
    return *this;
  }

  // M p with the translation; a direction maps by the 3x3 part alone.
  constexpr vectorC3d<T> mapPoint(const vectorC3d<T>& p) const noexcept { return mapDirection(p) + column(12); }
  constexpr vectorC3d<T> mapDirection(const vectorC3d<T>& v) const noexcept {
    return {v.x * m_values[0] + v.y * m_values[4] + v.z * m_values[8],
            v.x * m_values[1] + v.y * m_values[5] + v.z * m_values[9],
            v.x * m_values[2] + v.y * m_values[6] + v.z * m_values[10]};
  }

  // Determinant of the 3x3 part, z · (x × y) of its columns; negative when the matrix mirrors.
  constexpr T determinant3x3() const noexcept { return getZAxis().dot(getXAxis().cross(getYAxis())); }
  constexpr bool isMirror() const noexcept { return determinant3x3() < T(0); }

  constexpr T& operator[](std::size_t i) noexcept { return m_values[i]; }
  constexpr const T& operator[](std::size_t i) const noexcept { return m_values[i]; }
  // The sixteen values in storage order.
  constexpr T* data() noexcept { return m_values; }
  constexpr const T* data() const noexcept { return m_values; }

  friend bool operator==(const matrixC4x4&, const matrixC4x4&) = default;

 private:
  constexpr vectorC3d<T> column(std::size_t first) const noexcept {
    return {m_values[first], m_values[first + 1], m_values[first + 2]};
  }
  constexpr matrixC4x4& setColumn(std::size_t first, const vectorC3d<T>& v) noexcept {
    m_values[first] = v.x;
    m_values[first + 1] = v.y;
    m_values[first + 2] = v.z;
    return *this;
  }
  static constexpr void swapElements(matrixC4x4& m, std::size_t i, std::size_t j) noexcept {
    const T t = m.m_values[i];
    m.m_values[i] = m.m_values[j];
    m.m_values[j] = t;
  }

  T m_values[16];
};
static_assert(sizeof(matrixC4x4<double>) == 16 * sizeof(double), "sixteen doubles in storage order");
