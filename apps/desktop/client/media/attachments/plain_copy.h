// The plain copy of an attachment that the desktop opens with its default
// program: written only to the private folder of opened files
// (store::plain_copies_dir()), in a folder named by a message id of this
// program's own form (a peer's id could climb out of the folder), and only
// for what the desktop's judge lets through. The decrypted bytes zero
// themselves as they go.
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::media {

// What the desktop's opener may be handed: the name alone, judged before the
// attachment is decrypted; then the name and the content together.
struct OpenJudge {
  bool (*refused_by_name)(std::string_view name);
  bool (*may_open)(std::string_view name, std::span<const std::uint8_t> bytes);
};

// The copy's path. Errors: "mesaj yok", the refusal of a kind never opened,
// "dosya yok" for an id without a file, and those of reading and writing.
boost::asio::awaitable<Result<std::filesystem::path>> plain_copy(Client& client, std::string id, OpenJudge judge);

}  // namespace lumbrio::client::media
