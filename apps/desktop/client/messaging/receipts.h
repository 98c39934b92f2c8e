// Receipts to the authors of incoming messages: "delivered" for every stored
// message, "read" when the user reads a conversation. Sent at once, never
// stored or retried; each is a task of its own.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumbrio::client {
class Devices;
}

namespace lumbrio::client::messaging {

// A failure is dropped without a trace.
boost::asio::awaitable<void> send_delivered_receipt(std::shared_ptr<Devices> devices, std::string author,
                                                    std::string message_id);
// One receipt for several messages of the same author.
boost::asio::awaitable<void> send_delivered_receipts(std::shared_ptr<Devices> devices, std::string author,
                                                     std::vector<std::string> message_ids);

// One receipt carrying every id, to the peer of a one-to-one chat.
boost::asio::awaitable<void> send_read_receipt(std::shared_ptr<Devices> devices, std::string peer,
                                               std::vector<std::string> ids);

// One receipt per author of a group's messages; a failure does not stop the others.
boost::asio::awaitable<void> send_read_receipts(std::shared_ptr<Devices> devices,
                                                std::map<std::string, std::vector<std::string>> ids_by_author);

}  // namespace lumbrio::client::messaging
