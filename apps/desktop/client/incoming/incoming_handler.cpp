// One envelope, from ciphertext to the kind handler's effect.
#include "apps/desktop/client/incoming/incoming_handler.h"

#include "apps/desktop/client/devices/decrypt_envelope.h"
#include "apps/desktop/client/incoming/gates.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/refusal.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// The reader's error may quote decrypted text: the log sees only the size.
Error unreadable_payload(const Error& parse_error, std::size_t size) {
  return Error(fmt::format(fmt::runtime(texts::PAYLOAD_UNREADABLE), parse_error.text()),
               fmt::format(fmt::runtime(texts::PAYLOAD_UNREADABLE_LOG), size));
}

}  // namespace

asio::awaitable<EnvelopeOutcome> IncomingHandler::handle_envelope(Client& client, const proto::InEnvelope& envelope) {
  auto incoming = incoming_.lock();
  if (!incoming) co_return EnvelopeOutcome::retry(fail(NO_KEYS_TEXT));
  auto me = current_me(client);
  if (!me) co_return EnvelopeOutcome::retry(fail(NOT_REGISTERED_TEXT));

  auto decrypted = co_await decrypt_envelope(incoming->devices(), envelope);
  if (auto* outcome = std::get_if<EnvelopeOutcome>(&decrypted)) co_return std::move(*outcome);
  auto& plain = std::get<Decrypted>(decrypted);
  auto payload = proto::json::from_json<proto::Payload>(plain.plaintext.view());
  const std::size_t size = plain.plaintext.size();
  plain.plaintext.wipe();

  Result<> applied;
  if (!payload) {
    applied = unreadable_payload(payload.error(), size);
  } else {
    EnvelopeContext ctx{*me, envelope.from_user, envelope.from_device, envelope.ts,
                        envelope.from_user == me->user_id};
    applied = co_await apply(*incoming, ctx, std::move(*payload));
  }
  if (plain.save_error) {
    // The payload is applied all the same: its message key is spent.
    log().warn(fmt::runtime(texts::OLM_NOT_SAVED), envelope.from_user, envelope.from_device,
               plain.save_error->for_log());
    if (applied) co_return EnvelopeOutcome::failed(std::move(*plain.save_error));
  }
  if (!applied) co_return EnvelopeOutcome::failed(applied.error());
  co_return EnvelopeOutcome::handled();
}

asio::awaitable<Result<>> IncomingHandler::apply(Incoming& incoming, const EnvelopeContext& ctx,
                                                 proto::Payload payload) {
  Client& client = incoming.client();
  // A payload that skips the gates costs no trip to the blocking pool.
  Result<Gate> gate = Gate::pass;
  if (!skips_gates(ctx, payload))
    gate = co_await net::run_blocking(client.blocking, [&] { return sender_gate(client, ctx, payload); });
  if (!gate) co_return gate.error();
  if (*gate == Gate::refuse) {
    std::vector<std::string> ids{*refusable_id(payload)};
    std::string kind = "messages";
    std::optional<std::string> no_group;
    (void)co_await throttled_notice(incoming, ctx.from_user, std::move(kind), std::move(ids), std::move(no_group));
  }
  if (*gate != Gate::pass) co_return Result<>();
  const KindHandler* handler = kinds_.find(payload.index());
  if (!handler) co_return Result<>();
  co_return co_await (*handler)(incoming, ctx, std::move(payload));
}

std::shared_ptr<IncomingHandler> make_incoming_handler(std::weak_ptr<Incoming> incoming) {
  return std::make_shared<IncomingHandler>(std::move(incoming), kind_handlers());
}

}  // namespace lumbrio::client::incoming
