// Normal messages one way between two devices: our layer (alone, with the
// per-step session pickle, and with the pickle saved to a profile's store as
// every step requires) against libolm's own encrypt and decrypt.
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/sessions.h"
#include "tests/support/temp_dir.h"
#include "e2ee/e2ee_state.h"

#include <benchmark/benchmark.h>
#include <olm/olm.h>
#include <sodium.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumbrio::e2ee {
namespace {

// Sends 200-byte messages from alice to bob, 10,000 per iteration, and reports the rate. A Pair
// completes the handshake before the clock starts; the timed loop then alternates one encryption
// and one decryption on the same two sessions, whose ratchets keep advancing across iterations.
// Three benchmarks share through_layer and differ only in what follows each step, while the libolm
// one takes the session pointers out of such a Pair and calls the C functions directly.
constexpr int MESSAGES = 10000;
constexpr std::size_t MESSAGE_BYTES = 200;
constexpr std::array<std::uint8_t, 32> PICKLE_KEY{7};

// Two devices whose sessions have passed the pre-key stage both ways.
struct Pair {
  E2eeState alice{Account::create()};
  E2eeState bob{Account::create()};
  std::string alice_key = alice.olm_account().identity_key();
  std::string bob_key = bob.olm_account().identity_key();
  // The parentheses matter: they make 200 bytes of 'x', while braces would make a vector of two
  // bytes, 200 and 'x'.
  std::vector<std::uint8_t> plaintext = std::vector<std::uint8_t>(MESSAGE_BYTES, 'x');

  Pair() {
    auto batch = generate_one_time_keys(bob.olm_account(), 1, false);
    bob.olm_account().mark_keys_published();
    must(alice.add_outbound_session(bob_key, bob.olm_account().signing_key(), batch.keys.front()));
    must(bob.decrypt(alice_key, alice.encrypt(bob_key, plaintext).value()));
    // Until alice has decrypted a reply, her session goes on producing the longer pre-key
    // messages. This answer moves her to normal ones, the kind being measured.
    must(alice.decrypt(bob_key, bob.encrypt(alice_key, plaintext).value()));
  }

  template <class R>
  static void must(const R& result) {
    if (!result) throw std::runtime_error(result.error().debug());
  }

  OlmSession* raw(E2eeState& state, const std::string& peer) { return state.session_list(peer)->front().olm(); }
};

enum class Save { nothing, pickle, store };

// A profile store in a fresh temporary folder, for the session rows.
struct TempStore {
  // Members are destroyed in reverse order, so the store goes before the credentials and the
  // folder it was opened with.
  store::testing::TempDir folder;
  store::MemoryCredentialStore credentials;
  std::unique_ptr<store::Store> store =
      std::move(store::open_profile_store(folder.path() / "bench", "bench", credentials).value().store);
};

void through_layer(benchmark::State& run, Save save) {
  Pair pair;
  std::optional<TempStore> temp;
  if (save == Save::store) temp.emplace();
  // Runs twice per message, once for each side, after the ratchet has moved, so the pickle holds
  // the new state. The two sides save under different peer keys in the one store.
  auto after_step = [&](const E2eeState& state, const std::string& peer) {
    if (save == Save::nothing) return;
    auto pickled = pickle_sessions(state, peer, PICKLE_KEY);
    if (save == Save::store) {
      auto saved = store::save_sessions(*temp->store, peer, pickled.value());
      if (!saved) throw std::runtime_error(saved.error().text());
    }
    benchmark::DoNotOptimize(pickled);
  };
  for (auto _ : run) {
    for (int i = 0; i < MESSAGES; ++i) {
      auto message = pair.alice.encrypt(pair.bob_key, pair.plaintext).value();
      after_step(pair.alice, pair.bob_key);
      auto opened = pair.bob.decrypt(pair.alice_key, message).value();
      after_step(pair.bob, pair.alice_key);
      benchmark::DoNotOptimize(opened.plaintext.data());
    }
  }
  // The library divides this total by the run's CPU seconds: 3 iterations in 1.5 s give 30,000 /
  // 1.5 = 20,000 messages/s.
  run.counters["messages/s"] = benchmark::Counter(double(MESSAGES) * double(run.iterations()), benchmark::Counter::kIsRate);
}

void BM_Layer(benchmark::State& run) { through_layer(run, Save::nothing); }
void BM_LayerWithPickle(benchmark::State& run) { through_layer(run, Save::pickle); }
void BM_LayerWithStoreSave(benchmark::State& run) { through_layer(run, Save::store); }

// libolm as its documentation has it used: fresh random bytes per message,
// a copy of the message for each call that consumes it.
void BM_RawLibolm(benchmark::State& run) {
  Pair pair;
  OlmSession* sender = pair.raw(pair.alice, pair.bob_key);
  OlmSession* receiver = pair.raw(pair.bob, pair.alice_key);
  // Sized before the first message, when alice owes a new ratchet key after bob's reply and libolm
  // asks for the most random bytes; later messages need no more.
  std::vector<std::uint8_t> random(olm_encrypt_random_length(sender));
  for (auto _ : run) {
    for (int i = 0; i < MESSAGES; ++i) {
      randombytes_buf(random.data(), random.size());
      std::string body(olm_encrypt_message_length(sender, MESSAGE_BYTES), '\0');
      const auto type = olm_encrypt_message_type(sender);
      body.resize(olm_encrypt(sender, pair.plaintext.data(), MESSAGE_BYTES, random.data(), random.size(), body.data(),
                              body.size()));
      std::string copy = body;
      const auto max = olm_decrypt_max_plaintext_length(receiver, type, copy.data(), copy.size());
      std::vector<std::uint8_t> plaintext(max);
      // The length call above decodes the base64 in place and ruins its input, so decryption needs
      // the message afresh.
      copy = body;
      const auto length = olm_decrypt(receiver, type, copy.data(), copy.size(), plaintext.data(), plaintext.size());
      // libolm reports failure as the largest size_t, which is never 200, so this one test catches
      // both an error and a wrong length.
      if (length != MESSAGE_BYTES) throw std::runtime_error(olm_session_last_error(receiver));
      benchmark::DoNotOptimize(plaintext.data());
    }
  }
  run.counters["messages/s"] = benchmark::Counter(double(MESSAGES) * double(run.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RawLibolm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerWithPickle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerWithStoreSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrio::e2ee
