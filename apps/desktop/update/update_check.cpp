// The check's steps in order. The installer is held in memory (at most
// 200 MiB), hashed once and written only once it matched, so an unfinished or
// corrupted download leaves no file behind; file work goes to the blocking pool.
#include "apps/desktop/update/update_check.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/update/offer_rules.h"
#include "apps/desktop/update/texts.h"
#include "apps/desktop/update/version.h"
#include "base/text.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace lumbrio::update {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// Gives the permit back however the check ends.
class Permit {
 public:
  // Takes over a permit that try_take_permit() has already granted; it doesn't take one itself.
  explicit Permit(UpdateState& state) : state_(state) {}
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;
  ~Permit() { state_.give_permit(); }

 private:
  UpdateState& state_;
};

// A missing offer, or a version on either side that parse_version can't read, counts as not newer.
// Equal versions do too: running 0.13.9, an offered 0.13.10 passes and 0.13.9 doesn't.
bool newer_than_current(const std::optional<proto::UpdateMeta>& info, std::string_view current) {
  if (!info) return false;
  const auto offered = parse_version(info->version);
  const auto running = parse_version(current);
  return offered && running && *offered > *running;
}

// The installer already there from an earlier try, whole and matching.
bool already_downloaded(const fs::path& path, std::uint64_t size, std::string_view sha256) {
  // With an error code, a missing or unreadable path answers false instead of throwing, and the
  // check goes on to download.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  auto bytes = store::read_secret_file(path);
  // The size is compared first, so a file of the wrong length isn't hashed. The digests are
  // compared as text, so their letter case has to agree.
  return bytes && bytes->size() == size && client::media::sha256_hex({bytes->data(), bytes->size()}) == sha256;
}

class Check {
 public:
  Check(UpdateState& state, client::Client& client) : state_(state), client_(client) {}

  asio::awaitable<Result<void>> run() {
    state_.change([](UpdateStatus& s) {
      s.phase = phase::CHECKING;
      s.error.reset();
    });
    proto::Request ask = proto::request::UpdateInfo{};
    auto info = co_await client::request_as<proto::response::Update>(client_, std::move(ask));
    if (!info) co_return info.error();
    // An offer that isn't newer ends the check as a success, with "latest" as the phase.
    if (!newer_than_current(info->info, state_.env().current)) {
      state_.change([](UpdateStatus& s) { s.phase = phase::LATEST; });
      co_return Result<void>{};
    }
    const proto::UpdateMeta& offer = *info->info;
    // This has to come before the lines below, which use the offer's file name in a path and its
    // size to reserve memory.
    if (auto ok = check_offer(offer, state_.env().public_key); !ok) co_return ok.error();

    auto dir = state_.env().download_dir();
    if (!dir) co_return dir.error();
    const fs::path installer = *dir / offer.file;
    // Set before the download so the pages can show what is being fetched. The digest and the
    // installer path wait for the "ready" step.
    state_.change([&](UpdateStatus& s) {
      s.version = offer.version;
      s.notes = std::string(cut_chars(offer.notes, NOTES_MAX_CHARS));
      s.size = offer.size;
    });

    // The lambda borrows locals of this coroutine. That holds because the co_await keeps the frame
    // alive until the pool has answered.
    const bool present = co_await net::run_blocking(
        state_.env().blocking, [&] { return already_downloaded(installer, offer.size, offer.sha256); });
    if (!present) {
      auto fetched = co_await download(offer, installer);
      if (!fetched) co_return fetched.error();
    }
    // One edit sets the phase together with the path and digest, so no reader of the status sees
    // "ready" without an installer.
    state_.change([&](UpdateStatus& s) {
      s.phase = phase::READY;
      s.progress = 1.0F;
      s.sha256 = offer.sha256;
      s.installer = installer;
    });
    co_return Result<void>{};
  }

 private:
  asio::awaitable<Result<void>> download(const proto::UpdateMeta& offer, const fs::path& installer) {
    state_.change([](UpdateStatus& s) {
      s.phase = phase::DOWNLOADING;
      s.progress = 0.0F;
    });
    std::vector<std::uint8_t> buffer;
    buffer.reserve(offer.size);
    while (buffer.size() < offer.size) {
      // The offset is the number of bytes held so far, so a short piece only moves the next
      // request. With full pieces, an offer of 1,200,000 bytes is asked for at 0, 524,288 and
      // 1,048,576, and the last piece brings 151,424.
      proto::Request ask = proto::request::UpdateChunk{buffer.size(), UPDATE_PIECE_BYTES};
      auto piece = co_await client::request_as<proto::response::BlobChunk>(client_, std::move(ask));
      if (!piece) co_return piece.error();
      if (piece->total != offer.size) co_return fail(texts::TOTAL_MISMATCH);
      auto data = store::decode_base64(piece->data);
      if (!data) co_return data.error();
      // An empty piece would leave the buffer's size as it was, and the loop would ask for the
      // same offset forever.
      if (data->size() == 0) co_return fail(texts::DOWNLOAD_CUT);
      buffer.insert(buffer.end(), data->data(), data->data() + data->size());
      // A last piece may reach past the offered size, so the fraction is capped at 1.
      const float progress = std::min(static_cast<float>(buffer.size()) / static_cast<float>(offer.size), 1.0F);
      state_.change([&](UpdateStatus& s) { s.progress = progress; });
    }
    co_return co_await net::run_blocking(state_.env().blocking, [&]() -> Result<void> {
      // The loop ends only once the buffer has at least the offered size, so too many bytes is the
      // only length left to refuse.
      if (buffer.size() > offer.size || client::media::sha256_hex(buffer) != offer.sha256)
        return fail(texts::DOWNLOAD_CORRUPT);
      return store::write_private_file(installer, buffer);
    });
  }

  UpdateState& state_;
  client::Client& client_;
};

}  // namespace

asio::awaitable<Result<void>> check_and_download_update(UpdateState& state, client::Client& client) {
  if (!state.try_take_permit()) co_return Result<void>{};
  // Built only after the permit was granted. Placed above the line before it, a refused call would
  // give back the permit of the check that is still running.
  Permit permit(state);
  if (state.status().phase == phase::READY) co_return Result<void>{};
  Check check(state, client);
  auto checked = co_await check.run();
  if (!checked) {
    const std::string text = checked.error().text();
    // Version, notes and size stay as the failed run left them; the phase and the error mark the
    // failure. The next run clears the error when it starts.
    state.change([&](UpdateStatus& s) {
      s.phase = phase::FAILED;
      s.error = text;
    });
  }
  co_return checked;
}

}  // namespace lumbrio::update
