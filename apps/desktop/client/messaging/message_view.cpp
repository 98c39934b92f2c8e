// The message view and its writer.
#include "apps/desktop/client/messaging/message_view.h"

#include "proto/json_codec.h"

namespace lumbrio::client::messaging {
namespace {

namespace json = proto::json;

// Lists the fields by hand, so a field added to FileRef stays out of the view until it is named
// here, in FileView and in write_file. `local` comes from the attachment itself, the rest from its
// FileRef.
FileView file_view(const store::Attachment& attachment) {
  const proto::FileRef& r = attachment.r;
  return FileView{
      .name = r.name,
      .mime = r.mime,
      .size = r.size,
      .width = r.width,
      .height = r.height,
      .thumb = r.thumb,
      .local = attachment.local,
      .voice = r.voice,
      .duration_ms = r.duration_ms,
      .waveform = r.waveform,
      .sticker = r.sticker,
  };
}

// Keeps a key and its value together; the type of `value` picks the json::write overload, so
// optionals and maps pass through here just like plain fields.
template <class T>
void member(json::Writer& w, std::string_view key, const T& value) {
  w.key(key);
  json::write(w, value);
}

void write_file(json::Writer& w, const std::optional<FileView>& file) {
  w.key("file");
  // Returns before begin_object, so a message without a file yields "file": null and no object is
  // left open.
  if (!file) {
    w.null();
    return;
  }
  w.begin_object();
  member(w, "name", file->name);
  member(w, "mime", file->mime);
  member(w, "size", file->size);
  member(w, "width", file->width);
  member(w, "height", file->height);
  member(w, "thumb", file->thumb);
  member(w, "local", file->local);
  member(w, "voice", file->voice);
  member(w, "durationMs", file->duration_ms);
  member(w, "waveform", file->waveform);
  member(w, "sticker", file->sticker);
  w.end_object();
}

}  // namespace

// Each text or map is moved out once, leaving the caller's record unfit for further reading. The
// file is the exception: file_view takes a const reference, so its strings are copied.
MessageView message_view(store::ChatMessage&& m) {
  return MessageView{
      .id = std::move(m.id),
      .conv = std::move(m.conv),
      .from_me = m.from_me,
      .body = std::move(m.body),
      .ts = m.ts,
      .status = std::move(m.status),
      .kind = std::move(m.kind),
      .file = m.file ? std::optional<FileView>(file_view(*m.file)) : std::nullopt,
      .reply = std::move(m.reply),
      .edited = m.edited,
      .deleted = m.deleted,
      .reactions = std::move(m.reactions),
      .sender = std::move(m.sender),
      .deleted_by = std::move(m.deleted_by),
      .expires_at = m.expires_at,
      .once = m.once,
      .opened = m.opened,
      .ch = std::move(m.ch),
      .x = std::move(m.x),
      .votes = std::move(m.votes),
      .poll_closed = m.poll_closed,
  };
}

// The temporary copy is an rvalue, so this picks the moving overload rather than calling itself;
// the caller's record stays intact.
MessageView message_view(const store::ChatMessage& m) { return message_view(store::ChatMessage(m)); }

// Keys are spelled out separately from the field names (from_me becomes "fromMe"), so a new
// MessageView field needs its own line here as well as in message_view.
void write_message_view(json::Writer& w, const MessageView& v) {
  w.begin_object();
  member(w, "id", v.id);
  member(w, "conv", v.conv);
  member(w, "fromMe", v.from_me);
  member(w, "body", v.body);
  member(w, "ts", v.ts);
  member(w, "status", v.status);
  member(w, "kind", v.kind);
  write_file(w, v.file);
  proto::write_reply_field(w, v.reply);
  member(w, "edited", v.edited);
  member(w, "deleted", v.deleted);
  member(w, "reactions", v.reactions);
  member(w, "sender", v.sender);
  member(w, "deletedBy", v.deleted_by);
  member(w, "expiresAt", v.expires_at);
  member(w, "once", v.once);
  member(w, "opened", v.opened);
  member(w, "ch", v.ch);
  proto::write_extra_field(w, v.x);
  member(w, "votes", v.votes);
  member(w, "pollClosed", v.poll_closed);
  w.end_object();
}

std::string message_view_json(const MessageView& view) {
  json::Writer w(512);
  write_message_view(w, view);
  // Taking the text consumes the writer, so this has to come last.
  return std::move(w).take();
}

}  // namespace lumbrio::client::messaging
