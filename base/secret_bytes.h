// A fixed-size byte buffer for secrets (keys, random input, plaintexts) that
// overwrites itself with zeros when it goes, so no copy outlives its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace lumbrio {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size);
  // A copy of `bytes`; the source stays the caller's to clear.
  static SecretBytes copy_of(std::span<const std::uint8_t> bytes);
  static SecretBytes copy_of(std::string_view text);

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();

  std::uint8_t* data() noexcept { return data_.get(); }
  const std::uint8_t* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  std::span<std::uint8_t> span() noexcept { return {data_.get(), size_}; }
  std::span<const std::uint8_t> span() const noexcept { return {data_.get(), size_}; }
  std::string_view view() const noexcept { return {reinterpret_cast<const char*>(data_.get()), size_}; }

  // Shortens the visible length; the cut-off tail is zeroed at once.
  void truncate(std::size_t size) noexcept;
  void wipe() noexcept;

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Zeroes a string in place (the characters, not its capacity bookkeeping).
void wipe(std::string& text) noexcept;

}  // namespace lumbrio
