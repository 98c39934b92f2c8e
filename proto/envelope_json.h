// Field tables of the envelope, presence and update records.
#pragma once

#include "proto/envelope.h"
#include "proto/json_codec.h"

namespace lumbrio::proto {

template <>
struct json::Record<Ciphertext> {
  static constexpr std::string_view name = "Ciphertext";
  static constexpr auto fields = std::tuple{
      json::field("kind", &Ciphertext::kind),
      json::field("body", &Ciphertext::body),
  };
};

template <>
struct json::Record<InEnvelope> {
  static constexpr std::string_view name = "InEnvelope";
  static constexpr auto fields = std::tuple{
      json::field("id", &InEnvelope::id),
      json::field("from_user", &InEnvelope::from_user),
      json::field("from_device", &InEnvelope::from_device),
      json::field("ciphertext", &InEnvelope::ciphertext),
      json::field("ts", &InEnvelope::ts),
  };
};

template <>
struct json::Record<PresenceInfo> {
  static constexpr std::string_view name = "PresenceInfo";
  static constexpr auto fields = std::tuple{
      json::field("token", &PresenceInfo::token),
      json::field("online", &PresenceInfo::online),
      json::field("last_seen", &PresenceInfo::last_seen),
  };
};

template <>
struct json::Record<UpdateMeta> {
  static constexpr std::string_view name = "UpdateMeta";
  static constexpr auto fields = std::tuple{
      json::field("version", &UpdateMeta::version),
      json::field("file", &UpdateMeta::file),
      json::field("size", &UpdateMeta::size),
      json::field("sha256", &UpdateMeta::sha256),
      json::field("signature", &UpdateMeta::signature),
      json::field("notes", &UpdateMeta::notes, json::defaulted),  // null refused
  };
};

}  // namespace lumbrio::proto
