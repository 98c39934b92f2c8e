// The one shape in which a stored message reaches the front end: a copy of the
// record without the file's blob id, key, nonce and digest and without the
// receipts, written with every key present (null for what is absent).
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "proto/json_writer.h"
#include "proto/text_extra.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::messaging {

struct FileView {
  std::string name;
  std::string mime;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> thumb;
  bool local = false;
  bool voice = false;
  std::optional<std::uint32_t> duration_ms;
  std::optional<std::string> waveform;
  bool sticker = false;

  friend bool operator==(const FileView&, const FileView&) = default;
};

struct MessageView {
  std::string id;
  std::string conv;
  bool from_me = false;
  std::string body;
  std::int64_t ts = 0;
  std::string status;
  std::string kind;
  std::optional<FileView> file;
  std::optional<proto::Reply> reply;
  bool edited = false;
  bool deleted = false;
  std::map<std::string, std::string> reactions;
  std::optional<std::string> sender;
  std::optional<std::string> deleted_by;
  std::optional<std::int64_t> expires_at;
  bool once = false;
  bool opened = false;
  std::optional<std::string> ch;
  std::optional<proto::TextExtra> x;
  std::map<std::string, std::vector<std::uint8_t>> votes;
  bool poll_closed = false;

  friend bool operator==(const MessageView&, const MessageView&) = default;
};

// The rvalue form moves the fields over: a list written straight out copies no text.
MessageView message_view(store::ChatMessage&& message);
MessageView message_view(const store::ChatMessage& message);

// Writes the view as one camelCase object value.
void write_message_view(proto::json::Writer& w, const MessageView& view);
std::string message_view_json(const MessageView& view);

}  // namespace lumbrio::client::messaging
