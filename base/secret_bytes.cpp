// Self-zeroing secret buffers over sodium_memzero.
#include "base/secret_bytes.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace lumbrio {

// Size zero allocates nothing and leaves data() null; otherwise make_unique hands out zeroed
// bytes.
SecretBytes::SecretBytes(std::size_t size)
    : data_(size ? std::make_unique<std::uint8_t[]>(size) : nullptr), size_(size), capacity_(size) {}

SecretBytes SecretBytes::copy_of(std::span<const std::uint8_t> bytes) {
  SecretBytes out(bytes.size());
  if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

SecretBytes SecretBytes::copy_of(std::string_view text) {
  return copy_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The source ends with a null buffer and zero sizes, so its destructor has nothing to wipe.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The old secret has to be zeroed before the next line frees its buffer.
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::truncate(std::size_t size) noexcept {
  if (size >= size_) return;
  sodium_memzero(data_.get() + size, size_ - size);
  // capacity_ keeps the allocated size, so a later wipe still covers the whole buffer.
  size_ = size;
}

void SecretBytes::wipe() noexcept {
  if (data_) sodium_memzero(data_.get(), capacity_);
}

// The characters become zeros but the length stays, so the string does not turn empty.
void wipe(std::string& text) noexcept {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
}

}  // namespace lumbrio
