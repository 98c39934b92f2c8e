// The administrative changes of the group screens: a patch turned into a
// whole new state of the stored one and committed. Texts are trimmed and cut,
// never refused; unknown members named in `admin`, `mute` and `rights` are
// ignored.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/contact.h"
#include "base/random.h"
#include "base/result.h"
#include "proto/group.h"
#include "proto/group_patch.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client::groups {

inline constexpr std::size_t PIN_SNIPPET_CHARS = 200;

// What a patch takes besides the state: who makes it, when, the message its
// `pin` names (none when not stored) and where fresh ids come from.
struct PatchInputs {
  std::string own_id = {};
  std::int64_t now = 0;
  std::optional<store::ChatMessage> pinned = {};
  bool english = false;
  Random* random = nullptr;
};

// "bir grupta en fazla 64 kişi olabilir" above that many members.
Result<void> check_member_count(std::size_t members);

// The state `patch` makes of `old`, before it is numbered; fails with
// "mesaj bulunamadı" or "bir grupta en fazla 64 kişi olabilir".
Result<proto::GroupState> patched_state(const proto::GroupState& old, const proto::GroupPatch& patch,
                                        const PatchInputs& inputs);

// Under the group lock from the load to the end of the commit: never called
// with it held. The group's record after the change, or the error text.
boost::asio::awaitable<Result<store::Contact>> apply_group_patch(Groups& groups, std::string conv,
                                                                 proto::GroupPatch patch);

}  // namespace lumbrio::client::groups
