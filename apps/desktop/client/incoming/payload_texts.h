// Texts for people and log lines of the group, story, profile, pack and call
// handlers.
#pragma once

#include "base/ui_text.h"

#include <string_view>

namespace lumbrio::client::incoming::texts {

// A single-language string with one `{}` slot, unlike the Text entries, which pair a Turkish and
// an English wording.
inline constexpr std::string_view GROUP_UPDATE_REFUSED = "grup güncellemesi reddedildi: {}";
inline constexpr std::string_view LINK_JOIN_FAILED = "bağlantıyla katılan eklenemedi: {}";
inline constexpr Text WANTS_TO_JOIN{"{} gruba katılmak istiyor", "{} wants to join the group"};
inline constexpr std::string_view CALL_REFUSED = "gizlilik: {} arayamaz, reddedildi";
inline constexpr Text INCOMING_VIDEO_CALL{"📹 Gelen görüntülü arama", "📹 Incoming video call"};
inline constexpr Text INCOMING_VOICE_CALL{"📞 Gelen sesli arama", "📞 Incoming voice call"};
// Slots fill from left to right, so both wordings must keep the same order: first who started the
// call, then its type, as in "{name} started a video call".
inline constexpr Text GROUP_CALL_STARTED{"{} {} görüşmesi başlattı", "{} started a {} call"};
inline constexpr Text VIDEO{"görüntülü", "video"};
inline constexpr Text VOICE{"sesli", "voice"};
inline constexpr std::string_view PRIVACY_HANGUP_REASON = "privacy";

}  // namespace lumbrio::client::incoming::texts
