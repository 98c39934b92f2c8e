// What the user keeps about a conversation beside its messages: pinned,
// archived, muted, blocked, marked unread, a nickname (`ContactPatch`), and
// whether the safety number was compared. Each change is one load-change-save
// under the contact lock, announced with "contact".
#pragma once

#include "apps/desktop/store/contact.h"
#include "base/result.h"
#include "proto/json_codec.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

inline constexpr std::size_t NICKNAME_MAX_CHARS = 64;

// Every field optional; absent or null leaves the record's value.
struct ContactPatch {
  std::optional<bool> pinned = {};
  std::optional<bool> archived = {};  // true also unpins
  std::optional<std::int64_t> muted_until = {};  // Unix ms; below 1 is "not muted"
  std::optional<bool> blocked = {};   // refused for a group
  std::optional<bool> marked_unread = {};
  std::optional<std::string> nickname = {};  // trimmed and cut; empty removes it
};

// The command argument as its compact JSON text: an object by keys, or an
// array of exactly the six values in order.
Result<ContactPatch> read_contact_patch(std::string_view json);

// How a patch changed the blocked flag.
enum class BlockChange { none, blocked, unblocked };

struct PatchedContact {
  store::Contact contact;
  BlockChange block = BlockChange::none;
};

// Patches the record of `conv`, creating it when none is stored.
// "grup engellenemez; gruptan çıkabilirsin" for `blocked` on a group (nothing
// saved); store errors.
boost::asio::awaitable<Result<PatchedContact>> set_contact(Client& client, std::string conv, ContactPatch patch);

// Records whether the user compared safety numbers; verifying also clears the
// changed-keys mark. "kişi yok" for a conversation without a record.
boost::asio::awaitable<Result<void>> set_verified(Client& client, std::string conv, bool verified);

}  // namespace lumbrio::client::people

namespace lumbrio::proto::json {

template <>
struct Record<client::people::ContactPatch> {
  using P = client::people::ContactPatch;
  static constexpr std::string_view name = "ContactPatch";
  static constexpr auto fields = std::tuple{
      field("pinned", &P::pinned),
      field("archived", &P::archived),
      field("mutedUntil", &P::muted_until),
      field("blocked", &P::blocked),
      field("markedUnread", &P::marked_unread),
      field("nickname", &P::nickname),
  };
};

}  // namespace lumbrio::proto::json
