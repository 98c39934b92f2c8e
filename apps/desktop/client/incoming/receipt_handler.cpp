// An incoming receipt: the user's own messages move to "delivered" or "read",
// in a group only once every member got that far.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "proto/group_access.h"

#include <algorithm>
#include <vector>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

// The group message's receipt map after `peer`'s level; false when it does not rise.
bool raise_receipt(store::ChatMessage& m, const std::string& peer, std::uint8_t level) {
  auto it = m.receipts.find(peer);
  if (it == m.receipts.end() || it->second >= level) return false;
  it->second = level;
  return true;
}

// The status every member of a group reached.
std::optional<std::string_view> group_status(const store::ChatMessage& m) {
  std::uint8_t least = 2;
  for (const auto& [member, level] : m.receipts) least = std::min(least, level);
  if (least == 2) return messaging::status::READ;
  if (least == 1) return messaging::status::DELIVERED;
  return std::nullopt;
}

// Blocking: applies the receipt to each message it names; the messages whose
// status changed.
Result<std::vector<store::ChatMessage>> apply_receipt(Client& client, const std::string& peer,
                                                      const pl::Receipt& receipt) {
  const std::string_view word = receipt.read ? messaging::status::READ : messaging::status::DELIVERED;
  const std::uint8_t level = receipt.read ? 2 : 1;
  std::vector<store::ChatMessage> changed;
  const std::size_t n = std::min(receipt.ids.size(), MAX_IDS_PER_PAYLOAD);
  for (std::size_t i = 0; i < n; ++i) {
    auto loaded = store::load_message(*client.store, receipt.ids[i]);
    if (!loaded || !*loaded || !(*loaded)->from_me) continue;
    store::ChatMessage& m = **loaded;
    if (m.conv == peer) {
      // A status that cannot be written is dropped, as every status change is.
      if (messaging::apply_status(m, word, std::nullopt) && store::update_message(*client.store, m))
        changed.push_back(std::move(m));
    } else if (proto::is_group_id(m.conv)) {
      if (!raise_receipt(m, peer, level)) continue;
      const auto reached = group_status(m);
      const bool moved = reached && messaging::apply_status(m, *reached, std::nullopt);
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      if (moved) changed.push_back(std::move(m));
    }
  }
  return changed;
}

}  // namespace

asio::awaitable<Result<>> handle_receipt(Incoming& incoming, const EnvelopeContext& ctx, pl::Receipt receipt) {
  if (ctx.from_me) co_return Result<>();
  Client& client = incoming.client();
  const messaging::MessageLock::Guard held = co_await incoming.messaging->message_lock.lock();
  auto changed = co_await net::run_blocking(client.blocking,
                                            [&] { return apply_receipt(client, ctx.from_user, receipt); });
  if (!changed) co_return changed.error();
  for (const auto& m : *changed) messaging::emit_status(client, m);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
