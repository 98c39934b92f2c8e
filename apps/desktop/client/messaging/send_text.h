// Sending a text: the checks and cleaning of what the user typed, the stored
// message ("sending") with its chat-list line and its outbox row, in one
// transaction. Nothing travels here: the flush started at the end sends it,
// now or once online.
#pragma once

#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/transaction.h"
#include "base/result.h"
#include "proto/text_extra.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client::messaging {

inline constexpr std::size_t TEXT_MAX_BYTES = 16000;  // after trimming
inline constexpr std::size_t REPLY_SNIPPET_MAX_CHARS = 200;
inline constexpr std::size_t STORY_SNIPPET_MAX_CHARS = 80;
inline constexpr std::size_t MENTIONS_MAX = 50;
inline constexpr std::size_t PREVIEW_URL_MAX_BYTES = 2048;
inline constexpr std::size_t PREVIEW_TITLE_MAX_CHARS = 200;
inline constexpr std::size_t PREVIEW_DESC_MAX_CHARS = 300;
inline constexpr std::size_t PREVIEW_SITE_MAX_CHARS = 80;
inline constexpr std::size_t PREVIEW_IMAGE_MAX_BYTES = 90000;
inline constexpr std::size_t POLL_OPTION_MAX_CHARS = 100;
inline constexpr std::size_t POLL_OPTIONS_MIN = 2;
inline constexpr std::size_t POLL_OPTIONS_MAX = 12;
inline constexpr std::int64_t PLAN_PAST_MS = 86'400'000;
inline constexpr std::int64_t PLAN_FUTURE_MS = 31'622'400'000;

struct TextDraft {
  std::string conv;
  std::string body;
  std::optional<std::string> reply_to = std::nullopt;  // the quoted message
  std::optional<std::string> story = std::nullopt;     // a story of the peer being answered
  std::optional<std::string> ch = std::nullopt;        // the group channel; empty: the main one
  std::optional<proto::TextExtra> extras = std::nullopt;
};

// The stored message, or the refusal (then nothing is stored). The message,
// its chat-list line, its outbox row and `also` commit together.
boost::asio::awaitable<Result<store::ChatMessage>> send_text(Messaging& messaging, TextDraft draft,
                                                             store::TransactionStep also = {});

// A text that could not be sent, kept in its conversation as "failed" (no
// checks, nothing queued) so that the user sees it and can send it again;
// `also` commits with it.
boost::asio::awaitable<Result<store::ChatMessage>> keep_failed_text(Messaging& messaging, TextDraft draft,
                                                                    store::TransactionStep also = {});

// What survives of the extras; none when nothing does. `members`: whom
// mentions may name (none: a one-to-one chat, where none are kept). `now`:
// Unix ms, the reference of a call plan's bounds.
std::optional<proto::TextExtra> clean_text_extra(proto::TextExtra extras, const std::optional<Recipients>& members,
                                                 std::int64_t now);

}  // namespace lumbrio::client::messaging
