// The user's settings record of one account, with its defaults. Every key may
// be missing (it takes the default); unknown keys are skipped.
#pragma once

#include "apps/desktop/store/privacy.h"
#include "proto/json_codec.h"
#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::store {

struct Settings {
  bool hide_ip = true;
  bool notifications = true;
  bool notify_preview = true;
  std::string theme = "system";
  bool share_presence = true;
  std::optional<std::string> mic_id;
  std::optional<std::string> speaker_id;
  std::optional<std::string> camera_id;
  float mic_gain = 1.0f;
  float out_volume = 1.0f;
  std::string story_privacy = "contacts";
  std::vector<std::string> story_list;
  bool run_in_background = true;
  std::string accent = "violet";
  std::string wallpaper = "aurora";
  Privacy privacy;
  bool read_receipts = true;
  proto::json::RawJson app_lock{"null"};
  std::string noise = "strong";
  std::string cam_bg = "none";
  bool link_previews = true;
  proto::json::RawJson folders{"null"};
  proto::json::RawJson look{"null"};

  static Settings defaults() { return Settings{}; }

  // All 23 keys in their fixed order. A float that is not finite would be
  // written as null, which no reader accepts, so it is refused instead.
  Result<std::string> serialize() const;

  // The stored record: a whole JSON text, repeated keys refused.
  static Result<Settings> deserialize(std::string_view text);
  // A command argument, already parsed.
  static Result<Settings> deserialize_value(proto::json::ValueRef value);

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::Settings> {
  using S = store::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::tuple{
      field("hideIp", &S::hide_ip, defaulted),
      field("notifications", &S::notifications, defaulted),
      field("notifyPreview", &S::notify_preview, defaulted),
      field("theme", &S::theme, defaulted),
      field("sharePresence", &S::share_presence, defaulted),
      field("micId", &S::mic_id, defaulted),
      field("speakerId", &S::speaker_id, defaulted),
      field("cameraId", &S::camera_id, defaulted),
      field("micGain", &S::mic_gain, defaulted),
      field("outVolume", &S::out_volume, defaulted),
      field("storyPrivacy", &S::story_privacy, defaulted),
      field("storyList", &S::story_list, defaulted),
      field("runInBackground", &S::run_in_background, defaulted),
      field("accent", &S::accent, defaulted),
      field("wallpaper", &S::wallpaper, defaulted),
      field("privacy", &S::privacy, defaulted),
      field("readReceipts", &S::read_receipts, defaulted),
      field("appLock", &S::app_lock, defaulted),
      field("noise", &S::noise, defaulted),
      field("camBg", &S::cam_bg, defaulted),
      field("linkPreviews", &S::link_previews, defaulted),
      field("folders", &S::folders, defaulted),
      field("look", &S::look, defaulted),
  };
};

}  // namespace lumbrio::proto::json
