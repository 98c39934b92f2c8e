// One envelope, from ciphertext to the kind handler's effect.
#include "apps/desktop/client/incoming/incoming_handler.h"

#include "apps/desktop/client/devices/decrypt_envelope.h"
#include "apps/desktop/client/incoming/delivered_receipts.h"
#include "apps/desktop/client/incoming/refusal.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/envelope_queue.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// The reader's error may quote decrypted text: the log sees only the size.
Error unreadable_payload(const Error& parse_error, std::size_t size) {
  // The first text keeps the parser's words for the error itself, while the second, built from the
  // size alone, is the form for the log.
  return Error(fmt::format(fmt::runtime(texts::PAYLOAD_UNREADABLE), parse_error.text()),
               fmt::format(fmt::runtime(texts::PAYLOAD_UNREADABLE_LOG), size));
}

EnvelopeOutcome outcome_of(const Result<>& applied) {
  return applied ? EnvelopeOutcome::handled() : EnvelopeOutcome::failed(applied.error());
}

}  // namespace

asio::awaitable<EnvelopeOutcome> IncomingHandler::handle_envelope(Client& client, const proto::InEnvelope& envelope) {
  // After a failed write the rest of the batch is answered with that same error and left
  // undecrypted, so no session moves on. `end_batch` clears the state.
  if (failed_) co_return EnvelopeOutcome::retry(*failed_);
  auto incoming = incoming_.lock();
  if (!incoming) co_return EnvelopeOutcome::retry(fail(NO_KEYS_TEXT));
  auto me = current_me(client);
  if (!me) co_return EnvelopeOutcome::retry(fail(NOT_REGISTERED_TEXT));

  // The first envelope to get this far takes the send lock and hands the guard to the batch. Later
  // ones must not lock again, since they would wait for a guard their own batch holds. The devices
  // pointer goes along with the guard, so the lock's owner stays alive while it is held.
  if (!batch_.holds_sends()) {
    auto devices = incoming->messaging->devices;
    auto guard = co_await devices->send_lock.lock();
    batch_.hold_sends(std::move(devices), std::move(guard));
  }
  auto decrypted = co_await decrypt_envelope(incoming->devices(), envelope, OlmSave::by_caller);
  if (auto* outcome = std::get_if<EnvelopeOutcome>(&decrypted)) co_return std::move(*outcome);
  auto& plain = std::get<Decrypted>(decrypted);
  // With `OlmSave::by_caller` saving is left to this side, so the sessions are noted before the
  // payload is checked. An envelope whose payload turns out unreadable still has its used session
  // in the batch.
  batch_.keep_sessions(plain.sender.identity_key, plain.account_changed);
  auto payload = proto::json::from_json<proto::Payload>(plain.plaintext.view());
  // The size is taken before the wipe because the error needs it, and the parse result is examined
  // only afterwards, so the plaintext is wiped on both paths.
  const std::size_t size = plain.plaintext.size();
  plain.plaintext.wipe();
  if (!payload) co_return EnvelopeOutcome::failed(unreadable_payload(payload.error(), size));

  EnvelopeContext ctx{*me, envelope.from_user, envelope.from_device, envelope.ts, envelope.from_user == me->user_id};
  co_return co_await apply(*incoming, ctx, std::move(*payload));
}

asio::awaitable<Result<>> IncomingHandler::end_batch(Client& client, std::span<const std::string> envelope_ids) {
  auto incoming = incoming_.lock();
  if (!incoming) co_return fail(NO_KEYS_TEXT);
  Result<> ended;
  // After a failed write the commit is skipped and the stored error returned. The exchange also
  // empties `failed_`, so the next batch is not refused for this one's failure.
  if (failed_) {
    ended = *std::exchange(failed_, std::nullopt);
  } else {
    ended = co_await batch_.commit(*incoming, envelope_ids);
  }
  // Only stored messages wait for a receipt, whether or not this batch's commit held.
  send_delivered_receipts(*incoming, envelopes_follow(client));
  co_return ended;
}

asio::awaitable<Result<>> IncomingHandler::write_staged(Incoming& incoming) {
  auto written = co_await batch_.write_messages(incoming);
  // Remembered as well as returned: the current envelope gets its retry from the caller, the
  // following ones from the check at the top of `handle_envelope`.
  if (!written) failed_ = written.error();
  co_return written;
}

asio::awaitable<Result<Gate>> IncomingHandler::gate_of(Client& client, const EnvelopeContext& ctx,
                                                       const proto::Payload& payload, bool staged) {
  // A payload that skips the gates costs no trip to the blocking pool.
  if (skips_gates(ctx, payload)) co_return Gate::pass;
  // Inside a batch a sender's gate for a kind is read once.
  const std::string key = staged ? fmt::format("{}|{}", ctx.from_user, payload.index()) : std::string();
  // User `ann` with payload index 3 shares the key `ann|3` for the whole batch. Kinds without a
  // staging handler are looked up afresh each time.
  if (staged) {
    if (auto known = batch_.gate(key)) co_return *known;
  }
  auto gate = co_await net::run_blocking(client.blocking, [&] { return sender_gate(client, ctx, payload); });
  // An error is not remembered, so the sender's next envelope of this kind tries the lookup again.
  if (gate && staged) batch_.remember_gate(key, *gate);
  co_return gate;
}

asio::awaitable<EnvelopeOutcome> IncomingHandler::apply(Incoming& incoming, const EnvelopeContext& ctx,
                                                        proto::Payload payload) {
  Client& client = incoming.client();
  const StagingHandler* staging = kinds_.find_staging(payload.index());
  auto gate = co_await gate_of(client, ctx, payload, staging != nullptr);
  if (!gate) co_return EnvelopeOutcome::failed(gate.error());
  if (*gate == Gate::drop) co_return EnvelopeOutcome::handled();

  // Only a passed gate leads to staging. A refused payload of a staging kind falls through to the
  // write and the notice below.
  if (staging && *gate == Gate::pass) {
    auto staged = co_await (*staging)(incoming, ctx, std::move(payload));
    if (!staged) co_return EnvelopeOutcome::failed(staged.error());
    // An empty result means the payload was ignored, which still counts as handled.
    if (*staged) batch_.add(std::move(**staged));
    co_return EnvelopeOutcome::handled();
  }

  // Everything else runs in the open batch, with every earlier envelope's
  // message stored; the sessions wait for the batch's end.
  if (auto written = co_await write_staged(incoming); !written) co_return EnvelopeOutcome::retry(written.error());
  if (*gate == Gate::refuse) {
    // Dereferenced unchecked: `Gate::refuse` may only be given for a payload that has a refusable
    // id.
    std::vector<std::string> ids{*refusable_id(payload)};
    std::string kind = "messages";
    std::optional<std::string> no_group;
    (void)co_await throttled_notice(incoming, ctx.from_user, std::move(kind), std::move(ids), std::move(no_group));
    co_return EnvelopeOutcome::handled();
  }
  const KindHandler* handler = kinds_.find(payload.index());
  if (!handler) co_return EnvelopeOutcome::handled();
  co_return outcome_of(co_await (*handler)(incoming, ctx, std::move(payload)));
}

std::shared_ptr<IncomingHandler> make_incoming_handler(std::weak_ptr<Incoming> incoming) {
  return std::make_shared<IncomingHandler>(std::move(incoming), kind_handlers());
}

}  // namespace lumbrio::client::incoming
