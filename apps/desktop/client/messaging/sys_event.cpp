// System events and their chat-list lines.
#include "apps/desktop/client/messaging/sys_event.h"

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/messaging/timer_text.h"
#include "apps/desktop/client/messaging/user_label.h"
#include "apps/desktop/client/session/me.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace lumbrio::client::messaging {
namespace {

// The template is picked at run time, so fmt cannot check it when compiling; both templates get
// the phrase as their one argument.
std::string setting_line(bool only_admins, std::string_view phrase, bool english) {
  return fmt::format(fmt::runtime(in(only_admins ? texts::ONLY_ADMINS_CAN : texts::EVERYONE_CAN, english)),
                     phrase);
}

// A flag the event leaves unset adds no phrase: with send = true and edit absent the line is the
// only-admins phrase alone, and with neither set it is empty.
std::string settings_phrases(const SysEvent& e, bool english) {
  std::vector<std::string> lines;
  if (e.send) lines.push_back(setting_line(*e.send, in(texts::SEND_MESSAGES, english), english));
  if (e.edit) lines.push_back(setting_line(*e.edit, in(texts::EDIT_GROUP_INFO, english), english));
  return fmt::format("{}", fmt::join(lines, texts::PHRASE_SEPARATOR));
}

// The timer splits into two kinds of text; every other kind is its own.
std::string_view text_kind(const SysEvent& e) {
  // Absent secs count as 0, so "timer_on" comes back only when secs is set and not zero.
  if (e.t == "timer") return e.secs.value_or(0) != 0 ? "timer_on" : "timer_off";
  return e.t;
}

// The value a text shows besides the author.
std::string value_of(const SysEvent& e, std::string_view kind, const LabelOf& label, bool english) {
  // These kinds name the people concerned, in the order the event lists them.
  if (kind == "added" || kind == "removed" || kind == "promoted" || kind == "demoted") {
    std::vector<std::string> labels;
    for (const auto& user : e.users) labels.push_back(label(user));
    return fmt::format("{}", fmt::join(labels, texts::USER_SEPARATOR));
  }
  if (kind == "renamed") return e.name.value_or("");
  // Dereferencing secs is sound only because text_kind gives "timer_on" for a set, nonzero value;
  // a caller passing a kind from elsewhere would break that.
  if (kind == "timer_on") return timer_text(*e.secs, english);
  if (kind == "settings") return settings_phrases(e, english);
  return {};
}

}  // namespace

std::string SysEvent::serialize() const { return proto::json::to_json(*this); }

std::optional<SysEvent> SysEvent::parse(std::string_view body) {
  // The reader's error is dropped here, so callers learn only that the body is no event.
  auto event = proto::json::from_json<SysEvent>(body);
  if (!event) return std::nullopt;
  return std::move(*event);
}

// The first row of SYS_TEXTS with this kind whose case holds wins. Within a kind, the rows for
// `mine` and `about_me` must therefore stand before a row that holds for everyone, or they are
// never reached.
std::string sys_event_text(const SysEvent& e, std::string_view me, const LabelOf& label, bool english) {
  const bool mine = e.by == me;
  const bool about_me = std::find(e.users.begin(), e.users.end(), me) != e.users.end();
  const std::string_view kind = text_kind(e);
  for (const texts::SysText& row : texts::SYS_TEXTS) {
    if (row.kind != kind) continue;
    if ((row.when == texts::SysCase::mine && !mine) || (row.when == texts::SysCase::about_me && !about_me))
      continue;
    const std::string value = value_of(e, kind, label, english);
    const auto text = fmt::runtime(in(row.text, english));
    // A `mine` text takes the value as its first argument, since the author goes unnamed; the
    // other texts take the author's label first and the value second.
    if (row.when == texts::SysCase::mine) return fmt::format(text, value);
    return fmt::format(text, label(e.by), value);
  }
  return {};
}

std::string sys_event_text(Client& client, std::string_view body) {
  auto event = SysEvent::parse(body);
  if (!event) return {};
  const auto me = current_me(client);
  const LabelOf label = [&client](std::string_view user) { return user_label(client, user); };
  // Without an account `me` is the empty id, so an event with a named author is worded as somebody
  // else's. The view points into the local `me`, which has to outlive the call.
  return sys_event_text(*event, me ? std::string_view(me->user_id) : std::string_view(), label, english_ui());
}

std::string group_setting_text_tr(bool only_admins, std::string_view phrase) {
  return setting_line(only_admins, phrase, false);
}

std::string group_setting_text_en(bool only_admins, std::string_view phrase) {
  return setting_line(only_admins, phrase, true);
}

}  // namespace lumbrio::client::messaging
