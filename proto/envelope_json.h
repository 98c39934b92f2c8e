// Field tables of the envelope records.
#pragma once

#include "proto/envelope.h"
#include "proto/json_codec.h"

namespace lumbrio::proto {

// Neither field carries omit_empty, so kind 0 (PRE_KEY) is written out like any other value.
template <>
struct json::Record<Ciphertext> {
  static constexpr std::string_view name = "Ciphertext";
  static constexpr auto fields = std::tuple{
      json::field("kind", &Ciphertext::kind),
      json::field("body", &Ciphertext::body),
  };
};

// The ciphertext field is a record itself, so its JSON shape comes from the Ciphertext table
// above; a change there alters envelopes too.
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

}  // namespace lumbrio::proto
