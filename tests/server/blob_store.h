// The server's blobs: each is written in pieces by the user who started it
// and readable by anyone who knows its id.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::testserver {

class BlobStore {
 public:
  // No id: a new blob with a fresh id of 32 lower-case hex digits. An id: the
  // piece goes at the end of that blob, only from its uploader and only until
  // a piece marked last has closed it.
  Result<std::string> put(const std::string& user_id, const std::optional<std::string>& blob,
                          std::vector<std::uint8_t> data, bool last);

  struct Piece {
    std::vector<std::uint8_t> data;  // empty at or after the end
    std::uint64_t total = 0;
  };
  // Up to `len` bytes from `offset`.
  Result<Piece> get(const std::string& blob, std::uint64_t offset, std::uint64_t len) const;

  std::optional<std::vector<std::uint8_t>> bytes(const std::string& blob) const;
  // A closed blob holding `data`, without any request.
  std::string add(std::vector<std::uint8_t> data);

 private:
  struct Blob {
    std::string owner;
    std::vector<std::uint8_t> data;
    bool closed = false;
  };
  std::string fresh_id() const;

  mutable std::mutex mutex_;
  std::map<std::string, Blob> blobs_;
};

}  // namespace lumbrio::testserver
