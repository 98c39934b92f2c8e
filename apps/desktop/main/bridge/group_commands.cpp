// Thin bodies over the group and messaging operations, which hold the locks.
#include "apps/desktop/main/bridge/group_commands.h"

#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/groups/apply_group_patch.h"
#include "apps/desktop/client/groups/membership_changes.h"
#include "apps/desktop/client/messaging/disappear_timer.h"
#include "apps/desktop/client/people/contact_view.h"
#include "proto/group_patch.h"

#include <string>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace groups = client::groups;

// The shared ending of the bodies that change a group and answer its contact: the error's text, or
// the changed record as the view the pages read.
Answer view_or_error(const Result<store::Contact>& record) {
  if (!record) return error_of(record);
  return Answer::json(client::people::contact_view_json(*record));
}

}  // namespace

asio::awaitable<Answer> create_group(Call& call) {
  // Copied out of the arguments because the operation takes its values by move; the call's own
  // stay whole.
  std::string name = call.args.get<std::string>(0);
  std::vector<std::string> members = call.args.get<std::vector<std::string>>(1);
  co_return view_or_error(co_await groups::create_group(*call.account->groups, std::move(name), std::move(members)));
}

asio::awaitable<Answer> update_group(Call& call) {
  std::string conv = call.args.get<std::string>(0);
  co_return view_or_error(co_await groups::apply_group_patch(*call.account->groups, std::move(conv),
                                                             call.args.get<proto::GroupPatch>(1)));
}

asio::awaitable<Answer> leave_group(Call& call) {
  // A reference is enough across both waits: the arguments belong to the call, which outlives this
  // body.
  const std::string& conv = call.args.get<std::string>(0);
  if (auto left = co_await groups::leave_group(*call.account->groups, conv); !left) co_return error_of(left);
  // The history is cleared only once leaving has succeeded, so a failed leave keeps it. If the
  // clearing fails, the page gets an error although the group has already been left; nothing here
  // joins it again.
  if (call.args.get<bool>(1)) {
    auto cleared = co_await client::edits::clear_conversation_local(*call.client, conv, client::edits::CLEAR_ALL, false);
    if (!cleared) co_return error_of(cleared);
  }
  co_return Answer::null();
}

asio::awaitable<Answer> set_disappear(Call& call) {
  std::string conv = call.args.get<std::string>(0);
  // The conversation's record comes back with the new timer and is answered as a view, like the
  // group changes.
  co_return view_or_error(
      co_await client::messaging::set_disappear(*call.client, std::move(conv), call.args.get<std::uint32_t>(1)));
}

asio::awaitable<Answer> deny_join(Call& call) {
  std::string conv = call.args.get<std::string>(0);
  std::string user = call.args.get<std::string>(1);
  co_return view_or_error(co_await groups::deny_join(*call.account->groups, std::move(conv), std::move(user)));
}

}  // namespace lumbrio::bridge
