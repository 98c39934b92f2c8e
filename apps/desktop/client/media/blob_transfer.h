// Moving sealed files to and from the server's blob store in pieces of
// 262,144 bytes over the session's request channel, one piece in flight at a
// time, with progress events for the message the file belongs to. Nothing is
// retried: the first failure ends the transfer and drops what came so far.
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::media {

inline constexpr std::uint32_t BLOB_PIECE_BYTES = 262'144;

// Where "progress" events go: the message and its conversation.
struct ProgressTarget {
  std::string message_id;
  std::string conv;
};

// The blob id the server gave. Fails with "boş dosya" (nothing sent),
// "beklenmeyen yanıt", or the request's own error.
boost::asio::awaitable<Result<std::string>> upload_blob(Client& client, std::span<const std::uint8_t> bytes,
                                                        std::optional<ProgressTarget> progress);

// The whole blob, at most `max_total` bytes. Fails with "dosya çok büyük",
// "indirme yarıda kesildi", "beklenmeyen yanıt" (a piece of another kind, one
// longer than asked or past the announced total, or a total that changes), the
// base64 decoder's text, or the request's own error.
boost::asio::awaitable<Result<std::vector<std::uint8_t>>> download_blob(Client& client, std::string blob,
                                                                        std::uint64_t max_total,
                                                                        std::optional<ProgressTarget> progress);

}  // namespace lumbrio::client::media
