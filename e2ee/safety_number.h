// Safety numbers: a 30-digit fingerprint per user over the signing keys of
// their devices, and the two fingerprints in an order both sides agree on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::e2ee {

inline constexpr std::string_view SAFETY_LABEL = "kelvarossa-safety-v1";
inline constexpr int SAFETY_ITERATIONS = 5200;

// The signing-key texts sorted bytewise and joined with ",".
std::string join_signing_keys(std::vector<std::string_view> signing_keys);

// Any list of device records with a `signing_key` text.
template <class Devices>
std::string join_signing_keys(const Devices& devices) {
  std::vector<std::string_view> keys;
  for (const auto& device : devices) keys.emplace_back(device.signing_key);
  return join_signing_keys(std::move(keys));
}

// Six groups of five digits separated by spaces.
std::string numeric_fingerprint(std::string_view user_id, std::string_view key_material);

// Both fingerprints, the bytewise smaller first, separated by a space.
std::string combine_fingerprints(std::string_view own, std::string_view peer);

}  // namespace lumbrio::e2ee
