// Coalesced delivered receipts.
#include "apps/desktop/client/incoming/delivered_receipts.h"

#include "apps/desktop/client/messaging/receipts.h"
#include "apps/desktop/client/session/client.h"

#include <algorithm>
#include <vector>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// The next ids for `author`, or none and the author's entry gone.
std::vector<std::string> take_waiting(Incoming& incoming, const std::string& author) {
  return incoming.delivered_waiting.with([&](TextMap<std::vector<std::string>>& waiting) {
    auto it = waiting.find(author);
    std::vector<std::string> next;
    if (it == waiting.end()) return next;
    auto& ids = it->second;
    if (ids.empty()) {
      waiting.erase(it);
      return next;
    }
    const auto n = static_cast<std::ptrdiff_t>(std::min(ids.size(), RECEIPT_IDS_MAX));
    next.assign(std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.begin() + n));
    ids.erase(ids.begin(), ids.begin() + n);
    return next;
  });
}

asio::awaitable<void> deliver(std::shared_ptr<Incoming> incoming, std::string author, std::vector<std::string> ids) {
  while (!ids.empty()) {
    co_await messaging::send_delivered_receipts(incoming->messaging->devices, author, std::move(ids));
    ids = take_waiting(*incoming, author);
  }
}

}  // namespace

void queue_delivered_receipt(Incoming& incoming, std::string author, std::string message_id) {
  const bool start = incoming.delivered_waiting.with([&](TextMap<std::vector<std::string>>& waiting) {
    auto [it, fresh] = waiting.try_emplace(author);
    if (!fresh) it->second.push_back(message_id);
    return fresh;
  });
  if (!start) return;
  std::vector<std::string> first{std::move(message_id)};
  spawn(incoming.client(), deliver(incoming.shared_from_this(), std::move(author), std::move(first)));
}

}  // namespace lumbrio::client::incoming
