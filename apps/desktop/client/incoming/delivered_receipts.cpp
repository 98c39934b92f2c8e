// Coalesced delivered receipts.
#include "apps/desktop/client/incoming/delivered_receipts.h"

#include "apps/desktop/client/messaging/receipts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/envelope_queue.h"

#include <algorithm>
#include <vector>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// Ids gather per author in delivered_waiting, and a batch's end starts one task for each author
// whose ids are due. The task takes and sends portions until take_due returns none. The sending
// flag marks a running task, and it is tested and changed only inside the map's with calls, which
// keeps an author from getting two tasks.
bool due(const WaitingReceipts& waiting, bool more_coming) {
  return waiting.ids.size() >= RECEIPT_IDS_MAX || (!more_coming && !waiting.ids.empty());
}

bool more_envelopes(const Incoming& incoming) { return envelopes_follow(incoming.client()); }

// The author's next ids when they are due; else none, and the author's task ends.
std::vector<std::string> take_due(Incoming& incoming, const std::string& author) {
  const bool more_coming = more_envelopes(incoming);
  return incoming.delivered_waiting.with([&](TextMap<WaitingReceipts>& all) {
    std::vector<std::string> next;
    auto it = all.find(author);
    if (it == all.end()) return next;
    auto& waiting = it->second;
    if (!due(waiting, more_coming)) {
      // The flag is cleared in the same step that finds nothing due, so the next batch's end can
      // start a new task. Ids still short of the limit stay in the entry; only an empty one is
      // erased.
      waiting.sending = false;
      if (waiting.ids.empty()) all.erase(it);
      return next;
    }
    // With 1200 ids waiting and the queue empty, successive calls take 500, 500 and 200.
    const auto n = static_cast<std::ptrdiff_t>(std::min(waiting.ids.size(), RECEIPT_IDS_MAX));
    next.assign(std::make_move_iterator(waiting.ids.begin()), std::make_move_iterator(waiting.ids.begin() + n));
    waiting.ids.erase(waiting.ids.begin(), waiting.ids.begin() + n);
    return next;
  });
}

asio::awaitable<void> deliver(std::shared_ptr<Incoming> incoming, std::string author) {
  for (auto ids = take_due(*incoming, author); !ids.empty(); ids = take_due(*incoming, author)) {
    co_await messaging::send_delivered_receipts(incoming->messaging->devices, author, std::move(ids));
  }
}

}  // namespace

void queue_delivered_receipt(Incoming& incoming, std::string author, std::string message_id) {
  incoming.delivered_waiting.with(
      [&](TextMap<WaitingReceipts>& all) { all[std::move(author)].ids.push_back(std::move(message_id)); });
}

void send_delivered_receipts(Incoming& incoming, bool more_coming) {
  std::vector<std::string> starting;
  incoming.delivered_waiting.with([&](TextMap<WaitingReceipts>& all) {
    for (auto& [author, waiting] : all) {
      if (waiting.sending || !due(waiting, more_coming)) continue;
      waiting.sending = true;
      starting.push_back(author);
    }
  });
  // Tasks start after the map has been released, and each holds a shared pointer that keeps
  // Incoming alive while it sends.
  for (auto& author : starting) spawn(incoming.client(), deliver(incoming.shared_from_this(), std::move(author)));
}

}  // namespace lumbrio::client::incoming
