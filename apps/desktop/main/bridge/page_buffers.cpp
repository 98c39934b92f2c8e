// Chunks are kept as they come and joined once, so memory grows only with
// what the page really sent, never with what it announced.
#include "apps/desktop/main/bridge/page_buffers.h"

#include "apps/desktop/main/bridge/texts.h"
#include "base/hex.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace lumbrio::bridge {
namespace {

// RAW_BODY_MAX_BYTES is 104,856,576, which is 1,024 bytes short of 100 times 1,048,576, so 99 is
// the last whole number of megabytes that fits. A change of the cap must change this number too.
constexpr int TOO_BIG_MB = 99;

template <class Map>
void drop_idle(Map& map, std::int64_t now_ms) {
  // The limit itself counts as idle: an entry touched at 5,000 ms stays at 64,999 and goes at
  // 65,000.
  std::erase_if(map, [&](const auto& entry) {
    return now_ms - entry.second.touched_ms >= BUFFER_IDLE_LIMIT.count();
  });
}

}  // namespace

PageBuffers::PageBuffers(std::shared_ptr<net::Clock> clock, Random& random)
    : clock_(std::move(clock)), random_(random) {}

// Sixteen random bytes make the 32 hex digits. Both callers hold mutex_, which also keeps use of
// random_ to one thread at a time within this object.
std::string PageBuffers::new_id() {
  std::array<std::uint8_t, 16> bytes{};
  random_.fill(bytes);
  return to_hex(bytes);
}

// The caller must hold mutex_. It is not recursive, so the public methods call this and not
// expire().
void PageBuffers::expire_locked() {
  const std::int64_t now = clock_->steady_ms();
  drop_idle(uploads_, now);
  drop_idle(answers_, now);
}

void PageBuffers::expire() {
  std::lock_guard lock(mutex_);
  expire_locked();
}

void PageBuffers::clear() {
  std::lock_guard lock(mutex_);
  uploads_.clear();
  answers_.clear();
}

Result<std::string> PageBuffers::open_upload(std::uint64_t size) {
  // Refused before anything is stored. A size of 0 is accepted, and such an upload can be taken at
  // once as empty bytes.
  if (size > RAW_BODY_MAX_BYTES) return Error(fmt::format(fmt::runtime(TOO_BIG_TEXT), TOO_BIG_MB));
  std::lock_guard lock(mutex_);
  expire_locked();
  std::string id = new_id();
  uploads_[id] = Upload{.size = size, .received = 0, .chunks = {}, .touched_ms = clock_->steady_ms()};
  return id;
}

Result<void> PageBuffers::add_chunk(std::string_view id, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  expire_locked();
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return Error(std::string(NO_UPLOAD_TEXT));
  Upload& upload = it->second;
  // received never exceeds size, so the subtraction cannot wrap, while adding the chunk's length
  // to received could. With size 10 and received 8, a chunk of 2 fits and one of 3 drops the
  // upload.
  if (bytes.size() > upload.size - upload.received) {
    uploads_.erase(it);
    return Error(std::string(PAST_SIZE_TEXT));
  }
  upload.received += bytes.size();
  upload.chunks.push_back(SecretBytes::copy_of(bytes));
  upload.touched_ms = clock_->steady_ms();
  return {};
}

Result<SecretBytes> PageBuffers::take_upload(std::string_view id) {
  std::lock_guard lock(mutex_);
  expire_locked();
  const auto it = uploads_.find(id);
  if (it == uploads_.end()) return Error(std::string(NO_UPLOAD_TEXT));
  Upload upload = std::move(it->second);
  // Erased before the completeness check, so taking an upload too early loses it and the page has
  // to open a new one.
  uploads_.erase(it);
  if (upload.received != upload.size) return Error(std::string(INCOMPLETE_TEXT));
  SecretBytes whole(upload.size);
  std::size_t at = 0;
  for (const auto& chunk : upload.chunks) {
    // An empty chunk may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!chunk.empty()) std::memcpy(whole.data() + at, chunk.data(), chunk.size());
    at += chunk.size();
  }
  return whole;
}

std::string PageBuffers::hold_answer(SecretBytes bytes) {
  std::lock_guard lock(mutex_);
  expire_locked();
  std::string id = new_id();
  answers_[id] = Held{std::move(bytes), clock_->steady_ms()};
  return id;
}

// None covers an unknown id, an expired answer and one already read; the caller cannot tell them
// apart.
std::optional<SecretBytes> PageBuffers::take_answer(std::string_view id) {
  std::lock_guard lock(mutex_);
  expire_locked();
  const auto it = answers_.find(id);
  if (it == answers_.end()) return std::nullopt;
  SecretBytes bytes = std::move(it->second.bytes);
  answers_.erase(it);
  return bytes;
}

}  // namespace lumbrio::bridge
