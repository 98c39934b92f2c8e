// Thin bodies over the people and devices operations.
#include "apps/desktop/main/bridge/contact_commands.h"

#include "apps/desktop/client/devices/safety_number.h"
#include "apps/desktop/client/people/contact_patch.h"
#include "apps/desktop/client/people/contact_view.h"
#include "proto/json_writer.h"

#include <string>

namespace lumbrio::bridge {

namespace asio = boost::asio;
namespace people = client::people;

// Changes the stored contact first and builds the answer from the result, so the page gets the
// state after the patch. The presence work is only queued here, and only when the patch really
// altered the block.
asio::awaitable<Answer> set_contact(Call& call) {
  const std::string& conv = call.args.get<std::string>(0);
  auto patched = co_await people::set_contact(*call.client, conv, call.args.get<people::ContactPatch>(1));
  if (!patched) co_return error_of(patched);
  // A patch that leaves the block as it was reports `none` and queues nothing; the callback may
  // also be unset, and calling an empty one would throw.
  if (patched->block != people::BlockChange::none && call.services.block_change) {
    // Everything is captured by value, so the work does not reach back into `call` when it runs
    // later. An unblock passes false: `none` was ruled out above, so whatever is not `blocked` is
    // the opposite change.
    call.after_answer = [work = call.services.block_change, account = call.account, user = conv,
                         blocked = patched->block == people::BlockChange::blocked] { work(account, user, blocked); };
  }
  co_return Answer::json(people::contact_view_json(patched->contact));
}

// Has nothing to report beyond success, so the answer is null; a failure goes back as an error
// instead.
asio::awaitable<Answer> set_verified(Call& call) {
  auto done = co_await people::set_verified(*call.client, call.args.get<std::string>(0), call.args.get<bool>(1));
  if (!done) co_return error_of(done);
  co_return Answer::null();
}

// Works through the account's device state and not through `call.client`, unlike the two bodies
// above.
asio::awaitable<Answer> safety_number(Call& call) {
  auto number = co_await client::safety_number(*call.account->devices, call.args.get<std::string>(0));
  if (!number) co_return error_of(number);
  proto::json::Writer w(96);
  // Written as a JSON string, which quotes and escapes it, because the answer has to be valid
  // JSON.
  w.string(*number);
  co_return Answer::json(std::move(w).take());
}

}  // namespace lumbrio::bridge
