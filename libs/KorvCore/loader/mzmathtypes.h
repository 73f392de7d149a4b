#pragma once
// The model's small geometry values: a 3D vector and a column-major 4x4 matrix, both plain doubles
// in storage order (vector: x, y, z; matrix: column by column, translation in elements 12 to 14).
#include <cstddef>

template <class T>
struct vectorC3d {
  T x{};
  T y{};
  T z{};

  friend bool operator==(const vectorC3d&, const vectorC3d&) = default;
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

  constexpr T& operator[](std::size_t i) noexcept { return m_values[i]; }
  constexpr const T& operator[](std::size_t i) const noexcept { return m_values[i]; }
  // The sixteen values in storage order.
  constexpr T* data() noexcept { return m_values; }
  constexpr const T* data() const noexcept { return m_values; }

  friend bool operator==(const matrixC4x4&, const matrixC4x4&) = default;

 private:
  T m_values[16];
};
static_assert(sizeof(matrixC4x4<double>) == 16 * sizeof(double), "sixteen doubles in storage order");
