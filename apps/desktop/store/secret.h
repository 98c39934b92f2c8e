// Buffers for keys and decrypted records: they overwrite their memory with
// zeros whenever it is released, including every reallocation on growth.
#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

template <class T>
struct ZeroingAllocator {
  using value_type = T;

  ZeroingAllocator() noexcept = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  friend bool operator==(const ZeroingAllocator&, const ZeroingAllocator<U>&) noexcept {
    return true;
  }
};

using SecretBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;
using SecretString = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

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
