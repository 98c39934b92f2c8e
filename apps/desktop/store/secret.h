// Secrets of the store: 32-byte keys, and the shared self-zeroing buffer for
// decrypted records, key texts and file contents.
#pragma once

#include "base/secret_bytes.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lumbrio::store {

// A 32-byte key (master key or sub-key); every copy zeroes itself when it goes.
class SecretKey {
 public:
  static constexpr std::size_t SIZE = 32;

  SecretKey() noexcept { bytes_.fill(0); }
  explicit SecretKey(std::span<const std::uint8_t, SIZE> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  }
  SecretKey(const SecretKey&) noexcept = default;
  SecretKey& operator=(const SecretKey&) noexcept = default;
  ~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  std::uint8_t* data() noexcept { return bytes_.data(); }
  static constexpr std::size_t size() noexcept { return SIZE; }
  std::span<const std::uint8_t, SIZE> bytes() const noexcept { return bytes_; }

  friend bool operator==(const SecretKey& a, const SecretKey& b) noexcept {
    return sodium_memcmp(a.bytes_.data(), b.bytes_.data(), SIZE) == 0;
  }

 private:
  std::array<std::uint8_t, SIZE> bytes_;
};

inline std::span<const std::uint8_t> as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace lumbrio::store
