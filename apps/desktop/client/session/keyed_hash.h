// Hashing for the client's maps and sets, keyed with fresh random bytes per
// container, so that ids a server picks cannot be lined up to collide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lumbrio::client {

class KeyedHash {
 public:
  using is_transparent = void;

  KeyedHash();
  std::size_t operator()(std::string_view text) const noexcept;
  std::size_t operator()(std::uint64_t value) const noexcept;

 private:
  std::array<unsigned char, 16> key_;
};

template <class V>
using TextMap = std::unordered_map<std::string, V, KeyedHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, KeyedHash, std::equal_to<>>;
template <class V>
using IdMap = std::unordered_map<std::uint64_t, V, KeyedHash>;

}  // namespace lumbrio::client
