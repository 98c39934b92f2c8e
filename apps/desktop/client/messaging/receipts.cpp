// Receipt tasks over encrypt_for_devices: every device of the author, no
// copies to the user's own devices.
#include "apps/desktop/client/messaging/receipts.h"

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/messaging/messaging_log.h"
#include "apps/desktop/client/messaging/texts.h"

#include <fmt/format.h>

namespace lumbrio::client::messaging {
namespace {

namespace asio = boost::asio;

// Shared by both kinds of receipt; `read` alone tells them apart. `devices` is a plain reference,
// so the caller must keep the object alive until this finishes; the senders below do it by holding
// a shared_ptr in their own frame.
asio::awaitable<Result<void>> send_receipt(Devices& devices, std::string to, std::vector<std::string> ids, bool read) {
  const proto::Payload payload = proto::payload::Receipt{.ids = std::move(ids), .read = read};
  EncryptOptions options;  // every device of the author, no own copies
  auto sent = co_await encrypt_for_devices(devices, std::move(to), payload, std::move(options));
  if (!sent) co_return sent.error();
  co_return Result<void>();
}

// Ends normally even when sending failed: the error goes to the debug log and no further, which
// lets send_read_receipts go on to the next author.
asio::awaitable<void> read_receipt(Devices& devices, std::string to, std::vector<std::string> ids) {
  auto sent = co_await send_receipt(devices, std::move(to), std::move(ids), true);
  if (!sent) log().debug(fmt::runtime(texts::READ_RECEIPT_FAILED), sent.error().for_log());
}

}  // namespace

asio::awaitable<void> send_delivered_receipt(std::shared_ptr<Devices> devices, std::string author,
                                             std::string message_id) {
  std::vector<std::string> ids{std::move(message_id)};
  co_await send_delivered_receipts(std::move(devices), std::move(author), std::move(ids));
}

asio::awaitable<void> send_delivered_receipts(std::shared_ptr<Devices> devices, std::string author,
                                              std::vector<std::string> message_ids) {
  // The result is discarded, unlike in read_receipt, so a failed "delivered" is not logged here.
  co_await send_receipt(*devices, std::move(author), std::move(message_ids), false);
}

asio::awaitable<void> send_read_receipt(std::shared_ptr<Devices> devices, std::string peer,
                                        std::vector<std::string> ids) {
  co_await read_receipt(*devices, std::move(peer), std::move(ids));
}

asio::awaitable<void> send_read_receipts(std::shared_ptr<Devices> devices,
                                         std::map<std::string, std::vector<std::string>> ids_by_author) {
  // One author at a time, each awaited before the next. The map's key is const and gets copied;
  // the ids are moved out, as each list is used once.
  for (auto& [author, ids] : ids_by_author) co_await read_receipt(*devices, author, std::move(ids));
}

}  // namespace lumbrio::client::messaging
