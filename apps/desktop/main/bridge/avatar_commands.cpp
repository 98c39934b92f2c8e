// The picture work itself (decoding, scaling, sealing) runs inside the
// photo operations on the blocking pool; here only the size is checked and a
// picked file read.
#include "apps/desktop/main/bridge/avatar_commands.h"

#include "apps/desktop/client/groups/group_avatar.h"
#include "apps/desktop/client/media/avatar_image.h"
#include "apps/desktop/client/media/texts.h"
#include "apps/desktop/client/people/own_avatar.h"
#include "apps/desktop/client/people/stored_avatar.h"
#include "apps/desktop/main/bridge/chosen_file.h"
#include "apps/desktop/main/bridge/raw_headers.h"
#include "apps/desktop/net/blocking.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;
namespace media = client::media;

// Sets, removes and reads profile photos for the active account. A picture arrives either as a
// path, read under these limits on the blocking pool, or as the request's raw body; both ways end
// in one helper that chooses between a group's photo and the user's own. A failure at any step
// becomes the answer's error text, and the steps after it do not run.
constexpr FileLimits IMAGE_LIMITS{media::AVATAR_INPUT_MAX_BYTES, media::IMAGE_TOO_BIG_TEXT, {}};

// The group's photo with `group`, else the user's own.
asio::awaitable<Answer> set_photo(Call& call, std::optional<std::string> group, std::vector<std::uint8_t> image) {
  // The optional's presence decides, not its text: an empty string would still take the group
  // branch.
  if (group) {
    auto set = co_await client::groups::update_group_avatar(*call.account->groups, std::move(*group), std::move(image));
    if (!set) co_return error_of(set);
    co_return Answer::null();
  }
  auto set = co_await client::people::set_own_avatar(*call.account->people, std::move(image));
  if (!set) co_return error_of(set);
  co_return Answer::null();
}

asio::awaitable<Result<std::vector<std::uint8_t>>> read_picture(Call& call, const std::string& path) {
  // The lambda borrows `call` and `path`, so both must outlive the wait; the callers pass a path
  // that lies in the call's own arguments.
  co_return co_await net::run_blocking(call.client->blocking, [&]() -> Result<std::vector<std::uint8_t>> {
    auto bytes = read_chosen_file(*call.services.handed, path, IMAGE_LIMITS);
    if (!bytes) return bytes.error();
    // Copied because the photo operations take ownership of a plain byte vector.
    return std::vector<std::uint8_t>(bytes->span().begin(), bytes->span().end());
  });
}

}  // namespace

asio::awaitable<Answer> set_avatar(Call& call) {
  auto image = co_await read_picture(call, call.args.get<std::string>(0));
  if (!image) co_return error_of(image);
  co_return co_await set_photo(call, std::nullopt, std::move(*image));
}

asio::awaitable<Answer> set_group_avatar(Call& call) {
  auto image = co_await read_picture(call, call.args.get<std::string>(1));
  if (!image) co_return error_of(image);
  // Here the group is argument 0 and the path argument 1, whereas `set_avatar` has its path at 0;
  // the positions must match the command's table entry.
  std::optional<std::string> group = call.args.get<std::string>(0);
  co_return co_await set_photo(call, std::move(group), std::move(*image));
}

asio::awaitable<Answer> set_avatar_bytes(Call& call) {
  // Needs a bytes payload: with a JSON one `std::get` throws instead of answering an error.
  const auto& body = std::get<SecretBytes>(call.invoke.payload);
  // A body of exactly the limit passes and one byte more is refused, before the copy below is
  // made.
  if (body.size() > media::AVATAR_INPUT_MAX_BYTES) co_return Answer::error(std::string(media::IMAGE_TOO_BIG_TEXT));
  const auto header = plain_header(call.invoke, "x-group");
  std::optional<std::string> group;
  if (header) group = std::string(*header);
  std::vector<std::uint8_t> image(body.span().begin(), body.span().end());
  co_return co_await set_photo(call, std::move(group), std::move(image));
}

asio::awaitable<Answer> remove_avatar(Call& call) {
  auto removed = co_await client::people::remove_own_avatar(*call.account->people);
  if (!removed) co_return error_of(removed);
  co_return Answer::null();
}

asio::awaitable<Answer> avatar_data(Call& call) {
  const auto* user = call.args.find<std::string>(0);
  auto& client = *call.client;
  // The view points into the call's arguments, which stay in place while the pool reads; an absent
  // argument stays none and selects the user's own photo.
  const std::optional<std::string_view> id = user ? std::optional<std::string_view>(*user) : std::nullopt;
  auto bytes = co_await net::run_blocking(client.blocking, [&] { return client::people::read_avatar(client, id); });
  if (!bytes) co_return error_of(bytes);
  co_return Answer::raw(std::move(*bytes));
}

}  // namespace lumbrio::bridge
