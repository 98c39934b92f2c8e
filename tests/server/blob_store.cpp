/*
 * Keeps blobs in memory in one map, guarded by one mutex that every public method locks for its
 * whole run. A blob starts open or closed according to `last`, grows by appends while open, and is
 * never removed. Reads return copies, so results stay valid after the lock is released.
 */
#include "tests/server/blob_store.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace lumbrio::testserver {

// Takes no lock itself, so the caller must hold `mutex_`. Sixteen random bytes give 32 hex digits,
// and the 33rd char is the terminator sodium writes.
std::string BlobStore::fresh_id() const {
  std::string id;
  do {
    std::array<unsigned char, 16> raw{};
    randombytes_buf(raw.data(), raw.size());
    std::array<char, 33> hex{};
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    id.assign(hex.data(), 32);
  } while (blobs_.contains(id));
  return id;
}

Result<std::string> BlobStore::put(const std::string& user_id, const std::optional<std::string>& blob,
                                   std::vector<std::uint8_t> data, bool last) {
  std::lock_guard lock(mutex_);
  if (!blob) {
    std::string id = fresh_id();
    blobs_.emplace(id, Blob{user_id, std::move(data), last});
    return id;
  }
  auto it = blobs_.find(*blob);
  if (it == blobs_.end()) return fail("unknown blob");
  Blob& b = it->second;
  if (b.owner != user_id) return fail("not your blob");
  if (b.closed) return fail("blob already complete");
  b.data.insert(b.data.end(), data.begin(), data.end());
  b.closed = last;
  return *blob;
}

Result<BlobStore::Piece> BlobStore::get(const std::string& blob, std::uint64_t offset, std::uint64_t len) const {
  std::lock_guard lock(mutex_);
  auto it = blobs_.find(blob);
  if (it == blobs_.end()) return fail("unknown blob");
  const auto& data = it->second.data;
  Piece piece;
  piece.total = data.size();
  // With 10 bytes stored, offset 8 and len 5, `end` is min(10, 13) = 10 and two bytes come back.
  if (offset < data.size()) {
    const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), offset + len));
    piece.data.assign(data.begin() + static_cast<std::ptrdiff_t>(offset), data.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return piece;
}

std::optional<std::vector<std::uint8_t>> BlobStore::bytes(const std::string& blob) const {
  std::lock_guard lock(mutex_);
  auto it = blobs_.find(blob);
  if (it == blobs_.end()) return std::nullopt;
  return it->second.data;
}

std::string BlobStore::add(std::vector<std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  std::string id = fresh_id();
  // Stored closed with an empty owner, so `put` refuses to extend it.
  blobs_.emplace(id, Blob{{}, std::move(data), true});
  return id;
}

}  // namespace lumbrio::testserver
