// Requests to the server over the live session: each gets the next id, goes
// out through the writer queue and waits for the "res" with its id.
#pragma once

#include "apps/desktop/client/session/texts.h"
#include "base/result.h"
#include "proto/client_msg.h"
#include "proto/response.h"
#include "proto/server_msg.h"

#include <boost/asio/awaitable.hpp>

#include <string_view>
#include <utility>
#include <variant>

namespace lumbrio::client {

class Client;

// The server's answer, or "çevrimdışı", "sunucu yanıt vermedi", "bağlantı
// koptu", "boş yanıt" or the server's own error text. Which answer variant is
// acceptable is the caller's decision.
boost::asio::awaitable<Result<proto::Response>> request(Client& client, proto::Request req);

// The request, and its answer when it is of the kind `Answer`; any other kind
// fails with "beklenmeyen yanıt".
template <class Answer>
boost::asio::awaitable<Result<Answer>> request_as(Client& client, proto::Request req) {
  auto answer = co_await request(client, std::move(req));
  if (!answer) co_return answer.error();
  auto* typed = std::get_if<Answer>(&*answer);
  if (!typed) co_return fail(UNEXPECTED_ANSWER_TEXT);
  co_return std::move(*typed);
}

// Whether a session is online right now (the answer can be outdated at once).
bool is_online(const Client& client);

// Queues one frame on the live session without waiting; false when offline or
// when the queue is full or closed.
bool try_queue_frame(const Client& client, std::string frame);

// The receive loop's side: hands a "res" to its waiting request, if any still waits.
void complete_request(Client& client, proto::server_msg::Res res);
// Completes every waiting request with `text`.
void fail_pending_requests(Client& client, std::string_view text);

}  // namespace lumbrio::client
