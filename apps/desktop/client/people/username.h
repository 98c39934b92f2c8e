// The user name: the server holds it (so others find the user by it), the
// store keeps the last one it accepted. One change at a time per account,
// from the request to the store, so the stored name is the last accepted.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client::people {

// Trimmed, leading "@"s dropped, lower-cased by the Unicode root rules (not
// the Turkish ones: "İ" becomes "i̇"); empty means no user name.
std::optional<std::string> normalize_username(std::string_view given);

// Sets (or with none or an empty one, drops) the user name; the server's
// refusal ("kullanıcı adı alınmış", offline) is the result.
boost::asio::awaitable<Result<void>> set_username(People& people, std::optional<std::string> given);

}  // namespace lumbrio::client::people
