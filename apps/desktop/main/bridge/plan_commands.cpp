// Store work goes to the blocking pool, preview work to the previews' pool.
#include "apps/desktop/main/bridge/plan_commands.h"

#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/plans/link_preview.h"
#include "apps/desktop/main/bridge/arguments.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/blocking.h"
#include "base/ui_text.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <optional>
#include <string>

namespace lumbrio::bridge {

namespace calls = client::calls;

// The preview service is optional, so its absence is answered as an error before any argument is
// read.
boost::asio::awaitable<Answer> link_preview(Call& call) {
  if (!call.services.link_previews) co_return Answer::error(std::string(NOT_SUPPORTED_TEXT));
  // Read once before the wait, so a language switch during the fetch does not affect this preview.
  // Relaxed order is enough because no other data is read on the strength of this flag.
  const bool english = ENGLISH_UI.load(std::memory_order_relaxed);
  auto preview = co_await call.services.link_previews->link_preview(call.args.get<std::string>(0), english);
  if (!preview) co_return Answer::error(preview.error().text());
  co_return Answer::json(proto::json::to_json(*preview));
}

boost::asio::awaitable<Answer> log_call(Call& call) {
  auto view = co_await calls::record_call(*call.client, *call.account->calls, call.args.get<std::string>(0),
                                         call.args.get<std::string>(1), call.args.get<bool>(2),
                                         call.args.optional<calls::CallMeta>(3));
  // The result has two layers: a failure here, then an optional view that may be empty without
  // being an error. Only after both checks may **view be read.
  if (!view) co_return Answer::error(view.error().text());
  // A repeated missed call counted on its record wrote no message.
  if (!*view) co_return Answer::null();
  // The view carries message content, so it is written through the secret writer.
  proto::json::Writer w = proto::json::Writer::secret(512);
  client::messaging::write_message_view(w, **view);
  co_return Answer::json(std::move(w).take());
}

boost::asio::awaitable<Answer> call_history(Call& call) {
  auto& client = *call.client;
  auto& state = *call.account->calls;
  // The lambda borrows client and state by reference. That holds because this coroutine stays
  // suspended, with its frame alive, until the pool's work has finished.
  auto log = co_await net::run_blocking(client.blocking, [&] { return calls::load_call_log(client, state); });
  if (!log) co_return Answer::error(log.error().text());
  co_return Answer::json(calls::serialize_call_log(*log));
}

}  // namespace lumbrio::bridge
