// Sending a library sticker as a file message: its blob reused for 20 days
// after this account last uploaded it, its sealed file copied under the
// message, no sealing again. Built-in stickers are sealed on their first use
// and then sent like any other.
#pragma once

#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/chat_message.h"
#include "base/result.h"
#include "proto/file_ref.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::client::stickers {

inline constexpr std::int64_t STICKER_REUPLOAD_AGE_MS = 1'728'000'000;
inline constexpr std::size_t BUILTIN_KEY_MAX_LEN = 48;

// The sticker's FileRef with a blob at most 20 days old: the stored one, or
// one uploaded now and recorded in the library ("çıkartma yok"; "çıkartma
// silinmiş" when the sticker went while it uploaded).
boost::asio::awaitable<Result<proto::FileRef>> ensure_sticker_uploaded(StickerStates states, std::string sticker_id);

// Stores and queues the sticker message (in the chat with oneself: "sent",
// nothing uploaded or queued) and moves the sticker to the front of the
// recents. Once stored, a failure before its outbox row exists marks the
// message "failed".
boost::asio::awaitable<Result<store::ChatMessage>> send_sticker(StickerStates states, std::string conv,
                                                                std::string sticker_id, std::optional<std::string> ch);

// A built-in sticker by its key: sealed as "{key}.webp" on its first use (or
// when its file has gone) and kept in the library, then sent. The body must
// be a WebP that decodes ("çıkartma bir WebP görseli değil"), whether or not
// it is kept. Header values as read: none when absent or not plain visible text.
boost::asio::awaitable<Result<store::ChatMessage>> sticker_builtin(StickerStates states,
                                                                   std::span<const std::uint8_t> body,
                                                                   std::optional<std::string> conv,
                                                                   std::optional<std::string> key,
                                                                   std::optional<std::string> ch);

}  // namespace lumbrio::client::stickers
