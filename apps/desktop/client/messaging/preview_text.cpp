// Preview texts of messages.
#include "apps/desktop/client/messaging/preview_text.h"

#include "apps/desktop/client/messaging/sys_event.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/messaging/user_label.h"
#include "base/text.h"
#include "proto/group_access.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

#include <fmt/format.h>

namespace lumbrio::client::messaging {
namespace {

// The pattern is picked at run time by language, so fmt cannot check it while compiling: a pattern
// that does not fit its arguments throws fmt::format_error here.
template <class... Args>
std::string format(const Text& text, bool english, const Args&... args) {
  return fmt::format(fmt::runtime(in(text, english)), args...);
}

// The prefix tests look at the first six bytes, so "image" alone is no image.
bool mime_family(std::string_view mime, std::string_view family) { return mime.substr(0, 6) == family; }

// A body that does not parse gives an empty name, so the pack's preview still comes out.
std::string pack_name(std::string_view body) {
  auto pack = proto::StickerPackRef::from_slice(body);
  return pack ? pack->name : std::string();
}

}  // namespace

std::string media_preview_text(const store::ChatMessage& m, bool english) {
  // Ahead of everything else, so that a view-once message gives away neither its caption nor its
  // file name.
  if (m.once) return format(texts::VIEW_ONCE, english);
  if (m.kind == "pack") return format(texts::STICKER_PACK, english, pack_name(m.body));
  if (!m.file) return m.body;
  const proto::FileRef& r = m.file->r;
  // Stickers and GIFs go before the image family, which would otherwise claim "image/gif" as a
  // photo.
  if (r.sticker) return format(texts::STICKER, english);
  if (r.mime == "image/gif") return format(texts::GIF, english);
  if (r.voice) {
    // Rounded down to whole seconds: 83500 ms gives 83, passed on as 1 and 23. No duration counts
    // as 0.
    const std::uint32_t secs = r.duration_ms.value_or(0) / 1000;
    return format(texts::VOICE, english, secs / 60, secs % 60);
  }
  if (mime_family(r.mime, "image/")) {
    // A caption of blanks alone counts as none.
    const std::string_view caption = trim(m.body);
    if (!caption.empty()) return format(texts::PHOTO_WITH_CAPTION, english, caption);
    return format(texts::PHOTO, english);
  }
  if (mime_family(r.mime, "video/")) return format(texts::VIDEO, english, r.name);
  if (mime_family(r.mime, "audio/")) return format(texts::AUDIO, english, r.name);
  return format(texts::FILE, english, r.name);
}

std::string body_preview(const store::ChatMessage& m) {
  const bool english = english_ui();
  if (m.deleted) return format(texts::DELETED, english);
  if (m.x && m.x->poll) return format(texts::POLL, english, m.body);
  if (m.x && m.x->plan) return format(texts::PLAN, english, m.body);
  return media_preview_text(m, english);
}

std::string preview_text(Client& client, const store::ChatMessage& m) {
  if (m.kind == "system") return sys_event_text(client, m.body);
  std::string preview = body_preview(m);
  // Own messages, deleted ones, those with no sender and one-to-one chats go without the author's
  // label.
  if (!m.from_me && !m.deleted && m.sender && proto::is_group_id(m.conv))
    return format(texts::SENDER_PREFIX, english_ui(), user_label(client, *m.sender), preview);
  return preview;
}

}  // namespace lumbrio::client::messaging
