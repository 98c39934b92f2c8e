/*
 * Records the user's vote in a poll, or closes the poll, and queues the result for the group.
 * close_poll takes the message lock and runs vote_blocking, which checks the message, changes it
 * and stores it with its outbox row in one transaction. The flush starts after the lock is
 * released, and the caller gets a view built from the stored message.
 */
#include "apps/desktop/client/edits/polls.h"

#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/stored_message.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/transaction.h"

#include <algorithm>

namespace lumbrio::client::edits {

namespace asio = boost::asio;

namespace {

// The changed message and the vote that tells the others, in one
// transaction: a kill never keeps a vote here that nobody else will see.
Result<store::ChatMessage> vote_blocking(Client& client, const std::string& id, std::vector<std::uint8_t> choices,
                                         bool close) {
  const auto me = current_me(client);
  if (!me) return fail(NOT_REGISTERED_TEXT);
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  auto found = messaging::stored_message(*client.store, id);
  if (!found) return found.error();
  store::ChatMessage& m = *found;
  if (!m.x || !m.x->poll) return fail(texts::NOT_A_POLL);
  if (m.deleted) return fail(texts::POLL_DELETED);
  auto recipients = messaging::group_recipients(client, m.conv);
  if (!recipients) return recipients.error();
  // Closing leaves the votes alone: `choices` is not read, and the author's earlier entry stays as
  // it was. Voting is refused once the poll is closed.
  if (close) {
    if (!m.from_me) return fail(texts::ONLY_AUTHOR_CLOSES);
    m.poll_closed = true;
  } else {
    if (m.poll_closed) return fail(texts::POLL_CLOSED);
    const auto& poll = *m.x->poll;
    auto kept = clean_choices(std::move(choices), poll.options.size(), poll.multi);
    // An empty selection withdraws the vote by removing the entry instead of keeping an empty one;
    // otherwise the new choices replace the old ones whole.
    if (kept.empty()) m.votes.erase(me->user_id);
    else m.votes[me->user_id] = std::move(kept);
  }
  if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
  proto::payload::Vote payload;
  payload.to = m.conv;
  payload.id = m.id;
  // Read back from the message, not from the argument, so the peers get what was stored. A close
  // therefore carries the author's existing choices too.
  if (auto own = m.votes.find(me->user_id); own != m.votes.end()) payload.choices = own->second;
  payload.close = close;
  if (auto queued = messaging::queue_payload_row(client, m.conv, std::move(payload), std::move(*recipients)); !queued)
    return queued.error();
  if (auto committed = tx.commit(); !committed) return committed.error();
  return std::move(m);
}

}  // namespace

// With four options, {3, 1, 1, 7} loses 7, is sorted to {1, 1, 3} and ends as {1, 3}, or as {1}
// without `multi`. The sort is needed because std::unique drops only neighbouring repeats.
std::vector<std::uint8_t> clean_choices(std::vector<std::uint8_t> choices, std::size_t options, bool multi) {
  std::erase_if(choices, [&](std::uint8_t c) { return c >= options; });
  std::sort(choices.begin(), choices.end());
  choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
  // The size check matters for an empty vote: resize(1) would grow it to a vote for option 0.
  if (!multi && choices.size() > 1) choices.resize(1);
  return choices;
}

asio::awaitable<Result<messaging::MessageView>> close_poll(messaging::Messaging& messaging, std::string id,
                                                           std::vector<std::uint8_t> choices, bool close) {
  Client& client = messaging.client();
  // A starting value only, replaced inside the block; it lets the result outlive the lock.
  Result<store::ChatMessage> voted = fail(texts::NO_MESSAGE);
  {
    auto held = co_await messaging.message_lock.lock();
    voted = co_await net::run_blocking(client.blocking,
                                       [&] { return vote_blocking(client, id, std::move(choices), close); });
  }
  if (!voted) co_return voted.error();
  messaging::start_flush(client);
  co_return messaging::message_view(*voted);
}

}  // namespace lumbrio::client::edits
