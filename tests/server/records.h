// The protocol records the test server keeps and hands to tests: signed keys,
// device keys, envelopes, registered devices and presence reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::testserver {

struct SignedKey {
  std::string key_id;
  std::string key;
  std::string signature;

  friend bool operator==(const SignedKey&, const SignedKey&) = default;
};

struct DeviceKeys {
  std::string device_id;
  std::string identity_key;
  std::string signing_key;

  friend bool operator==(const DeviceKeys&, const DeviceKeys&) = default;
};

// A relay a call may use, as "ice_servers" lists it.
struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<std::string> credential;

  friend bool operator==(const IceServer&, const IceServer&) = default;
};

// One end-to-end envelope as the server stores and delivers it.
struct Envelope {
  std::string id;
  std::string from_user;
  std::string from_device;
  std::string to_device;
  std::uint8_t kind = 0;
  std::string body;
  std::int64_t ts = 0;

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

// A device as registered, with the keys the server still holds for it.
struct DeviceInfo {
  std::string device_id;
  std::string user_id;
  std::string identity_key;
  std::string signing_key;
  std::vector<SignedKey> one_time_keys;  // oldest first
  std::optional<SignedKey> fallback_key;
  bool online = false;
};

// What watchers of a presence token are told: online while its device is
// connected and not marked inactive; the time it last went offline.
struct TokenPresence {
  std::string token;
  bool online = false;
  std::optional<std::int64_t> last_seen;

  friend bool operator==(const TokenPresence&, const TokenPresence&) = default;
};

// The release "update_info" offers and "update_chunk" serves.
struct UpdateOffer {
  std::string info_json;            // the UpdateMeta object exactly as sent; "null" offers nothing
  std::vector<std::uint8_t> file;   // the installer's bytes
  std::optional<std::uint64_t> total = std::nullopt;  // announced in every piece instead of the file's size
  std::size_t max_piece = 0;        // a piece holds at most this many bytes; 0: as many as asked
};

// An account box parked by its user: the blob and what checks a restore.
struct ParkRecord {
  std::string blob;
  std::string salt;
  std::string verifier;  // lower-case hex SHA-256 of the proof a restore must give

  friend bool operator==(const ParkRecord&, const ParkRecord&) = default;
};

}  // namespace lumbrio::testserver
