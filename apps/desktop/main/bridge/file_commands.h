// Files between the user's disk, the account's sealed attachments and the
// conversation: sending picked files or raw bytes, reading a picked file,
// fetching, reading, saving and opening a received attachment, and opening a
// view-once photo.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumbrio::bridge {

inline constexpr std::size_t SEND_FILES_MAX_PATHS = 30;
inline constexpr std::uint64_t READ_LOCAL_FILE_MAX_BYTES = 104'857'600;
inline constexpr std::string_view SENT_BYTES_DEFAULT_NAME = "görsel.png";

// A task: the files in order, at most the first 30; the first failure ends it
// (those before stay sent) and answers only its text.
boost::asio::awaitable<Answer> send_files(Call& call);
// A task over the raw body and its `x-` headers; answers the message view.
boost::asio::awaitable<Answer> send_file_bytes(Call& call);
// A task without an account: the picked file's bytes, raw.
boost::asio::awaitable<Answer> read_local_file(Call& call);
boost::asio::awaitable<Answer> download_file(Call& call);
// The decrypted attachment, raw; the only plain copy left is the answer's.
boost::asio::awaitable<Answer> file_data(Call& call);
// Writes the decrypted attachment where the user chose.
boost::asio::awaitable<Answer> save_file(Call& call);
// A plain copy in the private folder of opened files, handed to the opener;
// only kinds that run no code (openable_file.h), refused before anything is
// written.
boost::asio::awaitable<Answer> open_file(Call& call);
// A task: the view-once photo's bytes, raw, once.
boost::asio::awaitable<Answer> open_once(Call& call);

}  // namespace lumbrio::bridge
