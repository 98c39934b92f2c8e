// What one page may leave in the program's memory between calls: uploads it
// announced and sends in chunks, and raw answers waiting for their one read.
// A page bug must not exhaust memory, so an upload is capped at the largest
// raw body any command accepts, chunks may not pass the announced size, and
// whatever idles for a minute (or belongs to a page that went) is zeroed and
// freed.
#pragma once

#include "apps/desktop/net/clock.h"
#include "base/random.h"
#include "base/secret_bytes.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

inline constexpr std::uint64_t RAW_BODY_MAX_BYTES = 104'856'576;
inline constexpr std::chrono::milliseconds BUFFER_IDLE_LIMIT{60'000};

class PageBuffers {
 public:
  explicit PageBuffers(std::shared_ptr<net::Clock> clock, Random& random = system_random());

  // The new upload's id, or "dosya çok büyük (en fazla 99 MB)".
  Result<std::string> open_upload(std::uint64_t size);
  // A chunk past the announced size fails the upload and frees it.
  Result<void> add_chunk(std::string_view id, std::span<const std::uint8_t> bytes);
  // The whole upload, once every announced byte arrived; it is gone afterwards.
  Result<SecretBytes> take_upload(std::string_view id);

  // Keeps a raw answer for one read; its id is 32 hex digits.
  std::string hold_answer(SecretBytes bytes);
  std::optional<SecretBytes> take_answer(std::string_view id);

  // Frees what has idled past the limit; every other call does this too.
  void expire();
  // The page is gone.
  void clear();

 private:
  struct Upload {
    std::uint64_t size = 0;
    std::uint64_t received = 0;
    std::vector<SecretBytes> chunks;
    std::int64_t touched_ms = 0;
  };
  struct Held {
    SecretBytes bytes;
    std::int64_t touched_ms = 0;
  };

  std::string new_id();
  void expire_locked();

  const std::shared_ptr<net::Clock> clock_;
  Random& random_;
  std::mutex mutex_;
  std::map<std::string, Upload, std::less<>> uploads_;
  std::map<std::string, Held, std::less<>> answers_;
};

}  // namespace lumbrio::bridge
