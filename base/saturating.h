// Integer arithmetic on numbers that peers, servers or stored records supply:
// a result past the type's range sticks at its bound instead of wrapping.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumbrio {

template <class T>
constexpr T saturating_add(T a, T b) noexcept {
  T out{};
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
constexpr T saturating_sub(T a, T b) noexcept {
  T out{};
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
constexpr T saturating_mul(T a, T b) noexcept {
  T out{};
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// A 64-bit count cut into the unsigned 32-bit range.
constexpr std::uint32_t clamp_to_u32(std::int64_t v) noexcept {
  if (v < 0) return 0;
  if (v > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// A floating-point number as the integer type T, truncated toward zero: NaN
// reads as 0 and a value past T's range sticks at its bound (a plain cast
// would be undefined there).
template <class T>
constexpr T saturating_cast(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace lumbrio
