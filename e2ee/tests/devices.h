// Test devices: in-process accounts that start sessions with each other the
// way two clients do through the server's key pool.
#pragma once

#include "e2ee/e2ee_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace lumbrio::e2ee::testing {

inline constexpr std::array<std::uint8_t, 32> TEST_PICKLE_KEY = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
inline constexpr std::array<std::uint8_t, 32> OTHER_PICKLE_KEY = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                                                                  21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                                                                  10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Device {
  E2eeState state{Account::create()};

  const std::string& identity_key() const { return state.olm_account().identity_key(); }
  const std::string& signing_key() const { return state.olm_account().signing_key(); }

  // One key off this device's pool, as the server would hand it out.
  SignedOneTimeKey claim_key() {
    auto batch = generate_one_time_keys(state.olm_account(), 1, false);
    state.olm_account().mark_keys_published();
    return batch.keys.front();
  }

  // A new outbound session with `peer`, first in its list.
  void start_session_with(Device& peer) {
    ASSERT_TRUE(state.add_outbound_session(peer.identity_key(), peer.signing_key(), peer.claim_key()));
  }

  Ciphertext send(const Device& peer, std::string_view text) {
    auto message = state.encrypt(peer.identity_key(), bytes_of(text));
    EXPECT_TRUE(message) << message.error().debug();
    return message ? *message : Ciphertext{};
  }

  // The plaintext as text, or the error's debug form.
  std::string receive(const Device& peer, const Ciphertext& message) {
    auto decrypted = state.decrypt(peer.identity_key(), message);
    if (!decrypted) return decrypted.error().debug();
    return std::string(decrypted->plaintext.view());
  }

  std::size_t session_count(const Device& peer) const {
    const auto* list = state.session_list(peer.identity_key());
    return list ? list->size() : 0;
  }
};

}  // namespace lumbrio::e2ee::testing
