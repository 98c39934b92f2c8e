// The texts messaging writes for people: chat-list previews, user labels,
// timer lengths and the lines of system messages. "{}" marks a placeholder.
#pragma once

#include "base/ui_text.h"

#include <array>
#include <string_view>

namespace lumbrio::client::messaging {

// The form of `text` in a language the caller picks.
constexpr std::string_view in(const Text& text, bool english) noexcept { return english ? text.en : text.tr; }
inline bool english_ui() noexcept { return ENGLISH_UI.load(std::memory_order_relaxed); }

}  // namespace lumbrio::client::messaging

namespace lumbrio::client::texts {

// Refusals of a group or conversation send.
inline constexpr std::string_view GROUP_NOT_FOUND = "grup bulunamadı";
inline constexpr std::string_view NOT_A_MEMBER = "bu grubun üyesi değilsin";
inline constexpr std::string_view MUTED_IN_GROUP = "bu grupta sessize alındın";
inline constexpr std::string_view ONLY_ADMINS_SEND = "bu grupta yalnızca yöneticiler mesaj gönderebilir";
inline constexpr std::string_view PEER_BLOCKED = "engellediğin kişiye mesaj gönderemezsin";
inline constexpr std::string_view CHANNEL_NOT_FOUND = "kanal bulunamadı";
inline constexpr std::string_view NO_CHANNEL_POST = "bu kanala yazma iznin yok";

// Refusals of a change of the disappearing-message timer.
inline constexpr std::string_view INVALID_TIMER = "geçersiz süre";
inline constexpr std::string_view TIMER_PEER_BLOCKED = "engellediğin kişiyle bu ayar değiştirilemez";
inline constexpr std::string_view TIMER_ONLY_ADMINS = "bu ayarı yalnızca yöneticiler değiştirebilir";

inline constexpr std::string_view NO_MESSAGE = "mesaj yok";
inline constexpr std::string_view EMPTY_MESSAGE = "boş mesaj";
inline constexpr std::string_view MESSAGE_TOO_LONG = "mesaj çok uzun";

// Log prefixes; the reason follows.
inline constexpr std::string_view READ_RECEIPT_FAILED = "okundu bilgisi gönderilemedi: {}";
inline constexpr std::string_view OUTBOX_UNREADABLE = "giden kutusu okunamadı: {}";
inline constexpr std::string_view OUTBOX_DISK_FULL = "disk dolu: giden kutusu {} ms sonra yeniden denenecek";
inline constexpr std::string_view SEND_FAILED = "gönderilemedi: {}";
inline constexpr std::string_view GROUP_MEMBER_SEND_FAILED = "grup üyesine gönderilemedi: {}";
inline constexpr std::string_view UPLOAD_FAILED = "dosya yüklenemedi: {}";
inline constexpr std::string_view MESSAGE_SKIPPED = "mesaj kaydı okunamadı, atlandı: {}";

// Previews of a message.
inline constexpr Text DELETED = {"🚫 Bu mesaj silindi", "🚫 This message was deleted"};
inline constexpr Text POLL = {"📊 {}", "📊 {}"};
inline constexpr Text PLAN = {"📅 {}", "📅 {}"};
inline constexpr Text VIEW_ONCE = {"1️⃣ Tek gösterimlik fotoğraf", "1️⃣ View-once photo"};
inline constexpr Text STICKER_PACK = {"🎨 Çıkartma paketi: {}", "🎨 Sticker pack: {}"};
inline constexpr Text STICKER = {"🎨 Çıkartma", "🎨 Sticker"};
inline constexpr Text GIF = {"🎞️ GIF", "🎞️ GIF"};
inline constexpr Text VOICE = {"🎤 Sesli mesaj ({}:{:02})", "🎤 Voice message ({}:{:02})"};
inline constexpr Text PHOTO_WITH_CAPTION = {"📷 {}", "📷 {}"};
inline constexpr Text PHOTO = {"📷 Fotoğraf", "📷 Photo"};
inline constexpr Text VIDEO = {"🎬 {}", "🎬 {}"};
inline constexpr Text AUDIO = {"🎵 {}", "🎵 {}"};
inline constexpr Text FILE = {"📎 {}", "📎 {}"};
// "{label}: {preview}" for another member's message in a group.
inline constexpr Text SENDER_PREFIX = {"{}: {}", "{}: {}"};

// The user, where texts name people.
inline constexpr Text YOU = {"Sen", "You"};

// Timer lengths; English days take "s" unless there is exactly one.
inline constexpr Text DAYS = {"{} gün", "{} day"};
inline constexpr Text HOURS = {"{} saat", "{} hr"};
inline constexpr Text MINUTES = {"{} dk", "{} min"};

// The settings line of a group: only admins (true) or everyone (false) may ...
inline constexpr Text ONLY_ADMINS_CAN = {"artık yalnızca yöneticiler {}", "now only admins can {}"};
inline constexpr Text EVERYONE_CAN = {"artık herkes {}", "now everyone can {}"};
inline constexpr Text SEND_MESSAGES = {"mesaj gönderebilir", "send messages"};
inline constexpr Text EDIT_GROUP_INFO = {"grup bilgilerini düzenleyebilir", "edit group info"};
inline constexpr std::string_view PHRASE_SEPARATOR = ", ";
inline constexpr std::string_view USER_SEPARATOR = ", ";

// Which system-event texts apply: the user made the change, the change
// concerns the user, or anyone else.
enum class SysCase { mine, about_me, otherwise };

// One line of a system event. A `mine` text takes the event's value (users,
// name, timer or settings) as its only placeholder; the others take the
// author's label first and the value second. Rows of one kind are tried in
// order; the first whose case holds wins.
struct SysText {
  std::string_view kind;  // "timer" is split into "timer_on" and "timer_off"
  SysCase when;
  Text text;
};

inline constexpr std::array SYS_TEXTS = {
    SysText{"created", SysCase::mine, {"Grubu oluşturdun", "You created the group"}},
    SysText{"created", SysCase::otherwise, {"{} grubu oluşturdu", "{} created the group"}},
    SysText{"added", SysCase::mine, {"Gruba ekledin: {}", "You added: {}"}},
    SysText{"added", SysCase::about_me, {"{} seni gruba ekledi", "{} added you to the group"}},
    SysText{"added", SysCase::otherwise, {"{} gruba ekledi: {}", "{} added: {}"}},
    SysText{"removed", SysCase::mine, {"Gruptan çıkardın: {}", "You removed: {}"}},
    SysText{"removed", SysCase::about_me, {"{} seni gruptan çıkardı", "{} removed you from the group"}},
    SysText{"removed", SysCase::otherwise, {"{} gruptan çıkardı: {}", "{} removed: {}"}},
    SysText{"left", SysCase::mine, {"Gruptan ayrıldın", "You left the group"}},
    SysText{"left", SysCase::otherwise, {"{} gruptan ayrıldı", "{} left the group"}},
    SysText{"renamed", SysCase::mine, {"Grup adını “{}” yaptın", "You changed the group name to “{}”"}},
    SysText{"renamed", SysCase::otherwise, {"{} grup adını “{}” yaptı", "{} changed the group name to “{}”"}},
    SysText{"about", SysCase::mine, {"Grup açıklamasını değiştirdin", "You changed the group description"}},
    SysText{"about", SysCase::otherwise, {"{} grup açıklamasını değiştirdi", "{} changed the group description"}},
    SysText{"avatar", SysCase::mine, {"Grup fotoğrafını değiştirdin", "You changed the group photo"}},
    SysText{"avatar", SysCase::otherwise, {"{} grup fotoğrafını değiştirdi", "{} changed the group photo"}},
    SysText{"promoted", SysCase::about_me, {"{} seni yönetici yaptı", "{} made you an admin"}},
    SysText{"promoted", SysCase::mine, {"Yönetici yaptın: {}", "You made an admin: {}"}},
    SysText{"promoted", SysCase::otherwise, {"{} yönetici yaptı: {}", "{} made an admin: {}"}},
    SysText{"demoted", SysCase::about_me, {"{} seni yöneticilikten aldı", "{} removed you as admin"}},
    SysText{"demoted", SysCase::mine, {"Yöneticilikten aldın: {}", "You removed as admin: {}"}},
    SysText{"demoted", SysCase::otherwise, {"{} yöneticilikten aldı: {}", "{} removed as admin: {}"}},
    SysText{"timer_on", SysCase::mine,
            {"Kaybolan mesajları açtın: {}", "You turned on disappearing messages: {}"}},
    SysText{"timer_on", SysCase::otherwise,
            {"{} kaybolan mesajları açtı: {}", "{} turned on disappearing messages: {}"}},
    SysText{"timer_off", SysCase::mine, {"Kaybolan mesajları kapattın", "You turned off disappearing messages"}},
    SysText{"timer_off", SysCase::otherwise,
            {"{} kaybolan mesajları kapattı", "{} turned off disappearing messages"}},
    SysText{"settings", SysCase::mine, {"Grup ayarını değiştirdin: {}", "You changed the group settings: {}"}},
    SysText{"settings", SysCase::otherwise, {"{}: {}", "{}: {}"}},
};

}  // namespace lumbrio::client::texts
