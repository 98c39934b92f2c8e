// Reading a stored photo back as plain image bytes: the user's own (entry
// "avatar") or a contact's or group's whose file is on this computer.
#pragma once

#include "base/result.h"
#include "base/secret_bytes.h"

#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// The own photo without `id`, else that user's or group's. Fails with "profil
// fotoğrafı yok" when there is none here, the store's or file system's text,
// or that of the opening. Blocking.
Result<SecretBytes> read_avatar(Client& client, std::optional<std::string_view> id);

}  // namespace lumbrio::client::people
