// Integer arithmetic on numbers that peers, servers or stored records supply:
// a result past the type's range sticks at its bound instead of wrapping.
#pragma once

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

}  // namespace lumbrio
