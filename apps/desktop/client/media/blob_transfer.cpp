/*
 * Cuts an upload into base64 pieces and joins a download together from them, each request waiting
 * for the answer to the one before. An upload carries the blob id from each answer into the next
 * request; a download asks by offset, which is the number of bytes received so far. Both report
 * through emit_progress, which sends the counts as a JSON account event.
 */
#include "apps/desktop/client/media/blob_transfer.h"

#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/store/base64.h"
#include "proto/json_codec.h"

#include <algorithm>
#include <tuple>

namespace lumbrio::client::media {
namespace {

namespace asio = boost::asio;

// The payload of a progress event; both counts are file bytes, before base64 makes them longer.
struct Progress {
  std::string id;
  std::string conv;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

}  // namespace
}  // namespace lumbrio::client::media

namespace lumbrio::proto::json {
// A specialization has to stand in the namespace of its template, so the client namespaces are
// closed around it. It must also come before emit_progress, whose to_json call needs it.
template <>
struct Record<client::media::Progress> {
  using P = client::media::Progress;
  static constexpr std::string_view name = "Progress";
  static constexpr auto fields = std::tuple{field("id", &P::id), field("conv", &P::conv), field("done", &P::done),
                                            field("total", &P::total)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::client::media {
namespace {

void emit_progress(const Client& client, const std::optional<ProgressTarget>& target, std::uint64_t done,
                   std::uint64_t total) {
  if (!target) return;
  const std::string payload = proto::json::to_json(Progress{target->message_id, target->conv, done, total});
  emit_account_event(client, events::PROGRESS, payload);
}

Error unexpected() { return fail(UNEXPECTED_ANSWER_TEXT); }

}  // namespace

asio::awaitable<Result<std::string>> upload_blob(Client& client, std::span<const std::uint8_t> bytes,
                                                 std::optional<ProgressTarget> progress) {
  // With no bytes the loop would not run, and the id read at the end would be unset.
  if (bytes.empty()) co_return fail(EMPTY_FILE_TEXT);
  // Unset for the first piece, as there is no id yet; later pieces carry the id from the previous
  // answer.
  std::optional<std::string> blob;
  // For example, 600,000 bytes go as 262,144, 262,144 and 75,712, and only the third is marked as
  // the last. An exact multiple marks its last full piece, so no empty piece follows.
  for (std::size_t start = 0; start < bytes.size(); start += BLOB_PIECE_BYTES) {
    const std::size_t end = std::min(bytes.size(), start + BLOB_PIECE_BYTES);
    proto::Request put = proto::request::BlobPut{
        blob, std::string(store::encode_base64(bytes.subspan(start, end - start)).view()), end == bytes.size()};
    auto reply = co_await request_as<proto::response::BlobPut>(client, std::move(put));
    if (!reply) co_return reply.error();
    blob = std::move(reply->blob);
    emit_progress(client, progress, end, bytes.size());
  }
  co_return std::move(*blob);
}

asio::awaitable<Result<std::vector<std::uint8_t>>> download_blob(Client& client, std::string blob,
                                                                 std::uint64_t max_total,
                                                                 std::optional<ProgressTarget> progress) {
  std::vector<std::uint8_t> received;
  std::optional<std::uint64_t> total;
  // The size is unknown until the first answer, so one request is always made. A total of 0 ends
  // the loop after it with an empty result.
  do {
    proto::Request get = proto::request::BlobGet{blob, received.size(), BLOB_PIECE_BYTES};
    auto chunk = co_await request_as<proto::response::BlobChunk>(client, std::move(get));
    if (!chunk) co_return chunk.error();
    if (chunk->total > max_total) co_return fail(DOWNLOAD_TOO_BIG_TEXT);
    // The first answer fixes the size; a server that changes it or sends more
    // than asked is not believed.
    if (total && chunk->total != *total) co_return unexpected();
    total = chunk->total;
    auto piece = store::decode_base64(chunk->data);
    if (!piece) co_return piece.error();
    // An empty piece before the end would leave the offset where it was, and the same request
    // would repeat without end.
    if (piece->empty() && received.size() < *total) co_return fail(DOWNLOAD_CUT_SHORT_TEXT);
    // This check keeps received.size() at or below the total in each round, so the subtraction
    // cannot wrap and the buffer cannot grow past max_total.
    if (piece->size() > BLOB_PIECE_BYTES || piece->size() > *total - received.size()) co_return unexpected();
    received.insert(received.end(), piece->data(), piece->data() + piece->size());
    emit_progress(client, progress, received.size(), *total);
  } while (received.size() < *total);
  co_return received;
}

}  // namespace lumbrio::client::media
