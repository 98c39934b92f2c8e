// A message's attachment: one file the user sends becomes a stored outgoing
// message with its sealed copy in the files folder and a pending upload
// (`finish_send` uploads it later); an incoming one is fetched into the
// folder on request; a stored one is read back as plain bytes. The sealed
// copy is written before anything names it, and an attachment is `local`
// only once its checked bytes are on disk.
#pragma once

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::client::media {

inline constexpr std::uint64_t VOICE_MAX_BYTES = 16'777'216;
inline constexpr std::uint64_t ATTACHMENT_DOWNLOAD_MAX_BYTES = 104'857'600;
inline constexpr std::size_t CAPTION_MAX_CHARS = 4000;

struct VoiceNote {
  std::uint32_t duration_ms = 0;
  std::optional<std::string> waveform = std::nullopt;  // base64, one byte per bar
};

struct FileDraft {
  std::string conv;
  std::string name;
  std::span<const std::uint8_t> bytes;  // must outlive the call
  std::optional<std::string> caption = std::nullopt;
  std::optional<std::string> ch = std::nullopt;  // the group channel; empty: the main one
  std::optional<VoiceNote> voice = std::nullopt;
  bool once = false;
};

// The new message's view. Once the message is stored, a failure that leaves
// it without its upload marks it "failed" (a retry can queue it again); a
// message that could not be stored takes its sealed file with it.
boost::asio::awaitable<Result<messaging::MessageView>> prepare_files(messaging::SendStates states, FileDraft draft);

// Stores a new outgoing file message whose sealed file, when `local`, is in
// place: its expiry from the conversation's timer, then in one transaction the
// row, the chat-list line and, outside the chat with oneself (`self`), its
// pending upload; then with `announce` the "message" event and the upload's
// start. A failure stores nothing and removes the file.
boost::asio::awaitable<Result<void>> store_outgoing_file(messaging::SendStates states, store::ChatMessage& m, bool self,
                                                         bool announce);

// Fetches and checks the sealed file, writes it and marks the attachment
// local. A second call for a message whose download runs returns at once.
boost::asio::awaitable<Result<void>> download_attachment(messaging::SendStates states, std::string message_id);

// The plain bytes of a local attachment, opened on the blocking pool.
boost::asio::awaitable<Result<SecretBytes>> read_attachment(Client& client, std::string message_id);

}  // namespace lumbrio::client::media
