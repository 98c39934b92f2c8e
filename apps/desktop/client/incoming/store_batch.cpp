#include "apps/desktop/client/incoming/store_batch.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/handled_envelopes.h"
#include "apps/desktop/store/transaction.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// Blocking, inside one transaction: the messages through the one storing
// path, then the Olm pickles and the envelope ids.
Result<StoredMessages> write_batch(Client& client, std::span<const store::ChatMessage> messages,
                                   const OlmPickles* pickles, std::span<const std::string> envelope_ids) {
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  auto stored = store_new_messages(client, messages);
  if (!stored) return stored;
  if (pickles) {
    if (auto written = write_olm_pickles(*client.store, *pickles); !written) return written.error();
    if (auto known = store::add_handled_envelopes(*client.store, envelope_ids, now_ms(client)); !known) return known.error();
  }
  if (auto committed = tx.commit(); !committed) return committed.error();
  return stored;
}

}  // namespace

void StoreBatch::keep_sessions(const std::string& identity_key, bool account_changed) {
  if (std::find(identity_keys_.begin(), identity_keys_.end(), identity_key) == identity_keys_.end())
    identity_keys_.push_back(identity_key);
  account_changed_ = account_changed_ || account_changed;
}

std::optional<Gate> StoreBatch::gate(std::string_view key) const {
  auto it = gates_.find(key);
  if (it == gates_.end()) return std::nullopt;
  return it->second;
}

asio::awaitable<Result<>> StoreBatch::write_messages(Incoming& incoming) {
  if (staged_.empty()) co_return Result<>();
  co_return co_await store(incoming, false, {});
}

asio::awaitable<Result<>> StoreBatch::commit(Incoming& incoming, std::span<const std::string> envelope_ids) {
  co_return co_await store(incoming, true, envelope_ids);
}

asio::awaitable<Result<>> StoreBatch::store(Incoming& incoming, bool with_olm,
                                            std::span<const std::string> envelope_ids) {
  HeldSends sends;
  if (with_olm) sends = std::exchange(sends_, {});
  auto staged = std::exchange(staged_, {});
  std::vector<std::string> keys;
  bool account = false;
  if (with_olm) {
    gates_.clear();
    keys = std::exchange(identity_keys_, {});
    account = std::exchange(account_changed_, false);
    if (keys.empty() && staged.empty() && envelope_ids.empty()) co_return Result<>();
  }

  Client& client = incoming.client();
  std::vector<store::ChatMessage> messages;
  std::vector<std::string> senders;
  messages.reserve(staged.size());
  senders.reserve(staged.size());
  for (auto& s : staged) {
    messages.push_back(std::move(s.message));
    senders.push_back(std::move(s.sender));
  }

  Result<StoredMessages> stored = Error();
  {
    auto contacts = co_await client.contact_lock.lock();
    auto e2ee = co_await client.e2ee.lock();
    if (!*e2ee) co_return fail(NO_KEYS_TEXT);
    std::optional<OlmPickles> pickles;
    if (with_olm) pickles = pickle_olm_changes(client, **e2ee, keys, account);
    stored = co_await net::run_blocking(client.blocking, [&] {
      return write_batch(client, messages, pickles ? &*pickles : nullptr, envelope_ids);
    });
    if (!stored) {
      log().warn(fmt::runtime(texts::BATCH_NOT_SAVED), messages.size(), stored.error().for_log());
      // The sessions went on past what the store holds: they go back, and
      // the batch's envelopes come again.
      auto restored =
          co_await net::run_blocking(client.blocking, [&] { return load_olm_state(*client.store, client.random); });
      if (restored && *restored) {
        *e2ee = std::move(*restored);
      } else {
        const Error why = restored ? fail(NO_KEYS_TEXT) : restored.error();
        log().error(fmt::runtime(texts::OLM_NOT_RESTORED), why.for_log());
      }
      identity_keys_.clear();
      account_changed_ = false;
      gates_.clear();
      sends = std::exchange(sends_, {});
    }
  }
  sends.guard.release();
  if (!stored) co_return stored.error();

  announce_stored(incoming, messages, senders, *stored);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (stored->fresh[i] && staged[i].once_stored) co_await staged[i].once_stored(incoming, messages[i]);
  }
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
